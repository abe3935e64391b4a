/*
 * Tries either one named colour profile or a list of candidates, and hands back a loaded profile
 * or the text that says why there is none. A named file settles the matter: whether it loads or
 * fails, the fallbacks are not tried. The list from ProfileFallbacks is searched in order, so its
 * earlier entries win.
 */
#include "document/StartupProfiles.h"

#include "colour/StandardProfile.h"
#include "platform/Files.h"
#include "platform/UserInterface.h"

namespace {

// Turns both ways of failing, a null result and a thrown std::exception, into null with error
// filled in.
std::shared_ptr<TCMProfile> Load(const std::string& file, const TCMProfile::TProgressEvent& progress,
                                 std::string& error) {
  try {
    auto p = TCMProfile::CreateFromFile(file, progress, true);
    if (!p) error = "not found";
    return p;
  } catch (const std::exception& e) {
    error = e.what();
    return nullptr;
  }
}

}  // namespace

TProfileChoice ChooseProfile(const std::string& setting, const std::vector<std::string>& fallbacks,
                             const TCMProfile::TProgressEvent& progress) {
  TProfileChoice choice;
  // Only a ".cmp" written so names a profile; anything else means the default.
  if (!setting.empty() && ExtractFileExt(setting) == ".cmp") {
    choice.Named = true;
    choice.File = setting;
    if (!FileExists(setting)) {
      choice.Message = ComposeLangText({"IDS_757", setting, "IDS_758"});
      return choice;
    }
    std::string error;
    choice.Profile = Load(setting, progress, error);
    if (!choice.Profile) choice.Message = ComposeLangText({"IDS_757", setting}) + ": " + error;
    return choice;
  }
  // A fallback that is absent or fails to load is skipped and its error text dropped; File is set
  // only on success.
  for (const auto& file : fallbacks) {
    if (!FileExists(file)) continue;
    std::string error;
    if (auto p = Load(file, progress, error)) {
      choice.Profile = std::move(p);
      choice.File = file;
      return choice;
    }
  }
  choice.Message = LangText("IDS_754");
  return choice;
}

std::vector<std::string> ProfileFallbacks(const std::string& systemFolder, const std::string& oldName) {
  std::string sys = IncludeTrailingSlash(systemFolder);
  std::vector<std::string> files = {sys + oldName, sys + "colour/" + oldName, sys + StandardProfileFileName,
                                    sys + "colour/" + StandardProfileFileName};
  // Appended last and only when found, so the list holds four or five entries.
  if (auto standard = FindStandardProfile()) files.push_back(*standard);
  return files;
}
