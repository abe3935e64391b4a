// Report templates of our own (XML, ".vrt"): pages, bands and the objects on
// them. Objects come from a registry of kinds by element name, so that a new
// kind (a report picture built from the fabric) registers a factory and
// draws itself into the page's display list. Positions are report units
// (pixels at 96 dots per inch), page sizes and margins millimetres.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "reports/ReportDisplayList.h"

inline constexpr const char* ReportTemplateExtension = ".vrt";
inline constexpr int ReportTemplateVersion = 1;
inline constexpr double ReportUnitsPerMm = 3.77953;

// Object sizes in millimetres: round(units x 0.2645833), halves to even.
std::int32_t ReportUnitsToMm(double units);
// Display-list tenths of a millimetre.
std::int32_t ReportUnitsToTenths(double units);

class TReportContext;

// The attributes of a template element as written, and its text.
struct TReportProps {
  std::map<std::string, std::string> Values;
  std::string Text;
  bool Has(const std::string& key) const { return Values.count(key) != 0; }
  std::string Get(const std::string& key, const std::string& def = {}) const;
  double Number(const std::string& key, double def = 0) const;
  bool Flag(const std::string& key, bool def = false) const;
  TReportColor Color(const std::string& key, TReportColor def) const;
};

struct TReportRect {
  double X = 0, Y = 0, W = 0, H = 0;
};

// What every object kind implements. Draw gets the object's box on the page
// in report units (band offset added) and appends its items.
class TReportObject {
public:
  virtual ~TReportObject() = default;
  std::string Kind;  // the element name it was registered under
  std::string Name;
  TReportRect Box;
  // Frame: all four sides when set, in the pen width and colour.
  bool Frame = false;
  double FrameWidth = 1;
  TReportColor FrameColor = ReportBlack;
  std::optional<TReportColor> Fill;
  // Grows the band to the height its content needs.
  bool Stretch = false;

  // The kind's own properties; the common ones are read before.
  virtual void Load(const TReportProps& props) {}
  // The [..] expressions, datasets and functions it uses, for the check
  // before a run: each as written inside the brackets.
  virtual void CollectExpressions(std::vector<std::string>& expressions) const {}
  // The height the content needs at the box's width (stretching objects).
  virtual double NeededHeight(TReportContext& context) { return Box.H; }
  virtual void Draw(TReportContext& context, const TReportRect& box, TDisplayPage& page) = 0;
};

using TReportObjectFactory = std::function<std::unique_ptr<TReportObject>()>;
// Registers a kind; a second registration of a name replaces the first.
void RegisterReportObject(const std::string& elementName, TReportObjectFactory factory);
void UnregisterReportObject(const std::string& elementName);
std::unique_ptr<TReportObject> CreateReportObject(const std::string& elementName);
std::vector<std::string> RegisteredReportObjects();

// DetailHeader prints before the first record of the detail band over its dataset.
enum class TBandKind { PageHeader, PageFooter, ReportTitle, ReportSummary, MasterData, DetailData, DetailHeader };

struct TReportBand {
  TBandKind Kind = TBandKind::MasterData;
  std::string Name;
  double Height = 0;
  // MasterData: its dataset; DetailData: its dataset and the master band's
  // dataset, records linked by LinkField in both.
  std::string DataSet, MasterDataSet, LinkField;
  bool Stretch = false;
  // A new page before each record but the first.
  bool StartNewPage = false;
  std::vector<std::unique_ptr<TReportObject>> Objects;
};

struct TReportPage {
  std::string Name;
  double PaperWidth = 210, PaperHeight = 297;  // mm
  double LeftMargin = 10, RightMargin = 10, TopMargin = 10, BottomMargin = 10;
  std::vector<TReportBand> Bands;
  // The page's width in report units.
  double Width() const { return PaperWidth * ReportUnitsPerMm; }
  TReportBand* FirstBand(TBandKind kind);
};

class TReportTemplate {
public:
  std::string FileName;
  std::string Name;
  std::vector<TReportPage> Pages;

  // Throws ERefusedValue with the reason for text that is not a template of
  // ours, is cut, is newer, or names an object kind nobody registered.
  static TReportTemplate Parse(const std::string& xmlText, const std::string& fileName = {});
  // The same from a file; a missing file is refused too.
  static TReportTemplate Load(const std::string& fileName);

  std::vector<TReportObject*> AllObjects();
};

// The page footer every report gets (see the footer test): the first page
// footer of each page, raised to 22 units when lower, or a new one 22 high.
void AddReportFooter(TReportTemplate& report, const std::string& caption, const std::string& site);
// Every object without a name is named "obj" + its index over the report.
void NameUnnamedReportObjects(TReportTemplate& report);

// Text measuring (report units) for wrapping and stretching. The default is
// a width table of a sans-serif face; a back end installs its font metrics.
using TReportTextMeasure = std::function<double(const std::string& text, const TDisplayFont& font)>;
void SetReportTextMeasure(TReportTextMeasure measure);
double MeasureReportText(const std::string& text, const TDisplayFont& font);
// The line height of a font in report units.
double ReportLineHeight(const TDisplayFont& font);
