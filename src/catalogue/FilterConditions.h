// The conditions of the dataset filter dialog: one line per condition
// ("[Field]<TAB>op<TAB>'value'", joined to the next by "<TAB>and" or
// "<TAB>or "), the filter text they make, and its evaluation on the
// records of a table. The text is never handed to the database engine:
// it is parsed here and each record is tested against its values.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "document/DataSet.h"
#include "document/Database.h"

// A filter text or condition file that cannot be read as conditions.
class EFilterError : public EDatabaseError {
public:
  using EDatabaseError::EDatabaseError;
};

inline constexpr const char* FilterOperators[] = {"=", "<>", ">", ">=", "<", "<="};

enum class TFilterQuote { None, Apostrophe, Refused };
// Texts and dates are quoted; numbers are not; memos and blobs take no condition.
TFilterQuote FilterQuoteFor(TFieldType type);

// One line of the list, without its joining word.
std::string FilterConditionLine(std::string_view field, std::string_view op, std::string_view value, TFilterQuote quote);

// The list of the dialog: add joins the last line to the new one, delete
// takes the joining word off a new last line.
class TFilterConditionList {
public:
  std::vector<std::string> Lines;
  void Add(std::string line, bool andJoin);
  void Delete(int index);
  // Every line followed by CR LF.
  std::string FilterText() const;
};

enum class TFilterJoin { None, And, Or };

struct TFilterCondition {
  std::string Field;
  std::string Op;
  std::string Value;
  bool Quoted = false;
  TFilterJoin Join = TFilterJoin::None;
};

// One line; throws EFilterError naming what is wrong.
TFilterCondition ParseFilterLine(std::string_view line);
// Lines separated by CR LF or LF; every line but the last joined to the
// next, the last not. Throws EFilterError.
std::vector<TFilterCondition> ParseFilterText(std::string_view text);

// The test of one record (values in the table's field order). AND binds
// before OR. Unknown fields, fields that take no condition and values that
// are not of the field's kind throw EFilterError here, not per record.
// With partialCompare a text value ending in "*" matches every text that
// starts with what comes before it.
TDataSet::TRecordFilter CompileFilter(const TTableDef& def, const std::vector<TFilterCondition>& conditions,
                                      bool caseInsensitive, bool partialCompare);

// Gives the table the filter text, options and switch, in this order, and
// shows only the records that pass while it is on. An invalid text throws
// EFilterError and leaves the table showing every record, filter off.
void ApplyDataSetFilter(TDataSet& table, const std::string& text, bool caseInsensitive, bool noPartialCompare,
                        bool filtered);

// A saved condition list: text lines, each a condition. A file that is not
// one (too large, not text, a line that is no condition, the joins wrong)
// throws EFilterError with the file's name.
std::vector<std::string> ReadFilterConditionFile(const std::string& path);
// Writes the lines through a temporary file; false with LastWriteError().
bool SaveFilterConditionFile(const std::string& path, const std::vector<std::string>& lines);
