/*
 * Builds a workbook under a unique temporary name, reads the finished file back and passes its
 * bytes to WriteFileAtomic, so a failure before that leaves the target untouched.
 */
#include "platform/XlsxFile.h"

#include <xlsxwriter.h>

#include <filesystem>

#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/ScopeGuard.h"

bool WriteWorkbookAtomic(const std::string& fileName, const std::function<bool(lxw_workbook* book)>& fill) {
  const std::string temp = PrivateTempFolder() + "workbook-" + NewGuidText() + ".xlsx";
  auto removeTemp = MakeScopeGuard([&] {
    std::error_code ec;
    std::filesystem::remove(temp, ec);
  });
  lxw_workbook* book = workbook_new(temp.c_str());
  if (!book) return false;
  // Closed even after a failed fill: the close frees the workbook.
  bool ok = fill(book);
  // The close stands left of the && so that a failed fill cannot short-circuit past it.
  ok = (workbook_close(book) == LXW_NO_ERROR) && ok;
  if (!ok) return false;
  auto bytes = ReadFileBytes(temp);
  return bytes && WriteFileAtomic(fileName, *bytes);
}
