// The weave library: named weaves in the data module's WEAVE table, each with
// its size and its picture. The weave editor is its only writer; it lists,
// finds, opens, saves, replaces and deletes records through this class,
// which asks its questions through IUserInterface.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TDataSet;
class TZDataBitMap;

class TWeaveLibrary {
public:
  explicit TWeaveLibrary(TDataSet& table);

  TDataSet& Table() { return table_; }
  // Open and holding at least one record.
  bool HasRecords() const;

  // Every Name in table order; the current record stays where it was.
  void RefreshWeaveNameList();
  const std::vector<std::string>& WeaveNames() const { return names_; }

  // Moves to the first record whose Name begins with prefix, case folded
  // on the whole text (accented letters too); false, position kept, when none.
  bool FindWeave(std::string_view prefix);
  // The current record into weave; false after a message when its picture
  // is not a weave of the record's size (weave untouched).
  bool OpenCurrent(TZDataBitMap& weave);
  // Stores weave under name: a new record, or after a Yes to IDS_7 the
  // record of that name. False when nothing was stored.
  bool Save(const std::string& name, const TZDataBitMap& weave);
  // The current record gets weave after a Yes to IDS_23.
  bool Replace(const TZDataBitMap& weave);
  // The current record goes after a Yes to IDS_18.
  bool Delete();
  // The first record equal to weave in size and cells becomes current and
  // its name is returned; otherwise a message and the position is kept.
  std::optional<std::string> FindIdentical(const TZDataBitMap& weave);

  // Characters a Name may hold (the field's size).
  int NameLimit() const;

private:
  bool WriteRecord(const std::string& name, const TZDataBitMap& weave);
  void ReturnTo(const std::string& name, std::int64_t recNo);

  TDataSet& table_;
  std::vector<std::string> names_;
};

// Fills a new library with the basic weaves listed in weavesFile (the
// program's resources), each under its name in the active language (table
// "StarterWeaves"); a name the table holds already is left alone. Returns
// the number of weaves written.
int InstallStarterWeaves(TDataSet& table, const std::string& weavesFile);

// Lower case of a UTF-8 text over Latin, Greek and Cyrillic letters, for
// comparisons without case.
std::string FoldWeaveNameCase(std::string_view utf8);
std::size_t Utf8CharCount(std::string_view utf8);
