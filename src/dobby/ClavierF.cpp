// The widgets of the sequence entry form and their handlers; every handler
// runs guarded, so an error shows its message and the form stays usable.
#include "dobby/ClavierF.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextBlock>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "document/DM.h"
#include "platform/Translation.h"
#include "platform/UserInterface.h"
#include "frame/ActionGuard.h"
#include "frame/FormTranslator.h"
#include "frame/ui/TranslatedControl.h"

// Set as the last step of the constructor and cleared in the destructor, so it never points to a
// form half built.
QPointer<TClavier> ClavierForm;

namespace {

using D = TSequenceDirection;

// The literals are UTF-8, so the accents survive only when decoded as such.
QString U8(const char* s) { return QString::fromUtf8(s); }
std::string Std(const QString& s) { return s.toStdString(); }

QLabel* RedLabel(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setStyleSheet("color: red;");
  return l;
}

}  // namespace

// Builds the two sections, registers the captions, then opens the entry and writes both texts.
// creating_ stays set until the end, so filling the memos does not start a preview.
TClavier::TClavier(TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm), entry_(dm) {
  setObjectName("Clavier");
  translator_ = std::make_unique<TFormTranslator>("Clavier");
  // Each caption under its control's name, in the language of the moment.
  const auto translate = [this](QObject* control, const char* key, const char* french, const char* property = "text") {
    // The property tells which text of the control is translated: its caption by default,
    // otherwise a window title, group title or tool tip.
    AddTranslated(*translator_, control, key, french, property);
  };
  translate(this, "Caption", "Séquence d' Ourdissage et de Tramage", "windowTitle");
  auto* layout = new QVBoxLayout(this);

  // Run once for the warp and once for the weft. Object names and captions depend on the side, and
  // the widgets are stored in that side's members at the end, where Memo(d), Total(d) and the
  // others find them.
  auto section = [&](D d, const char* title) {
    auto* box = new QGroupBox(U8(title), this);
    box->setObjectName(d == D::Warp ? "WarpGroup" : "WeftGroup");
    translate(box, d == D::Warp ? "WarpGroup" : "WeftGroup", title, "title");
    auto* grid = new QGridLayout(box);
    // The two long conversion commands get a row of their own, so that every
    // command shows at the size the form opens at instead of behind "»".
    auto* bar = new QToolBar(box);
    bar->setObjectName(d == D::Warp ? "WarpToolbar" : "WeftToolbar");
    auto* convertBar = new QToolBar(box);
    convertBar->setObjectName(d == D::Warp ? "WarpConvertToolbar" : "WeftConvertToolbar");
    // add() captures target by reference, so pointing it at the other bar sends the commands that
    // follow there.
    QToolBar* target = bar;
    auto add = [&](const char* name, const char* caption, std::function<void()> run) {
      QAction* a = target->addAction(U8(caption));
      a->setObjectName(name);
      translate(a, name, caption);
      // Each command goes through Guard; run is copied because add() and its arguments are gone
      // when the action fires.
      connect(a, &QAction::triggered, this, [this, run] { Guard(run); });
      return a;
    };
    const bool warp = d == D::Warp;
    add(warp ? "Getwarpsequence" : "Getweftsequence", "Capturer Séquence", [this, d] { WriteText(d); });
    add(warp ? "setwarpsequence" : "Setweftsequence", "Injecter Sequence", [this, d] { Inject(d); });
    target = convertBar;
    if (warp) {
      add("TBItem1", "Séquence Trame = Séquence Chaine", [this] { TBItem1Click(); });
      add("warp2weft", "Séquence Trame = Séquence Chaine en tenant compte de de la contexture",
          [this] { warp2weftClick(); });
    } else {
      add("TBItem2", "Séquence Chaine =  Séquence Trame", [this] { TBItem2Click(); });
      add("Weft2warp", "Séquence Chaine = Séquence Trame en tenant compte de de la contexture",
          [this] { TRtoCH(true); });
    }
    target = bar;
    QAction* multiply = add(warp ? "ActMultiplyWarp" : "ActMultiplyWeft", "Multiplier", [this, d] {
      bool ok = false;
      auto& t = TTranslationStore::Instance();
      QString answer = QInputDialog::getText(this, QString::fromStdString(t.Text("Clavier", "IDS_11")),
                                             QString::fromStdString(t.Text("Clavier", "IDS_12")), QLineEdit::Normal,
                                             "1", &ok);
      // Cancelling the question leaves the text alone; an accepted "1" is the default answer.
      if (ok) MultiplyText(d, answer);
    });
    translate(multiply, warp ? "ActMultiplyWarp.Hint" : "ActMultiplyWeft.Hint",
              warp ? "Multiplier la séquence chaine" : "Multiplier la séquence trame", "toolTip");
    QAction* open = add(warp ? "OpenChaineBtn" : "OpenTrameBtn", "Ouvrir une Séquence", [this, d] {
      QString path = QFileDialog::getOpenFileName(this, QString::fromStdString(FormText("Clavier", "OpenTitle", "Ouvrir une séquence")), {}, U8("Fichiers Texte (*.txt)"));
      if (!path.isEmpty()) OpenText(d, path);
    });
    QAction* save = add(warp ? "SaveChaineBtn" : "SaveTrameBtn", "Sauver une séquence", [this, d] {
      QString path = QFileDialog::getSaveFileName(this, QString::fromStdString(FormText("Clavier", "SaveTitle", "Sauver une sequence")), {}, U8("Fichiers Texte (*.txt)"));
      if (!path.isEmpty()) SaveText(d, path);
    });
    open->setProperty("Tag", warp ? 0 : 1);
    save->setProperty("Tag", warp ? 0 : 1);
    auto* bars = new QVBoxLayout;
    bars->setSpacing(0);
    bars->addWidget(bar);
    bars->addWidget(convertBar);
    grid->addLayout(bars, 0, 0, 1, 4);

    auto* memo = new QPlainTextEdit(box);
    memo->setObjectName(warp ? "Memo1" : "Memo2");
    // A first content only, replaced by WriteText at the end of the constructor. It is set before
    // textChanged is connected, so MemoChange does not run while the section is incomplete.
    memo->setPlainText("1A");
    memo->installEventFilter(this);
    // Key presses reach the memo itself but mouse releases reach its viewport, so eventFilter has
    // to watch both.
    memo->viewport()->installEventFilter(this);
    grid->addWidget(memo, 1, 0, 1, 4);
    auto* total = RedLabel("5000", box);
    total->setObjectName(warp ? "totalwarp" : "totalweft");
    // Lets eventFilter see a click on the total, which counts the text again.
    total->installEventFilter(this);
    auto* colours = RedLabel({}, box);
    colours->setObjectName(warp ? "TotalWarpLabel" : "TotalWeftLabel");
    grid->addWidget(total, 2, 0);
    grid->addWidget(colours, 2, 1, 1, 3);
    auto* sym = new QCheckBox(U8("Symétrie"), box);
    sym->setObjectName(warp ? "symchaine" : "symtrame");
    translate(sym, warp ? "symchaine" : "symtrame", "Symétrie");
    auto* live = new QCheckBox(U8("Aperçu temps réel"), box);
    live->setObjectName(warp ? "apchaine" : "aptrame");
    translate(live, warp ? "apchaine" : "aptrame", "Aperçu temps réel");
    live->setChecked(true);
    grid->addWidget(sym, 3, 0);
    grid->addWidget(live, 3, 1);
    auto* multipleBox = new QGroupBox(U8("Multiple"), box);
    auto* mb = new QHBoxLayout(multipleBox);
    auto* activate = new QCheckBox(U8("Activer"), multipleBox);
    activate->setObjectName(warp ? "MultipleChaineCB" : "MultipleTrameCB");
    translate(multipleBox, "MultipleGroup", "Multiple", "title");
    translate(activate, warp ? "MultipleChaineCB" : "MultipleTrameCB", "Activer");
    auto* spin = new QSpinBox(multipleBox);
    spin->setObjectName(warp ? "MultipleChaineEDit" : "MultipleTrameEdit");
    // The factor runs from 1 to 20 and can be edited only while its box is checked; unchecked,
    // Multiple() answers 1 whatever the field shows.
    spin->setRange(1, 20);
    spin->setValue(1);
    spin->setEnabled(false);
    mb->addWidget(activate);
    mb->addWidget(spin);
    grid->addWidget(multipleBox, 3, 2, 1, 2);
    connect(activate, &QCheckBox::toggled, spin, &QSpinBox::setEnabled);
    connect(memo, &QPlainTextEdit::textChanged, this, [this, d] { Guard([this, d] { MemoChange(d); }); });
    // clicked comes only from the user, unlike toggled, so the setChecked calls in okbtnClick and
    // Inject leave the kept selection alone.
    connect(live, &QCheckBox::clicked, this, [this, d] {
      if (d == D::Warp) entry_.State().KeyboardSelWarpFirst = entry_.State().KeyboardSelWarpStop = -1;
      else entry_.State().KeyboardSelWeftFirst = entry_.State().KeyboardSelWeftStop = -1;
    });
    if (warp) {
      memo1_ = memo, totalwarp_ = total, totalWarpLabel_ = colours, symchaine_ = sym, apchaine_ = live;
      multipleChaineCB_ = activate, multipleChaineEdit_ = spin;
    } else {
      memo2_ = memo, totalweft_ = total, totalWeftLabel_ = colours, symtrame_ = sym, aptrame_ = live;
      multipleTrameCB_ = activate, multipleTrameEdit_ = spin;
    }
    layout->addWidget(box);
  };
  section(D::Warp, "Ourdissage");
  section(D::Weft, "Tramage");

  auto* bottom = new QHBoxLayout;
  auto* unitsBox = new QGroupBox(U8("Unités de travail"), this);
  auto* ub = new QHBoxLayout(unitsBox);
  units_[0] = new QRadioButton(U8("Fils"), unitsBox);
  units_[1] = new QRadioButton(U8("1/10 mm"), unitsBox);
  unitsBox->setObjectName("unitesel");
  translate(unitsBox, "unitesel", "Unités de travail", "title");
  translate(units_[0], "unitesel.Items0", "Fils");
  translate(units_[1], "unitesel.Items1", "1/10 mm");
  for (int i = 0; i < 2; ++i) {
    ub->addWidget(units_[i]);
    // toggled comes from both buttons at a change, from the one going off as well; only the one
    // switched on sets the units. The index i is the value of TSequenceUnits, so the buttons must
    // keep its order.
    connect(units_[i], &QRadioButton::toggled, this, [this, i](bool on) {
      if (on) entry_.Units = TSequenceUnits(i);
    });
  }
  bottom->addWidget(unitsBox);
  auto* coeffLabel = new QLabel(U8("Coeff d'élargissement du carreau :"), this);
  coeffLabel->setObjectName("CoeffLabel");
  translate(coeffLabel, "CoeffLabel", "Coeff d'élargissement du carreau :");
  bottom->addWidget(coeffLabel);
  coeffValue_ = new QDoubleSpinBox(this);
  coeffValue_->setObjectName("CoeffValue");
  coeffValue_->setSingleStep(0.1);
  coeffValue_->setDecimals(2);
  // The lower limit keeps the coefficient above zero.
  coeffValue_->setRange(0.01, 100);
  coeffValue_->setValue(1.0);
  bottom->addWidget(coeffValue_);
  auto* capture = new QToolButton(this);
  capture->setObjectName("CaptureBtn");
  capture->setText(U8("Capturer"));
  capture->setToolTip(U8("Capturer les sequences en fils"));
  translate(capture, "CaptureBtn", "Capturer");
  translate(capture, "CaptureBtn.Hint", "Capturer les sequences en fils", "toolTip");
  connect(capture, &QToolButton::clicked, this, [this] { Guard([this] { CaptureBtnClick(); }); });
  bottom->addWidget(capture);
  bottom->addStretch();
  auto* ok = new QPushButton(U8("OK"), this);
  ok->setObjectName("okbtn");
  auto* cancel = new QPushButton(U8("Annuler"), this);
  cancel->setObjectName("cancelbtn");
  translate(ok, "okbtn", "OK");
  translate(cancel, "cancelbtn", "Annuler");
  connect(ok, &QPushButton::clicked, this, [this] { Guard([this] { okbtnClick(); }); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  bottom->addWidget(ok);
  bottom->addWidget(cancel);
  layout->addLayout(bottom);

  // Attached after every caption of the form has been registered.
  translator_->Attach();
  // The form opens wide enough for every command of its tool bars, in the language of the moment.
  for (auto* bar : findChildren<QToolBar*>()) bar->setMinimumWidth(bar->sizeHint().width());

  // Opening: units kept from the last time, the coefficient of the settings, both texts.
  entry_.Open();
  // The units come from the opened entry, so Open must run first.
  units_[int(entry_.Units)]->setChecked(true);
  QString coeff = QString::fromStdString(TSequenceEntry::ReadCoeffText(dm_.Settings.SettingsFolder));
  bool number = false;
  // Accepts a comma or a point whatever the system's language: "1,25" becomes 1.25. A text that is
  // no number leaves the 1.0 set above, and the spin box confines the value to 0.01 to 100.
  double c = QLocale::c().toDouble(QString(coeff).replace(',', '.'), &number);
  if (number) coeffValue_->setValue(c);
  WriteText(D::Warp);
  WriteText(D::Weft);
  // From here on a change of text by the user is previewed.
  creating_ = false;
  ClavierForm = this;
}

TClavier::~TClavier() {
  if (ClavierForm == this) ClavierForm = nullptr;
}

// Shows the form modally. True means that OK or an injection has written the sequence; cancelling
// or closing gives false.
bool TClavier::Execute(TDM& dm, QWidget* parent) {
  TClavier form(dm, parent);
  return form.exec() == QDialog::Accepted;
}

QAction* TClavier::Command(const char* name) const { return findChild<QAction*>(name); }

void TClavier::Guard(const std::function<void()>& command) { RunGuarded(command); }

// An empty key shows nothing, so callers can pass on a result without testing it first.
void TClavier::ShowKey(const std::string& key) {
  if (!key.empty()) UI().ShowMessage(TTranslationStore::Instance().Text("Clavier", key), TMsgKind::Warning);
}

int TClavier::Multiple(D d) const { return MultipleBox(d)->isChecked() ? MultipleEdit(d)->value() : 1; }

void TClavier::SetMemoText(D d, const QString& text) {
  // setPlainText emits textChanged before it returns, so the flag is up exactly while MemoChange
  // runs for this text. The totals are still updated; only the preview is held back.
  writing_ = true;
  Memo(d)->setPlainText(text);
  writing_ = false;
}

void TClavier::WriteText(D d) {
  auto written = entry_.WriteText(d, Symmetry(d)->isChecked());
  // An error is reported, but the text that came with it still goes into the memo.
  ShowKey(SequenceErrorKey(written.Error, d));
  SetMemoText(d, QString::fromStdString(written.Text));
}

void TClavier::MemoChange(D d) {
  const std::string text = Std(Memo(d)->toPlainText());
  // An empty text ends here and is not previewed, so the fabric keeps what it last showed.
  if (text.empty()) {
    Total(d)->clear();
    return;
  }
  auto raw = entry_.RawTotal(text);
  // A text whose total cannot be worked out leaves the label blank instead of showing an old
  // number.
  Total(d)->setText(raw ? QString::number(*raw) : QString());
  ColourTotal(d)->setText(QString::fromStdString(entry_.ColourTotals(d, text, Symmetry(d)->isChecked())));
  // What the form wrote itself is never previewed: a mirrored text read
  // again with the box checked would mirror without end.
  if (creating_ || writing_ || !LivePreview(d)->isChecked()) return;
  // The text is often half typed at this point, so any exception becomes the message IDS_7 and
  // typing can go on.
  try {
    ShowKey(SequenceErrorKey(entry_.Preview(d, text, Symmetry(d)->isChecked()), d));
  } catch (...) {
    ShowKey("IDS_7");
  }
}

void TClavier::MemoMouseUp(D d) {
  // Empty strings drop the previous selection first, so it also goes when nothing is selected now
  // or the preview is off.
  entry_.SelectInText(d, {}, {});
  QTextCursor cursor = Memo(d)->textCursor();
  if (LivePreview(d)->isChecked() && cursor.hasSelection()) {
    const QString all = Memo(d)->toPlainText();
    const int start = cursor.selectionStart();
    // The entry gets the text before the selection and the selection itself. In "4A 2B" with "2B"
    // selected, start is 3, so it receives "4A " and "2B".
    entry_.SelectInText(d, Std(all.left(start)), Std(all.mid(start, cursor.selectionEnd() - start)));
  }
  // Drawn again in either case, so that a selection just dropped disappears from the fabric too.
  dm_.NotifyObservers([](IFabricObserver& o) { o.DrawTissu(); });
}

void TClavier::CaptureBtnClick() {
  units_[0]->setChecked(true);
  entry_.Units = TSequenceUnits::Threads;
  // Units and lengths are set before the two WriteText calls, which build their texts from the
  // entry's state.
  entry_.State().Warp.Length = entry_.State().Weft.Length = -1;
  WriteText(D::Warp);
  WriteText(D::Weft);
}

void TClavier::okbtnClick() {
  // Previews stop before the commit. Unchecking by code does not emit clicked, so the selection
  // handler stays out of it.
  apchaine_->setChecked(false);
  aptrame_->setChecked(false);
  // Commit reads both sides in one call and reports through failed which one the error belongs to.
  D failed = D::Warp;
  auto error = entry_.Commit(Std(memo1_->toPlainText()), symchaine_->isChecked(), Std(memo2_->toPlainText()),
                             symtrame_->isChecked(), &failed);
  // An unbalanced text has a position, so it gets the message that also places the cursor. After
  // any error the form stays open and written_ stays false, so leaving it later still undoes the
  // preview.
  if (error == TSequenceTextError::Unbalanced) return ShowSyntaxError(failed);
  if (error != TSequenceTextError::None) {
    ShowKey(SequenceErrorKey(error, failed));
    return;
  }
  // Must be set before accept(), which calls done(): with written_ still false, done() would
  // cancel what has just been committed.
  written_ = true;
  accept();
}

// Writes one side only and closes the form; the other memo's text is not read.
void TClavier::Inject(D d) {
  LivePreview(d)->setChecked(false);
  auto error = entry_.Inject(d, Std(Memo(d)->toPlainText()), Symmetry(d)->isChecked());
  if (error == TSequenceTextError::Unbalanced) return ShowSyntaxError(d);
  if (error != TSequenceTextError::None) {
    ShowKey(SequenceErrorKey(error, d));
    return;
  }
  // As in okbtnClick, set before accept() so that done() does not cancel the injected sequence.
  written_ = true;
  accept();
}

void TClavier::ShowSyntaxError(D d) {
  // "Wrong value entered" with what the reading found, and where.
  const std::string where = d == D::Warp ? "Ourdissage" : "Tramage";
  UI().ShowMessage(TTranslationStore::Instance().Text("Clavier", "IDS_7") + " (" + where + "): " + entry_.SyntaxMessage(),
                   TMsgKind::Warning);
  QPlainTextEdit* memo = Memo(d);
  QTextCursor cursor = memo->textCursor();
  // The reported position counts from 1 and the cursor from 0, so position 4 puts the cursor at 3.
  // The minimum holds it inside the text: position 9 in a text of 5 characters gives 5.
  cursor.setPosition(std::min(int(entry_.SyntaxPosition()) - 1, int(memo->toPlainText().size())));
  memo->setTextCursor(cursor);
  memo->setFocus();
}

// Set directly and not through SetMemoText, so the change counts as typed and is previewed when
// the weft's live preview is on.
void TClavier::TBItem1Click() { memo2_->setPlainText(memo1_->toPlainText()); }

void TClavier::TBItem2Click() {
  // A text without '@' is copied as it stands; one with '@' goes through the conversion, without
  // scaling.
  if (!memo2_->toPlainText().contains('@')) memo1_->setPlainText(memo2_->toPlainText());
  else TRtoCH(false);
}

void TClavier::warp2weftClick() {
  // The multiple is that of the weft, the side being written, not of the warp being read.
  auto r = entry_.WarpToWeft(Std(memo1_->toPlainText()), coeffValue_->value(), Multiple(D::Weft));
  if (!r.Ok()) return ShowKey(r.ErrorKey);
  memo2_->setPlainText(QString::fromStdString(r.Text));
}

// scale is true for the command that takes the weave's density into account and false when
// TBItem2Click sends a text with '@'. The coefficient field plays no part in this direction.
void TClavier::TRtoCH(bool scale) {
  auto r = entry_.WeftToWarp(Std(memo2_->toPlainText()), scale, Multiple(D::Warp));
  // On an error the message is shown and the warp memo keeps its text.
  if (!r.Ok()) return ShowKey(r.ErrorKey);
  memo1_->setPlainText(QString::fromStdString(r.Text));
}

void TClavier::MultiplyText(D d, const QString& answer) {
  bool number = false;
  // The user's own notation is tried first, then the C one: on a French system "1,5" is read here
  // and "1.5" by the second attempt. If both fail, the message IDS_13 appears and the text stays.
  float f = QLocale().toFloat(answer.trimmed(), &number);
  if (!number) f = QLocale::c().toFloat(answer.trimmed(), &number);
  if (!number) return ShowKey("IDS_13");
  auto r = TSequenceEntry::Multiply(Std(Memo(d)->toPlainText()), f, Multiple(d));
  if (!r.Ok()) return ShowKey(r.ErrorKey);
  Memo(d)->setPlainText(QString::fromStdString(r.Text));
}

void TClavier::OpenText(D d, const QString& path) {
  auto text = TSequenceEntry::LoadTextFile(Std(path));
  // A file that cannot be loaded shows a message and leaves the memo unchanged.
  if (!text) return ShowKey("IDS_21");
  Memo(d)->setPlainText(QString::fromStdString(*text));
}

void TClavier::SaveText(D d, const QString& path) {
  if (!TSequenceEntry::SaveTextFile(Std(path), Std(Memo(d)->toPlainText()))) ShowKey("IDS_22");
}

bool TClavier::eventFilter(QObject* watched, QEvent* event) {
  // One filter serves both sides, so each event is compared with the widgets of the warp and then
  // of the weft.
  for (D d : {D::Warp, D::Weft}) {
    QPlainTextEdit* memo = Memo(d);
    if (event->type() == QEvent::MouseButtonRelease && watched == memo->viewport()) {
      // After the memo has taken the release and settled its selection.
      QTimer::singleShot(0, this, [this, d] { Guard([this, d] { MemoMouseUp(d); }); });
    } else if (event->type() == QEvent::KeyPress && watched == memo) {
      auto* key = static_cast<QKeyEvent*>(event);
      // Without a selection Ctrl+B is not taken and goes on to the memo.
      if (key->key() == Qt::Key_B && (key->modifiers() & Qt::ControlModifier) && memo->textCursor().hasSelection()) {
        // The selection reaches the clipboard with its runs reversed.
        QString selected = memo->textCursor().selectedText().replace(QChar::ParagraphSeparator, '\n');
        // Qt separates selected lines with U+2029, so they were turned into line feeds above
        // before the text is handed on.
        Guard([this, selected] { dm_.CopyReversedSequenceToClipboard(Std(selected)); });
        // True ends the event here, so the memo does not handle the key as well.
        return true;
      }
    } else if (event->type() == QEvent::MouseButtonRelease && watched == Total(d)) {
      // A click on the total replaces it with the raw count of the text as it stands, or clears it
      // when the text is empty or cannot be counted.
      const std::string text = Std(memo->toPlainText());
      auto raw = entry_.RawTotal(text);
      Total(d)->setText(raw && !text.empty() ? QString::number(*raw) : QString());
    }
  }
  return QDialog::eventFilter(watched, event);
}

// OK, injection, Cancel and closing the window all pass through here, which makes it the one place
// to end the entry.
void TClavier::done(int result) {
  // Whatever closes the form without writing puts back what the preview changed.
  Guard([this] {
    // Cancel comes before Close, while the entry is still open and can restore the fabric.
    if (!written_) entry_.Cancel();
    entry_.CloseRequest();
    entry_.Close();
    // Kept even when the form is cancelled, and written with a point in any language, for example
    // "1.25", which the constructor reads back.
    TSequenceEntry::WriteCoeffText(dm_.Settings.SettingsFolder, Std(QLocale::c().toString(coeffValue_->value())));
  });
  // Outside the guard, so the dialog closes even when one of the steps above has failed.
  QDialog::done(result);
}
