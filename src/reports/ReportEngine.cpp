// Preparation runs the bands page by page: the page header opens a page,
// records are placed while they fit above the page footer, and the footer
// closes it. A template that prints [TOTALPAGES#] is laid out twice, the
// second time knowing the count.
#include "reports/ReportEngine.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <ctime>
#include <set>

#include "document/DataSet.h"
#include "platform/Errors.h"
#include "platform/Translation.h"
#include "reports/ReportLanguage.h"
#include "reports/ReportObjects.h"
#include "reports/ReportText.h"

namespace {

// startPage throws when this many pages exist already. Its message spells the number out, so the
// two change together.
constexpr int MaxPreparedPages = 20000;

std::string EngineTrim(std::string_view s) {
  std::size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return std::string(s.substr(a, b - a));
}

std::string EngineUpper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// "Article."Name"" or "Article.Name": the dataset and the field.
bool SplitFieldReference(const std::string& e, std::string& dataSet, std::string& field) {
  // Cuts at the first dot, so a field name may hold dots itself.
  const std::size_t dot = e.find('.');
  if (dot == std::string::npos || dot == 0) return false;
  dataSet = EngineTrim(e.substr(0, dot));
  // Only letters, digits and underscores may stand before the dot. That keeps a call such as
  // Sum(Article.Price) from being taken for a field, since "Sum(Article" holds a bracket.
  for (char c : dataSet)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  field = EngineTrim(e.substr(dot + 1));
  if (field.size() >= 2 && field.front() == '"' && field.back() == '"') field = field.substr(1, field.size() - 2);
  return !field.empty();
}

// "Name" or "Name(a, b)".
bool SplitFunctionCall(const std::string& e, std::string& name, std::vector<std::string>& arguments) {
  // Without a bracket the whole expression is the name, and a bare name counts as a call without
  // arguments.
  const std::size_t open = e.find('(');
  name = EngineTrim(e.substr(0, open));
  if (name.empty()) return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  if (open == std::string::npos) return true;
  if (e.back() != ')') return false;
  const std::string inner = e.substr(open + 1, e.size() - open - 2);
  std::size_t start = 0;
  // Runs one step past the end so that the last argument is taken too. Empty arguments are
  // dropped: "1,,2" gives two.
  for (std::size_t i = 0; i <= inner.size(); ++i)
    if (i == inner.size() || inner[i] == ',') {
      const std::string a = EngineTrim(inner.substr(start, i - start));
      if (!a.empty()) arguments.push_back(a);
      start = i + 1;
    }
  return true;
}

// "expr:2": the value rounded to 2 decimals. False when there is no suffix.
bool EngineSplitDecimals(const std::string& e, std::string& inner, int& decimals) {
  // Looks at the last colon and takes one or two digits after it: "Article.Price:2" gives
  // "Article.Price" and 2, while ":123" is no suffix. A colon inside a field's name does no harm
  // as long as something other than digits follows.
  const std::size_t colon = e.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 >= e.size() || e.size() - colon > 3) return false;
  for (std::size_t i = colon + 1; i < e.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(e[i]))) return false;
  inner = EngineTrim(e.substr(0, colon));
  decimals = std::stoi(e.substr(colon + 1));
  return true;
}

// These words need no dataset and no function. Evaluate answers the same four itself, so a new one
// must be added in both places.
bool EngineIsBuiltIn(const std::string& e) { return e == "DATE" || e == "TIME" || e == "PAGE#" || e == "TOTALPAGES#"; }

// Decides whether Prepare lays the report out twice. The word counts only when it is a whole
// expression, spaces aside.
bool EngineUsesTotalPages(TReportTemplate& report) {
  for (auto* o : report.AllObjects()) {
    std::vector<std::string> expressions;
    o->CollectExpressions(expressions);
    for (const auto& e : expressions)
      if (EngineTrim(e) == "TOTALPAGES#") return true;
  }
  return false;
}

}  // namespace

bool TMemoryReportDataSet::HasField(const std::string& field) const { return FieldOf(field) >= 0; }

// Ignores case and returns the first match, or -1.
int TMemoryReportDataSet::FieldOf(const std::string& field) const {
  for (std::size_t i = 0; i < Fields.size(); ++i)
    if (EngineUpper(Fields[i]) == EngineUpper(field)) return int(i);
  return -1;
}

// Without a link every row shows. With one, a row shows only when its field equals the value
// exactly; a link field the dataset lacks, or a row too short to hold it, hides the row.
bool TMemoryReportDataSet::Visible(std::size_t row) const {
  if (linkField_.empty()) return true;
  const int f = FieldOf(linkField_);
  return f >= 0 && std::size_t(f) < Rows[row].size() && Rows[row][std::size_t(f)] == linkValue_;
}

// Goes back to the first row, as the old position may be one that the new link hides.
void TMemoryReportDataSet::SetLink(const std::string& field, const std::string& value) {
  linkField_ = field;
  linkValue_ = value;
  First();
}

void TMemoryReportDataSet::First() {
  pos_ = 0;
  steps_ = 0;
  while (pos_ < Rows.size() && !Visible(pos_)) ++pos_;
}

void TMemoryReportDataSet::Next() {
  // Counts one step however many hidden rows are passed over: with rows 0, 2 and 5 visible, two
  // calls lead to row 5 with steps_ at 2.
  if (pos_ < Rows.size()) ++pos_, ++steps_;
  while (pos_ < Rows.size() && !Visible(pos_)) ++pos_;
}

// Link and step count together name the record: setting the same link and taking that many steps
// from the first row leads back to it.
IReportDataSet::TPlace TMemoryReportDataSet::Place() const { return {linkField_, linkValue_, steps_}; }

bool TMemoryReportDataSet::Eof() const { return pos_ >= Rows.size(); }

// Past the end, for an unknown field or in a row too short for it, the text is empty rather than
// an error.
std::string TMemoryReportDataSet::Text(const std::string& field) const {
  const int f = FieldOf(field);
  if (f < 0 || Eof() || std::size_t(f) >= Rows[pos_].size()) return {};
  return Rows[pos_][std::size_t(f)];
}

std::vector<std::uint8_t> TMemoryReportDataSet::Bytes(const std::string& field) const {
  const std::string t = Text(field);
  return {t.begin(), t.end()};
}

// The table is only referred to and lives on, so a filter set here is taken off again.
TTableReportDataSet::~TTableReportDataSet() {
  if (filtered_) table_.ClearFilter();
}

bool TTableReportDataSet::HasField(const std::string& field) const { return table_.FieldIndex(field) >= 0; }

void TTableReportDataSet::SetLink(const std::string& field, const std::string& value) {
  linkField_ = field;
  linkValue_ = value;
  steps_ = 0;
  // Opened before the filter is set and before First, so callers need not open the table
  // themselves.
  if (!table_.Active()) table_.Open();
  if (field.empty()) {
    table_.ClearFilter();
    filtered_ = false;
  } else {
    TFieldValue v = value;
    // A value that reads wholly as an integer is filtered as a number, the rest as text: "42"
    // becomes 42, "42a" stays a string. The test for an empty value is needed because strtoll
    // stops at the terminator there too.
    char* end = nullptr;
    const long long n = std::strtoll(value.c_str(), &end, 10);
    if (!value.empty() && *end == 0) v = std::int64_t(n);
    table_.SetFilter({TFilterTerm{field, v}});
    filtered_ = true;
  }
  table_.First();
}

void TTableReportDataSet::First() {
  if (!table_.Active()) table_.Open();
  table_.First();
  steps_ = 0;
}

void TTableReportDataSet::Next() {
  // Asked before the table moves, so a call at the end adds no step.
  if (!Eof()) ++steps_;
  table_.Next();
}

IReportDataSet::TPlace TTableReportDataSet::Place() const { return {linkField_, linkValue_, steps_}; }
// A closed or empty table counts as ended, so a loop over it prints nothing and Text and Bytes
// return nothing.
bool TTableReportDataSet::Eof() const { return !table_.Active() || table_.IsEmpty() || table_.Eof(); }

std::string TTableReportDataSet::Text(const std::string& field) const {
  if (Eof()) return {};
  return table_.AsString(field);
}

std::vector<std::uint8_t> TTableReportDataSet::Bytes(const std::string& field) const {
  if (Eof()) return {};
  return table_.AsBytes(field);
}

std::string ReportEngineText(const std::string& key) { return ReportResourceText(key); }

// Returns what stands between the brackets: "Page [PAGE#] of [TOTALPAGES#]" gives "PAGE#" and
// "TOTALPAGES#". The brackets are paired just as Expand pairs them, and one left open ends the
// search.
std::vector<std::string> ReportExpressions(const std::string& text) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while ((i = text.find('[', i)) != std::string::npos) {
    const std::size_t j = text.find(']', i + 1);
    if (j == std::string::npos) break;
    out.push_back(text.substr(i + 1, j - i - 1));
    i = j + 1;
  }
  return out;
}

// Goes through the forms in the same order as Evaluate, but reads no data, so a template can be
// refused before anything is laid out.
void TReportContext::Check(const std::string& expression) const {
  const std::string e = EngineTrim(expression);
  if (EngineIsBuiltIn(e)) return;
  std::string dataSet, field, name, inner;
  int decimals = 0;
  // Must come before the field test: otherwise "Article.Price:2" would ask the dataset for a field
  // called "Price:2".
  if (EngineSplitDecimals(e, inner, decimals)) return Check(inner);
  std::vector<std::string> arguments;
  if (SplitFieldReference(e, dataSet, field)) {
    auto it = DataSets.find(dataSet);
    if (it == DataSets.end()) throw ERefusedValue("unknown dataset " + dataSet);
    if (!it->second->HasField(field)) throw ERefusedValue("unknown field " + dataSet + "." + field);
    return;
  }
  if (SplitFunctionCall(e, name, arguments)) {
    if (!Functions.count(name)) throw ERefusedValue("unknown function " + name);
    // Numbers are sorted out first, because 2.5 would otherwise split at its dot into a dataset
    // "2" and a field "5". What is not a number must be a valid expression itself.
    for (const auto& a : arguments) {
      char* end = nullptr;
      std::strtold(a.c_str(), &end);
      if (*end != 0) Check(a);
    }
    return;
  }
  throw ERefusedValue("unknown expression [" + expression + "]");
}

std::string TReportContext::Evaluate(const std::string& expression) {
  const std::string e = EngineTrim(expression);
  if (e == "DATE") return DateText;
  if (e == "TIME") return TimeText;
  if (e == "PAGE#") return std::to_string(Page);
  if (e == "TOTALPAGES#") return std::to_string(TotalPages);
  // After this the lookups below cannot miss, which is why they use the result of find without
  // testing it.
  Check(e);
  std::string dataSet, field, name, inner;
  int decimals = 0;
  if (EngineSplitDecimals(e, inner, decimals)) {
    const std::string text = Evaluate(inner);
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // A text that is not a finite number is returned as it is, without rounding.
    if (text.empty() || *end != 0 || !std::isfinite(v)) return text;
    // With two decimals, 12.3456 is scaled to 1234.56, rounded to 1235 and scaled back to 12.35.
    // Under the default rounding mode a tie goes to the even digit, so 0.125 gives 0.12. More than
    // nine decimals are treated as nine.
    const double scale = std::pow(10.0, std::min(decimals, 9));
    return FormatGeneralFloat(std::nearbyint(v * scale) / scale);
  }
  std::vector<std::string> arguments;
  if (SplitFieldReference(e, dataSet, field)) return DataSets.find(dataSet)->second->Text(field);
  // The result needs no test: Check has passed, and an expression that is neither built in,
  // rounded nor a field can only be a call.
  SplitFunctionCall(e, name, arguments);
  std::vector<long double> values;
  for (const auto& a : arguments) {
    char* end = nullptr;
    long double v = std::strtold(a.c_str(), &end);
    // An argument that is not a number is evaluated in its turn. A result that does not start with
    // a number counts as 0.
    if (*end != 0) v = std::strtold(Evaluate(a).c_str(), nullptr);
    values.push_back(v);
  }
  return Functions.find(name)->second(values);
}

// Replaces each bracketed expression by its value. With sheetWords the literal parts go through
// SheetCaptionText, but the values do not, so a record's data is printed as it is stored.
std::string TReportContext::Expand(const std::string& text, bool sheetWords) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t open = text.find('[', i);
    if (open == std::string::npos) break;
    const std::size_t close = text.find(']', open + 1);
    if (close == std::string::npos) break;
    out += sheetWords ? SheetCaptionText(text.substr(i, open - i)) : text.substr(i, open - i);
    out += Evaluate(text.substr(open + 1, close - open - 1));
    i = close + 1;
  }
  // The text after the last expression, or from an opening bracket without its partner, which is
  // printed as it stands.
  const std::string rest = text.substr(std::min(i, text.size()));
  out += sheetWords ? SheetCaptionText(rest) : rest;
  return out;
}

// Only a field has bytes; a built-in word or a function call passes Check but gives an empty
// result.
std::vector<std::uint8_t> TReportContext::FieldBytes(const std::string& reference) {
  Check(reference);
  std::string dataSet, field;
  if (!SplitFieldReference(EngineTrim(reference), dataSet, field)) return {};
  return DataSets.find(dataSet)->second->Bytes(field);
}

// Keeps the address only, so the dataset must live as long as the engine uses it. A second one
// under the same name replaces the first.
void TReportEngine::AddDataSet(const std::string& name, IReportDataSet& data) { dataSets_[name] = &data; }

void TReportEngine::AddFunction(const std::string& name, TReportUserFunction function) {
  functions_[name] = std::move(function);
}

// Throws ERefusedValue for the first unknown name. The context needs only the datasets and
// functions, as nothing is evaluated here.
void TReportEngine::Check(TReportTemplate& report) const {
  TReportContext context;
  context.DataSets = dataSets_;
  context.Functions = functions_;
  for (auto& page : report.Pages)
    for (auto& band : page.Bands) {
      for (const std::string* ds : {&band.DataSet, &band.MasterDataSet})
        if (!ds->empty() && !dataSets_.count(*ds)) throw ERefusedValue("unknown dataset " + *ds);
      // The link field must exist under the same name on both sides: Run reads its value from the
      // master and filters the detail by it.
      if (band.Kind == TBandKind::DetailData) {
        for (const std::string* ds : {&band.DataSet, &band.MasterDataSet})
          if (!dataSets_.at(*ds)->HasField(band.LinkField))
            throw ERefusedValue("unknown field " + *ds + "." + band.LinkField);
      }
      for (auto& o : band.Objects) {
        std::vector<std::string> expressions;
        o->CollectExpressions(expressions);
        for (const auto& e : expressions) context.Check(e);
      }
    }
}

// Lays the template's pages out one after another into a single list. Positions are in report
// units until an item is made, which takes tenths of a millimetre. It works through the datasets
// themselves, so they are left at other records afterwards.
std::vector<TDisplayPage> TReportEngine::Run(TReportTemplate& report, TReportContext& context) {
  std::vector<TDisplayPage> pages;
  for (auto& tp : report.Pages) {
    const double mm = ReportUnitsPerMm;
    const double left = tp.LeftMargin * mm, top = tp.TopMargin * mm;
    TReportBand* header = tp.FirstBand(TBandKind::PageHeader);
    TReportBand* footer = tp.FirstBand(TBandKind::PageFooter);
    // The lowest point the body may reach, and also where the footer's top is drawn.
    const double limit = tp.PaperHeight * mm - tp.BottomMargin * mm - (footer ? footer->Height : 0);
    // y is where the next band goes; bodyTop is where the body starts below the headers. While the
    // two are equal, the page holds no body yet.
    double y = top, bodyTop = top;
    // Points into pages, whose elements may move when one is added, so startPage sets it anew each
    // time.
    TDisplayPage* page = nullptr;
    // The header of a table whose rows go on over a page break, printed
    // again at the top of each page they go on to.
    TReportBand* continuedHeader = nullptr;

    // Objects below a stretching one move down by what it grew, as the
    // layout of a sheet expects its blocks to follow each other. A fixed
    // object that needs more room (a memo whose text is whole only on more
    // lines) grows too, and the objects of its row, which share its top and
    // bottom, grow with it: a table's cells stay one height.
    auto layoutBand = [&](TReportBand& band) {
      // One box per object, in the order of band.Objects and measured from the band's top; the
      // lambdas below rely on that matching order.
      std::vector<TReportRect> boxes;
      for (auto& o : band.Objects) boxes.push_back({o->Box.X, o->Box.Y, o->Box.W, o->NeededHeight(context)});
      for (std::size_t i = 0; i < boxes.size(); ++i) {
        const auto& g = *band.Objects[i];
        if (g.Stretch || boxes[i].H <= g.Box.H + 0.01) continue;
        for (std::size_t j = 0; j < boxes.size(); ++j) {
          const auto& o = *band.Objects[j];
          // Compares the designed boxes, not the grown ones, so the row stays the same while its
          // heights change. If one of three cells 20 high needs 35, all three become 35.
          if (!o.Stretch && std::abs(o.Box.Y - g.Box.Y) < 0.01 && std::abs(o.Box.H - g.Box.H) < 0.01)
            boxes[j].H = std::max(boxes[j].H, boxes[i].H);
        }
      }
      std::vector<std::size_t> order(boxes.size());
      for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
      // From top to bottom, so that the shift of each object above is final before one below uses
      // it.
      std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return band.Objects[a]->Box.Y < band.Objects[b]->Box.Y; });
      std::vector<double> shift(boxes.size(), 0);
      for (std::size_t a = 0; a < order.size(); ++a) {
        const std::size_t i = order[a];
        for (std::size_t b = 0; b < a; ++b) {
          const std::size_t j = order[b];
          const auto& s = *band.Objects[j];
          // Only an object that was designed to end above this one pushes it. Shifts along a chain
          // add up, and the largest wins: A grows by 15, B below it by 4, so C below both moves by
          // 19, not by 34. Since shift starts at 0, nothing moves up.
          if ((s.Stretch || boxes[j].H > s.Box.H + 0.01) && s.Box.Y + s.Box.H <= band.Objects[i]->Box.Y + 0.01)
            shift[i] = std::max(shift[i], shift[j] + boxes[j].H - s.Box.H);
        }
      }
      for (std::size_t i = 0; i < boxes.size(); ++i) boxes[i].Y += shift[i];
      return boxes;
    };
    // Draws the objects marked in drawn, with the band's top at the given height. The fill goes in
    // before the object and the frame after it, because later items cover earlier ones.
    auto drawObjects = [&](TReportBand& band, const std::vector<TReportRect>& boxes, const std::vector<bool>& drawn, double at) {
      for (std::size_t k = 0; k < band.Objects.size(); ++k) {
        if (!drawn[k]) continue;
        auto& o = band.Objects[k];
        const TReportRect box{left + boxes[k].X, at + boxes[k].Y, boxes[k].W, boxes[k].H};
        if (o->Fill)
          page->Items.push_back(DisplayRect(ReportUnitsToTenths(box.X), ReportUnitsToTenths(box.Y), ReportUnitsToTenths(box.W),
                                            ReportUnitsToTenths(box.H), 0, *o->Fill));
        o->Draw(context, box, *page);
        if (o->Frame)
          page->Items.push_back(DisplayRect(ReportUnitsToTenths(box.X), ReportUnitsToTenths(box.Y), ReportUnitsToTenths(box.W),
                                            ReportUnitsToTenths(box.H), std::max(ReportUnitsToTenths(o->FrameWidth), 1),
                                            std::nullopt, o->FrameColor));
      }
    };
    // Draws a whole band without looking at the page's end; used for the headers and the footer,
    // where a page break would start yet another page.
    auto drawBand = [&](TReportBand& band, double at) {
      drawObjects(band, layoutBand(band), std::vector<bool>(band.Objects.size(), true), at);
    };
    // Must run before the band is measured, since a handler may change the text that decides an
    // object's height.
    auto fill = [&](TReportBand& band) {
      if (OnBeforePrint)
        for (auto& o : band.Objects) OnBeforePrint(*o, context);
    };
    // A fixed band grows only where a fixed object of it grew, by as much
    // as its objects went down.
    auto bandHeight = [&](TReportBand& band) {
      double h = band.Height;
      const auto boxes = layoutBand(band);
      double down = 0;
      bool grew = false;
      for (std::size_t k = 0; k < boxes.size(); ++k) {
        const auto& o = *band.Objects[k];
        // A stretching band reaches down to its lowest object, but is not made smaller than
        // designed.
        if (band.Stretch) h = std::max(h, boxes[k].Y + boxes[k].H);
        down = std::max(down, boxes[k].Y + boxes[k].H - (o.Box.Y + o.Box.H));
        grew = grew || (!o.Stretch && boxes[k].H > o.Box.H + 0.01);
      }
      // A fixed band 30 high with a cell that ends at 20 and grows by 15 becomes 45, which keeps
      // the space below the cell.
      return band.Stretch || !grew ? h : h + down;
    };
    auto startPage = [&] {
      if (pages.size() >= std::size_t(MaxPreparedPages)) throw ERefusedValue("the report runs past 20000 pages");
      pages.emplace_back();
      page = &pages.back();
      page->Width = std::int32_t(std::nearbyint(tp.PaperWidth * 10));
      page->Height = std::int32_t(std::nearbyint(tp.PaperHeight * 10));
      // Counts over all the template's pages, as pages holds the whole report. It is set before
      // the header is drawn, which may print it.
      context.Page = int(pages.size());
      y = top;
      if (header) {
        fill(*header);
        drawBand(*header, y);
        y += bandHeight(*header);
      }
      // Set only while the rows of a detail are being placed, so pages started for other reasons
      // do not repeat the header.
      if (continuedHeader) {
        fill(*continuedHeader);
        drawBand(*continuedHeader, y);
        y += bandHeight(*continuedHeader);
      }
      bodyTop = y;
    };
    // Goes with each startPage. The footer is filled and drawn last, so it sees the context as it
    // stands at the end of the page.
    auto endPage = [&] {
      if (footer) {
        fill(*footer);
        drawBand(*footer, limit);
      }
      if (OnProgress) OnProgress(int(pages.size()));
    };
    // A band that does not fit starts a new page; one taller than a page
    // goes on over the next pages, cut between its objects where the page
    // ends, so that nothing runs into the footer or off the paper. Only an
    // object taller than a page by itself is cut.
    auto place = [&](TReportBand& band, double keepWith = 0) {
      fill(band);
      const double h = bandHeight(band);
      // A band moves to a new page only when this one already holds some body; otherwise a band
      // too tall for any page would leave an empty one behind. keepWith reserves room for what
      // must follow on the same page.
      if (y + h + keepWith > limit + 0.01 && y > bodyTop) {
        endPage();
        startPage();
      }
      // Laid out after the possible page break, because the new page number may change the texts
      // and with them the heights.
      const auto boxes = layoutBand(band);
      std::vector<bool> rest(boxes.size(), true);
      double at = y;
      while (true) {
        // The highest top among the objects that cross the page's end. What starts above it ends
        // on this page; the rest goes on to the next.
        double cut = -1;
        for (std::size_t k = 0; k < boxes.size(); ++k)
          if (rest[k] && at + boxes[k].Y + boxes[k].H > limit + 0.01 && (cut < 0 || boxes[k].Y < cut)) cut = boxes[k].Y;
        // Nothing crosses the page's end, or what does starts the page already.
        if (cut < 0 || at + cut <= bodyTop + 0.01) break;
        std::vector<bool> now(boxes.size(), false);
        for (std::size_t k = 0; k < boxes.size(); ++k)
          if (rest[k] && boxes[k].Y < cut) now[k] = true, rest[k] = false;
        drawObjects(band, boxes, now, at);
        endPage();
        startPage();
        // Moves the band up so that the cut lands at the top of the body: with bodyTop 50 and a
        // cut at 300, at becomes -250. An object that crosses the end even from there stops the
        // loop, so it cannot go on for ever.
        at = bodyTop - cut;
      }
      drawObjects(band, boxes, rest, at);
      y = at + h;
    };

    // The page header of the first page sees the first record, as the later
    // pages see the record printed first on them.
    for (auto& band : tp.Bands)
      if (band.Kind == TBandKind::MasterData) {
        IReportDataSet& ds = *dataSets_.at(band.DataSet);
        // Takes off any link, so the first record is that of the whole dataset.
        ds.SetLink({}, {});
        ds.First();
        break;
      }
    startPage();
    if (auto* title = tp.FirstBand(TBandKind::ReportTitle)) place(*title);
    for (auto& band : tp.Bands) {
      if (band.Kind != TBandKind::MasterData) continue;
      IReportDataSet& ds = *dataSets_.at(band.DataSet);
      ds.SetLink({}, {});
      bool first = true;
      for (ds.First(); !ds.Eof(); ds.Next()) {
        // The first record is left out, as its page is open already and would stay empty.
        if (band.StartNewPage && !first) {
          endPage();
          startPage();
        }
        first = false;
        place(band);
        for (auto& detail : tp.Bands) {
          if (detail.Kind != TBandKind::DetailData || detail.MasterDataSet != band.DataSet) continue;
          IReportDataSet& dd = *dataSets_.at(detail.DataSet);
          // Narrows the detail to the current master record by the value of the field both share.
          dd.SetLink(detail.LinkField, ds.Text(detail.LinkField));
          dd.First();
          // A header stays with its first record.
          if (!dd.Eof())
            for (auto& h : tp.Bands)
              if (h.Kind == TBandKind::DetailHeader && h.DataSet == detail.DataSet) {
                // Reserves the height of the first row, so the header is not left alone at the
                // foot of a page. continuedHeader is set only afterwards: a page break made for
                // the header itself would otherwise print it twice.
                place(h, bandHeight(detail));
                continuedHeader = &h;
              }
          for (; !dd.Eof(); dd.Next()) place(detail);
          // Cleared before the next detail or master record, whose pages must not open with this
          // table's header.
          continuedHeader = nullptr;
          // Takes the link off again, so that a later band using the same dataset sees all its
          // records.
          dd.SetLink({}, {});
        }
      }
    }
    if (auto* summary = tp.FirstBand(TBandKind::ReportSummary)) place(*summary);
    endPage();
  }
  return pages;
}

// Checks the template, lets OnBeginDoc change it, checks again, then lays it out once or twice.
// OnEndDoc is called only when the layout succeeded; an exception skips it.
TPreparedReport TReportEngine::Prepare(TReportTemplate& report) {
  Check(report);
  if (OnBeginDoc) OnBeginDoc(report);
  // The footer may have brought new expressions: check again.
  Check(report);
  TReportContext context;
  context.DataSets = dataSets_;
  context.Functions = functions_;
  // Taken once, so both layouts and all pages print the same date and time.
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char date[32], time[32];
  std::strftime(date, sizeof date, "%d/%m/%Y", &tm);
  std::strftime(time, sizeof time, "%H:%M:%S", &tm);
  context.DateText = date;
  context.TimeText = time;
  // Calls OnProgressStop from its destructor, so the progress display is closed when the layout
  // throws as well. The inner block ends before OnEndDoc is called.
  struct TProgressStop {
    std::function<void()>& Stop;
    ~TProgressStop() {
      if (Stop) Stop();
    }
  };
  if (OnProgressStart) OnProgressStart();
  TPreparedReport prepared;
  {
    TProgressStop stop{OnProgressStop};
    if (EngineUsesTotalPages(report)) {
      // The counting run reports no progress, so the page numbers do not run through twice. The
      // handler is set to null explicitly because a moved-from std::function may still hold
      // something.
      auto progress = std::move(OnProgress);
      OnProgress = nullptr;
      try {
        // Only the number of pages is kept. OnBeforePrint handlers are called in this run as well,
        // so they must cope with seeing each band twice.
        context.TotalPages = int(Run(report, context).size());
      } catch (...) {
        // Puts the handler back before the exception goes on; the engine would otherwise stay
        // without progress in later reports.
        OnProgress = std::move(progress);
        throw;
      }
      OnProgress = std::move(progress);
    }
    // Uses the same context, which now holds the total when it was counted. Run sets links and
    // positions anew, so the datasets need no reset in between.
    prepared.Pages = Run(report, context);
  }
  prepared.Name = report.Name;
  if (OnEndDoc) OnEndDoc();
  return prepared;
}
