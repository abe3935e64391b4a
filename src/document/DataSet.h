// One table of the database seen as the forms and reports use it: a current
// record in an ordered list, fields by name or by position, locate, filter,
// append, edit, post and delete, and a detail table that follows the
// current record of its master. Records are ordered by the primary index.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "document/Database.h"

enum class TDataSetState { Inactive, Browse, Edit, Insert };

// One condition of a filter: the field equals the value, or (text fields)
// starts with it. Texts are compared without case when the table says so.
struct TFilterTerm {
  std::string Field;
  TFieldValue Value;
  bool Prefix = false;
};

class TDataSet {
public:
  TDataSet(TDatabase& database, std::string schema, TTableDef def);
  ~TDataSet();
  TDataSet(const TDataSet&) = delete;
  TDataSet& operator=(const TDataSet&) = delete;

  // Events, the data set as argument. The error events get the engine's
  // text; a post, edit or delete whose error event is set fails quietly
  // (false) after it, otherwise the error is thrown.
  std::function<void(TDataSet&)> AfterInsert, BeforePost, AfterPost, AfterScroll;
  std::function<void(TDataSet&, const std::string&)> OnPostError, OnEditError, OnDeleteError;
  bool FilterIgnoresCase = false;
  // Data-aware controls offer no insert, edit or delete.
  bool ReadOnly = false;

  TTableDef& Def() { return def_; }
  const TTableDef& Def() const { return def_; }
  const std::string& Schema() const { return schema_; }
  const std::string& TableName() const { return def_.Name; }
  TDatabase& Database() const { return db_; }

  bool Exists() const;
  void CreateTable();
  // Closes the table and removes it from its database.
  void DeleteTable();
  void Open();
  void Close();
  bool Active() const { return state_ != TDataSetState::Inactive; }
  TDataSetState State() const { return state_; }
  // Re-reads the record list, staying on the current record when it is still there.
  void Refresh();

  int FieldCount() const { return int(def_.Fields.size()); }
  int FieldIndex(std::string_view name) const { return def_.FieldIndex(name); }
  // Throws EDatabaseError for a name the table lacks.
  int FieldNumber(std::string_view name) const;

  std::int64_t RecordCount() const { return std::int64_t(rows_.size()); }
  bool IsEmpty() const { return rows_.empty(); }
  bool Eof() const { return eof_; }
  bool Bof() const { return bof_; }
  // 1-based position; 0 without a current record.
  std::int64_t RecNo() const { return rows_.empty() ? 0 : pos_ + 1; }
  void First();
  void Last();
  void Next();
  void Prior();

  // The current record, or the edit buffer while editing.
  const TFieldValue& Value(int field) const;
  const TFieldValue& Value(std::string_view field) const { return Value(FieldNumber(field)); }
  bool IsNull(int field) const;
  std::string AsString(int field) const;
  std::string AsString(std::string_view field) const { return AsString(FieldNumber(field)); }
  std::int64_t AsInteger(int field) const;
  std::int64_t AsInteger(std::string_view field) const { return AsInteger(FieldNumber(field)); }
  double AsFloat(int field) const;
  double AsFloat(std::string_view field) const { return AsFloat(FieldNumber(field)); }
  TBytes AsBytes(int field) const;
  TBytes AsBytes(std::string_view field) const { return AsBytes(FieldNumber(field)); }

  // Only while editing or inserting. Texts longer than a string field's
  // size are cut to it; the value is converted to the field's kind.
  void SetValue(int field, TFieldValue value);
  void SetValue(std::string_view field, TFieldValue value) { SetValue(FieldNumber(field), std::move(value)); }
  // A text converted to the field's kind (numbers in the C locale, blobs
  // take the bytes); throws EDatabaseError when it is not one.
  void SetAsString(int field, std::string_view text);
  void SetNull(int field) { SetValue(field, std::monostate{}); }

  void Append();
  void Edit();
  bool Post();
  void Cancel();
  bool Delete();
  // Removes every record (of the table, not only those of the filter).
  void EmptyTable();

  // Makes the first record whose fields (";"-separated) hold the values the
  // current one; false, position kept, when there is none.
  // With partialKey a text field matches when it starts with the value.
  bool Locate(std::string_view fields, const std::vector<TFieldValue>& values, bool caseInsensitive = false,
              bool partialKey = false);

  void SetFilter(std::vector<TFilterTerm> terms);
  void ClearFilter() { SetFilter({}); }
  // A filter evaluated on each record's values (in field order) besides the
  // terms; empty for none. It may throw EDatabaseError, and the filter is
  // then dropped before the error goes on.
  using TRecordFilter = std::function<bool(const std::vector<TFieldValue>&)>;
  void SetRecordFilter(TRecordFilter accept);
  bool HasRecordFilter() const { return bool(recordFilter_); }
  // The filter text, options and switch the filter dialog gives the table;
  // the dialog's own code turns them into the record filter.
  std::string FilterText;
  bool FilterNoPartialCompare = false;
  bool Filtered = false;

  // Data-aware controls watch the table: told after every move, open,
  // close and change of state.
  int AddWatcher(std::function<void(TDataSet&)> watcher);
  void RemoveWatcher(int id);
  // Controls that write to the table say so, so that watchers redraw.
  void NotifyWatchers();

  // The detail shows the records whose detailFields equal the master's
  // current masterFields (";"-separated), and follows the master as it moves.
  void SetMaster(TDataSet* master, std::string_view masterFields, std::string_view detailFields);
  TDataSet* Master() const { return master_; }

private:
  std::string From() const;
  std::string WhereClause(std::vector<TFieldValue>& params) const;
  std::string OrderClause() const;
  void LoadRows();
  void LoadCurrent();
  void Scrolled();
  void MasterChanged();
  void RequireBrowse(const char* what) const;
  TFieldValue Converted(int field, TFieldValue value) const;
  bool Fail(const std::function<void(TDataSet&, const std::string&)>& handler, const std::string& message);

  TDatabase& db_;
  std::string schema_;
  TTableDef def_;
  TDataSetState state_ = TDataSetState::Inactive;
  std::vector<std::int64_t> rows_;
  std::int64_t pos_ = 0;
  bool eof_ = true;
  bool bof_ = true;
  std::vector<TFieldValue> current_;
  std::vector<TFieldValue> buffer_;
  std::int64_t editRow_ = 0;
  std::vector<TFilterTerm> filter_;
  TRecordFilter recordFilter_;
  std::vector<std::pair<int, std::function<void(TDataSet&)>>> watchers_;
  int nextWatcher_ = 1;
  TDataSet* master_ = nullptr;
  std::vector<int> masterFields_, detailFields_;
  std::vector<TDataSet*> details_;
};

// Splits "VarNumber;YarnNumber".
std::vector<std::string> SplitFieldNames(std::string_view fields);
