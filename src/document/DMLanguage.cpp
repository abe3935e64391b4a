// Operations of the data module between start-up and shutdown: the colour
// library of the main window, the colour chart of the colour picker, the
// multi-fabric list, the language and its font, the warnings' sound, and
// sending the open fabric by e-mail with its yarn files.
#include <filesystem>

#include "colour/GamutScene.h"
#include "colour/StandardProfile.h"
#include "document/DM.h"
#include "document/formats/YarnFile.h"
#include "platform/BinaryStream.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Process.h"
#include "platform/Translation.h"
#include "platform/UserInterface.h"

namespace {

bool HasParentStep(const std::string& path) {
  for (const auto& part : std::filesystem::path(path)) {
    if (part == "..") return true;
  }
  return false;
}

}  // namespace

bool TDM::IsMailableYarnFile(const std::string& path) const {
  auto bytes = ReadFileBytes(path, MaxYarnFileBytes);
  if (!bytes) return false;
  TParamYarnImage record;
  TColor colour = 0;
  TYarnContext context = YarnContext();
  context.Report = [](const std::string&) {};
  context.UseFileMappingForYarns = false;  // no swap files for a look
  return ParseYarnFile(*bytes, path, record, colour, context) == TYarnFileResult::Ok;
}

bool TDM::OpenColourLibrary(const std::string& fileName) {
  if (!FileExists(fileName)) {
    UI().ShowMessage("The colour list " + fileName + " cannot be found.", TMsgKind::Error);
    return false;
  }
  try {
    TColorLibList fresh;
    if (!LoadColorLibFile(fresh, fileName)) {
      // The file is there, so its head was refused: a newer version or not a colour list.
      UI().ShowMessage("The colour list " + fileName + " is of a newer version or not a colour list.", TMsgKind::Error);
      return false;
    }
    ColourLibraries = std::move(fresh);
    Settings.ColourLibraryFile = fileName;
    return true;
  } catch (const EWeaveError& e) {
    UI().ShowMessage("The colour list " + fileName + " cannot be read: " + e.what(), TMsgKind::Error);
    return false;
  }
}

void TDM::RefreshColourLibraryList() {
  std::string fileCaption = ExtractFileName(Settings.ColourLibraryFile);
  if (ColourLibraries.empty()) {
    Notify([&](IFabricObserver& o) { o.ShowColourLibrary(nullptr, {}, fileCaption); });
    return;
  }
  std::vector<std::string> names;
  names.reserve(ColourLibraries.size());
  for (const auto& c : ColourLibraries) names.push_back(c ? c->Name : std::string());
  std::string count = std::to_string(ColourLibraries.size()) + LangText("IDS_1455");
  Notify([&](IFabricObserver& o) { o.ShowColourLibrary(&names, count, fileCaption); });
}

std::string TDM::FindColourChartFile(const std::string& fileName, const std::string& systemFolder) {
  const std::string sys = IncludeTrailingSlash(systemFolder);
  std::vector<std::string> candidates = {DataFolder() + fileName, sys + fileName, sys + "colour/" + fileName};
  if (std::string built = BuildResourcesFolder(); !built.empty()) candidates.push_back(built + "colour/" + fileName);
  for (const auto& c : candidates)
    if (FileExists(c)) return c;
  return {};
}

void TDM::LoadColourChart() {
  std::string path = Settings.ColourChartPath.empty() ? Settings.SystemFolder + Settings.ColourChartFileName
                                                      : Settings.ColourChartPath;
  auto bytes = ReadFileBytes(path, std::uint64_t(1) << 26);
  if (!bytes) throw EFileError("Cannot read " + path);
  if (bytes->size() < ColourChartBytes) throw EFileError("Read beyond end of file " + path);
  bytes->resize(ColourChartBytes);
  ColourChartTable = std::move(*bytes);
}

void TDM::ClearMultiFabricList() {
  MultiFabricCount = 0;
  MultiFabricPosition = 0;
  MultiFabricList.assign(MultiFabricEntries, TMultiFabricEntry{});
}

void TDM::ChangeLanguage(int language) {
  if (language < 1 || language > LanguageCount) return;
  Settings.Language = language;
  TTranslationStore::Instance().SetLanguage(language);
  siLangDatasChangeLanguage();
}

void TDM::siLangDatasChangeLanguage() {
  ActiveLanguageNumber = TTranslationStore::Instance().Language();
  // The gamut view takes its language from here when it is opened.
  GamutViewLanguage = ActiveLanguageNumber;
  // Simplified Chinese needs a font that has its characters.
  bool chinese = ActiveLanguageNumber == 8;
  InterfaceFontName = chinese ? "Noto Sans CJK SC" : "Tahoma";
  InterfaceFontCharset = chinese ? 134 : 0;
  Notify([&](IFabricObserver& o) { o.InterfaceFontChanged(InterfaceFontName, InterfaceFontCharset); });
}

void TDM::AlertWindowShowMessage() {
  Notify([](IFabricObserver& o) { o.ErrorBeep(); });
}

void TDM::SendFabricByEmail(const std::string& recipient, const std::string& subject, const std::string& body) {
  const auto& d = Doc();
  std::vector<std::string> attachments;
  if (!d.FabricFilePath.empty()) attachments.push_back(d.FabricFilePath);
  std::string defaultYarns = DefaultYarnListPath(Settings);
  auto collect = [&](int colourway, int count, const auto& files, const auto& params) {
    if (colourway < 0 || colourway >= MaxColourways) return;
    for (int slot = 0; slot < std::min(count, MaxColourSlots); ++slot) {
      if (params[colourway][slot].IsVirtual) continue;
      std::string name = MapWindowsPath(files[colourway][slot]);
      std::string base = ExtractFileName(name);
      std::string path;
      // A name from the fabric stays inside the yarn folder.
      if (!name.empty() && !HasParentStep(name) && FileExists(IncludeTrailingSlash(d.YarnFolder) + name))
        path = IncludeTrailingSlash(d.YarnFolder) + name;
      else if (!base.empty() && FileExists(defaultYarns + base))
        path = defaultYarns + base;
      if (path.empty()) {
        UI().ShowMessage(LangTextWith("YarnFileNotFound", {base}));
        continue;
      }
      if (std::find(attachments.begin(), attachments.end(), path) != attachments.end()) continue;
      // The folder comes from the fabric file: whatever else lies there under a yarn's name stays home.
      if (!IsMailableYarnFile(path)) {
        UI().ShowMessage(LangTextWith("MailNotYarnFile", {base}));
        continue;
      }
      attachments.push_back(path);
    }
  };
  collect(d.WarpColourway, d.WarpColourCount, d.WarpYarnFiles, d.WarpYarnParams);
  collect(d.WeftColourway, d.WeftColourCount, d.WeftYarnFiles, d.WeftYarnParams);

  // The user sees what leaves the machine before the compose window opens.
  std::string list = "Attached to the e-mail:";
  for (const auto& a : attachments) list += "\n" + a;
  UI().ShowMessage(list);

  std::vector<std::string> argv = {"xdg-email", "--utf8", "--subject", subject};
  if (!body.empty()) {
    argv.push_back("--body");
    argv.push_back(body);
  }
  for (const auto& a : attachments) {
    argv.push_back("--attach");
    argv.push_back(a);
  }
  // An address never starts an option of the mail tool.
  if (!recipient.empty() && recipient.front() != '-') argv.push_back(recipient);
  bool started = RunMailClient ? RunMailClient(argv) : StartProgram(argv);
  if (!started) UI().ShowMessage("xdg-email could not be started", TMsgKind::Error);
}
