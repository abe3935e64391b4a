/*
 * Lets the user build a dataset filter from a list of simple conditions and applies it to a table.
 * Execute copies the filter settings into the form, runs it modally and copies them back if it was
 * accepted. While the form is shown the table is open: showEvent opens it if need be, and done
 * restores its former state. Edits go to list_ first, and ShowLines and UpdateButtons then bring
 * the widgets into line, so code that changes list_ must call both.
 */
#include "catalogue/ui/FilterDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "document/DataSet.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/UserInterface.h"
#include "frame/FormTranslator.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

constexpr const char* FilterDialogTable = "FilterDialog";

// The list shows a condition's TABs as wide gaps, as the tab stops did.
QString Shown(const std::string& line) { return Q(line).replace('\t', "    "); }

// Moves an open table back to its 1-based position.
void GoTo(TDataSet& table, std::int64_t recNo) {
  // Steps forward from the first record: recNo 4 takes three Next calls. If the table now holds
  // fewer records, the loop stops on the last one.
  table.First();
  for (std::int64_t i = 1; i < recNo && table.RecNo() < table.RecordCount(); ++i) table.Next();
}

}  // namespace

TFFilterDialog::TFFilterDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("FFilterDialog");
  setWindowFlag(Qt::Tool);
  translator_ = std::make_unique<TFormTranslator>(FilterDialogTable);
  // Registers a widget's text with the translator and returns the widget, so both fit in one
  // expression. The requires test picks setTitle for group boxes and setText for the rest at
  // compile time. The callbacks hold bare widget pointers, which stay valid because translator_ is
  // destroyed before the base class deletes the child widgets.
  auto texts = [this](const char* key, const char* french, auto* widget) {
    translator_->Add(key, french, [widget](const std::string& t) {
      if constexpr (requires { widget->setTitle(Q(t)); }) widget->setTitle(Q(t));
      else widget->setText(Q(t));
    });
    return widget;
  };
  auto* box = new QVBoxLayout(this);

  auto* criteria = texts("Criteres", "&Critères", new QGroupBox(this));
  auto* grid = new QGridLayout(criteria);
  cbColNames_ = new QComboBox(criteria);
  cbColNames_->setObjectName("cbColNames");
  cbOperators_ = new QComboBox(criteria);
  cbOperators_->setObjectName("cbOperators");
  for (const char* op : FilterOperators) cbOperators_->addItem(op);
  edValue_ = new QLineEdit(criteria);
  edValue_->setObjectName("edValue");
  auto label = [&](const char* key, const char* text, QWidget* buddy, int column) {
    auto* l = texts(key, text, new QLabel(criteria));
    l->setBuddy(buddy);
    grid->addWidget(l, 0, column);
    grid->addWidget(buddy, 1, column);
  };
  label("ColNamesLabel", "Nom de &colonnes:", cbColNames_, 0);
  label("OperatorLabel", "&Opérateur", cbOperators_, 1);
  label("ValueLabel", "&Valeur:", edValue_, 2);
  grid->setColumnStretch(0, 2);
  grid->setColumnStretch(2, 2);
  rbAND_ = texts("rbAND", "Et", new QRadioButton(criteria));
  rbAND_->setObjectName("rbAND");
  rbOR_ = texts("rbOR", "Ou", new QRadioButton(criteria));
  rbOR_->setObjectName("rbOR");
  btnAdd_ = texts("ActAddToList", "&Ajouter à la liste", new QPushButton(criteria));
  btnAdd_->setObjectName("BtnAdd");
  // Enter in the value field presses this button, so it adds a condition and does not close the
  // dialog.
  btnAdd_->setDefault(true);
  auto* joinRow = new QHBoxLayout;
  joinRow->addWidget(rbAND_);
  joinRow->addWidget(rbOR_);
  joinRow->addStretch();
  joinRow->addWidget(btnAdd_);
  grid->addLayout(joinRow, 2, 0, 1, 3);
  box->addWidget(criteria);

  auto* conditions = texts("Conditions", "Condition(s)", new QGroupBox(this));
  auto* cbox = new QVBoxLayout(conditions);
  listBox_ = new QListWidget(conditions);
  listBox_->setObjectName("ListBox1");
  cbox->addWidget(listBox_, 1);
  auto* crow = new QHBoxLayout;
  deleteBtn_ = texts("ActDelete", "&Supprimer", new QPushButton(conditions));
  deleteBtn_->setObjectName("DeleteBtn");
  chkCaseSensitive_ = texts("chkCaseSensitive", "&Respecter la casse", new QCheckBox(conditions));
  chkCaseSensitive_->setObjectName("chkCaseSensitive");
  chkPartialCompare_ = texts("chkPartialCompare", "Recherche &partielle", new QCheckBox(conditions));
  chkPartialCompare_->setObjectName("chkPartialCompare");
  saveBtn_ = texts("ActSave", "Sauver", new QPushButton(conditions));
  saveBtn_->setObjectName("SaveBtn");
  openBtn_ = texts("ActOpen", "Ouvrir", new QPushButton(conditions));
  openBtn_->setObjectName("OpenBtn");
  crow->addWidget(deleteBtn_);
  crow->addWidget(chkCaseSensitive_);
  crow->addWidget(chkPartialCompare_);
  crow->addStretch();
  crow->addWidget(saveBtn_);
  crow->addWidget(openBtn_);
  cbox->addLayout(crow);
  box->addWidget(conditions, 1);

  auto* foot = new QHBoxLayout;
  applyBtn_ = texts("ActApplyFilter", "Appliquer le &filtre", new QPushButton(this));
  applyBtn_->setObjectName("ApplyBtn");
  suppressBtn_ = texts("ActRemoveFilter", "&Enlever le filtre", new QPushButton(this));
  suppressBtn_->setObjectName("SuppressBtn");
  cancelBtn_ = texts("CancelBtn", "Annuler", new QPushButton(this));
  cancelBtn_->setObjectName("CancelBtn");
  foot->addStretch();
  foot->addWidget(applyBtn_);
  foot->addWidget(suppressBtn_);
  foot->addWidget(cancelBtn_);
  box->addLayout(foot);
  // A caller's own title stays through a change of language.
  translator_->Add("Caption", "Filtrer", [this](const std::string& t) { setWindowTitle(Q(Title.empty() ? t : Title)); });
  translator_->Attach();
  resize(520, 400);

  connect(btnAdd_, &QPushButton::clicked, this, &TFFilterDialog::AddToList);
  connect(deleteBtn_, &QPushButton::clicked, this, &TFFilterDialog::DeleteSelected);
  connect(applyBtn_, &QPushButton::clicked, this, &TFFilterDialog::ApplyFilter);
  connect(suppressBtn_, &QPushButton::clicked, this, &TFFilterDialog::RemoveFilter);
  connect(saveBtn_, &QPushButton::clicked, this, &TFFilterDialog::SaveList);
  connect(openBtn_, &QPushButton::clicked, this, &TFFilterDialog::OpenList);
  connect(cancelBtn_, &QPushButton::clicked, this, &QDialog::reject);
  connect(listBox_, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
}

// Defined here because the header only forward-declares TFormTranslator, and unique_ptr needs the
// full type to delete it.
TFFilterDialog::~TFFilterDialog() = default;

void TFFilterDialog::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // A dialog can get several show events in one run, for instance after being minimised. prepared_
  // keeps the later ones from overwriting the saved state; done clears it.
  if (prepared_ || !Table) return;
  prepared_ = true;
  wasOpen_ = Table->Active();
  // An already open table has its record number kept for done to return to. One opened here is
  // closed again by done. After a failed open the dialog still appears, and done finds nothing to
  // close.
  if (wasOpen_) bookmark_ = Table->RecNo();
  else try {
      Table->Open();
    } catch (const EDatabaseError& e) {
      UI().ShowMessage(e.what(), TMsgKind::Error);
    }
  cbColNames_->clear();
  fieldNames_.clear();
  for (const auto& f : Table->Def().Fields) {
    // The combo box and fieldNames_ are filled in step, so a combo index is also an index into
    // fieldNames_ and Def().Fields; AddToList relies on this. The box may show a display label,
    // but the condition uses the field's real name. Fields past the 256th are left out.
    if (fieldNames_.size() >= 256) break;
    fieldNames_.push_back(f.Name);
    cbColNames_->addItem(Q(f.DisplayLabel.empty() ? f.Name : f.DisplayLabel));
  }
  // The boxes state the opposite of the flags: CaseInsensitive false shows as a ticked box.
  // ApplyFilter turns them back.
  chkCaseSensitive_->setChecked(!CaseInsensitive);
  chkPartialCompare_->setChecked(!NoPartialCompare);
  ShowLines();
  UpdateButtons();
  ResetEditor();
  if (cbColNames_->count() > 0) cbColNames_->setCurrentIndex(0);
}

// Accept and reject both end here, so the table gets back its record position or its closed state
// either way. This happens before exec returns, and so before Execute applies the filter.
void TFFilterDialog::done(int result) {
  if (prepared_ && Table) {
    prepared_ = false;
    if (wasOpen_) {
      if (Table->Active() && bookmark_ > 0) GoTo(*Table, bookmark_);
    } else if (Table->Active()) {
      Table->Close();
    }
  }
  QDialog::done(result);
}

void TFFilterDialog::ShowLines() {
  listBox_->clear();
  for (const auto& l : list_.Lines) listBox_->addItem(Shown(l));
}

// With no condition there is nothing to join, so And and Or are disabled and unchecked. Otherwise
// And is chosen again on each call.
void TFFilterDialog::UpdateButtons() {
  const bool any = !list_.Lines.empty();
  rbAND_->setEnabled(any);
  rbOR_->setEnabled(any);
  // A checked auto-exclusive radio button refuses to be unchecked on its own, so exclusivity is
  // lifted while both are set.
  rbAND_->setAutoExclusive(false);
  rbOR_->setAutoExclusive(false);
  rbAND_->setChecked(any);
  rbOR_->setChecked(false);
  rbAND_->setAutoExclusive(true);
  rbOR_->setAutoExclusive(true);
  deleteBtn_->setEnabled(any && listBox_->currentRow() >= 0);
  applyBtn_->setEnabled(any);
  saveBtn_->setEnabled(any);
}

void TFFilterDialog::ResetEditor() {
  cbColNames_->setCurrentIndex(-1);
  cbOperators_->setCurrentIndex(0);
  edValue_->clear();
  cbColNames_->setFocus();
}

void TFFilterDialog::AddToList() {
  const int column = cbColNames_->currentIndex();
  // Nothing is added while the value is empty or no column is chosen, which is how ResetEditor
  // leaves the form.
  if (column < 0 || column >= int(fieldNames_.size()) || edValue_->text().isEmpty() || !Table) return;
  const TFilterQuote quote = FilterQuoteFor(Table->Def().Fields[std::size_t(column)].Type);
  if (quote == TFilterQuote::Refused) return;
  list_.Add(FilterConditionLine(fieldNames_[std::size_t(column)], cbOperators_->currentText().toStdString(),
                                edValue_->text().toStdString(), quote),
            rbAND_->isChecked());
  ShowLines();
  UpdateButtons();
  ResetEditor();
}

void TFFilterDialog::DeleteSelected() {
  const int row = listBox_->currentRow();
  if (row < 0) return;
  list_.Delete(row);
  ShowLines();
  UpdateButtons();
}

void TFFilterDialog::ApplyFilter() {
  CaseInsensitive = !chkCaseSensitive_->isChecked();
  NoPartialCompare = !chkPartialCompare_->isChecked();
  Filter = list_.FilterText();
  Filtered = true;
  accept();
}

// Clears the filter settings but leaves list_ alone, so the conditions are there at the next
// showing. It ends with accept because a removed filter must reach the table just as an applied
// one does.
void TFFilterDialog::RemoveFilter() {
  CaseInsensitive = false;
  NoPartialCompare = false;
  Filter.clear();
  Filtered = false;
  accept();
}

void TFFilterDialog::SaveList() {
  TFileDialogRequest r;
  r.Title = FormText(FilterDialogTable, "SaveTitle", "Sauver le filtre");
  r.Filter = FormText(FilterDialogTable, "TextFilter", "Fichier Texte|*.txt");
  r.DefaultExt = "txt";
  r.Save = true;
  r.ConfirmOverwrite = true;
  auto path = UI().AskFileName(r);
  if (!path) return;
  if (!SaveFilterConditionFile(*path, list_.Lines)) UI().ShowMessage(LastWriteError(), TMsgKind::Error);
}

void TFFilterDialog::OpenList() {
  TFileDialogRequest r;
  r.Title = FormText(FilterDialogTable, "OpenTitle", "Ouvrir un filtre");
  r.Filter = FormText(FilterDialogTable, "TextFilter", "Fichier Texte|*.txt");
  r.DefaultExt = "txt";
  auto path = UI().AskFileName(r);
  if (!path) return;
  try {
    // The file's lines replace the current conditions; they are not appended.
    list_.Lines = ReadFilterConditionFile(*path);
  } catch (const EFilterError& e) {
    // The list stays as it was.
    UI().ShowMessage(e.what(), TMsgKind::Error);
    return;
  }
  ShowLines();
  UpdateButtons();
  ResetEditor();
}

TFilterDialog::TFilterDialog(QObject* parent, QWidget* formParent)
    : QObject(parent), form_(new TFFilterDialog(formParent)) {}

// QPointer turns null if the form's parent has already deleted it, and deleting null does nothing.
TFilterDialog::~TFilterDialog() { delete form_.data(); }

// A null table keeps the earlier settings, but Execute then throws. The table is not owned and
// must stay alive while it is set.
void TFilterDialog::SetTable(TDataSet* table) {
  table_ = table;
  if (!table) return;
  Filter = table->FilterText;
  CaseInsensitive = table->FilterIgnoresCase;
  NoPartialCompare = table->FilterNoPartialCompare;
  Filtered = table->Filtered;
}

bool TFilterDialog::Execute() {
  if (!table_) throw EWeaveError("Propriété Table manquante.");
  if (!form_) return false;
  form_->Title = Title;
  // The caption callback runs when the translator calls it, so a Title changed since then is put
  // on the window here.
  form_->setWindowTitle(Title.empty() ? Q(FormText(FilterDialogTable, "Caption", "Filtrer")) : Q(Title));
  form_->Table = table_;
  form_->Filter = Filter;
  form_->CaseInsensitive = CaseInsensitive;
  form_->NoPartialCompare = NoPartialCompare;
  form_->Filtered = Filtered;
  if (form_->exec() != QDialog::Accepted) return false;
  Filter = form_->Filter;
  CaseInsensitive = form_->CaseInsensitive;
  NoPartialCompare = form_->NoPartialCompare;
  Filtered = form_->Filtered;
  try {
    ApplyDataSetFilter(*table_, Filter, CaseInsensitive, NoPartialCompare, Filtered);
  } catch (const EFilterError& e) {
    // A filter that cannot be applied leaves the switch off but keeps the chosen text and options.
    // Execute still returns true, since the form was accepted.
    Filtered = false;
    UI().ShowMessage(e.what(), TMsgKind::Error);
  }
  return true;
}
