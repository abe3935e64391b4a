/*
 * Finds records of a data set from an edit box or a combo box, and keeps the box showing the
 * current record's field. User input leads to FindRecord, which collects fields and values, from
 * the box alone or from the siblings with the same GroupIndex, and passes them to Locate. Moves
 * made elsewhere come back through the watcher set in SetDataSet and end in DataChange. Two flags
 * keep these directions apart: ownChange_ protects the text being typed, and filling_ mutes the
 * combo while Populate walks the table.
 */
#include "catalogue/ui/DBFinder.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSet>
#include <algorithm>
#include <map>

#include "catalogue/FilterConditions.h"
#include "document/DataSet.h"
#include "platform/UserInterface.h"

namespace {

const char* const NoDataField = "No datafield selected";

// The control's place in its window's tab order.
int TabOrderOf(QWidget* w) {
  // Counts along the window's focus chain: the first widget after the window is 0, and -1 means
  // that w was not met.
  QWidget* top = w->window();
  int i = 0;
  for (QWidget* x = top->nextInFocusChain(); x && x != top; x = x->nextInFocusChain(), ++i)
    if (x == w) return i;
  return -1;
}

// The list includes w itself, which is the only entry when there is no parent.
QList<QWidget*> Siblings(QWidget* w) {
  QList<QWidget*> list;
  if (!w->parentWidget()) return {w};
  for (QObject* o : w->parentWidget()->children())
    if (auto* c = qobject_cast<QWidget*>(o)) list << c;
  return list;
}

// Switches the filter on or off with its stored text and options unchanged. Any other mode, or a
// filter already in the wanted state, leaves the table alone.
void SwitchFilter(TDataSet& table, TFinderFilterMode mode) {
  if (mode == TFinderFilterMode::ApplyFilter && !table.Filtered)
    ApplyDataSetFilter(table, table.FilterText, table.FilterIgnoresCase, table.FilterNoPartialCompare, true);
  else if (mode == TFinderFilterMode::RemoveFilter && table.Filtered)
    ApplyDataSetFilter(table, table.FilterText, table.FilterIgnoresCase, table.FilterNoPartialCompare, false);
}

bool Browsing(TDataSet* t) { return t && t->Active(); }

// Group mode: the fields and texts of the group's finders, in the parent's order.
bool GroupSearch(QWidget* self, unsigned group, bool autoClear, bool skipEmpty, std::string& fields,
                 std::vector<TFieldValue>& values) {
  const int myOrder = TabOrderOf(self);
  for (QWidget* w : Siblings(self)) {
    auto info = GetFinderInfo(w);
    if (!info.IsFinder || info.GroupIndex != group) continue;
    // With finders at tab positions 3, 4 and 5, a search from 4 uses 3 and 4 and leaves 5 out.
    if (autoClear && info.TabOrder > myOrder) continue;
    // The edit skips empty boxes; the combo does not, so there an empty box takes part with an
    // empty text.
    if (skipEmpty && info.Text.empty()) continue;
    // Fields A and B become "A;B", and values keeps the same order, which pairs each text with its
    // field.
    fields += (fields.empty() ? "" : ";") + info.DataField;
    values.emplace_back(info.Text);
  }
  return !values.empty();
}

// Only finders strictly later in the tab order are emptied, so the one being used keeps its text.
void ClearFollowing(QWidget* self, unsigned group) {
  const int myOrder = TabOrderOf(self);
  for (QWidget* w : Siblings(self)) {
    auto info = GetFinderInfo(w);
    if (info.IsFinder && info.GroupIndex == group && info.TabOrder > myOrder) ClearFinder(w);
  }
}

bool IsNumeric(const TDataSet& t, const std::string& field) {
  int f = t.FieldIndex(field);
  // An unknown field counts as not numeric, so keyPressEvent then lets every character through.
  if (f < 0) return false;
  auto type = t.Def().Fields[std::size_t(f)].Type;
  return !IsTextType(type) && !IsBlobType(type) && type != TFieldType::Date;
}

}  // namespace

TDBFinderInfo GetFinderInfo(QWidget* control) {
  TDBFinderInfo info;
  if (auto* e = qobject_cast<TDBFinderEdit*>(control)) {
    info = {e->S.DataField, e->S.GroupIndex, true, TabOrderOf(e), e->text().toStdString()};
  } else if (auto* c = qobject_cast<TDBFinderCombo*>(control)) {
    info = {c->S.DataField, c->S.GroupIndex, true, TabOrderOf(c), c->currentText().toStdString()};
  }
  // Other widgets get the default info, which is why callers test IsFinder before they use the
  // rest.
  return info;
}

void ClearFinder(QWidget* control) {
  // An edit loses its text, a combo only its selection: its entries stay.
  if (auto* e = qobject_cast<TDBFinderEdit*>(control)) e->clear();
  else if (auto* c = qobject_cast<TDBFinderCombo*>(control)) c->setCurrentIndex(-1);
  else throw EDBFinderError("Unknown DBFinder type");
}

// ---- edit ----

TDBFinderEdit::TDBFinderEdit(QWidget* parent) : QLineEdit(parent) {}

TDBFinderEdit::~TDBFinderEdit() {
  // The watcher's lambda holds this, so it must not stay registered after the control is gone.
  if (table_) table_->RemoveWatcher(watcher_);
}

void TDBFinderEdit::SetDataSet(TDataSet* table) {
  // The old watcher is removed while table_ and watcher_ still name it; both are overwritten next.
  if (table_) table_->RemoveWatcher(watcher_);
  table_ = table;
  watcher_ = table ? table->AddWatcher([this](TDataSet&) { DataChange(); }) : 0;
  DataChange();
}

void TDBFinderEdit::ClearFollowingFinders() {
  if (S.GroupIndex > 0 && S.AutoClear) ClearFollowing(this, S.GroupIndex);
}

bool TDBFinderEdit::FindRecord() {
  // Reset first, so that each early return below counts as not found when focusOutEvent checks
  // MustFind.
  found_ = false;
  std::string fields;
  std::vector<TFieldValue> values;
  if (S.GroupIndex != 0) {
    if (!GroupSearch(this, S.GroupIndex, S.AutoClear, true, fields, values)) return false;
  } else {
    if (text().isEmpty()) return false;
    if (S.DataField.empty()) throw EDBFinderError(NoDataField);
    fields = S.DataField;
    values.emplace_back(text().toStdString());
  }
  if (!Browsing(table_)) return false;
  SwitchFilter(*table_, S.FilterMode);
  // Announces that the coming table change is this search's own. DataChange then skips it once, so
  // a partial match does not replace the text while the user is still typing.
  ownChange_ = true;
  found_ = table_->Locate(fields, values, S.LocateCaseInsensitive, S.LocatePartialKey);
  if (found_) {
    if (S.OnFound) S.OnFound();
  } else {
    // After a failed search the flag is dropped, or it would swallow the next change made
    // elsewhere.
    ownChange_ = false;
    if (S.OnNotFound) S.OnNotFound();
  }
  return found_;
}

void TDBFinderEdit::DataChange() {
  if (ownChange_) {
    ownChange_ = false;
    return;
  }
  const bool field = Browsing(table_) && table_->FieldIndex(S.DataField) >= 0;
  // While a record is edited the box shows its value but is disabled; during an insert, or without
  // a usable field, it is emptied as well.
  if (field && table_->State() != TDataSetState::Insert) {
    setEnabled(table_->State() != TDataSetState::Edit);
    setText(QString::fromStdString(table_->IsEmpty() ? std::string() : table_->AsString(S.DataField)));
    if (isVisible() && S.OnFoundElsewhere) S.OnFoundElsewhere();
  } else {
    clear();
    setEnabled(false);
  }
}

void TDBFinderEdit::keyPressEvent(QKeyEvent* e) {
  if (S.DataField.empty()) {
    UI().ShowMessage(NoDataField, TMsgKind::Error);
    return;
  }
  switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (S.EnterAsTab) focusNextChild();
      else selectAll();
      return;
    case Qt::Key_Escape:
      // Escape runs no search: it empties this box and the following ones of its group and reports
      // not found.
      clear();
      ClearFollowingFinders();
      found_ = false;
      if (S.OnNotFound) S.OnNotFound();
      return;
    default: break;
  }
  const QString t = e->text();
  // On a numeric field a letter beeps and is dropped, while digits, signs and the point pass. Keys
  // without a single printable character, such as the arrows, go on to the line edit.
  if (t.size() == 1 && t[0].isPrint() && table_ && IsNumeric(*table_, S.DataField) && !t[0].isDigit() &&
      t[0] != '-' && t[0] != '+' && t[0] != '.') {
    QApplication::beep();
    return;
  }
  QLineEdit::keyPressEvent(e);
}

void TDBFinderEdit::keyReleaseEvent(QKeyEvent* e) {
  // The search waits for the release because text() already holds the typed character by then.
  QLineEdit::keyReleaseEvent(e);
  if (!IncrementalSearch || S.DataField.empty()) return;
  const QString t = e->text();
  // Backspace is tested by key because its text is a control character, below 32.
  const bool printable = t.size() == 1 && t[0].unicode() >= 32 && t[0].unicode() != 127;
  if (e->key() == Qt::Key_Backspace || printable) {
    ClearFollowingFinders();
    try {
      FindRecord();
    } catch (const EWeaveError& err) {
      UI().ShowMessage(err.what(), TMsgKind::Error);
    }
  }
}

void TDBFinderEdit::focusOutEvent(QFocusEvent* e) {
  QLineEdit::focusOutEvent(e);
  try {
    // Without incremental search, leaving the box is what starts the search. With it, the record
    // is already found and the typed beginning is completed: "Tw" becomes "Twill" if that is the
    // record's value.
    if (!IncrementalSearch) {
      ClearFollowingFinders();
      FindRecord();
    } else if (found_ && !text().isEmpty() && Browsing(table_) && table_->FieldIndex(S.DataField) >= 0) {
      setText(QString::fromStdString(table_->AsString(S.DataField)));
    }
  } catch (const EWeaveError& err) {
    UI().ShowMessage(err.what(), TMsgKind::Error);
  }
  // With MustFind the box takes the focus back until a search succeeds.
  if (MustFind && !found_) setFocus();
  else setModified(false);
}

void TDBFinderEdit::mouseReleaseEvent(QMouseEvent* e) {
  QLineEdit::mouseReleaseEvent(e);
  selectAll();
}

// ---- combo ----

TDBFinderCombo::TDBFinderCombo(QWidget* parent) : QComboBox(parent) {
  setEditable(false);
  // activated comes only from a choice by the user, so the setCurrentIndex calls in DataChange and
  // Populate start no search.
  connect(this, &QComboBox::activated, this, [this](int) {
    ClearFollowingFinders();
    try {
      FindRecord();
    } catch (const EWeaveError& err) {
      UI().ShowMessage(err.what(), TMsgKind::Error);
    }
    if (OnChange) OnChange();
    update();
  });
}

TDBFinderCombo::~TDBFinderCombo() {
  if (table_) table_->RemoveWatcher(watcher_);
}

void TDBFinderCombo::SetDataSet(TDataSet* table) {
  if (table_) table_->RemoveWatcher(watcher_);
  table_ = table;
  watcher_ = table ? table->AddWatcher([this](TDataSet&) {
    if (!filling_) DataChange();
  })
                   : 0;
  DataChange();
}

void TDBFinderCombo::SetDisplayField(const std::string& field) {
  displayField_ = field;
  // A display field and a group exclude each other. Here the group is dropped without a question,
  // while SetGroupIndex asks first.
  if (!field.empty()) S.GroupIndex = 0;
}

void TDBFinderCombo::SetGroupIndex(unsigned index) {
  if (index > 0 && !displayField_.empty()) {
    // Yes gives up the display field and keeps the new group; any other answer keeps the field and
    // sets the group to 0.
    if (UI().Ask("Cannot set GroupIndex > 0 while the \r\nDisplayField property is not empty.\r\n\r\nDelete "
                 "DisplayField value?",
                 TMsgButtons::YesNo, TMsgKind::Warning) == TAnswer::Yes)
      displayField_.clear();
    else
      index = 0;
  }
  S.GroupIndex = index;
}

void TDBFinderCombo::ClearFollowingFinders() {
  if (S.GroupIndex > 0 && S.AutoClear) ClearFollowing(this, S.GroupIndex);
}

bool TDBFinderCombo::FindRecord() {
  std::string fields;
  std::vector<TFieldValue> values;
  if (S.GroupIndex == 0 || !displayField_.empty()) {
    if (currentIndex() < 0) return false;
    if (S.DataField.empty()) throw EDBFinderError(NoDataField);
    fields = S.DataField;
    const std::size_t i = std::size_t(currentIndex());
    // keys_ runs parallel to the entries: if entry 2 shows "Twill" and keys_[2] is "T12", the
    // search is for "T12".
    values.emplace_back(!displayField_.empty() && i < keys_.size() ? keys_[i] : currentText().toStdString());
  } else if (!GroupSearch(this, S.GroupIndex, S.AutoClear, false, fields, values)) {
    return false;
  }
  if (Browsing(table_) && table_->Locate(fields, values, S.LocateCaseInsensitive, S.LocatePartialKey)) {
    if (S.OnFound) S.OnFound();
    return true;
  }
  QApplication::beep();
  // Puts the selection back on the table's current record after the choice that was not found.
  DataChange();
  if (S.OnNotFound) S.OnNotFound();
  return false;
}

void TDBFinderCombo::DataChange() {
  const bool field = Browsing(table_) && table_->FieldIndex(S.DataField) >= 0;
  if (!field || table_->State() == TDataSetState::Insert) {
    setEnabled(false);
    // During an insert the old selection stays visible, though disabled; it is dropped only when
    // the field cannot be read.
    if (!field) setCurrentIndex(-1);
    return;
  }
  const QString shown = QString::fromStdString(table_->IsEmpty() ? std::string() : table_->AsString(S.DataField));
  if (!displayField_.empty()) {
    const int i = currentIndex();
    // A selection whose key already matches is kept. With keys A, B, B and the third entry chosen,
    // the scan below would jump back to the second.
    if (!(i >= 0 && std::size_t(i) < keys_.size() && QString::fromStdString(keys_[std::size_t(i)]) == shown)) {
      int found = -1;
      for (std::size_t k = 0; k < keys_.size(); ++k)
        if (QString::fromStdString(keys_[k]) == shown) {
          found = int(k);
          break;
        }
      setCurrentIndex(found);
      if (isVisible() && S.OnFoundElsewhere) S.OnFoundElsewhere();
    }
  } else if (currentText() != shown) {
    // A value missing from the list gives -1, which leaves nothing selected.
    setCurrentIndex(findText(shown, Qt::MatchFixedString | Qt::MatchCaseSensitive));
    if (isVisible() && S.OnFoundElsewhere) S.OnFoundElsewhere();
  }
  setEnabled(table_->State() != TDataSetState::Edit);
}

void TDBFinderCombo::Populate() {
  if (S.DataField.empty() || !table_) return;
  std::vector<std::string> keys;
  QStringList items;
  std::map<QString, bool> seen;  // folded case
  // A table opened only for the fill is closed again afterwards, on failure too.
  const bool wasOpen = table_->Active();
  try {
    if (!wasOpen) table_->Open();
  } catch (const EWeaveError&) {
  }
  // Both an Open that threw and one that silently did nothing end in this one error.
  if (!table_->Active()) throw EDBFinderError("Could not open dataset " + table_->TableName());
  filling_ = true;
  try {
    SwitchFilter(*table_, S.FilterMode);
    const std::int64_t bookmark = table_->RecNo();
    // The end is tested before Next: with three records the loop reads 1, 2 and 3, then breaks. An
    // empty table never enters it.
    for (table_->First(); !table_->IsEmpty();) {
      const QString value = QString::fromStdString(table_->AsString(S.DataField));
      if (!displayField_.empty()) {
        keys.push_back(value.toStdString());
        items << QString::fromStdString(table_->AsString(displayField_));
      } else if (!seen.count(value.toCaseFolded())) {
        // Values differing only in case share one entry, spelled as first met: "Twill" then
        // "TWILL" lists "Twill".
        seen[value.toCaseFolded()] = true;
        items << value;
      }
      if (table_->RecNo() >= table_->RecordCount()) break;
      table_->Next();
    }
    if (bookmark > 0) {
      // Returns by stepping from the first record; a bookmark of 3 takes two steps.
      table_->First();
      while (table_->RecNo() < bookmark && table_->RecNo() < table_->RecordCount()) table_->Next();
    }
  } catch (...) {
    filling_ = false;
    if (!wasOpen) table_->Close();
    throw;
  }
  filling_ = false;
  if (!wasOpen) table_->Close();
  // Only a list without display field is sorted. With one, entries and keys are paired by
  // position, and sorting the entries alone would break the pairs.
  if (displayField_.empty())
    std::stable_sort(items.begin(), items.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  // Replaced only after the walk has succeeded, so a failed fill leaves the previous entries and
  // keys together.
  keys_ = std::move(keys);
  clear();
  addItems(items);
  // Adding entries to an empty combo selects the first one; this undoes it, and DataChange then
  // selects the current record's entry.
  setCurrentIndex(-1);
  DataChange();
  if (OnPopulate) OnPopulate();
}

void TDBFinderCombo::keyPressEvent(QKeyEvent* e) {
  // Enter stops here whether or not it moves the focus.
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    if (S.EnterAsTab) focusNextChild();
    return;
  }
  QComboBox::keyPressEvent(e);
}
