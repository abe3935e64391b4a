/*
 * Builds the drafting assistant dialog and ties its buttons and keypad shortcuts to the wizard
 * object that edits the fabric. A triggered action calls the wizard, then redraws the technical
 * section if one is open, then refreshes the position label. The dialog holds no drafting data of
 * its own: the wizard owns the rules and the cursor. The global DraftWizardForm pointer is set by
 * the constructor and cleared by done() or the destructor, so it marks the time the assistant is
 * in use.
 */
#include "assistants/ui/DraftWF.h"

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "dobby/DrawDown.h"
#include "document/DM.h"
#include "platform/UserInterface.h"
#include "frame/ActionGuard.h"
#include "frame/FormTranslator.h"
#include "frame/ui/QtText.h"

namespace {

std::string DraftText(const char* key, const char* text) { return FormText("DraftWizardForm", key, text); }

// The button takes its text and enabled state from the action, so relabelling or disabling the
// action is enough and the button needs no handling of its own.
QToolButton* DraftActionButton(QWidget* parent, QAction* a, int width) {
  auto* b = new QToolButton(parent);
  b->setDefaultAction(a);
  b->setMinimumWidth(width);
  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  return b;
}

}  // namespace

QKeySequence DraftWizardShaftShortcut(int shaft) {
  // An empty sequence leaves the action without a shortcut.
  if (shaft < 1 || shaft > 32) return {};
  Qt::KeyboardModifiers mods = Qt::KeypadModifier;
  int digit = shaft;
  // The ranges are tested from the top down because each test has only a lower bound. Shaft 32
  // becomes Ctrl+Alt+2, shaft 20 Alt+0, shaft 19 Ctrl+9. Ctrl+0 stays unused, since shaft 10 is
  // the plain 0.
  if (shaft >= 30) {
    mods |= Qt::ControlModifier | Qt::AltModifier;
    digit = shaft - 30;
  } else if (shaft >= 20) {
    mods |= Qt::AltModifier;
    digit = shaft - 20;
  } else if (shaft >= 11) {
    mods |= Qt::ControlModifier;
    digit = shaft - 10;
  } else if (shaft == 10) {
    digit = 0;
  }
  // Qt's digit key codes are consecutive, so Key_0 + 7 is Key_7. The keypad modifier keeps these
  // shortcuts apart from the digits of the main key row.
  return QKeySequence(QKeyCombination(mods, Qt::Key(Qt::Key_0 + digit)));
}

TDraftWizardForm::TDraftWizardForm(TDM& dm, QWidget* parent)
    : QDialog(parent), dm_(dm), wizard_(dm, DraftingCursor) {
  setObjectName("DraftWizardForm");
  setWindowTitle("Assistant rentrage");
  auto* box = new QVBoxLayout(this);

  auto* shafts = new QGroupBox("Cadres", this);
  shafts->setObjectName("ShaftBox");
  auto* shaftGrid = new QGridLayout(shafts);
  shaftGrid->setSpacing(2);
  for (int n = 1; n <= 32; ++n) {
    QAction* a = MakeAction(qPrintable(QString("Action%1").arg(n)), QString::number(n));
    a->setProperty("Tag", n);
    a->setShortcut(DraftWizardShaftShortcut(n));
    // The shaft number is captured by value, so each action keeps its own number after the loop
    // variable has moved on.
    connect(a, &QAction::triggered, this, [this, n] { ShaftExecute(n); });
    ShaftActions[std::size_t(n - 1)] = a;
    // Four rows of eight: shaft 9 lands in row 1, column 0, and shaft 32 in row 3, column 7.
    shaftGrid->addWidget(DraftActionButton(shafts, a, 32), (n - 1) / 8, (n - 1) % 8);
  }
  box->addWidget(shafts);

  auto* dents = new QGroupBox("Piquage", this);
  dents->setObjectName("Piquage");
  auto* dentRow = new QGridLayout(dents);
  dentRow->setSpacing(2);
  for (int n = 1; n <= 10; ++n) {
    QAction* a = MakeAction(qPrintable(QString("ActR%1").arg(n)), QString::number(n));
    a->setProperty("Tag", n);
    connect(a, &QAction::triggered, this, [this, n] { DentExecute(n); });
    DentActions[std::size_t(n - 1)] = a;
    dentRow->addWidget(DraftActionButton(dents, a, 32), 0, n - 1);
  }
  ActAddMissDent = MakeAction("ActAddMissDent", "Dent vide");
  // This button spans columns 0 to 3 and the next one columns 4 to 9, together the width of the
  // ten dent buttons above.
  dentRow->addWidget(DraftActionButton(dents, ActAddMissDent, 80), 1, 0, 1, 4);
  connect(ActAddMissDent, &QAction::triggered, this, [this] {
    RunGuarded([this] {
      // This return leaves only the inner lambda: the views are not laid out again, but
      // UpdateStates() below still runs.
      if (!wizard_.AddMissDent()) return;
      if (TechDobbyForm) TechDobbyForm->LayoutViews();
    });
    UpdateStates();
  });
  ActClearMissDent = MakeAction("ActClearMissDent", QString::fromUtf8("Effacer dents vides"));
  dentRow->addWidget(DraftActionButton(dents, ActClearMissDent, 80), 1, 4, 1, 6);
  connect(ActClearMissDent, &QAction::triggered, this, [this] {
    RunGuarded([this] {
      wizard_.ClearMissDents();
      if (TechDobbyForm) {
        TechDobbyForm->BuildColumnMap();
        TechDobbyForm->LayoutViews();
      }
    });
    UpdateStates();
  });
  box->addWidget(dents);

  auto* nav = new QHBoxLayout;
  ActReset = MakeAction("ActReset", "Initialiser");
  ActReset->setToolTip("Initialiser la position");
  ActPrevious = MakeAction("ActPrevious", QString::fromUtf8("Précédent"));
  ActNext = MakeAction("ActNext", "Suivant");
  ActGoto = MakeAction("ActGoto", QString::fromUtf8("Aller à"));
  for (QAction* a : {ActReset, ActPrevious, ActNext, ActGoto}) nav->addWidget(DraftActionButton(this, a, 70));
  connect(ActReset, &QAction::triggered, this, [this] {
    wizard_.Reset();
    RepaintDrafting();
  });
  connect(ActPrevious, &QAction::triggered, this, [this] {
    wizard_.Previous();
    RepaintDrafting();
  });
  connect(ActNext, &QAction::triggered, this, [this] {
    wizard_.Next();
    RepaintDrafting();
  });
  connect(ActGoto, &QAction::triggered, this, [this] { ActGotoExecute(); });
  nav->addStretch();
  box->addLayout(nav);

  texte1 = new QLabel(this);
  texte1->setObjectName("texte1");
  texte2 = new QLabel(this);
  texte2->setObjectName("texte2");
  auto* foot = new QHBoxLayout;
  auto* labels = new QVBoxLayout;
  labels->addWidget(texte1);
  labels->addWidget(texte2);
  foot->addLayout(labels, 1);
  OkBtn = new QPushButton("OK", this);
  OkBtn->setObjectName("OkBtn");
  // Without this, Enter would press OK, as QDialog does with its auto-default buttons, and end the
  // assistant in the middle of an entry.
  OkBtn->setAutoDefault(false);
  foot->addWidget(OkBtn);
  box->addLayout(foot);
  connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });

  // The callbacks hold plain pointers to child widgets. The translator is a member, so it is
  // destroyed before the dialog's base class deletes those children.
  translator_ = std::make_unique<TFormTranslator>("DraftWizardForm");
  translator_->Add("Caption", "Assistant rentrage", [this](const std::string& t) { setWindowTitle(Q(t)); });
  translator_->Add("Piquage", "Piquage", [dents](const std::string& t) { dents->setTitle(Q(t)); });
  translator_->Add("ShaftBox", "Cadres", [shafts](const std::string& t) { shafts->setTitle(Q(t)); });
  const std::pair<QAction*, const char*> texts[] = {
      {ActAddMissDent, "Dent vide"}, {ActClearMissDent, "Effacer dents vides"}, {ActReset, "Initialiser"},
      {ActPrevious, "Précédent"},    {ActNext, "Suivant"},                      {ActGoto, "Aller à"}};
  // The action's object name doubles as its translation key, so renaming an action in MakeAction
  // also changes the key its text is looked up by.
  for (const auto& [a, text] : texts)
    translator_->Add(a->objectName().toStdString(), text, [a](const std::string& t) { a->setText(Q(t)); });
  translator_->Attach();

  DraftWizardForm = this;
  UpdateStates();
}

TDraftWizardForm::~TDraftWizardForm() {
  // done() may have cleared the pointer already, and a newer form may have taken it over; only a
  // pointer to this form is reset.
  if (DraftWizardForm == this) DraftWizardForm = nullptr;
}

// The action is added to the dialog itself as well as to its button. With this shortcut context
// the key then works whenever the focus is on the dialog or one of its children, not just on that
// button.
QAction* TDraftWizardForm::MakeAction(const char* name, const QString& caption) {
  auto* a = new QAction(caption, this);
  a->setObjectName(name);
  a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  addAction(a);
  return a;
}

void TDraftWizardForm::UpdateStates() {
  // The cursor counts from 0 and the label from 1, so cursor 0 reads as position 1. Widening to 64
  // bits first keeps the addition from overflowing an int.
  texte2->setText(Q(DraftText("IDS_2", "Position ")) + QString::number(std::int64_t(wizard_.Cursor()) + 1));
  ActAddMissDent->setEnabled(wizard_.CanAddMissDent());
}

void TDraftWizardForm::RepaintDrafting() {
  if (TechDobbyForm) RunGuarded([] { TechDobbyForm->DrawDrafting(); });
  UpdateStates();
}

// A refused shaft leaves the label and the drawings as they were. An accepted one redraws the
// weave too, since it depends on the drafting.
void TDraftWizardForm::ShaftExecute(int shaft) {
  RunGuarded([this, shaft] {
    if (!wizard_.EnterShaft(shaft)) return;
    texte1->setText(Q(DraftText("IDS_0", "Shaft ")) + QString::number(shaft));
    if (TechDobbyForm) {
      TechDobbyForm->DrawDrafting();
      TechDobbyForm->DrawWeave();
    }
  });
  UpdateStates();
}

void TDraftWizardForm::DentExecute(int ends) {
  RunGuarded([this, ends] {
    // The result is empty when the entry is refused. Otherwise the label shows the number the
    // wizard returns, not the button's own number.
    const auto shown = wizard_.EnterDent(ends);
    if (!shown) return;
    texte1->setText(QString::fromUtf8("Derniere dent à ") + QString::number(*shown) + " Fils");
    if (TechDobbyForm) {
      TechDobbyForm->BuildColumnMap();
      TechDobbyForm->DrawDrafting();
    }
  });
  UpdateStates();
}

void TDraftWizardForm::ActGotoExecute() {
  RunGuarded([this] {
    // The prompt starts with the current position counted from 1. The typed number goes to GoTo()
    // still counted from 1, while SetPosition() below receives the cursor counted from 0.
    std::string text = std::to_string(std::int64_t(wizard_.Cursor()) + 1);
    if (!UI().InputQuery(DraftText("IDS_1", "Go to position"), DraftText("IDS_2", "Position "), text)) return;
    const QString typed = Q(text).trimmed();
    bool ok = false;
    // Parsing in 64 bits lets a number too large for an int reach GoTo() and be judged there;
    // empty or non-numeric text sets ok to false.
    const qlonglong position = typed.toLongLong(&ok);
    if (!ok) {
      UI().ShowMessage("'" + text + "' is not a valid integer value", TMsgKind::Error);
      return;
    }
    // A position outside the warp's 50000 ends keeps the cursor.
    if (!wizard_.GoTo(position)) return;
    if (TechDobbyForm) {
      TechDobbyForm->View(TTechView::Rentrage)->SetPosition(wizard_.Cursor());
      TechDobbyForm->DrawDrafting();
    }
  });
  UpdateStates();
}

void TDraftWizardForm::OkBtnClick() {
  RunGuarded([this] {
    wizard_.Ok();
    if (TechDobbyForm) TechDobbyForm->LayoutViews();
  });
  // accept() leads to done(), so the drafting is drawn once more after the repeats have been made
  // and laid out.
  accept();
}

void TDraftWizardForm::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // The constructor only sets the global pointer; this redraw is what first makes the cursor frame
  // appear on the section.
  RepaintDrafting();
}

void TDraftWizardForm::done(int result) {
  // Closed by any way: the section stops framing the cursor.
  DraftWizardForm = nullptr;
  QDialog::done(result);
  // The redraw must follow the clearing of the pointer, or the frame would be drawn again. Only
  // the constructor sets the pointer, so a closed form is not meant to be shown a second time.
  if (TechDobbyForm) RunGuarded([] { TechDobbyForm->DrawDrafting(); });
}
