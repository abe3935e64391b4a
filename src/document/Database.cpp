/*
 * Wraps SQLite in two owning objects: a database that holds the connection and a statement that
 * holds one prepared query. Field values travel as a variant: Bind picks the SQLite call from the
 * alternative held, Step runs the query to its next row, and Column turns the stored value back
 * into a variant. Opening also registers a case-folding SQL function and attaches an in-memory
 * schema, so a connection is usable once both are in place. Engine errors surface as
 * EDatabaseError, and names are quoted before they are spliced into SQL.
 */
#include "document/Database.h"

#include <sqlite3.h>

#include "platform/IniFile.h"
#include "platform/TextCodec.h"

namespace {

// weave_fold(x): the text of x with its case folded as Utf8FoldCase does; NULL stays NULL.
void FoldFunction(sqlite3_context* context, int, sqlite3_value** args) {
  if (sqlite3_value_type(args[0]) == SQLITE_NULL) {
    sqlite3_result_null(context);
    return;
  }
  // The text is fetched before its length, because fetching may convert the value and so change
  // its byte count.
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(args[0]));
  const int bytes = sqlite3_value_bytes(args[0]);
  const std::string folded = Utf8FoldCase(std::string_view(text ? text : "", std::size_t(bytes)));
  // SQLITE_TRANSIENT makes SQLite copy the result; folded is gone once this function returns.
  sqlite3_result_text(context, folded.data(), int(folded.size()), SQLITE_TRANSIENT);
}

// The declared type gives the column its affinity. Reading back goes by the type of each stored
// value, not by this one.
const char* SqlType(TFieldType t) {
  switch (t) {
    case TFieldType::String:
    case TFieldType::Memo: return "TEXT";
    case TFieldType::SmallInt:
    case TFieldType::Integer:
    case TFieldType::LargeInt:
    case TFieldType::Currency: return "INTEGER";
    case TFieldType::Float:
    case TFieldType::Date: return "REAL";
    case TFieldType::FmtMemo:
    case TFieldType::Blob:
    case TFieldType::Graphic: return "BLOB";
  }
  return "BLOB";
}

// An empty schema leaves the name unqualified, so SQLite resolves it itself. With schema m and
// name Yarn the result is "m"."Yarn".
std::string Qualified(std::string_view schema, std::string_view name) {
  return schema.empty() ? QuoteIdentifier(name) : QuoteIdentifier(schema) + "." + QuoteIdentifier(name);
}

}  // namespace

// Linear search where the first match wins; -1 means there is no such field.
int TTableDef::FieldIndex(std::string_view name) const {
  for (std::size_t i = 0; i < Fields.size(); ++i)
    if (SameText(Fields[i].Name, name)) return int(i);
  return -1;
}

// The pointer leads into Indexes, so changing that list can invalidate it. Null means no index is
// marked primary.
const TIndexDef* TTableDef::PrimaryIndex() const {
  for (const auto& ix : Indexes)
    if (ix.Primary) return &ix;
  return nullptr;
}

bool IsBlobType(TFieldType type) {
  return type == TFieldType::FmtMemo || type == TFieldType::Blob || type == TFieldType::Graphic;
}

bool IsTextType(TFieldType type) { return type == TFieldType::String || type == TFieldType::Memo; }

// An embedded quote is doubled, so a"b becomes "a""b" and cannot end the identifier early.
std::string QuoteIdentifier(std::string_view name) {
  std::string q = "\"";
  for (char c : name) {
    if (c == '"') q += '"';
    q += c;
  }
  return q + "\"";
}

TStatement::TStatement(sqlite3* db, std::string_view sql) : db_(db) {
  if (!db_) throw EDatabaseError("The database is not open");
  // The length is passed along, so the view needs no terminating zero. With no tail pointer, text
  // after the first statement is ignored.
  int rc = sqlite3_prepare_v2(db_, sql.data(), int(sql.size()), &stmt_, nullptr);
  if (rc != SQLITE_OK) throw EDatabaseError(std::string(sqlite3_errmsg(db_)));
}

TStatement::~TStatement() { sqlite3_finalize(stmt_); }

// The source gives up its handle, so the statement is finalized once; finalizing null does
// nothing.
TStatement::TStatement(TStatement&& other) noexcept : db_(other.db_), stmt_(other.stmt_) { other.stmt_ = nullptr; }

// Parameters count from 1, unlike the columns, which count from 0. Texts and blobs are copied, so
// the value may die before Step.
void TStatement::Bind(int index, const TFieldValue& value) {
  int rc = SQLITE_OK;
  if (std::holds_alternative<std::monostate>(value)) rc = sqlite3_bind_null(stmt_, index);
  else if (auto* i = std::get_if<std::int64_t>(&value)) rc = sqlite3_bind_int64(stmt_, index, *i);
  else if (auto* d = std::get_if<double>(&value)) rc = sqlite3_bind_double(stmt_, index, *d);
  else if (auto* s = std::get_if<std::string>(&value))
    rc = sqlite3_bind_text64(stmt_, index, s->data(), s->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  else if (auto* b = std::get_if<TBytes>(&value))
    rc = b->empty() ? sqlite3_bind_zeroblob(stmt_, index, 0)
                    : sqlite3_bind_blob64(stmt_, index, b->data(), b->size(), SQLITE_TRANSIENT);
  if (rc != SQLITE_OK) throw EDatabaseError(std::string(sqlite3_errmsg(db_)));
}

bool TStatement::Step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // The message is copied before the reset, as later calls on the connection may replace it.
  std::string message = sqlite3_errmsg(db_);
  sqlite3_reset(stmt_);
  throw EDatabaseError(message);
}

void TStatement::Reset() {
  // Resetting keeps the old bindings, so they are cleared separately; a parameter not bound again
  // is then NULL.
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

int TStatement::ColumnCount() const { return sqlite3_column_count(stmt_); }

// The alternative follows the value stored in this row, so one column can yield different ones
// from row to row. NULL becomes monostate.
TFieldValue TStatement::Column(int index) const {
  switch (sqlite3_column_type(stmt_, index)) {
    case SQLITE_INTEGER: return std::int64_t(sqlite3_column_int64(stmt_, index));
    case SQLITE_FLOAT: return sqlite3_column_double(stmt_, index);
    case SQLITE_TEXT: {
      auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
      return std::string(p, std::size_t(sqlite3_column_bytes(stmt_, index)));
    }
    case SQLITE_BLOB: {
      auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, index));
      int n = sqlite3_column_bytes(stmt_, index);
      // SQLite returns a null pointer for a zero-length blob, which becomes empty bytes here, not
      // a null value.
      return p ? TBytes(p, p + n) : TBytes{};
    }
    default: return std::monostate{};
  }
}

std::int64_t TStatement::ColumnInt64(int index) const { return sqlite3_column_int64(stmt_, index); }

// NULL and empty text both come back as an empty string; use Column to tell them apart.
std::string TStatement::ColumnText(int index) const {
  auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
  return p ? std::string(p, std::size_t(sqlite3_column_bytes(stmt_, index))) : std::string();
}

TDatabase::~TDatabase() { Close(); }

void TDatabase::Check(int rc, std::string_view what) const {
  if (rc == SQLITE_OK) return;
  std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
  throw EDatabaseError(std::string(what) + ": " + message);
}

void TDatabase::Open(const std::string& fileName, const std::string& memorySchema) {
  Close();
  sqlite3* db = nullptr;
  // NOMUTEX drops SQLite's own locking, so two threads must not use this connection at the same
  // time.
  int rc = sqlite3_open_v2(fileName.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                           nullptr);
  if (rc != SQLITE_OK) {
    std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    // A failed open can still hand out a handle that needs closing, and its message must be copied
    // first.
    sqlite3_close(db);
    throw EDatabaseError("Cannot open the database " + fileName + ": " + message);
  }
  db_ = db;
  fileName_ = fileName;
  try {
    // lower() of the engine leaves accented capitals: searches that ignore case use this instead.
    rc = sqlite3_create_function_v2(db_, "weave_fold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, FoldFunction,
                                    nullptr, nullptr, nullptr);
    Check(rc, "Cannot prepare the database");
    // SQLite keeps this setting per connection, so it is made on every open.
    Exec("PRAGMA foreign_keys = ON");
    auto attach = Prepare("ATTACH DATABASE ':memory:' AS " + QuoteIdentifier(memorySchema));
    attach.Step();
  } catch (...) {
    // A half-prepared connection is not kept: after a failure db_ is null again.
    Close();
    throw;
  }
}

void TDatabase::Close() {
  if (!db_) return;
  // With statements still alive, close_v2 defers the real close until the last is finalized.
  sqlite3_close_v2(db_);
  db_ = nullptr;
  fileName_.clear();
}

void TDatabase::Exec(std::string_view sql) {
  if (!db_) throw EDatabaseError("The database is not open");
  char* error = nullptr;
  int rc = sqlite3_exec(db_, std::string(sql).c_str(), nullptr, nullptr, &error);
  if (rc != SQLITE_OK) {
    // The text belongs to SQLite, so it is copied before being freed.
    std::string message = error ? error : sqlite3_errstr(rc);
    sqlite3_free(error);
    throw EDatabaseError(message);
  }
}

TStatement TDatabase::Prepare(std::string_view sql) { return TStatement(db_, sql); }

std::int64_t TDatabase::LastInsertRowId() const { return db_ ? sqlite3_last_insert_rowid(db_) : 0; }

bool TDatabase::TableExists(std::string_view schema, std::string_view table) {
  std::string master = schema.empty() ? std::string("sqlite_master") : QuoteIdentifier(schema) + ".sqlite_master";
  // The name is bound as a value and compared without ASCII case, as SQLite does for table names.
  // Views do not count.
  auto st = Prepare("SELECT 1 FROM " + master + " WHERE type = 'table' AND name = ? COLLATE NOCASE");
  st.Bind(1, std::string(table));
  return st.Step();
}

void TDatabase::CreateTable(std::string_view schema, const TTableDef& def) {
  if (def.Fields.empty()) throw EDatabaseError("Table " + def.Name + " has no fields");
  std::string sql = "CREATE TABLE " + Qualified(schema, def.Name) + " (";
  for (std::size_t i = 0; i < def.Fields.size(); ++i) {
    const auto& f = def.Fields[i];
    if (i) sql += ", ";
    sql += QuoteIdentifier(f.Name) + " " + SqlType(f.Type);
    if (f.Required) sql += " NOT NULL";
  }
  sql += ")";
  // The savepoint makes the table and its indexes appear together or not at all, and also works
  // inside an open transaction.
  Exec("SAVEPOINT create_table");
  try {
    Exec(sql);
    for (const auto& ix : def.Indexes) {
      if (ix.Fields.empty()) continue;
      // An unnamed index takes the table's name plus a suffix: Yarn gives YarnPrimary.
      std::string name = ix.Name.empty() ? def.Name + "Primary" : ix.Name;
      // SQLite wants the schema on the index name; the table after ON stays unqualified and is
      // taken from that same schema.
      std::string s = std::string("CREATE ") + (ix.Unique || ix.Primary ? "UNIQUE " : "") + "INDEX " +
                      Qualified(schema, name) + " ON " + QuoteIdentifier(def.Name) + " (";
      for (std::size_t i = 0; i < ix.Fields.size(); ++i) s += (i ? ", " : "") + QuoteIdentifier(ix.Fields[i]);
      Exec(s + ")");
    }
    Exec("RELEASE create_table");
  } catch (...) {
    Exec("ROLLBACK TO create_table");
    // ROLLBACK TO undoes the work but leaves the savepoint open, so it still has to be released.
    Exec("RELEASE create_table");
    throw;
  }
}

// Dropping a table that does not exist is no error.
void TDatabase::DropTable(std::string_view schema, std::string_view table) {
  Exec("DROP TABLE IF EXISTS " + Qualified(schema, table));
}

std::vector<std::string> TDatabase::TableColumns(std::string_view schema, std::string_view table) {
  std::string prefix = schema.empty() ? std::string() : QuoteIdentifier(schema) + ".";
  auto st = Prepare("PRAGMA " + prefix + "table_info(" + QuoteIdentifier(table) + ")");
  std::vector<std::string> names;
  while (st.Step()) names.push_back(st.ColumnText(1));
  return names;
}

std::vector<std::string> TDatabase::TableIndexes(std::string_view schema, std::string_view table) {
  std::string prefix = schema.empty() ? std::string() : QuoteIdentifier(schema) + ".";
  // Column 1 is again the name, here that of an index.
  auto st = Prepare("PRAGMA " + prefix + "index_list(" + QuoteIdentifier(table) + ")");
  std::vector<std::string> names;
  while (st.Step()) names.push_back(st.ColumnText(1));
  return names;
}
