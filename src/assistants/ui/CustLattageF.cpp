// The widgets of the custom lattage; the writing of the picks is in
// assistants/LattageClavier.
#include "assistants/ui/CustLattageF.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "assistants/LattageClavier.h"
#include "document/DM.h"
#include "frame/ActionGuard.h"
#include "frame/FormTranslator.h"
#include "frame/ui/TranslatedControl.h"

// Set by the constructor and null again once the dialog is destroyed.
QPointer<TCustomLattageForm> CustomLattageForm;

namespace {

constexpr const char* CustomLattageFormName = "CustomLattageForm";

// The memo's lines as a list of lines counts them: a break after the last
// line starts no new one.
QStringList MemoLines(const QPlainTextEdit* memo) {
  QString text = memo->toPlainText();
  // Splitting an empty text would yield one empty line, so an empty memo is answered separately
  // with no lines at all.
  if (text.isEmpty()) return {};
  // Only one trailing break is dropped: "a\nb\n" counts as 2 lines, while "a\n\n" also counts as
  // 2, the second being empty and kept.
  if (text.endsWith('\n')) text.chop(1);
  return text.split('\n');
}

}  // namespace

TCustomLattageForm::TCustomLattageForm(TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
  setObjectName(CustomLattageFormName);
  FollowLanguage(this, CustomLattageFormName, "Caption", "Lattage personnalisé", "windowTitle");
  CustomLattageForm = this;
  auto* layout = new QVBoxLayout(this);
  memo_ = new QPlainTextEdit(this);
  memo_->setObjectName("Memo1");
  memo_->setMinimumSize(360, 180);
  layout->addWidget(memo_);
  rapport_ = new QLabel(this);
  rapport_->setObjectName("RapportLabel");
  layout->addWidget(rapport_);

  auto* edits = new QFormLayout;
  // At least 1, so the spin boxes keep a valid range of 1 to 1 even if the design reports no
  // picks.
  const int picks = std::max(1, DesignPickCount(dm_.Doc()));
  auto spin = [&](const char* name) {
    auto* s = new QSpinBox(this);
    s->setObjectName(name);
    // Pick numbers are 1-based here and reach ApplyCustomLattage unchanged. Both boxes open at 1,
    // so the range covers just the first pick until the user moves the end.
    s->setRange(1, picks);
    s->setValue(1);
    return s;
  };
  start_ = spin("StartEdit");
  end_ = spin("EndEdit");
  edits->addRow(Following(new QLabel(this), CustomLattageFormName, "StartLabel", "1er coup de mise en carte :"), start_);
  edits->addRow(Following(new QLabel(this), CustomLattageFormName, "EndLabel", "Dernier coup de mise en carte :"), end_);
  layout->addLayout(edits);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* ok = Following(new QPushButton(this), "MessageForm", "OK", "OK");
  ok->setObjectName("OKBtn");
  ok->setDefault(true);
  auto* apply = Following(new QPushButton(this), CustomLattageFormName, "ApplyBtn", "Appliquer");
  apply->setObjectName("ApplyBtn");
  auto* cancel = Following(new QPushButton(this), "MessageForm", "Cancel", "Annuler");
  cancel->setObjectName("CancelBtn");
  buttons->addWidget(ok);
  buttons->addWidget(apply);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  // OK applies first and closes only when RunGuarded reports success; otherwise the dialog stays
  // open with its text. The apply button runs the same step but never closes.
  connect(ok, &QPushButton::clicked, this, [this] {
    if (RunGuarded([this] { ApplyBtnClick(); })) accept();
  });
  connect(apply, &QPushButton::clicked, this, [this] { RunGuarded([this] { ApplyBtnClick(); }); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(memo_, &QPlainTextEdit::textChanged, this, &TCustomLattageForm::Memo1Change);
  // No text has changed yet, so the row count label is brought up to date by hand.
  Memo1Change();
}

TCustomLattageForm::~TCustomLattageForm() = default;

// Shows how many lines the pattern has, for example "3 Rows of design" with the fallback text, or
// nothing for an empty memo. It runs on every text change.
void TCustomLattageForm::Memo1Change() {
  const int lines = int(MemoLines(memo_).size());
  rapport_->setText(lines == 0 ? QString()
                               : QString::number(lines) +
                                     QString::fromStdString(FormText(CustomLattageFormName, "IDS_0", " Rows of design")));
}

// Takes its lines through MemoLines, just as the label does, so the number shown is the number of
// lines handed over. The document isn't touched before this call, so cancelling without having
// applied leaves it alone.
void TCustomLattageForm::ApplyBtnClick() {
  std::vector<std::string> lines;
  for (const QString& line : MemoLines(memo_)) lines.push_back(line.toStdString());
  ApplyCustomLattage(dm_, lines, start_->value(), end_->value());
}
