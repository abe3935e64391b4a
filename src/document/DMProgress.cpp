// The status bar's progress during long loops, the progress of colour
// profiles being read, and the colour profile linked to the current printer.
#include <chrono>

#include "colour/CMProfile.h"
#include "document/DM.h"
#include "platform/Files.h"
#include "platform/UserInterface.h"
#include "document/MainWindowHooks.h"
#include "settings/SettingsFile.h"

namespace {

std::int64_t SteadyMilliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

void TDM::StepProgressBar() { SetProgress(progress_ + 1); }

void TDM::StepProgress(std::int64_t index, std::int64_t count) {
  if (count == 0) return;
  std::int64_t now = TickCount ? TickCount() : SteadyMilliseconds();
  // Moving the bar costs a repaint: once a second is enough.
  if (now - LastProgressTick > 1000) {
    SetProgress(int(std::clamp<std::int64_t>(index * 100 / count, 0, 100)));
    LastProgressTick = now;
  }
  UI().ProcessEvents();
}

void TDM::ProfileLoadProgress(int percent) {
  MainWindowHooks().SetSplashProgress(percent);
  StepProgress(percent, 100);
}

std::string TDM::GetLinkedProfileName(const std::string& printerName) const {
  for (const auto& link : Settings.PrinterProfileLinks) {
    if (link.PrinterName != printerName) continue;
    // Read afresh: the preferences may have linked another file meanwhile.
    TSettingsFile file(Settings.SettingsFolder + "Vexa.ini",
                       TSettingsFolders{Settings.SettingsFolder, Settings.AppDataProductFolder, Settings.DataRootFolder});
    return file.FreeText(ProfileLinkSection, printerName);
  }
  return {};
}

void TDM::LoadPrinterLinkedProfile(const std::string& printerName) {
  TBusyCursor busy;
  auto& hooks = MainWindowHooks();
  std::string file = GetLinkedProfileName(printerName);
  if (!file.empty()) {
    if (FileExists(file)) {
      std::string name = ExtractFileName(file);
      name = name.substr(0, name.size() >= 4 ? name.size() - 4 : 0);
      if (!PrinterProfile || name != PrinterProfile->GetName()) {
        hooks.SetStatusText(1, LangText("IDS_1322"));
        try {
          auto fresh = TCMProfile::CreateFromFile(
              file, [this](TCMProfile&, std::int32_t percent) { ProfileLoadProgress(percent); });
          // The display keeps its own reference when it shared the old one.
          if (fresh) {
            PrinterProfile = std::move(fresh);
            Settings.DisplayProfileShared = DisplayProfile == PrinterProfile;
          }
        } catch (const std::exception& e) {
          UI().ShowMessage(ComposeLangText({"IDS_757", file}) + ": " + e.what(), TMsgKind::Error);
        }
      }
    } else {
      UI().ShowMessage(ComposeLangText({"IDS_1320", file, "IDS_1321"}), TMsgKind::Error);
    }
  }
  ResetProgress();
  hooks.SetStatusText(1, {});
}
