// The widgets of the denting keyboard entry; its work on the fabric is in
// assistants/PiquageClavier. Every handler runs guarded.
#include "assistants/ui/PiquageClavierF.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "assistants/PiquageClavier.h"
#include "assistants/RentrageClavier.h"
#include "dobby/TechDobbyF.h"
#include "document/DM.h"
#include "platform/UserInterface.h"
#include "frame/ActionGuard.h"
#include "frame/FormTranslator.h"
#include "frame/ui/TranslatedControl.h"

// Set by the constructor, and null again by itself once the form is destroyed, so it has to be
// tested before use.
QPointer<TPiquageClavierForm> PiquageClavierForm;

namespace {

// Serves both as the dialog's object name and as the group under which its texts are looked up.
constexpr const char* PiquageFormName = "PiquageClavierForm";

}  // namespace

// Lays out the memo and the button column, then fills the memo from the fabric, so the user starts
// from the present denting rather than from an empty text.
TPiquageClavierForm::TPiquageClavierForm(TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
  setObjectName(PiquageFormName);
  FollowLanguage(this, PiquageFormName, "Caption", "Saisie du piquage au clavier", "windowTitle");
  PiquageClavierForm = this;
  auto* layout = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  memo_ = new QPlainTextEdit(this);
  memo_->setObjectName("Memo1");
  memo_->setMinimumSize(380, 180);
  left->addWidget(memo_);
  clearDV_ = Following(new QCheckBox(this), PiquageFormName, "ClearDV", "Effacer les dents vides");
  clearDV_->setObjectName("ClearDV");
  clearDV_->setChecked(true);
  left->addWidget(clearDV_);
  layout->addLayout(left, 1);

  auto* right = new QVBoxLayout;
  // The handler is a member pointer run through RunGuarded. With a null handler the button is left
  // unconnected and the caller wires it, as is done for "cancelBtn".
  auto button = [&](const char* name, const char* form, const char* key, const char* caption,
                    void (TPiquageClavierForm::*handler)()) {
    auto* b = Following(new QPushButton(this), form, key, caption);
    b->setObjectName(name);
    right->addWidget(b);
    if (handler) connect(b, &QPushButton::clicked, this, [this, handler] { RunGuarded([this, handler] { (this->*handler)(); }); });
    return b;
  };
  button("okBtn", "MessageForm", "OK", "OK", &TPiquageClavierForm::okBtnClick)->setDefault(true);
  connect(button("cancelBtn", "MessageForm", "Cancel", "Annuler", nullptr), &QPushButton::clicked, this, &QDialog::reject);
  button("ApplyBtn", PiquageFormName, "ApplyBtn", "Appliquer", &TPiquageClavierForm::ApplyBtnClick);
  right->addSpacing(12);
  button("openBtn", PiquageFormName, "openBtn", "Ouvrir", &TPiquageClavierForm::openBtnClick);
  button("savebtn", PiquageFormName, "savebtn", "Sauver", &TPiquageClavierForm::savebtnClick);
  QPushButton* restore = button("restaureBtn", PiquageFormName, "restaureBtn", "Precedent", &TPiquageClavierForm::restaureBtnClick);
  FollowLanguage(restore, PiquageFormName, "restaureBtn.Hint", "Restaurer la précedente séquence", "toolTip");
  right->addStretch(1);
  layout->addLayout(right);

  memo_->setPlainText(QString::fromStdString(CaptureDentingText(dm_)));
  // Decided once is enough: this dialog stores a new previous text only in okBtnClick, which
  // closes it.
  restore->setEnabled(!PreviousDentingText().empty());
}

TPiquageClavierForm::~TPiquageClavierForm() = default;

// Finds a button by the object name given in the constructor; null when no child button bears that
// name.
QPushButton* TPiquageClavierForm::Button(const char* name) const { return findChild<QPushButton*>(name); }

// The undo flag is handed on as it is: OK passes true and "Appliquer" passes false.
bool TPiquageClavierForm::Apply(bool undo) {
  const auto result = ApplyDentingText(dm_, memo_->toPlainText().toStdString(), clearDV_->isChecked(), undo);
  if (result.TooLong) {
    UI().ShowMessage(FormText(PiquageFormName, "IDS_1", "The sequence holds more than 50000 ends"), TMsgKind::Warning);
    return false;
  }
  return true;
}

// The text becomes the previous sequence only after it was accepted. A refused one leaves the
// earlier sequence in place and the dialog open for correction.
void TPiquageClavierForm::okBtnClick() {
  if (!Apply(true)) return;
  PreviousDentingText() = memo_->toPlainText().toStdString();
  accept();
}

// Apply is evaluated first, so the denting is applied even when there is no TechDobbyForm to
// refresh. The column map is rebuilt before the layout, and the drawing comes last.
void TPiquageClavierForm::ApplyBtnClick() {
  if (!Apply(false) || !TechDobbyForm) return;
  TechDobbyForm->BuildColumnMap();
  TechDobbyForm->LayoutViews();
  TechDobbyForm->RedrawAll();
}

// Fills the memo only; the fabric changes when the text is then applied or confirmed. Cancelling
// the file dialog gives no path and changes nothing.
void TPiquageClavierForm::openBtnClick() {
  TFileDialogRequest request;
  request.Title = FormText(PiquageFormName, "OpenTitle", "Ouvrir un piquage au peigne");
  request.Filter = "Text file (*.dnt)|*.dnt";
  request.DefaultExt = "dnt";
  auto path = UI().AskFileName(request);
  if (!path) return;
  // A file that is refused leaves the memo as it was.
  const std::string text = LoadSequenceFile(*path);
  memo_->clear();
  memo_->setPlainText(QString::fromStdString(text));
}

// Writes the memo as typed, without parsing it or applying it to the fabric. The extension is the
// one openBtnClick filters on.
void TPiquageClavierForm::savebtnClick() {
  TFileDialogRequest request;
  request.Title = FormText(PiquageFormName, "SaveTitle", "Sauver le piquage au peigne");
  request.Filter = "Text file (*.dnt)|*.dnt";
  request.DefaultExt = "dnt";
  request.Save = true;
  request.ConfirmOverwrite = true;
  auto path = UI().AskFileName(request);
  if (!path) return;
  SaveSequenceFile(*path, memo_->toPlainText().toStdString());
}

// The previous text is kept outside the form and so survives its closing. It goes into the memo
// only and still has to be applied.
void TPiquageClavierForm::restaureBtnClick() { memo_->setPlainText(QString::fromStdString(PreviousDentingText())); }
