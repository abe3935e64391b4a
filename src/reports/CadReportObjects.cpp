/*
 * Reads the settings of the weaving objects of a report and puts their prepared drawings on the
 * page. The Load methods take the shared settings first, through their base class or
 * CadLoadLayout, then their own, with a default for each property that is absent. Draw fits a
 * picture, which must have been filled in beforehand, to the object's box, and PlaceCadPicture
 * turns its items into page items in tenths of a millimetre. Colour tiles and performance codes
 * with a field use pixel images instead. RegisterCadReportObjects ties the type names to the
 * classes.
 */
#include "reports/CadReportObjects.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>

#include "platform/Errors.h"
#include "reports/ReportEngine.h"

namespace {

// Rounds to the nearest whole number, halves away from zero: 2.5 gives 3 and -2.5 gives -3.
std::int32_t CadScaled(double v) { return std::int32_t(std::lround(v)); }

// The width a text item's words may take in its box, as the painter aligns
// them, for them to stay between left and right (tenths of a millimetre).
double CadTextRoom(const TDisplayItem& item, double left, double right) {
  // A centred text grows both ways from its middle, so the nearer edge counts twice. With X 100
  // and W 200 the middle is 200; between edges 50 and 320 the room is 2 * min(150, 120) = 240. The
  // result is negative when the anchor lies outside the edges.
  switch (item.Align) {
    case TTextAlign::Left: return right - item.X;
    case TTextAlign::Right: return item.X + item.W - left;
    case TTextAlign::Centre: return 2 * std::min(item.X + item.W / 2.0 - left, right - item.X - item.W / 2.0);
  }
  return right - left;
}

// Measured ten times larger, for the precision of the printer's resolution
// rather than of the measure's whole pixels.
double CadTextWidth(const TDisplayItem& item) {
  TDisplayFont large = item.Font;
  large.Size *= 10;
  // Dividing by ReportUnitsPerMm gives millimetres for a text ten times too large, which is the
  // same number as tenths of a millimetre for the real one. The factor of ten in the size must
  // therefore stay as it is, or the unit changes.
  return MeasureReportText(item.Text, large) / ReportUnitsPerMm;
}

// The default for stretching is left to the caller: drawings stretch unless told otherwise, the
// data grid does not.
void CadLoadLayout(TPictureLayout& layout, const TReportProps& props, bool stretched) {
  layout.Stretched = props.Flag("stretched", stretched);
  layout.KeepAspectRatio = props.Flag("keepaspectratio", true);
  layout.Center = props.Flag("center");
}

}  // namespace

// rect is where the picture's whole frame goes; box is the object's own area and serves only to
// limit the width of texts. Both are in report units, the picture in tenths of a millimetre.
void PlaceCadPicture(const TCadPicture& picture, const TReportRect& rect, TDisplayPage& page, const TReportRect& box) {
  if (picture.W <= 0 || picture.H <= 0 || picture.Items.empty()) return;
  const double ox = rect.X * 10 / ReportUnitsPerMm, oy = rect.Y * 10 / ReportUnitsPerMm;
  // Scale factors from frame to page: a frame 500 wide put into a rect of 25 mm gives 250 / 500 =
  // 0.5. The two differ when the aspect ratio is not kept.
  const double sx = rect.W * 10 / ReportUnitsPerMm / picture.W, sy = rect.H * 10 / ReportUnitsPerMm / picture.H;
  const double bx1 = box.X * 10 / ReportUnitsPerMm, bx2 = (box.X + box.W) * 10 / ReportUnitsPerMm;
  // W and H may be negative, so the test below takes the smaller of both ends. Items are dropped
  // whole or kept whole: in a frame 100 wide, one at X 100 is skipped, while one from 90 to 120
  // keeps its full length.
  for (const TDisplayItem& drawn : picture.Items) {
    // The frame clips: what starts beyond it is not drawn.
    if (std::min(drawn.X, drawn.X + drawn.W) >= picture.W || std::min(drawn.Y, drawn.Y + drawn.H) >= picture.H) continue;
    TDisplayItem item = drawn;
    // Both ends are rounded and the width is their difference, so that items that touch still
    // touch after scaling. At scale 0.5 from 0, cells 0 to 5 and 5 to 10 become 0 to 3 and 3 to 5;
    // rounding the widths alone would give 3 and 3, an overlap.
    const std::int32_t x1 = CadScaled(ox + item.X * sx), y1 = CadScaled(oy + item.Y * sy);
    item.W = CadScaled(ox + (item.X + item.W) * sx) - x1;
    item.H = CadScaled(oy + (item.Y + item.H) * sy) - y1;
    // Assigned last, because the sizes above are computed from the unscaled X and Y.
    item.X = x1, item.Y = y1;
    // Lines thin with the drawing but never thicken: a small weave blown up
    // to its box keeps fine cell outlines.
    if (item.PenWidth > 0) item.PenWidth = std::clamp(CadScaled(item.PenWidth * std::min(sx, sy)), 1, item.PenWidth);
    if (item.Kind == TDisplayKind::Text) {
      // The font follows the height scale alone. The unrounded size is kept to tell which way the
      // rounding went: 85 * 0.3 = 25.5 becomes 26 and is measured, while 80 * 0.33 = 26.4 becomes
      // 26 and is measured only if sx is below sy.
      const double exact = drawn.Font.Size * sy;
      item.Font.Size = std::max(1, CadScaled(exact));
      // A size rounded up, or widths scaled less than heights, may write a
      // text past the object's box: smaller until it is inside again, or
      // no wider than it is in the picture unscaled. A size rounded down
      // keeps within what the text takes scaled, and is not measured.
      if (item.Font.Size > exact || sx < sy) {
        // The larger limit wins, so a text that already overran the box in the drawing is not
        // shrunk below its scaled width, even when the room is negative. The loop takes the size
        // down one unit at a time and stops at 1.
        const double room = std::max(CadTextRoom(item, bx1, bx2), CadTextWidth(drawn) * sx);
        while (item.Font.Size > 1 && CadTextWidth(item) > room) --item.Font.Size;
      }
    }
    page.Items.push_back(std::move(item));
  }
}

void TCadPictureObject::Load(const TReportProps& props) { CadLoadLayout(Layout, props, true); }

TReportRect LayoutCadPicture(const TCadPicture& picture, const TReportRect& box, const TPictureLayout& layout) {
  // The natural size of a frame in tenths of a millimetre, in report units.
  return LayoutPicture(box, picture.W * ReportUnitsPerMm / 10, picture.H * ReportUnitsPerMm / 10, layout);
}

void TCadPictureObject::Draw(TReportContext&, const TReportRect& box, TDisplayPage& page) {
  if (Picture.Empty() || Picture.W <= 0 || Picture.H <= 0) return;
  // The box is passed beside the laid-out rect because the two can differ, and texts are held to
  // the box.
  PlaceCadPicture(Picture, LayoutCadPicture(Picture, box, Layout), page, box);
}

void TCadDrawDownObject::Load(const TReportProps& props) {
  TCadPictureObject::Load(props);
  // The default zoom is 100 here, against 10 for the weave, peg plan and drafting objects.
  Zoom = int(props.Number("zoom", 100));
  ShowWeaveInColor = props.Flag("showweaveincolor", true);
  OnlyWeave = props.Flag("onlyweave");
}

void TCadWeaveObject::Load(const TReportProps& props) {
  TCadPictureObject::Load(props);
  NBColumn = int(props.Number("nbcolumn", 3));
  Zoom = int(props.Number("zoom", 10));
  Reverse = props.Flag("reverse");
}

void TCadPegPlanObject::Load(const TReportProps& props) {
  TCadPictureObject::Load(props);
  NBColumn = int(props.Number("nbcolumn", 3));
  Zoom = int(props.Number("zoom", 10));
  Reverse = props.Flag("reverse");
  OnlyRepeat = props.Flag("onlyrepeat");
  ShowRepeat = props.Flag("showrepeat");
  ShowYarnColor = props.Flag("showyarncolor");
  ShowDensities = props.Flag("showdensities");
  AutoSize = props.Flag("autosize");
  // The peg plan defaults to the new style with its repeat options off; drafting has these
  // defaults the other way round.
  NewStyle = props.Flag("newstyle", true);
}

void TCadDraftingObject::Load(const TReportProps& props) {
  TCadPictureObject::Load(props);
  NBColumn = int(props.Number("nbcolumn", 3));
  Zoom = int(props.Number("zoom", 10));
  Reverse = props.Flag("reverse");
  OnlyRepeat = props.Flag("onlyrepeat", true);
  ShowRepeat = props.Flag("showrepeat", true);
  ShowYarnColor = props.Flag("showyarncolor", true);
  LastThreads = props.Flag("lastthreads");
  PrintSelvedges = props.Flag("printselvedges");
  NeedleLoom = props.Flag("needleloom");
  PrintBeamLegend = props.Flag("printbeamlegend");
  AutoSize = props.Flag("autosize");
  NewStyle = props.Flag("newstyle");
  // An unknown style silently becomes a circle. The other choices read by name in these Load
  // methods also fall back to a default, except the performance code, which is refused.
  const std::string style = props.Get("selvedgesstyle", "circle");
  SelvedgesStyle = style == "cross" ? TCadShapeStyle::Cross : style == "rectangle" ? TCadShapeStyle::Rectangle : TCadShapeStyle::Circle;
  MissDentColor = props.Color("missdentcolor", ReportWhite);
  SelvedgesText = props.Get("selvedgestext");
}

void TCadPatternObject::Load(const TReportProps& props) {
  TCadPictureObject::Load(props);
  NBColumn = int(props.Number("nbcolumn", 3));
  ShowRepeat = props.Flag("showrepeat", true);
  ShowYarnColor = props.Flag("showyarncolor", true);
  ShowHeader = props.Flag("showheader", true);
  ShowExtraYarns = props.Flag("showextrayarns", true);
  Pattern = props.Get("pattern", "warp") == "weft" ? TCadPatternType::Weft : TCadPatternType::Warp;
  PatternUnit = props.Get("patternunit", "thread") == "mm" ? TCadPatternUnit::Mm : TCadPatternUnit::Thread;
  ReverseWarpPattern = props.Flag("reversewarppattern");
  DontShowName = props.Flag("dontshowname");
  BracketColor = props.Color("bracketcolor", 0xFF0000);
}

void TCadPaletteObject::Load(const TReportProps& props) {
  TCadPictureObject::Load(props);
  Font.Name = props.Get("font", "Arial");
  // Font sizes are held in tenths, so the default 10 becomes 100. Multiplying before the cast
  // keeps the first decimal: 7.5 gives 75.
  Font.Size = std::int32_t(props.Number("fontsize", 10) * 10);
  Font.Bold = props.Flag("bold", true);
  NBColorMax = int(props.Number("nbcolormax", 16));
  ShowYarnName = props.Flag("showyarnname", true);
  AutomaticFontColor = props.Flag("automaticfontcolor", true);
  SmallRectangleMode = props.Flag("smallrectanglemode");
  TextBelowPatch = props.Flag("textbelowpatch");
  Weft = props.Get("yarntype", "warp") == "weft";
}

void TCadRulerObject::Load(const TReportProps& props) {
  TCadPictureObject::Load(props);
  const std::string o = props.Get("orientation", "horizontal");
  Orientation = o == "vertical"             ? TCadRulerOrientation::Vertical
                : o == "horizontalmirrored" ? TCadRulerOrientation::HorizontalMirrored
                : o == "verticalflipped"    ? TCadRulerOrientation::VerticalFlipped
                                            : TCadRulerOrientation::Horizontal;
}

// The picture fills the box in both directions without going through LayoutCadPicture, so the
// stretch, aspect and centring settings read by Load have no effect on a ruler. PlaceCadPicture
// itself skips an empty picture.
void TCadRulerObject::Draw(TReportContext&, const TReportRect& box, TDisplayPage& page) {
  PlaceCadPicture(Picture, box, page, box);
}

// Calls CadLoadLayout directly rather than the picture object's Load, in order to have stretching
// off by default.
void TCadDataGridObject::Load(const TReportProps& props) {
  CadLoadLayout(Layout, props, false);
  const std::string t = props.Get("gridtype", "warpcolorway");
  GridType = t == "weftcolorway"      ? TCadGridType::WeftColorway
             : t == "yarnperbeam"     ? TCadGridType::YarnPerBeam
             : t == "heddlespershaft" ? TCadGridType::HeddlesPerShaft
                                      : TCadGridType::WarpColorway;
  Portrait = props.Get("orientation", "landscape") == "portrait";
}

void TCadSequenceTextObject::Load(const TReportProps& props) {
  TReportMemo::Load(props);
  const std::string t = props.Get("yarntype", "warp");
  YarnType = t == "weft"       ? TCadSequenceTextType::Weft
             : t == "drafting" ? TCadSequenceTextType::Drafting
             : t == "denting"  ? TCadSequenceTextType::Denting
                               : TCadSequenceTextType::Warp;
}

// Adds the article field that the chosen sequence needs to those of the memo text. It depends on
// YarnType, so Load must come first; drafting and denting add nothing.
void TCadSequenceTextObject::CollectExpressions(std::vector<std::string>& expressions) const {
  TReportMemo::CollectExpressions(expressions);
  if (YarnType == TCadSequenceTextType::Warp) expressions.push_back("Article.\"WarpPattern\"");
  if (YarnType == TCadSequenceTextType::Weft) expressions.push_back("Article.\"WeftPattern\"");
}

void TCadGeneralLayoutObject::Load(const TReportProps& props) {
  TCadPictureObject::Load(props);
  WeaveZoom = int(props.Number("weavezoom", 10));
  UseDrafting = props.Flag("usedrafting", true);
  UsePegPlan = props.Flag("usepegplan", true);
  UseWarpSequence = props.Flag("usewarpsequence", true);
  UseWeftSequence = props.Flag("useweftsequence", true);
  UseLongName = props.Flag("uselongname");
}

namespace {

// Indexed by the value of TCadPerformanceCode, so names and enum must keep the same order. If the
// count grew without a new name, the last entry would be null, and CadPerformanceCodeFromName
// could not make a string of it.
constexpr const char* CadPerformanceCodeNames[CadPerformanceCodeCount] = {
    "mono_stretch", "bi_stretch", "easy_care", "fast_drying_fabric", "water_repellent", "water_proof",
    "breathable_waterproof", "breathing", "coating", "membrane", "multi_layer", "double_face", "climatic", "thermal",
    "fleece", "stain_resistance", "anti_UV", "anti_bacterial", "high_resistance", "reflecting"};

}  // namespace

// A value outside the table gives an empty text rather than a null pointer.
const char* CadPerformanceCodeName(TCadPerformanceCode code) {
  const int i = int(code);
  return i >= 0 && i < CadPerformanceCodeCount ? CadPerformanceCodeNames[i] : "";
}

// Letter case is ignored, so anti_uv finds anti_UV. An unknown name gives an empty optional.
std::optional<TCadPerformanceCode> CadPerformanceCodeFromName(const std::string& name) {
  for (int i = 0; i < CadPerformanceCodeCount; ++i) {
    const std::string n = CadPerformanceCodeNames[i];
    // The lengths must be compared first: std::equal reads as many characters from name as n has.
    if (n.size() == name.size() &&
        std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) { return std::tolower(a) == std::tolower(b); }))
      return TCadPerformanceCode(i);
  }
  return std::nullopt;
}

void TCadPerformanceCodeObject::Load(const TReportProps& props) {
  TCadPictureObject::Load(props);
  const std::string code = props.Get("code", "mono_stretch");
  const auto known = CadPerformanceCodeFromName(code);
  // An unknown name stops the loading, even when a field is set and the code's own picture would
  // not be drawn.
  if (!known) throw ERefusedValue("unknown performance code " + code);
  Code = *known;
  AutoSize = props.Flag("autosize");
  Field = props.Get("field");
}

void TCadPerformanceCodeObject::CollectExpressions(std::vector<std::string>& expressions) const {
  if (!Field.empty()) expressions.push_back(Field);
}

// With a field set, only FieldPicture is drawn and the picture of the code is ignored; a missing
// or empty FieldPicture leaves the box blank.
void TCadPerformanceCodeObject::Draw(TReportContext& context, const TReportRect& box, TDisplayPage& page) {
  if (Field.empty()) return TCadPictureObject::Draw(context, box, page);
  if (!FieldPicture || FieldPicture->Width <= 0 || FieldPicture->Height <= 0) return;
  // The pixel counts serve as the natural size, one report unit per pixel, before the layout
  // settings apply.
  const TReportRect r = LayoutPicture(box, FieldPicture->Width, FieldPicture->Height, Layout);
  page.Items.push_back(DisplayImage(ReportUnitsToTenths(r.X), ReportUnitsToTenths(r.Y), ReportUnitsToTenths(r.W),
                                    ReportUnitsToTenths(r.H), FieldPicture));
}

std::shared_ptr<const TDisplayPixels> CadBrushPicture() {
  auto px = std::make_shared<TDisplayPixels>();
  px->Width = 64, px->Height = 40;
  // Starts as opaque white. The stroke below changes only red, green and blue, so alpha stays 255
  // throughout.
  px->Rgba.assign(std::size_t(64 * 40 * 4), 255);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 64; ++x) {
      // A slanted stroke with ragged ends.
      const double dx = (x - 32) / 30.0, dy = (y - 20 + (x - 32) * 0.15) / (12.0 + (x % 5));
      // Keeps the inside of an ellipse centred on (32, 20), 30 pixels to each side, whose half
      // height varies from 12 to 16 with the column. The 0.15 tilts it: at x 42 the middle lies at
      // y 18.5.
      if (dx * dx + dy * dy > 1) continue;
      std::uint8_t* p = &px->Rgba[std::size_t((y * 64 + x) * 4)];
      p[0] = p[1] = p[2] = 128;
    }
  return px;
}

void TCadColourTileObject::Load(const TReportProps& props) {
  TReportPictureObject::Load(props);
  // Must follow the base Load, since SetShape replaces the aspect setting and the picture.
  SetShape(props.Get("shape", "none") == "brush" ? TCadTileShape::Brush : TCadTileShape::None);
}

void TCadColourTileObject::SetShape(TCadTileShape shape) {
  Shape = shape;
  Layout.KeepAspectRatio = shape == TCadTileShape::Brush;
  // The fill point has to lie inside the brush stroke. At (20, 20), dx is -0.4 and dy is -0.15,
  // and 0.16 + 0.0225 is below 1, so it does.
  FillX = FillY = 20;
  // Without a brush there is no picture until SetTileColor makes one.
  Picture = shape == TCadTileShape::Brush ? CadBrushPicture() : nullptr;
}

// Can be called again with another colour: the tile is built anew each time, as a plain 10 by 10
// square or from a fresh grey brush, not from the last coloured picture.
void TCadColourTileObject::SetTileColor(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  if (Shape == TCadTileShape::None) {
    auto px = std::make_shared<TDisplayPixels>();
    px->Width = px->Height = 10;
    px->Rgba.resize(400);
    for (std::size_t i = 0; i < 100; ++i) px->Rgba[i * 4] = r, px->Rgba[i * 4 + 1] = g, px->Rgba[i * 4 + 2] = b, px->Rgba[i * 4 + 3] = 255;
    Picture = px;
    return;
  }
  auto px = std::make_shared<TDisplayPixels>(*CadBrushPicture());
  const int w = px->Width, h = px->Height;
  // A fill point outside the image leaves the previous picture in place.
  if (FillX < 0 || FillY < 0 || FillX >= w || FillY >= h) return;
  auto at = [&](int x, int y) { return &px->Rgba[std::size_t((y * w + x) * 4)]; };
  const std::uint8_t* seed = at(FillX, FillY);
  // Copied by value, because the seed pixel itself is the first to be overwritten.
  const std::uint8_t sr = seed[0], sg = seed[1], sb = seed[2];
  // With equal colours a painted pixel would still match the seed, and the fill below would never
  // end.
  if (sr == r && sg == g && sb == b) {
    Picture = px;
    return;
  }
  // The area of the seed's colour around the fill point.
  std::vector<std::pair<int, int>> stack{{FillX, FillY}};
  while (!stack.empty()) {
    auto [x, y] = stack.back();
    stack.pop_back();
    // Neighbours are stacked unchecked and tested here. A pixel stacked twice no longer matches
    // the second time, which is what ends the loop. Only the four direct neighbours are followed,
    // so areas that touch at a corner stay separate.
    if (x < 0 || y < 0 || x >= w || y >= h) continue;
    std::uint8_t* q = at(x, y);
    if (q[0] != sr || q[1] != sg || q[2] != sb) continue;
    q[0] = r, q[1] = g, q[2] = b;
    stack.push_back({x + 1, y}), stack.push_back({x - 1, y}), stack.push_back({x, y + 1}), stack.push_back({x, y - 1});
  }
  Picture = px;
}

// Each name is paired with a factory that makes a new object per call. A further class needs its
// own entry here to be created by name.
void RegisterCadReportObjects() {
  RegisterReportObject("colourtile", [] { return std::make_unique<TCadColourTileObject>(); });
  RegisterReportObject("generallayout", [] { return std::make_unique<TCadGeneralLayoutObject>(); });
  RegisterReportObject("pegplantext", [] { return std::make_unique<TCadPegPlanTextObject>(); });
  RegisterReportObject("sequencetext", [] { return std::make_unique<TCadSequenceTextObject>(); });
  RegisterReportObject("care", [] { return std::make_unique<TCadCareObject>(); });
  RegisterReportObject("datagrid", [] { return std::make_unique<TCadDataGridObject>(); });
  RegisterReportObject("drawdown", [] { return std::make_unique<TCadDrawDownObject>(); });
  RegisterReportObject("weave", [] { return std::make_unique<TCadWeaveObject>(); });
  RegisterReportObject("pegplan", [] { return std::make_unique<TCadPegPlanObject>(); });
  RegisterReportObject("drafting", [] { return std::make_unique<TCadDraftingObject>(); });
  RegisterReportObject("pattern", [] { return std::make_unique<TCadPatternObject>(); });
  RegisterReportObject("palette", [] { return std::make_unique<TCadPaletteObject>(); });
  RegisterReportObject("ruler", [] { return std::make_unique<TCadRulerObject>(); });
  RegisterReportObject("heddlestext", [] { return std::make_unique<TCadHeddlesTextObject>(); });
  RegisterReportObject("densitytext", [] { return std::make_unique<TCadDensityTextObject>(); });
  RegisterReportObject("performancecode", [] { return std::make_unique<TCadPerformanceCodeObject>(); });
}
