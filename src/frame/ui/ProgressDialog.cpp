/*
 * Shows a progress window and, when given the main actions, keeps them blocked while it is up.
 * Execute copies the captions and the range into a new window, so they must be set before it.
 * UpdateProgress lets events run, which is how a Cancel click arrives, and then moves the bar; the
 * caller learns of the click from Cancelled(). Reaching the maximum, Cancel and Close all end in
 * CloseWindow, which unblocks the actions.
 */
#include "frame/ui/ProgressDialog.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "frame/ui/FormProgress.h"
#include "frame/ui/MainActions.h"

namespace {
// Shared by all instances: one progress window at a time, one cancel flag.
QPointer<TFormProgress> openWindow;
bool cancelFlag = false;
}  // namespace

TProgressDialog::TProgressDialog(QWidget* parent, TMainActions* actions)
    : QObject(parent), parent_(parent), actions_(actions) {
  cancelFlag = false;
}

TProgressDialog::~TProgressDialog() {
  // A window that belongs to another parent is left open.
  if (openWindow && openWindow->parent() == parent_) CloseWindow();
}

bool TProgressDialog::Active() const { return openWindow != nullptr; }
bool TProgressDialog::Cancelled() const { return cancelFlag; }
TFormProgress* TProgressDialog::Form() const { return openWindow; }

void TProgressDialog::Execute() {
  if (openWindow) CloseWindow();
  auto* form = new TFormProgress(parent_);
  form->setAttribute(Qt::WA_DeleteOnClose);
  openWindow = form;
  cancelFlag = false;
  form->CancelButton()->setText(CancelBtnCaption);
  form->setWindowTitle(Caption);
  form->Status1()->setText(Status1);
  form->Status2()->setText(Status2);
  form->Bar()->setMaximum(MaxProgress);
  form->Bar()->setMinimum(MinProgress);
  connect(form, &TFormProgress::CancelClicked, form, [this] {
    cancelFlag = true;
    CloseWindow();
  });
  if (actions_) actions_->SetBlocked(true);
  if (parent_) {
    QRect g = parent_->geometry();
    form->move(g.center() - QPoint(form->width() / 2, form->height() / 2));
  }
  form->show();
}

void TProgressDialog::UpdateProgress(int position, const QString& status1, const QString& status2) {
  // A Cancel click handled here closes the window, so openWindow is tested only afterwards.
  QApplication::processEvents();
  if (!openWindow) return;
  openWindow->Bar()->setValue(position);
  openWindow->Status1()->setText(status1);
  openWindow->Status2()->setText(status2);
  // With a maximum of 100, position 100 closes the window without a call to Close.
  if (position >= openWindow->Bar()->maximum()) CloseWindow();
}

void TProgressDialog::Close() {
  QApplication::processEvents();
  if (openWindow) CloseWindow();
}

void TProgressDialog::CloseWindow() {
  if (actions_) actions_->SetBlocked(false);
  if (TFormProgress* f = openWindow) {
    // Cleared before close(), so that whatever close() sets off already finds no window open.
    openWindow = nullptr;
    f->close();
  }
}
