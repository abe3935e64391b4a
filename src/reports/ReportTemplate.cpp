// Template reading with pugixml: every number is checked, every element
// must name a registered kind, and a file cut short fails to parse, so a
// template is either read whole or refused with the reason.
#include "reports/ReportTemplate.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "document/ReportFunctions.h"
#include "platform/DelphiMath.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/TextParse.h"
#include "platform/Translation.h"
#include "reports/ReportLanguage.h"

namespace {

// Mutex guards Factories; the functions below take it for every access to the map. The map is
// ordered, so the names come out sorted.
struct TObjectRegistry {
  std::mutex Mutex;
  std::map<std::string, TReportObjectFactory> Factories;
};

// The registry is built on the first call, so a registration made during static initialisation
// already finds it constructed.
TObjectRegistry& ObjectRegistry() {
  static TObjectRegistry registry;
  return registry;
}

// Empty until SetReportTextMeasure stores a function; MeasureReportText takes an empty one as the
// sign to use the width table.
TReportTextMeasure& InstalledMeasure() {
  static TReportTextMeasure measure;
  return measure;
}

// Widths in em of a sans-serif face, enough to wrap within a few percent.
double TemplateCharWidth(unsigned char c) {
  if (c == ' ') return 0.278;
  if (std::string_view(".,;:'!|il1jtfI[]()").find(char(c)) != std::string_view::npos) return 0.3;
  if (c >= 'A' && c <= 'Z') return c == 'M' || c == 'W' ? 0.83 : 0.67;
  if (c == 'm' || c == 'w') return 0.8;
  if (c >= '0' && c <= '9') return 0.556;
  // A character of several bytes is counted once, by its lead byte: for the bytes C3 A9 the first
  // gives 0.53 and the second 0.
  if (c >= 0x80 && c < 0xC0) return 0;  // UTF-8 continuation bytes
  return 0.53;
}

// A missing attribute gives def without a range check. One that is present must be a number to its
// last character, so 10mm is refused because strtod stops at the m.
double TemplateNumber(const pugi::xml_node& node, const char* name, double def, double low, double high) {
  const pugi::xml_attribute a = node.attribute(name);
  if (!a) return def;
  const std::string text = a.value();
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // An empty text needs its own test, since strtod reads nothing and leaves end on the terminator.
  // The isfinite test catches nan, which strtod accepts and which passes both range comparisons.
  if (text.empty() || *end != 0 || !std::isfinite(v) || v < low || v > high)
    throw ERefusedValue("the value " + text + " of " + name + " in <" + node.name() + "> is not allowed");
  return v;
}

// The match is exact in case, and a band without a kind attribute arrives here as an empty text
// and is refused too.
TBandKind BandKindOf(const std::string& kind) {
  static const std::map<std::string, TBandKind> kinds = {
      {"PageHeader", TBandKind::PageHeader},       {"PageFooter", TBandKind::PageFooter},
      {"ReportTitle", TBandKind::ReportTitle},     {"ReportSummary", TBandKind::ReportSummary},
      {"MasterData", TBandKind::MasterData},       {"DetailData", TBandKind::DetailData},
      {"DetailHeader", TBandKind::DetailHeader}};
  auto it = kinds.find(kind);
  if (it == kinds.end()) throw ERefusedValue("unknown band kind " + kind);
  return it->second;
}

// Only the first text child of the element becomes Text; text behind a nested element is not
// collected.
TReportProps PropsOf(const pugi::xml_node& node) {
  TReportProps p;
  for (const auto& a : node.attributes()) p.Values[a.name()] = a.value();
  p.Text = node.child_value();
  return p;
}

}  // namespace

// With the default rounding mode nearbyint takes halves to the even neighbour. 100 units are
// 26.458, so 26 here and 265 in tenths.
std::int32_t ReportUnitsToMm(double units) { return std::int32_t(std::nearbyint(units * 0.2645833)); }
std::int32_t ReportUnitsToTenths(double units) { return std::int32_t(std::nearbyint(units * 2.645833)); }

// An attribute that is present but empty gives the empty text, not def.
std::string TReportProps::Get(const std::string& key, const std::string& def) const {
  auto it = Values.find(key);
  return it == Values.end() ? def : it->second;
}

// The limit of 1e6 keeps a single value well inside 32 bits after conversion: 1e6 units are about
// 2.6 million tenths.
double TReportProps::Number(const std::string& key, double def) const {
  auto it = Values.find(key);
  if (it == Values.end()) return def;
  char* end = nullptr;
  const double v = std::strtod(it->second.c_str(), &end);
  if (it->second.empty() || *end != 0 || !std::isfinite(v) || std::fabs(v) > 1e6)
    throw ERefusedValue("the value " + it->second + " of " + key + " is not a number");
  return v;
}

// Any other spelling is false, even where def is true: yes turns a flag off.
bool TReportProps::Flag(const std::string& key, bool def) const {
  auto it = Values.find(key);
  if (it == Values.end()) return def;
  return it->second == "1" || it->second == "true" || it->second == "True";
}

// The six digits are read as one hexadecimal number with red in the highest byte, so #FF8000
// becomes 0xFF8000. A wrong length or a stray character is refused rather than replaced by def.
TReportColor TReportProps::Color(const std::string& key, TReportColor def) const {
  auto it = Values.find(key);
  if (it == Values.end()) return def;
  const std::string& t = it->second;
  if (t.size() == 7 && t[0] == '#') {
    char* end = nullptr;
    const unsigned long v = std::strtoul(t.c_str() + 1, &end, 16);
    if (*end == 0) return TReportColor(v);
  }
  throw ERefusedValue("the colour " + t + " of " + key + " is not #RRGGBB");
}

void RegisterReportObject(const std::string& elementName, TReportObjectFactory factory) {
  auto& r = ObjectRegistry();
  std::lock_guard lock(r.Mutex);
  r.Factories[elementName] = std::move(factory);
}

void UnregisterReportObject(const std::string& elementName) {
  auto& r = ObjectRegistry();
  std::lock_guard lock(r.Mutex);
  r.Factories.erase(elementName);
}

void RegisterBuiltInReportObjects();

std::unique_ptr<TReportObject> CreateReportObject(const std::string& elementName) {
  // Called before the lock is taken, because RegisterReportObject takes the same mutex and
  // std::mutex cannot be locked twice by one thread.
  RegisterBuiltInReportObjects();
  auto& r = ObjectRegistry();
  // The factory is copied under the lock and run after it is released. A factory may then use the
  // registry itself without a deadlock, and unregistering the kind meanwhile does not destroy the
  // copy in use.
  TReportObjectFactory factory;
  {
    std::lock_guard lock(r.Mutex);
    auto it = r.Factories.find(elementName);
    // Null means an unknown kind; Parse turns it into a refusal that names the element.
    if (it == r.Factories.end()) return nullptr;
    factory = it->second;
  }
  auto object = factory();
  if (object) object->Kind = elementName;
  return object;
}

std::vector<std::string> RegisteredReportObjects() {
  RegisterBuiltInReportObjects();
  auto& r = ObjectRegistry();
  std::lock_guard lock(r.Mutex);
  std::vector<std::string> names;
  for (const auto& [name, f] : r.Factories) names.push_back(name);
  return names;
}

// The pointer leads into Bands, so adding or removing a band can invalidate it.
TReportBand* TReportPage::FirstBand(TBandKind kind) {
  for (auto& b : Bands)
    if (b.Kind == kind) return &b;
  return nullptr;
}

// Walks pages, bands and objects in document order and throws at the first bad value; the
// half-built template is local and goes with the exception. fileName is not opened here: it is
// kept in the result and gives the objects their folder.
TReportTemplate TReportTemplate::Parse(const std::string& xmlText, const std::string& fileName) {
  pugi::xml_document doc;
  const pugi::xml_parse_result parsed = doc.load_buffer(xmlText.data(), xmlText.size());
  if (!parsed) throw ERefusedValue(std::string("not a report template (") + parsed.description() + ")");
  const pugi::xml_node root = doc.child("report");
  if (!root) throw ERefusedValue("not a report template (no <report>)");
  // A template without a version counts as version 1. The value is read as a fraction, so 1.5 is
  // refused as newer just as 2 is.
  const double version = TemplateNumber(root, "version", 1, 0, 1e6);
  if (version > ReportTemplateVersion)
    throw ERefusedValue("a report template of a newer version (" + std::string(root.attribute("version").value()) + ")");
  TReportTemplate report;
  report.FileName = fileName;
  report.Name = root.attribute("name").value();
  for (const auto& pageNode : root.children("page")) {
    TReportPage page;
    page.Name = pageNode.attribute("name").value();
    page.PaperWidth = TemplateNumber(pageNode, "paperwidth", 210, 10, 2000);
    page.PaperHeight = TemplateNumber(pageNode, "paperheight", 297, 10, 2000);
    page.LeftMargin = TemplateNumber(pageNode, "left", 10, 0, 500);
    page.RightMargin = TemplateNumber(pageNode, "right", 10, 0, 500);
    page.TopMargin = TemplateNumber(pageNode, "top", 10, 0, 500);
    page.BottomMargin = TemplateNumber(pageNode, "bottom", 10, 0, 500);
    // Each margin may pass its own range and still fill the page with the other: 105 and 105 on a
    // width of 210 leave 0 and are refused.
    if (page.LeftMargin + page.RightMargin >= page.PaperWidth || page.TopMargin + page.BottomMargin >= page.PaperHeight)
      throw ERefusedValue("the margins of page " + page.Name + " leave no room");
    for (const auto& bandNode : pageNode.children("band")) {
      TReportBand band;
      band.Kind = BandKindOf(bandNode.attribute("kind").value());
      band.Name = bandNode.attribute("name").value();
      band.Height = TemplateNumber(bandNode, "height", 0, 0, 20000);
      band.DataSet = bandNode.attribute("dataset").value();
      band.MasterDataSet = bandNode.attribute("master").value();
      band.LinkField = bandNode.attribute("link").value();
      // pugixml decides these two flags by the first character, so yes counts as true here, while
      // the objects' flags go through Flag and accept only its three spellings.
      band.Stretch = bandNode.attribute("stretch").as_bool();
      band.StartNewPage = bandNode.attribute("newpage").as_bool();
      if (band.Kind == TBandKind::MasterData && band.DataSet.empty())
        throw ERefusedValue("the master band " + band.Name + " names no dataset");
      if (band.Kind == TBandKind::DetailData && (band.DataSet.empty() || band.MasterDataSet.empty() || band.LinkField.empty()))
        throw ERefusedValue("the detail band " + band.Name + " needs a dataset, a master and a link field");
      for (const auto& objectNode : bandNode.children()) {
        // Text standing between the objects of a band is a node as well and is passed over.
        if (objectNode.type() != pugi::node_element) continue;
        auto object = CreateReportObject(objectNode.name());
        if (!object) throw ERefusedValue(std::string("unknown report object <") + objectNode.name() + ">");
        TReportProps props = PropsOf(objectNode);
        // No well-formed XML attribute can start with @, so a template cannot supply this key
        // itself. Through it a kind's Load learns the folder of the template.
        props.Values["@folder"] = ExtractFileDir(fileName);
        object->Name = props.Get("name");
        // An object without a size gets 5 mm each way, about 18.9 units. Positions may be
        // negative; sizes may not.
        object->Box = {props.Number("x"), props.Number("y"), props.Number("w", 5 * ReportUnitsPerMm),
                       props.Number("h", 5 * ReportUnitsPerMm)};
        if (object->Box.W < 0 || object->Box.H < 0) throw ERefusedValue("object " + object->Name + " has a negative size");
        object->Frame = props.Flag("frame");
        object->FrameWidth = props.Number("framewidth", 1);
        object->FrameColor = props.Color("framecolor", ReportBlack);
        // Fill stays without a value when the attribute is absent, which is different from a white
        // fill.
        if (props.Has("fill")) object->Fill = props.Color("fill", ReportWhite);
        object->Stretch = props.Flag("stretch");
        // Load runs after the common properties are set, so a kind can rely on its name, box,
        // frame and fill there.
        object->Load(props);
        band.Objects.push_back(std::move(object));
      }
      page.Bands.push_back(std::move(band));
    }
    report.Pages.push_back(std::move(page));
  }
  if (report.Pages.empty()) throw ERefusedValue("a report template without a page");
  return report;
}

// A refusal from Parse is thrown again with the file name in front; exceptions of other types pass
// through unchanged.
TReportTemplate TReportTemplate::Load(const std::string& fileName) {
  auto text = ReadFileText(fileName);
  if (!text) throw ERefusedValue("the report template " + fileName + " cannot be read");
  try {
    return Parse(*text, fileName);
  } catch (const ERefusedValue& e) {
    throw ERefusedValue("the report template " + fileName + " is refused: " + e.what());
  }
}

// The template keeps ownership of the objects, and the pointers hold only as long as it keeps
// them. The order is page, band, object, which NameUnnamedReportObjects relies on for its
// numbering.
std::vector<TReportObject*> TReportTemplate::AllObjects() {
  std::vector<TReportObject*> all;
  for (auto& p : Pages)
    for (auto& b : p.Bands)
      for (auto& o : b.Objects) all.push_back(o.get());
  return all;
}

namespace {

// A footer text whole in the report language, so that each language orders
// its words and page numbers itself.
std::string FooterText(const std::string& key, const char* english, const std::vector<std::string>& args) {
  // A text equal to its own key is taken as having no translation, and the English wording is
  // used.
  const std::string text = ReportResourceText(key);
  return FillPlaceholders(text == key ? std::string(english) : text, args);
}

}  // namespace

// Call it once for each template, since every call appends three more memos to the footer.
void AddReportFooter(TReportTemplate& report, const std::string& caption, const std::string& site) {
  for (auto& page : report.Pages) {
    TReportBand* footer = page.FirstBand(TBandKind::PageFooter);
    // The width the footer of the original engine took.
    const double width = page.Width() - (page.LeftMargin + page.RightMargin) * 960 / page.PaperWidth;
    if (!footer) {
      TReportBand band;
      band.Kind = TBandKind::PageFooter;
      band.Name = "PageFooterAuto";
      band.Height = 22;
      page.Bands.push_back(std::move(band));
      // The pointer is taken after push_back, which may move the whole vector. No band may be
      // added to the page while the memos below still use it.
      footer = &page.Bands.back();
    } else if (footer->Height < 22) {
      footer->Height = 22;
    }
    auto memo = [&](const std::string& text, const std::string& align, bool white, const std::string& link) {
      TReportProps props;
      props.Values = {{"align", align}, {"size", "8"}};
      if (!link.empty()) props.Values["link"] = link;
      props.Text = text;
      auto object = CreateReportObject("memo");
      // All three memos share this box and are kept apart by alignment alone; 2 + 18 units fit
      // into the 22 of the band. On A4 with 10 mm margins the width is 793.7 - 20 x 960 / 210,
      // about 702.3 units.
      object->Box = {0, 2, width, 18};
      if (white) object->Fill = ReportWhite;
      object->Load(props);
      footer->Objects.push_back(std::move(object));
    };
    // The memo with the white fill goes in first, so that drawing in list order does not paint it
    // over the other two.
    memo(FooterText("footerPrinted", "Printed with %1", {caption}) + "  -  " + site, "centre", true, site);
    // The page numbers go in as bracketed expressions, because neither is known while the template
    // is being completed.
    memo(FooterText("footerPage", "Page %1 of %2", {"[PAGE#]", "[TOTALPAGES#]"}), "right", false, {});
    memo("[DATE] - [TIME]", "left", false, {});
  }
}

// The whole list of names is handed over, empty ones included, and written back by position. The
// footer memos are made without a name, so run this after AddReportFooter if they are to get one.
void NameUnnamedReportObjects(TReportTemplate& report) {
  auto objects = report.AllObjects();
  std::vector<std::string> names;
  for (auto* o : objects) names.push_back(o->Name);
  NameUnnamedReportObjects(names);
  for (std::size_t i = 0; i < objects.size(); ++i) objects[i]->Name = names[i];
}

void SetReportTextMeasure(TReportTextMeasure measure) { InstalledMeasure() = std::move(measure); }

// The font size is in tenths of a point. By the table Wa is 0.83 + 0.53 = 1.36 em, which at size
// 80 (8 points, 10.67 units) gives about 14.5 units. The bold allowance belongs to the table only;
// an installed measure receives the font and answers for itself.
double MeasureReportText(const std::string& text, const TDisplayFont& font) {
  if (const auto& m = InstalledMeasure()) return m(text, font);
  double em = 0;
  for (unsigned char c : text) em += TemplateCharWidth(c);
  if (font.Bold) em *= 1.08;
  // Points to report units: 96 / 72.
  return em * font.Size / 10.0 * 96.0 / 72.0;
}

// The line is 1.2 times the font height: size 80 gives 10.67 x 1.2 = 12.8 units.
double ReportLineHeight(const TDisplayFont& font) { return font.Size / 10.0 * 96.0 / 72.0 * 1.2; }
