/*
 * Carries the core's messages, questions, file names, text input and progress to Qt dialogs,
 * converting UTF-8 std::string to QString on the way in and back on the way out. The dialogs take
 * window_ as their parent, so SetWindow decides which window they belong to. Progress and the busy
 * cursor are counted: each BeginProgress needs its EndProgress and each SetBusy(true) its
 * SetBusy(false), and the outermost pair does the visible work.
 */
#include "frame/ui/QtUserInterface.h"

#include <QApplication>
#include <QCursor>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>

#include "imaging/ui/PictureOpenDialog.h"
#include "imaging/zview/ui/ZAnimatedCursors.h"
#include "platform/Translation.h"
#include "document/MainWindowHooks.h"
#include "frame/MessageTables.h"
#include "frame/ui/MessageForm.h"
#include "frame/ui/ProgressDialog.h"

namespace {

TMsgDlgType DialogType(TMsgKind kind) {
  switch (kind) {
    case TMsgKind::Information: return TMsgDlgType::Information;
    case TMsgKind::Warning: return TMsgDlgType::Warning;
    case TMsgKind::Error: return TMsgDlgType::Error;
    case TMsgKind::Confirmation: return TMsgDlgType::Confirmation;
  }
  return TMsgDlgType::Information;
}

// "Name|*.a|Other|*.b *.c" -> "Name (*.a);;Other (*.b *.c)".
QString QtFilter(const std::string& filter) {
  // Parts are taken in twos, so a name left without a pattern is dropped: "A|*.a|B" gives "A
  // (*.a)". An empty filter gives an empty string.
  QStringList parts = QString::fromStdString(filter).split('|');
  QStringList out;
  for (int i = 0; i + 1 < parts.size(); i += 2) out << QString("%1 (%2)").arg(parts[i], parts[i + 1]);
  return out.join(";;");
}


}  // namespace

TQtUserInterface::TQtUserInterface() = default;
// Defined here, where TProgressDialog is a complete type: the unique_ptr member needs that to
// delete it, and the header has just a forward declaration.
TQtUserInterface::~TQtUserInterface() = default;

void TQtUserInterface::SetWindow(QWidget* window, TMainActions* actions) {
  // window_ becomes null by itself when the window is destroyed; actions_ is a plain pointer and
  // has to be replaced before its object goes.
  window_ = window;
  actions_ = actions;
}

void TQtUserInterface::ShowMessage(const std::string& text, TMsgKind kind) {
  ShowProgramLanguageMessage(QString::fromStdString(text), DialogType(kind), {TMsgDlgBtn::OK}, window_);
}

TAnswer TQtUserInterface::Ask(const std::string& text, TMsgButtons buttons, TMsgKind kind) {
  TMsgDlgButtons set;
  switch (buttons) {
    case TMsgButtons::Ok: set = {TMsgDlgBtn::OK}; break;
    case TMsgButtons::OkCancel: set = {TMsgDlgBtn::OK, TMsgDlgBtn::Cancel}; break;
    case TMsgButtons::YesNo: set = {TMsgDlgBtn::Yes, TMsgDlgBtn::No}; break;
    case TMsgButtons::YesNoCancel: set = {TMsgDlgBtn::Yes, TMsgDlgBtn::No, TMsgDlgBtn::Cancel}; break;
  }
  int r = ShowProgramLanguageMessage(QString::fromStdString(text), DialogType(kind), set, window_);
  // Cancel has no case of its own: any code but 1, 6 and 7 takes the default.
  switch (r) {
    case 1: return TAnswer::Ok;
    case 6: return TAnswer::Yes;
    case 7: return TAnswer::No;
    default:
      // Closed by its frame: the safe answer of the buttons offered.
      return buttons == TMsgButtons::YesNo ? TAnswer::No : TAnswer::Cancel;
  }
}

void TQtUserInterface::BeginProgress(const std::string& caption, int max) {
  // The count rises for nested work too, so that its EndProgress does not close the outer window;
  // the inner caption and maximum are dropped.
  if (progressDepth_++ > 0) return;  // nested work reports through the outer window
  progress_ = std::make_unique<TProgressDialog>(window_, actions_);
  progress_->Caption = QString::fromStdString(caption);
  progress_->MaxProgress = max;
  progress_->Execute();
}

bool TQtUserInterface::StepProgress(int position) {
  if (!progress_) {
    // Progress outside a progress window goes to the status bar, in percent.
    MainWindowHooks().SetStatusProgress(position, 100);
    return true;
  }
  // The window closes itself at the maximum; the loop may still step there.
  if (progress_->Active()) progress_->UpdateProgress(position);
  // Asked after UpdateProgress, which handles events, so a cancel clicked during this step already
  // stops the loop here.
  return !progress_->Cancelled();
}

void TQtUserInterface::EndProgress() {
  // With two levels open, the first call goes from 2 to 1 and returns, the second reaches 0 and
  // closes. A surplus call at 0 changes nothing.
  if (progressDepth_ == 0 || --progressDepth_ > 0) return;
  if (progress_) progress_->Close();
  progress_.reset();
}

void TQtUserInterface::SetBusy(bool busy) {
  if (busy) {
    // The hour-glass number: animated when its frames were installed, else the system's.
    if (busyDepth_++ == 0) SetOverrideCursorId(crHourGlass);
  } else if (busyDepth_ > 0 && --busyDepth_ == 0) {
    RestoreOverrideCursorId();
  }
}

void TQtUserInterface::ProcessEvents() { QApplication::processEvents(); }

std::optional<std::string> TQtUserInterface::AskFileName(const TFileDialogRequest& request) {
  if (request.PicturePreview && !request.Save) {
    TPictureOpenDialog dialog(window_, QString::fromStdString(request.Title), QString::fromStdString(request.Folder),
                              QtFilter(request.Filter));
    if (!request.FileName.empty()) dialog.selectFile(QString::fromStdString(request.FileName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().front().toStdString();
  }
  QFileDialog dialog(window_, QString::fromStdString(request.Title), QString::fromStdString(request.Folder),
                     QtFilter(request.Filter));
  dialog.setAcceptMode(request.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(request.Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (!request.ConfirmOverwrite) dialog.setOption(QFileDialog::DontConfirmOverwrite);
  QString ext = QString::fromStdString(request.DefaultExt);
  // The dot is tested after the stars are removed: "*.bmp" becomes ".bmp", then "bmp". "*.*" ends
  // up empty, and no suffix is set.
  ext.remove("*").remove(0, ext.startsWith('.') ? 1 : 0);
  if (!ext.isEmpty()) dialog.setDefaultSuffix(ext);
  if (!request.FileName.empty()) dialog.selectFile(QString::fromStdString(request.FileName));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().front().toStdString();
}

bool TQtUserInterface::InputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
  bool ok = false;
  QString text = QInputDialog::getText(window_, QString::fromStdString(caption), QString::fromStdString(prompt),
                                       QLineEdit::Normal, QString::fromStdString(value), &ok);
  // On cancel value keeps what the caller passed in; an empty text that was accepted is still
  // written and returns true.
  if (!ok) return false;
  value = text.toStdString();
  return true;
}
