// The print spool of the batch print: the spool print files that a task is
// printed into, compressed in place, and the spooler program's table
// "SpoolList" in the spool folder, where each file is recorded for the
// spooler to pick up.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "document/DataSet.h"
#include "document/Database.h"

// Folder + "Spool_" + 0..9999 + a letter "A".."O" + 0..9999 + ".prn",
// created empty and exclusively; empty when the folder takes no file.
std::string MakeSpoolFileName(const std::string& spoolFolder);
// The file replaced by its zlib stream (fastest level), through a file
// beside it renamed over it; false, the file whole, when it is missing or
// could not be replaced.
bool CompressFileInPlace(const std::string& file);
// A file name (without folder) that Windows accepts: not blank, no blank or
// dot at either end, no control character nor any of " * / : < > ? \ |.
bool IsValidSpoolFileName(std::string_view name);
// 0 when the file is missing or its name is not valid; its size in bytes;
// when it cannot be opened, 0 after IDS_12 "Cannot open <file> !".
std::int64_t GetSpoolFileSize(const std::string& file);
// The "Size" of a record: kilobytes of 1000 bytes, halves to even, at most 65535.
int SpoolSizeKilobytes(std::int64_t bytes);

// The fields of "SpoolList", in their order.
TTableDef SpoolListTableDef();

struct TSpoolRecord {
  std::string Title, Printer, SpoolName;
  double Date = 0;  // days since 30 December 1899
  int Size = 0;
};

class TPrintSpoolTable {
public:
  static constexpr const char* FileName = "SpoolList.DAT";
  TPrintSpoolTable();
  ~TPrintSpoolTable();
  // The folder's spool table, which the spooler program made; false, nothing
  // opened, when the folder has none or it cannot be opened.
  bool Open(const std::string& spoolFolder);
  void Close();
  bool IsOpen() const { return table_ && table_->Active(); }
  void Refresh();
  // Appends and posts a record; false after the table's message.
  bool Append(const TSpoolRecord& record);
  TDataSet* Table() { return table_.get(); }

private:
  TDatabase db_;
  std::unique_ptr<TDataSet> table_;
};
