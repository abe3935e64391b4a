// Saving a spreadsheet workbook like every other file: the workbook writer
// only writes to a path of its own, so the book is made in the private
// temporary folder and then put in place by WriteFileAtomic.
#pragma once

#include <functional>
#include <string>

struct lxw_workbook;

// Opens a new workbook, lets fill add its sheets (false: give up), closes it
// and replaces fileName with it. False when the workbook could not be made,
// fill or the close failed or the write did; the temporary goes either way.
bool WriteWorkbookAtomic(const std::string& fileName, const std::function<bool(lxw_workbook* book)>& fill);
