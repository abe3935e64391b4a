/*
 * Checks writing a workbook through a callback that fills it: success replaces the target file,
 * while a callback returning false leaves the old content. No outcome, a missing target folder
 * included, may leave a temporary workbook behind.
 */
#include "platform/XlsxFile.h"

#include <gtest/gtest.h>

#include <xlsxwriter.h>

#include <filesystem>

#include "platform/Files.h"
#include "platform/Folders.h"

namespace {

// The workbooks' temporaries in the private folder.
int WorkbookTemps() {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator(PrivateTempFolder()))
    if (e.path().filename().string().rfind("workbook-", 0) == 0) ++n;
  return n;
}

TEST(XlsxFile, WorkbookReplacesTheTargetAndAFailureKeepsTheOldFile) {
  const std::string dir = PrivateTempFolder() + "xlsx-" + NewGuidText() + "/";
  ForceDirectories(dir);
  const std::string path = dir + "grid.xlsx";
  ASSERT_TRUE(WriteFileAtomic(path, std::string_view("old")));

  ASSERT_TRUE(WriteWorkbookAtomic(path, [](lxw_workbook* book) {
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Grid");
    return sheet && worksheet_write_string(sheet, 0, 0, "Chaîne", nullptr) == LXW_NO_ERROR;
  }));
  auto bytes = ReadFileBytes(path);
  ASSERT_TRUE(bytes && bytes->size() > 4);
  EXPECT_EQ(std::string(bytes->begin(), bytes->begin() + 4), std::string("PK\x03\x04", 4));  // a zip, as xlsx are

  // Puts known content back, since the first write turned the file into a zip; the failed write
  // below must leave exactly this.
  ASSERT_TRUE(WriteFileAtomic(path, std::string_view("old")));
  EXPECT_FALSE(WriteWorkbookAtomic(path, [](lxw_workbook* book) {
    workbook_add_worksheet(book, nullptr);
    return false;
  }));
  EXPECT_EQ(*ReadFileText(path), "old");
  // A workbook that cannot be put in place: its folder is missing.
  EXPECT_FALSE(WriteWorkbookAtomic(dir + "missing/grid.xlsx", [](lxw_workbook* book) {
    return workbook_add_worksheet(book, nullptr) != nullptr;
  }));
  // The count covers the whole private folder, so a workbook temporary left there by anything else
  // would fail this too.
  EXPECT_EQ(WorkbookTemps(), 0);
}

}  // namespace
