/*
 * Gives a cursor over one SQL table. LoadRows keeps the rowids that pass the filters, in key
 * order, and only the record at the current position is held in full. A move ends in Scrolled,
 * which loads that record, makes the detail sets reload and tells the watchers. Edit and Append
 * fill a buffer that SetValue changes and Post writes; Cancel or a move to another record drops
 * it. The set has to be open first, or moving and editing throw.
 */
#include "document/DataSet.h"

#include <algorithm>
#include <cmath>

#include "platform/IniFile.h"
#include "platform/TextCodec.h"
#include "settings/SettingsFile.h"

namespace {

// Value returns a reference, so the null it gives for a missing record has to outlive the call.
const TFieldValue NullValue{};

// Null becomes an empty text, and bytes are taken over unchanged.
std::string ValueText(const TFieldValue& v) {
  if (auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
  if (auto* d = std::get_if<double>(&v)) return FormatFloatC(*d);
  if (auto* s = std::get_if<std::string>(&v)) return *s;
  if (auto* b = std::get_if<TBytes>(&v)) return std::string(b->begin(), b->end());
  return {};
}

// The largest value of the type. Converted derives the smallest from it: 32767 gives -32768.
std::int64_t IntegerRange(TFieldType t) {
  switch (t) {
    case TFieldType::SmallInt: return INT16_MAX;
    case TFieldType::Integer: return INT32_MAX;
    default: return INT64_MAX;
  }
}

}  // namespace

// Spaces around names and empty parts are dropped: " Name ; ;Code" gives "Name" and "Code".
std::vector<std::string> SplitFieldNames(std::string_view fields) {
  std::vector<std::string> names;
  while (!fields.empty()) {
    auto semi = fields.find(';');
    std::string_view name = fields.substr(0, semi);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    if (!name.empty()) names.emplace_back(name);
    // Without this stop, npos + 1 would wrap to 0, nothing would be removed and the loop would
    // never end.
    if (semi == std::string_view::npos) break;
    fields.remove_prefix(semi + 1);
  }
  return names;
}

TDataSet::TDataSet(TDatabase& database, std::string schema, TTableDef def)
    : db_(database), schema_(std::move(schema)), def_(std::move(def)) {}

// Cuts the links both ways, so neither the master nor a detail set keeps a pointer to this object.
// The details stay open with the rows they have.
TDataSet::~TDataSet() {
  if (master_) SetMaster(nullptr, {}, {});
  for (auto* d : details_) d->master_ = nullptr;
}

std::string TDataSet::From() const {
  return (schema_.empty() ? std::string() : QuoteIdentifier(schema_) + ".") + QuoteIdentifier(def_.Name);
}

// Throws for an unknown name, so callers can use the result as an index without a test.
int TDataSet::FieldNumber(std::string_view name) const {
  int i = def_.FieldIndex(name);
  if (i < 0) throw EDatabaseError("Field '" + std::string(name) + "' not found in " + def_.Name);
  return i;
}

bool TDataSet::Exists() const { return db_.IsOpen() && db_.TableExists(schema_, def_.Name); }

void TDataSet::CreateTable() { db_.CreateTable(schema_, def_); }

// Closing first makes sure no rowids of the dropped table remain in the list.
void TDataSet::DeleteTable() {
  Close();
  db_.DropTable(schema_, def_.Name);
}

// An open set is left alone, with its position and its edit.
void TDataSet::Open() {
  if (Active()) return;
  if (!Exists()) throw EDatabaseError("Table " + def_.Name + " does not exist");
  // First throws on an inactive set, so the state has to change before it.
  state_ = TDataSetState::Browse;
  LoadRows();
  First();
}

void TDataSet::Close() {
  bool was = Active();
  state_ = TDataSetState::Inactive;
  rows_.clear();
  current_.clear();
  buffer_.clear();
  pos_ = 0;
  // A closed set is at both ends, like an empty one, so a loop that runs until the end stops at
  // once.
  eof_ = bof_ = true;
  if (was) NotifyWatchers();
}

// The returned number is the key for RemoveWatcher; it counts up and isn't given out again after a
// removal.
int TDataSet::AddWatcher(std::function<void(TDataSet&)> watcher) {
  watchers_.emplace_back(nextWatcher_, std::move(watcher));
  return nextWatcher_++;
}

void TDataSet::RemoveWatcher(int id) {
  std::erase_if(watchers_, [id](const auto& w) { return w.first == id; });
}

void TDataSet::NotifyWatchers() {
  // A watcher may remove itself or others while being told.
  auto copy = watchers_;
  // Each watcher is looked up again before its call, so one removed in this round is skipped. One
  // added in this round waits for the next.
  for (auto& [id, w] : copy)
    if (std::any_of(watchers_.begin(), watchers_.end(), [id = id](const auto& x) { return x.first == id; })) w(*this);
}

void TDataSet::SetRecordFilter(TRecordFilter accept) {
  recordFilter_ = std::move(accept);
  if (!Active()) return;
  Cancel();
  try {
    LoadRows();
  } catch (...) {
    // The filter runs while the rows load and may throw. It is dropped then and the rows are read
    // without it, so the set stays usable while the caller gets the error.
    recordFilter_ = nullptr;
    LoadRows();
    First();
    throw;
  }
  First();
}

// Adds each value to params just before writing its number, so "?3" is always the third value.
// Locate continues the same list with its own terms.
std::string TDataSet::WhereClause(std::vector<TFieldValue>& params) const {
  std::vector<std::string> terms;
  if (master_) {
    // A detail set without a master record shows nothing, rather than the rows of all masters.
    if (!master_->Active() || master_->IsEmpty()) return " WHERE 0";
    for (std::size_t i = 0; i < detailFields_.size(); ++i) {
      // A null in a master field matches no row, since SQL equality with null is never true.
      params.push_back(master_->Value(masterFields_[i]));
      terms.push_back(QuoteIdentifier(def_.Fields[detailFields_[i]].Name) + " = ?" + std::to_string(params.size()));
    }
  }
  for (const auto& t : filter_) {
    int f = FieldNumber(t.Field);
    std::string column = QuoteIdentifier(def_.Fields[f].Name);
    bool text = IsTextType(def_.Fields[f].Type);
    // Text columns compare as text. For the others the value takes the column's type, and one that
    // doesn't fit throws.
    params.push_back(text ? TFieldValue(ValueText(t.Value)) : Converted(f, t.Value));
    std::string p = "?" + std::to_string(params.size());
    if (text && t.Prefix) {
      // The column is cut to the length of the value: "ab" accepts "abacus", because its first two
      // characters are "ab".
      std::string head = "substr(" + column + ", 1, length(" + p + "))";
      terms.push_back(FilterIgnoresCase ? "weave_fold(" + head + ") = weave_fold(" + p + ")" : head + " = " + p);
    } else if (text && FilterIgnoresCase) {
      terms.push_back("weave_fold(" + column + ") = weave_fold(" + p + ")");
    } else {
      terms.push_back(column + " = " + p);
    }
  }
  std::string where;
  for (std::size_t i = 0; i < terms.size(); ++i) where += (i ? " AND " : " WHERE ") + terms[i];
  return where;
}

// The rowid at the end settles the order of equal keys, so LoadRows and Locate see the rows in the
// same sequence.
std::string TDataSet::OrderClause() const {
  std::string order = " ORDER BY ";
  if (const auto* ix = def_.PrimaryIndex())
    for (const auto& f : ix->Fields) order += QuoteIdentifier(f) + ", ";
  return order + "rowid";
}

// Renews the list of rowids only. The position and the current record are the caller's task,
// usually through First or Scrolled.
void TDataSet::LoadRows() {
  std::vector<TFieldValue> params;
  std::string columns;
  // The fields are read only when a record filter has to see them; otherwise the rowid is enough.
  if (recordFilter_)
    for (const auto& f : def_.Fields) columns += ", " + QuoteIdentifier(f.Name);
  std::string sql = "SELECT rowid" + columns + " FROM " + From() + WhereClause(params) + OrderClause();
  auto st = db_.Prepare(sql);
  for (std::size_t i = 0; i < params.size(); ++i) st.Bind(int(i + 1), params[i]);
  // Cleared only now, so an error in preparing or binding leaves the old list as it was.
  rows_.clear();
  std::vector<TFieldValue> record(def_.Fields.size());
  while (st.Step()) {
    if (recordFilter_) {
      // Column 0 is the rowid, so field i comes from column i + 1.
      for (std::size_t i = 0; i < record.size(); ++i) record[i] = st.Column(int(i + 1));
      if (!recordFilter_(record)) continue;
    }
    rows_.push_back(st.ColumnInt64(0));
  }
}

void TDataSet::LoadCurrent() {
  // One null per field first: that is what an empty list shows, and also a row that has vanished
  // from the table since the list was read.
  current_.assign(def_.Fields.size(), TFieldValue{});
  if (rows_.empty()) return;
  std::string sql = "SELECT ";
  for (std::size_t i = 0; i < def_.Fields.size(); ++i) sql += (i ? ", " : "") + QuoteIdentifier(def_.Fields[i].Name);
  auto st = db_.Prepare(sql + " FROM " + From() + " WHERE rowid = ?");
  st.Bind(1, rows_[std::size_t(pos_)]);
  if (!st.Step()) return;
  for (int i = 0; i < int(def_.Fields.size()); ++i) current_[i] = st.Column(i);
}

// The record is loaded before the others are told, because the handler and the detail sets read
// the new values from it.
void TDataSet::Scrolled() {
  LoadCurrent();
  if (AfterScroll) AfterScroll(*this);
  // Walks over a copy, since a detail set may be linked or unlinked by what its change sets off.
  for (auto* d : std::vector<TDataSet*>(details_)) d->MasterChanged();
  NotifyWatchers();
}

void TDataSet::MasterChanged() {
  if (!Active()) return;
  // An unposted change in the detail set is dropped when its master moves.
  if (state_ != TDataSetState::Browse) Cancel();
  LoadRows();
  First();
}

// Stays on the same row by its rowid, wherever it stands now. If it is gone the old position is
// kept within range: position 4 in a list that now has 4 rows becomes 3. A change in progress
// isn't cancelled here.
void TDataSet::Refresh() {
  if (!Active()) return;
  std::int64_t keep = rows_.empty() ? 0 : rows_[std::size_t(pos_)];
  std::int64_t oldPos = pos_;
  LoadRows();
  auto it = std::find(rows_.begin(), rows_.end(), keep);
  pos_ = it != rows_.end() ? it - rows_.begin()
                           : std::clamp<std::int64_t>(oldPos, 0, std::max<std::int64_t>(0, RecordCount() - 1));
  bof_ = eof_ = rows_.empty();
  Scrolled();
}

// Only a closed set is refused; edit and insert mode pass, and the callers deal with them.
void TDataSet::RequireBrowse(const char* what) const {
  if (state_ == TDataSetState::Inactive) throw EDatabaseError(std::string(what) + ": " + def_.Name + " is not open");
}

void TDataSet::First() {
  RequireBrowse("First");
  if (state_ != TDataSetState::Browse) Cancel();
  pos_ = 0;
  bof_ = true;
  eof_ = rows_.empty();
  Scrolled();
}

void TDataSet::Last() {
  RequireBrowse("Last");
  if (state_ != TDataSetState::Browse) Cancel();
  // An empty list has no last row, so the position stays 0 instead of -1.
  pos_ = std::max<std::int64_t>(0, RecordCount() - 1);
  eof_ = true;
  bof_ = rows_.empty();
  Scrolled();
}

void TDataSet::Next() {
  RequireBrowse("Next");
  if (state_ != TDataSetState::Browse) Cancel();
  bof_ = false;
  if (pos_ + 1 < RecordCount()) {
    ++pos_;
    eof_ = false;
    Scrolled();
  } else {
    // At the last row only the flag changes: position and record stay, and nobody is told. With 3
    // rows, the third Next after First sets it.
    eof_ = true;
  }
}

void TDataSet::Prior() {
  RequireBrowse("Prior");
  if (state_ != TDataSetState::Browse) Cancel();
  eof_ = false;
  if (pos_ > 0) {
    --pos_;
    bof_ = false;
    Scrolled();
  } else {
    bof_ = true;
  }
}

// During an edit or insert the buffer is read, so handlers see the values not yet posted.
const TFieldValue& TDataSet::Value(int field) const {
  const auto& record = state_ == TDataSetState::Edit || state_ == TDataSetState::Insert ? buffer_ : current_;
  if (field < 0 || field >= int(record.size())) {
    if (field < 0 || field >= FieldCount()) throw EDatabaseError("Field number out of range in " + def_.Name);
    // The field exists but no record is loaded, as in a closed set: it reads as null.
    return NullValue;
  }
  return record[std::size_t(field)];
}

bool TDataSet::IsNull(int field) const { return std::holds_alternative<std::monostate>(Value(field)); }

// Currency is kept as a whole number of ten-thousandths, so 12500 reads as 1.25.
std::string TDataSet::AsString(int field) const {
  const auto& v = Value(field);
  if (def_.Fields[field].Type == TFieldType::Currency)
    if (auto* i = std::get_if<std::int64_t>(&v)) return FormatFloatC(double(*i) / 10000.0);
  return ValueText(v);
}

// Reals and currency round to the nearest whole number, halves away from zero: a stored 15000 is
// 1.5 and gives 2. Null and non-finite reals give 0, while a text that isn't a number throws.
std::int64_t TDataSet::AsInteger(int field) const {
  const auto& v = Value(field);
  if (auto* i = std::get_if<std::int64_t>(&v))
    return def_.Fields[field].Type == TFieldType::Currency ? std::llround(double(*i) / 10000.0) : *i;
  if (auto* d = std::get_if<double>(&v)) return std::isfinite(*d) ? std::llround(*d) : 0;
  if (auto* s = std::get_if<std::string>(&v)) {
    if (auto n = StrictIntegerText(*s)) return *n;
    throw EDatabaseError("'" + *s + "' is not a valid integer value");
  }
  return 0;
}

// Null gives 0 here too; a text must be a number as a whole or it throws.
double TDataSet::AsFloat(int field) const {
  const auto& v = Value(field);
  if (auto* i = std::get_if<std::int64_t>(&v))
    return def_.Fields[field].Type == TFieldType::Currency ? double(*i) / 10000.0 : double(*i);
  if (auto* d = std::get_if<double>(&v)) return *d;
  if (auto* s = std::get_if<std::string>(&v)) {
    if (auto n = StrictRealText(*s)) return *n;
    throw EDatabaseError("'" + *s + "' is not a valid floating point value");
  }
  return 0;
}

TBytes TDataSet::AsBytes(int field) const {
  const auto& v = Value(field);
  if (auto* b = std::get_if<TBytes>(&v)) return *b;
  std::string s = ValueText(v);
  return TBytes(s.begin(), s.end());
}

// Brings a value into the form its column stores, or throws with the field's name. Null passes for
// every type, so a required field isn't checked here.
TFieldValue TDataSet::Converted(int field, TFieldValue value) const {
  const auto& f = def_.Fields[std::size_t(field)];
  if (std::holds_alternative<std::monostate>(value)) return value;
  auto bad = [&](const std::string& text) {
    return EDatabaseError("'" + text + "' is not a valid value for field '" + f.Name + "'");
  };
  switch (f.Type) {
    case TFieldType::String: {
      std::string s = ValueText(value);
      // A size of 0 means no limit; longer texts are cut without an error.
      return f.Size > 0 ? Utf8Left(s, std::size_t(f.Size)) : s;
    }
    case TFieldType::Memo: return ValueText(value);
    case TFieldType::SmallInt:
    case TFieldType::Integer:
    case TFieldType::LargeInt: {
      std::int64_t n = 0;
      if (auto* i = std::get_if<std::int64_t>(&value)) n = *i;
      else if (auto* d = std::get_if<double>(&value)) {
        // Only whole reals are accepted: 3.0 becomes 3, but 3.5 throws instead of being rounded.
        // The limit keeps the cast below within 64 bits.
        if (!std::isfinite(*d) || std::trunc(*d) != *d || std::fabs(*d) > 9.2e18) throw bad(FormatFloatC(*d));
        n = std::int64_t(*d);
      } else if (auto parsed = StrictIntegerText(ValueText(value))) n = *parsed;
      else throw bad(ValueText(value));
      std::int64_t range = IntegerRange(f.Type);
      // Writing the lower bound as -range - 1 avoids an overflow for 64-bit fields. A SmallInt
      // takes -32768 but not 32768.
      if (n > range || n < -range - 1) throw bad(std::to_string(n));
      return n;
    }
    case TFieldType::Float:
    case TFieldType::Date: {
      if (auto* i = std::get_if<std::int64_t>(&value)) return double(*i);
      if (auto* d = std::get_if<double>(&value)) return *d;
      if (auto parsed = StrictRealText(ValueText(value))) return *parsed;
      throw bad(ValueText(value));
    }
    case TFieldType::Currency: {
      // Whole numbers are the stored amount x 10000; reals and texts are amounts.
      if (auto* i = std::get_if<std::int64_t>(&value)) return *i;
      double amount = 0;
      if (auto* d = std::get_if<double>(&value)) amount = *d;
      else if (auto parsed = StrictRealText(ValueText(value))) amount = *parsed;
      else throw bad(ValueText(value));
      // 9.2e14 times 10000 is 9.2e18, just inside 64 bits. The real 5.0 is stored as 50000,
      // whereas the whole number 5 above stands for 0.0005.
      if (!std::isfinite(amount) || std::fabs(amount) > 9.2e14) throw bad(FormatFloatC(amount));
      return std::int64_t(std::llround(amount * 10000.0));
    }
    case TFieldType::FmtMemo:
    case TFieldType::Blob:
    case TFieldType::Graphic: {
      if (auto* b = std::get_if<TBytes>(&value)) return *b;
      std::string s = ValueText(value);
      return TBytes(s.begin(), s.end());
    }
  }
  return value;
}

void TDataSet::SetValue(int field, TFieldValue value) {
  if (state_ != TDataSetState::Edit && state_ != TDataSetState::Insert)
    throw EDatabaseError(def_.Name + " is not in edit or insert mode");
  if (field < 0 || field >= FieldCount()) throw EDatabaseError("Field number out of range in " + def_.Name);
  // A value that can't be converted throws before the assignment, so the buffer keeps the old one.
  buffer_[std::size_t(field)] = Converted(field, std::move(value));
}

// Blob fields take the text as raw bytes. A field number out of range goes to SetValue, which
// throws for it.
void TDataSet::SetAsString(int field, std::string_view text) {
  if (field >= 0 && field < FieldCount() && IsBlobType(def_.Fields[field].Type))
    SetValue(field, TBytes(text.begin(), text.end()));
  else
    SetValue(field, std::string(text));
}

// Starts a record of nulls in the buffer; the table has no row for it until Post.
void TDataSet::Append() {
  RequireBrowse("Append");
  if (state_ != TDataSetState::Browse) Cancel();
  buffer_.assign(def_.Fields.size(), TFieldValue{});
  state_ = TDataSetState::Insert;
  if (master_ && master_->Active() && !master_->IsEmpty())
    for (std::size_t i = 0; i < detailFields_.size(); ++i)
      buffer_[detailFields_[i]] = Converted(detailFields_[i], master_->Value(masterFields_[i]));
  // Called after the master's key fields are filled in, so the handler can read them and add its
  // own start values.
  if (AfterInsert) AfterInsert(*this);
  NotifyWatchers();
}

void TDataSet::Edit() {
  RequireBrowse("Edit");
  if (state_ == TDataSetState::Edit || state_ == TDataSetState::Insert) return;
  if (rows_.empty()) {
    Fail(OnEditError, "Cannot edit an empty table " + def_.Name);
    return;
  }
  buffer_ = current_;
  // Remembered apart from the position, because Refresh can move that during the edit; Post still
  // updates this row.
  editRow_ = rows_[std::size_t(pos_)];
  state_ = TDataSetState::Edit;
  NotifyWatchers();
}

// Without a handler the error is thrown. With one, the result is false, so callers can return it
// directly.
bool TDataSet::Fail(const std::function<void(TDataSet&, const std::string&)>& handler, const std::string& message) {
  if (!handler) throw EDatabaseError(message);
  handler(*this, message);
  return false;
}

// True also when there was nothing to post. After a database error that a handler took, the result
// is false and the mode and buffer remain, so the values can be corrected and posted again.
bool TDataSet::Post() {
  if (state_ != TDataSetState::Edit && state_ != TDataSetState::Insert) return true;
  // Runs before the buffer is bound, so the handler can still change fields, or throw to stop the
  // post.
  if (BeforePost) BeforePost(*this);
  bool inserting = state_ == TDataSetState::Insert;
  std::int64_t row = editRow_;
  try {
    std::string sql;
    if (inserting) {
      sql = "INSERT INTO " + From() + " (";
      std::string values;
      for (std::size_t i = 0; i < def_.Fields.size(); ++i) {
        sql += (i ? ", " : "") + QuoteIdentifier(def_.Fields[i].Name);
        values += (i ? ", ?" : "?");
      }
      sql += ") VALUES (" + values + ")";
    } else {
      sql = "UPDATE " + From() + " SET ";
      for (std::size_t i = 0; i < def_.Fields.size(); ++i) sql += (i ? ", " : "") + QuoteIdentifier(def_.Fields[i].Name) + " = ?";
      sql += " WHERE rowid = ?";
    }
    auto st = db_.Prepare(sql);
    for (std::size_t i = 0; i < buffer_.size(); ++i) st.Bind(int(i + 1), buffer_[i]);
    // The rowid follows the field values: with 5 fields it is parameter 6.
    if (!inserting) st.Bind(int(buffer_.size() + 1), row);
    st.Step();
    if (inserting) row = db_.LastInsertRowId();
  } catch (const EDatabaseError& e) {
    return Fail(OnPostError, e.what());
  }
  state_ = TDataSetState::Browse;
  buffer_.clear();
  LoadRows();
  // A changed key may have moved the row, so it is looked up by rowid. If the filters now leave it
  // out, the position stays as near as the list allows.
  auto it = std::find(rows_.begin(), rows_.end(), row);
  pos_ = it != rows_.end() ? it - rows_.begin() : std::clamp<std::int64_t>(pos_, 0, std::max<std::int64_t>(0, RecordCount() - 1));
  bof_ = eof_ = rows_.empty();
  Scrolled();
  if (AfterPost) AfterPost(*this);
  return true;
}

// The state changes before the watchers are told, so they read the current record again and not
// the buffer.
void TDataSet::Cancel() {
  bool editing = state_ == TDataSetState::Edit || state_ == TDataSetState::Insert;
  if (editing) state_ = TDataSetState::Browse;
  buffer_.clear();
  if (editing) NotifyWatchers();
}

bool TDataSet::Delete() {
  RequireBrowse("Delete");
  // A record not yet posted has no row to delete, so dropping the buffer is all.
  if (state_ == TDataSetState::Insert) {
    Cancel();
    return true;
  }
  Cancel();
  if (rows_.empty()) return Fail(OnDeleteError, "Cannot delete from an empty table " + def_.Name);
  try {
    auto st = db_.Prepare("DELETE FROM " + From() + " WHERE rowid = ?");
    st.Bind(1, rows_[std::size_t(pos_)]);
    st.Step();
  } catch (const EDatabaseError& e) {
    return Fail(OnDeleteError, e.what());
  }
  std::int64_t at = pos_;
  LoadRows();
  // The next row moves up into the same position; after deleting the last row, the one before it
  // becomes current.
  pos_ = std::clamp<std::int64_t>(at, 0, std::max<std::int64_t>(0, RecordCount() - 1));
  bof_ = eof_ = rows_.empty();
  Scrolled();
  return true;
}

// Deletes all rows of the table, including those hidden by filters or belonging to another master.
// It works on a closed set too.
void TDataSet::EmptyTable() {
  Cancel();
  db_.Exec("DELETE FROM " + From());
  if (!Active()) return;
  LoadRows();
  First();
}

// Searches only the rows this set shows, under its master and filters. When nothing matches, the
// position and an edit in progress stay as they were.
bool TDataSet::Locate(std::string_view fields, const std::vector<TFieldValue>& values, bool caseInsensitive,
                      bool partialKey) {
  RequireBrowse("Locate");
  auto names = SplitFieldNames(fields);
  if (names.empty() || names.size() != values.size()) return false;
  std::vector<TFieldValue> params;
  std::string where = WhereClause(params);
  for (std::size_t i = 0; i < names.size(); ++i) {
    int f = FieldNumber(names[i]);
    bool text = IsTextType(def_.Fields[f].Type);
    params.push_back(text ? TFieldValue(ValueText(values[i])) : Converted(f, values[i]));
    std::string column = QuoteIdentifier(def_.Fields[f].Name), p = "?" + std::to_string(params.size());
    if (text && partialKey) column = "substr(" + column + ", 1, length(" + p + "))";
    where += (where.empty() ? " WHERE " : " AND ") +
             (text && caseInsensitive ? "weave_fold(" + column + ") = weave_fold(" + p + ")" : column + " = " + p);
  }
  // Without a record filter the first match is in the list; with one, the
  // first match that the filter kept.
  auto st = db_.Prepare("SELECT rowid FROM " + From() + where + OrderClause() + (recordFilter_ ? "" : " LIMIT 1"));
  for (std::size_t i = 0; i < params.size(); ++i) st.Bind(int(i + 1), params[i]);
  auto it = rows_.end();
  while (it == rows_.end() && st.Step()) it = std::find(rows_.begin(), rows_.end(), st.ColumnInt64(0));
  if (it == rows_.end()) return false;
  // Cancelled only after a match, so a failed search costs no unposted change.
  Cancel();
  pos_ = it - rows_.begin();
  bof_ = eof_ = false;
  Scrolled();
  return true;
}

void TDataSet::SetFilter(std::vector<TFilterTerm> terms) {
  // Checks all the names first: an unknown field throws while the old filter is still in place.
  for (const auto& t : terms) FieldNumber(t.Field);
  filter_ = std::move(terms);
  if (!Active()) return;
  Cancel();
  LoadRows();
  First();
}

// Links this set to a master through pairs of fields, or unlinks it with nullptr. The old link
// goes first, so after an error the set has no master.
void TDataSet::SetMaster(TDataSet* master, std::string_view masterFields, std::string_view detailFields) {
  if (master_) master_->details_.erase(std::remove(master_->details_.begin(), master_->details_.end(), this),
                                       master_->details_.end());
  master_ = nullptr;
  masterFields_.clear();
  detailFields_.clear();
  if (master) {
    auto m = SplitFieldNames(masterFields), d = SplitFieldNames(detailFields);
    if (m.empty() || m.size() != d.size()) throw EDatabaseError("Master and detail fields of " + def_.Name + " differ");
    for (const auto& n : m) masterFields_.push_back(master->FieldNumber(n));
    for (const auto& n : d) detailFields_.push_back(FieldNumber(n));
    // Set only after all names have been resolved, so WhereClause never meets a master with
    // incomplete field lists.
    master_ = master;
    master->details_.push_back(this);
  }
  if (Active()) MasterChanged();
}
