// The widgets of the drafting keyboard entry; its work on the fabric is in
// assistants/RentrageClavier. Every handler runs guarded.
#include "assistants/ui/RentrageClavierF.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

#include "assistants/RentrageClavier.h"
#include "dobby/TechDobbyF.h"
#include "document/DM.h"
#include "platform/UserInterface.h"
#include "frame/ActionGuard.h"
#include "frame/FormTranslator.h"
#include "frame/ui/TranslatedControl.h"

// Set by the constructor, and null again by itself when the dialog is destroyed.
QPointer<TRentrageClavierForm> RentrageClavierForm;

namespace {

// Serves as the object name and also as the form name under which the captions and messages are
// looked up.
constexpr const char* RentrageFormName = "RentrageClavierForm";

void ShowRentrageMessage(const char* key, const char* fallback) {
  UI().ShowMessage(FormText(RentrageFormName, key, fallback), TMsgKind::Warning);
}

}  // namespace

// Builds the widgets, registers their captions, connects the signals and only then captures the
// current drafting, so the first fill of the memo already runs through the connected total.
TRentrageClavierForm::TRentrageClavierForm(TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
  setObjectName(RentrageFormName);
  translator_ = std::make_unique<TFormTranslator>(RentrageFormName);
  // Each caption under its control's name, in the language of the moment.
  const auto translate = [this](QObject* control, const char* key, const char* french) {
    AddTranslated(*translator_, control, key, french);
  };
  translator_->Add("Caption", "Séquence littérale du rentrage",
                   [this](const std::string& t) { setWindowTitle(QString::fromStdString(t)); });
  RentrageClavierForm = this;
  auto* layout = new QVBoxLayout(this);

  auto* bar = new QToolBar(this);
  bar->setObjectName("ToolBar");
  bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // The name given here is both the translation key and the object name that Command() searches
  // for, so renaming a button affects both. The handler pointer is captured by value because the
  // parameter is gone when the action fires.
  auto add = [&](const char* name, const char* caption, void (TRentrageClavierForm::*handler)()) {
    QAction* a = bar->addAction(QString::fromUtf8(caption));
    a->setObjectName(name);
    translate(a, name, caption);
    connect(a, &QAction::triggered, this, [this, handler] { RunGuarded([this, handler] { (this->*handler)(); }); });
  };
  add("Getwarpsequence", "Capturer Séquence", &TRentrageClavierForm::GetwarpsequenceClick);
  add("OpenChaineBtn", "Ouvrir une Séquence", &TRentrageClavierForm::OpenChaineBtnClick);
  add("SaveChaineBtn", "Sauver une séquence", &TRentrageClavierForm::SaveChaineBtnClick);
  layout->addWidget(bar);

  auto* title = new QLabel(QString::fromUtf8("Rentrage (Max 26 cadres)"), this);
  title->setObjectName("RzLabel1");
  translate(title, "RzLabel1", "Rentrage (Max 26 cadres)");
  layout->addWidget(title);
  memo_ = new QPlainTextEdit(this);
  memo_->setObjectName("Memo1");
  memo_->setMinimumSize(420, 160);
  layout->addWidget(memo_);

  auto* row = new QHBoxLayout;
  totalwarp_ = new QLabel("0", this);
  totalwarp_->setObjectName("totalwarp");
  totalwarp_->setStyleSheet("color: red;");
  totalwarp_->setCursor(Qt::PointingHandCursor);
  // A QLabel has no clicked signal, so a click on the total is caught in eventFilter.
  totalwarp_->installEventFilter(this);
  symchaine_ = new QCheckBox(QString::fromUtf8("Symétrie"), this);
  symchaine_->setObjectName("symchaine");
  translate(symchaine_, "symchaine", "Symétrie");
  row->addWidget(totalwarp_);
  row->addStretch(1);
  row->addWidget(symchaine_);
  layout->addLayout(row);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  okbtn_ = new QPushButton(QString::fromUtf8("OK"), this);
  okbtn_->setObjectName("okbtn");
  okbtn_->setDefault(true);
  auto* cancel = new QPushButton(QString::fromUtf8("Annuler"), this);
  cancel->setObjectName("cancelbtn");
  translate(okbtn_, "okbtn", "OK");
  translate(cancel, "cancelbtn", "Annuler");
  buttons->addWidget(okbtn_);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);

  // Every change of the memo recounts the ends, whether it was typed, captured or loaded from a
  // file.
  connect(memo_, &QPlainTextEdit::textChanged, this, [this] { RunGuarded([this] { totalwarpClick(); }); });
  // The clicked signal comes from the user only. Code that calls setChecked on the box has to call
  // totalwarpClick itself to refresh the total.
  connect(symchaine_, &QCheckBox::clicked, this, [this] { RunGuarded([this] { totalwarpClick(); }); });
  connect(okbtn_, &QPushButton::clicked, this, [this] { RunGuarded([this] { okbtnClick(); }); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  translator_->Attach();
  RunGuarded([this] { GetwarpsequenceClick(); });
  // If the capture gave no text, the memo did not change and no signal fired, so the total is
  // worked out here once in any case.
  totalwarpClick();
}

// Defined here because the header only forward declares TFormTranslator, and the unique_ptr needs
// the complete type to delete it. As a member, the translator is destroyed before the child
// widgets, which the QObject base deletes.
TRentrageClavierForm::~TRentrageClavierForm() = default;

QAction* TRentrageClavierForm::Command(const char* name) const { return findChild<QAction*>(name); }

// A drafting that cannot be written as letters, one for each of at most 26 shafts, yields no text.
// The user is told and the memo keeps what it held.
void TRentrageClavierForm::GetwarpsequenceClick() {
  auto text = CaptureDraftingText(dm_);
  if (!text) return ShowRentrageMessage("IDS_1", "Number of Shaft higher than 26");
  memo_->setPlainText(QString::fromStdString(*text));
}

// Counts from the text and the mirror box as they stand now and changes nothing in the fabric.
void TRentrageClavierForm::totalwarpClick() {
  const auto total = DraftingTextTotal(dm_.Doc(), memo_->toPlainText().toStdString(), symchaine_->isChecked());
  totalwarp_->setText(QString::number(total));
}

// Hands the raw text to ApplyDraftingText and decides from its result whether to close. Only
// TooLong keeps the dialog open; a result that is neither too long nor applied closes it without
// laying out the dobby views.
void TRentrageClavierForm::okbtnClick() {
  const auto result = ApplyDraftingText(dm_, memo_->toPlainText().toStdString(), symchaine_->isChecked());
  // Shaft numbers stay in the memo as the letters they became.
  const QString converted = QString::fromStdString(result.Text);
  // An unchanged text is not set again, since setPlainText would clear the memo's undo history,
  // move the cursor and trigger another count.
  if (memo_->toPlainText() != converted) memo_->setPlainText(converted);
  if (result.TooLong) return ShowRentrageMessage("IDS_2", "The sequence holds more than 50000 ends");
  if (result.Applied && TechDobbyForm) TechDobbyForm->LayoutViews();
  accept();
}

void TRentrageClavierForm::OpenChaineBtnClick() {
  TFileDialogRequest request;
  request.Title = FormText(RentrageFormName, "OpenTitle", "Ouvrir une séquence");
  request.Filter = "Fichiers Texte|*.txt";
  request.DefaultExt = "txt";
  auto path = UI().AskFileName(request);
  // No path means the file dialog was cancelled, and the memo is left alone.
  if (!path) return;
  memo_->setPlainText(QString::fromStdString(LoadSequenceFile(*path)));
}

// Writes the memo as it stands, without the mirror setting, so a symmetrical sequence has to have
// its box ticked again after loading.
void TRentrageClavierForm::SaveChaineBtnClick() {
  TFileDialogRequest request;
  request.Title = FormText(RentrageFormName, "SaveTitle", "Sauver une sequence");
  request.Filter = "Fichiers Texte|*.txt";
  request.DefaultExt = "txt";
  request.Save = true;
  request.ConfirmOverwrite = true;
  auto path = UI().AskFileName(request);
  if (!path) return;
  SaveSequenceFile(*path, memo_->toPlainText().toStdString());
}

bool TRentrageClavierForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == totalwarp_ && event->type() == QEvent::MouseButtonRelease)
    RunGuarded([this] { totalwarpClick(); });
  // The click is not swallowed: the event still goes on to the base class and to the label.
  return QDialog::eventFilter(watched, event);
}
