/*
 * Runs an update check from a menu action to the start of the installer. The transfers of the
 * check run on a worker thread while the calling thread keeps the windows alive; the handlers set
 * on the kit then ask, download and report on the calling thread. One progress object is shared by
 * the check, the download and the handlers, which close it before they show anything.
 */
#include "shell/ui/WebUpdateCommands.h"

#include <QAction>
#include <QApplication>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "document/DM.h"
#include "platform/Files.h"
#include "platform/UserInterface.h"
#include "settings/SettingsFile.h"
#include "frame/FormTranslator.h"
#include "shell/WebUpdate.h"
#include "frame/ui/MainActions.h"
#include "shell/ui/MainForm.h"

namespace {

std::string UpdateText(const char* key, const char* french) { return FormText("MainForm", key, french); }

// The installer goes beside the program; where the program's folder can't be
// written (an installed program), into the user's data folder.
std::string UpdatesFolder(const TDM& dm) {
  const std::string beside = dm.Settings.ProgramFolder + "Updates/";
  // An empty program folder is ruled out first, since "Updates/" alone would be created under the
  // current directory. ProgramFolder is joined as it stands and so must end in a slash.
  if (!dm.Settings.ProgramFolder.empty() && ForceDirectories(beside)) return beside;
  const std::string own = IncludeTrailingSlash(dm.Settings.DataRootFolder) + "Updates/";
  ForceDirectories(own);
  return own;
}

// The download's progress bar, closed before any question or message.
class TUpdateProgress {
public:
  ~TUpdateProgress() { End(); }
  void Begin(const std::string& caption) {
    // Closes a bar still open, so that each BeginProgress is paired with one EndProgress.
    End();
    UI().BeginProgress(caption, 100);
    open_ = true;
  }
  void End() {
    // The flag makes a second End harmless: handlers, the normal path and the destructor may all
    // call it.
    if (open_) UI().EndProgress();
    open_ = false;
  }

private:
  bool open_ = false;
};

// The connection test and the description run on a thread of their own,
// while this one keeps the windows painted and offers the progress's Cancel;
// the events are raised here once the transfers are over.
void FetchInBackground(TWebUpdateKit& kit, TUpdateProgress& progress, const std::string& caption) {
  // Atomic because this thread sets it while the kit may read it through Cancelled from the
  // worker.
  std::atomic<bool> cancel{false};
  bool done = false;
  std::mutex m;
  std::condition_variable finished;
  kit.Cancelled = [&cancel] { return cancel.load(); };
  progress.Begin(caption);
  std::thread worker([&] {
    kit.Fetch();
    std::lock_guard<std::mutex> lock(m);
    done = true;
    finished.notify_all();
  });
  for (;;) {
    // Cancelling only raises the flag; the loop goes on until Fetch returns, as the worker still
    // uses these locals.
    if (!UI().StepProgress(0)) cancel = true;
    QApplication::processEvents();
    std::unique_lock<std::mutex> lock(m);
    // Waits at most 50 ms, so painting and Cancel are served about twenty times a second, yet the
    // end of the fetch wakes it at once.
    if (finished.wait_for(lock, std::chrono::milliseconds(50), [&] { return done; })) break;
  }
  worker.join();
  progress.End();
  // The callback refers to the local cancel flag and must not outlive this call.
  kit.Cancelled = nullptr;
}

void CheckForUpdate(TMainForm& form, TDM& dm, const std::string& caption) {
  TSettingsFile settings(form.Folders().SettingsFileName(), form.Folders());
  TWebUpdateKit kit(ReadWebUpdateSettings(settings), ProgramVersion());
  TUpdateProgress progress;
  kit.OnNotOnline = [] {
    UI().ShowMessage(UpdateText("IDS_698", "Pas de connection internet trouvée ou connection inactive !"));
  };
  kit.OnNoUpdate = [] { UI().ShowMessage(UpdateText("IDS_168", "Vous êtes déja à jour !")); };
  kit.OnUpdateAvailable = [&](const std::string& version, const std::string& dateBuild) {
    const std::string question = "\n" + UpdateText("IDS_694", "Nouvelle version disponnible ") + version +
                                 UpdateText("IDS_695", " date de construction : ") + dateBuild + "\n" +
                                 UpdateText("IDS_696", "Voulez-vous le télécharger maintenant ?");
    if (UI().Ask(question, TMsgButtons::YesNo) != TAnswer::Yes) {
      form.activateWindow();
      return;
    }
    kit.SetApplicationFolder(dm.Settings.ProgramFolder);
    progress.Begin(version);
    kit.Progress = [](std::int64_t done, std::int64_t total) {
      // Multiplied in 64 bits before the division: 3,000,000 of 12,000,000 bytes gives 25. An
      // unknown total of 0 stays at 0 instead of dividing by it.
      return UI().StepProgress(total > 0 ? int(done * 100 / total) : 0);
    };
    kit.Download(UpdatesFolder(dm));
    progress.End();
  };
  kit.OnBeforeUpdate = [&](bool& runUpdate) {
    progress.End();
    runUpdate = UI().Ask("\n" + UpdateText("IDS_697", "Voulez-vous lancer la mise à jour maintenant ?"),
                         TMsgButtons::YesNo) == TAnswer::Yes;
    if (!runUpdate) return;
    form.SkipCloseConfirmation = true;
    // Unsaved work the user chose to keep keeps the program, and the old version, running.
    if (form.close()) return;
    runUpdate = false;
    // Restored after a refused close, so that the next ordinary one asks again.
    form.SkipCloseConfirmation = false;
  };
  kit.OnDownloadAborted = [&] {
    progress.End();
    UI().ShowMessage(UpdateText("IDS_693", "Telechargement annulé !"));
  };
  kit.OnDownloadError = [&](const std::string& message, int) {
    progress.End();
    UI().ShowMessage(message, TMsgKind::Error);
  };
  kit.OnUpdateError = [&](const std::string& message) {
    progress.End();
    UI().ShowMessage(UpdateText("IDS_700", "Une erreur est survenue pendant la mise à jour ") + message, TMsgKind::Error);
  };
  FetchInBackground(kit, progress, caption);
  kit.Conclude();
}

}  // namespace

void AttachWebUpdateCommands(TMainForm& form, TDM& dm) {
  TMainActions& A = form.Actions();
  for (auto name : {"ActWebUpdate", "ActUpdatewizard"}) A.Attach(name, [&form, &dm](QAction* a) {
      // The action's text without its mnemonic mark becomes the progress caption; with no action
      // it is empty.
      CheckForUpdate(form, dm, a ? a->text().remove('&').toStdString() : std::string());
    });
}
