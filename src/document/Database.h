// The embedded database: one SQLite connection to the library file on disk
// with an in-memory database attached for the scratch tables, and the
// table, field and index definitions both are made from. Every value goes
// in through a bound parameter and every generated identifier is quoted,
// so no text of a record or a definition can change a statement.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/BinaryStream.h"
#include "platform/Errors.h"

struct sqlite3;
struct sqlite3_stmt;

// A failure of the database engine: the statement could not be prepared or
// run, a constraint refused a record, the file could not be opened.
class EDatabaseError : public EWeaveError {
public:
  using EWeaveError::EWeaveError;
};

enum class TFieldType : std::uint8_t {
  String,    // text of at most Size characters
  SmallInt,  // int16
  Integer,   // int32
  LargeInt,  // int64
  Float,     // double
  Currency,  // amount x 10000 in an int64
  Date,      // days since 30 December 1899
  Memo,      // text of any length
  FmtMemo,   // binary blob
  Blob,
  Graphic,   // picture blob
};

struct TFieldDef {
  std::string Name;
  TFieldType Type = TFieldType::String;
  int Size = 0;  // characters, String only
  bool Required = false;
  std::string DisplayLabel;
};

struct TIndexDef {
  std::string Name;
  std::vector<std::string> Fields;
  bool Primary = false;
  bool Unique = false;
};

struct TTableDef {
  std::string Name;
  std::vector<TFieldDef> Fields;
  std::vector<TIndexDef> Indexes;
  // Position of the field (names compared without case), -1 when absent.
  int FieldIndex(std::string_view name) const;
  const TIndexDef* PrimaryIndex() const;
};

// A field's value: null, whole number (integers, currency), real (float,
// date), text (string, memo) or bytes (blobs).
using TFieldValue = std::variant<std::monostate, std::int64_t, double, std::string, TBytes>;

bool IsBlobType(TFieldType type);
bool IsTextType(TFieldType type);
// "a""b" for a"b: an identifier that can hold any character.
std::string QuoteIdentifier(std::string_view name);

class TStatement {
public:
  TStatement(sqlite3* db, std::string_view sql);
  ~TStatement();
  TStatement(TStatement&& other) noexcept;
  TStatement& operator=(TStatement&&) = delete;
  TStatement(const TStatement&) = delete;

  // 1-based, as SQLite counts parameters.
  void Bind(int index, const TFieldValue& value);
  // True while a row is there.
  bool Step();
  void Reset();
  int ColumnCount() const;
  TFieldValue Column(int index) const;  // 0-based
  std::int64_t ColumnInt64(int index) const;
  std::string ColumnText(int index) const;

private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

class TDatabase {
public:
  TDatabase() = default;
  ~TDatabase();
  TDatabase(const TDatabase&) = delete;
  TDatabase& operator=(const TDatabase&) = delete;

  // The library file (created when missing), with the scratch database
  // attached under memorySchema.
  void Open(const std::string& fileName, const std::string& memorySchema = "Memory");
  void Close();
  bool IsOpen() const { return db_ != nullptr; }
  const std::string& FileName() const { return fileName_; }
  sqlite3* Handle() const { return db_; }

  void Exec(std::string_view sql);
  TStatement Prepare(std::string_view sql);
  std::int64_t LastInsertRowId() const;

  bool TableExists(std::string_view schema, std::string_view table);
  // The table with its fields and indexes; the unique and primary indexes
  // are enforced by the engine.
  void CreateTable(std::string_view schema, const TTableDef& def);
  void DropTable(std::string_view schema, std::string_view table);
  std::vector<std::string> TableColumns(std::string_view schema, std::string_view table);
  std::vector<std::string> TableIndexes(std::string_view schema, std::string_view table);

private:
  void Check(int rc, std::string_view what) const;
  sqlite3* db_ = nullptr;
  std::string fileName_;
};
