#include "shell/ui/Startup.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/Folders.h"
#include "platform/ScopeGuard.h"
#include "platform/Translation.h"
#include "platform/UserInterface.h"
#include "frame/ActionGuard.h"
#include "shell/CommandLine.h"
#include "shell/DesktopIntegration.h"
#include "imaging/zview/ui/ZAnimatedCursors.h"
#include "imaging/zview/ui/ZCursors.h"
#include "imaging/zview/ui/ZGraphProperties.h"
#include "imaging/zview/ui/ZMarkerClipboardQt.h"
#include "imaging/zview/ui/ZViewTimers.h"
#include "frame/ui/ProgramCursors.h"
#include "document/DM.h"
#include "shell/DataModuleLink.h"
#include "settings/SettingsFile.h"
#include "shell/ui/AboutForm.h"
#include "frame/ui/GuardedApplication.h"
#include "frame/ui/IconStore.h"
#include "frame/ui/MainActions.h"
#include "shell/ui/MainCommands.h"
#include "shell/ui/MainForm.h"
#include "frame/ui/QtUserInterface.h"
#include "frame/ui/TrackBarForm.h"

bool DisplayAvailable() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  return (platform && *platform) || std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

namespace {

std::vector<std::function<void(TMainForm&, TDM&)>>& MainFormSetups() {
  static std::vector<std::function<void(TMainForm&, TDM&)>> setups;
  return setups;
}

}  // namespace

// The language stored by the language commands; a value that is no language keeps French.
void ApplyStoredLanguage(TMainForm& form) {
  TSettingsFile settings(form.Folders().SettingsFileName(), form.Folders());
  std::int64_t language = settings.Integer("Langue", "Langage");
  if (language < 1 || language > 8) language = 1;
  TTranslationStore::Instance().SetLanguage(int(language));
  for (QAction* a : form.Actions().All())
    if (form.Actions().EntryOf(a)->List == TActionList::Flag) a->setChecked(TMainActions::Tag(a) == language);
}

void AddMainFormSetup(std::function<void(TMainForm&, TDM&)> setup) { MainFormSetups().push_back(std::move(setup)); }

int RunProgram(int argc, char** argv) {
  if (!DisplayAvailable()) {
    std::fprintf(stderr, "vexa-weave: no display found (DISPLAY and WAYLAND_DISPLAY are not set).\n"
                         "Start it from a desktop session, or under Xvfb: xvfb-run vexa-weave\n");
    return 2;
  }
  TGuardedApplication app(argc, argv);
  QApplication::setApplicationName("Vexa-Weave");
  QApplication::setApplicationDisplayName("Vexa-Weave");
  QApplication::setWindowIcon(GlyphIcon("vexa-weave"));

  // The editing views take the program's cursors by number.
  RegisterProgramCursors();
  // The busy cursors animate; a missing one leaves its number the arrow (or the static hour-glass).
  InstallAnimatedCursors();
  InstallViewCursors();
  InstallMarkerClipboard();
  InstallMarkerProperties();
  InstallViewTimers();

  // The file type for the desktop, per user; "noReg.txt" beside the program keeps it off.
  const std::string programFolder = QApplication::applicationDirPath().toStdString() + "/";
  RegisterFabricFileType(QApplication::applicationFilePath().toStdString(), programFolder, UserDataHome(),
                         IconFolder().toStdString() + "vexa-weave.svg");

  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  TCommandLine commandLine = ParseCommandLine(args, QDir::currentPath().toStdString());

  TQtUserInterface ui;
  SetUserInterface(&ui);
  auto restoreUi = MakeScopeGuard([] { SetUserInterface(nullptr); });

  AboutForm = new TAboutForm;
  std::unique_ptr<TMainForm> mainForm;
  std::unique_ptr<TTrackBarForm> trackBarForm;
  std::unique_ptr<TDataModuleLink> dataModule;
  std::unique_ptr<TMainCommands> commands;
  // The one owner of the data module: it goes in the shutdown, before any static it uses.
  std::unique_ptr<TDMOwner> dataModuleOwner;
  // The data module shuts down first, while the window still exists for what
  // its shutdown reports; it is freed last, so that the window's helpers that
  // observe it detach from a live one.
  auto shutdown = [&] {
    if (mainForm) mainForm->StopMECServer();
    commands.reset();
    if (mainForm) mainForm->SetDocument(nullptr);
    dataModule.reset();
    if (dataModuleOwner) {
      dataModuleOwner->Get().DataModuleDestroy();
      dataModuleOwner->Get().DetachObserver(mainForm.get());
    }
    SetMainWindowHooks(nullptr);
    ui.SetWindow(nullptr, nullptr);
    trackBarForm.reset();
    mainForm.reset();
    dataModuleOwner.reset();
  };
  {
    // Whatever happens while the windows and the data module are made, the splash goes.
    auto closeSplash = MakeScopeGuard([] {
      if (AboutForm) AboutForm->close();
      AboutForm = nullptr;
    });
    AboutForm->show();
    AboutForm->repaint();
    QApplication::processEvents();

    mainForm = std::make_unique<TMainForm>();
    MainForm = mainForm.get();
    ui.SetWindow(mainForm.get(), &mainForm->Actions());
    SetMainWindowHooks(mainForm.get());
    trackBarForm = std::make_unique<TTrackBarForm>(mainForm.get());
    TrackBarForm = trackBarForm.get();
    ApplyStoredLanguage(*mainForm);
    // The data module, last: it reports to the main window from here on.
    dataModuleOwner = std::make_unique<TDMOwner>();
    TDM& dm = dataModuleOwner->Get();
    dm.AttachObserver(mainForm.get());
    if (!dm.DataModuleCreate()) {
      // The reason was shown (a missing profile or chart): end before the window is shown.
      shutdown();
      return 1;
    }
    // The program's own scratch files live in the data module's private folder.
    dataModule = std::make_unique<TDataModuleLink>(dm, PrivateTempFolder());
    mainForm->SetDocument(dataModule.get());
    for (const auto& setup : MainFormSetups()) setup(*mainForm, dm);
    commands = std::make_unique<TMainCommands>(*mainForm, dm);
    mainForm->StartMECServer(dm);
    if (AboutForm) AboutForm->repaint();
  }

  if (mainForm->PlaceOnScreens()) mainForm->show();
  else mainForm->showMaximized();
  if (commandLine.FabricFile) {
    QString file = QString::fromStdString(*commandLine.FabricFile);
    QTimer::singleShot(0, mainForm.get(), [form = mainForm.get(), file] { form->OpenFabricFile(file); });
  }
  int result = app.exec();
  shutdown();
  return result;
}
