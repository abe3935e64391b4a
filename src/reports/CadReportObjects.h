// The program's own report objects: grids, patterns, palettes and rulers
// built from the open fabric at fill time (TReportFiller) into a picture of
// display items in tenths of a millimetre, which Draw lays out on the
// object's box like any picture, so preview, print and PDF see one list.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "reports/ReportObjects.h"

// A drawing in tenths of a millimetre over a frame of W x H.
struct TCadPicture {
  std::int32_t W = 0, H = 0;
  std::vector<TDisplayItem> Items;
  bool Empty() const { return Items.empty(); }
  friend bool operator==(const TCadPicture&, const TCadPicture&) = default;
};

// Appends picture's items scaled from its frame onto rect (report units),
// its texts kept inside the object's box where rounding would push them out.
void PlaceCadPicture(const TCadPicture& picture, const TReportRect& rect, TDisplayPage& page, const TReportRect& box);

// Where an object with that layout lays picture's frame in box.
TReportRect LayoutCadPicture(const TCadPicture& picture, const TReportRect& box, const TPictureLayout& layout);

class TCadPictureObject : public TReportObject {
public:
  TCadPicture Picture;
  TPictureLayout Layout;
  // The object's size in tenths of a millimetre, as the fills draw it.
  std::int32_t FrameWidth() const { return ReportUnitsToMm(Box.W) * 10; }
  std::int32_t FrameHeight() const { return ReportUnitsToMm(Box.H) * 10; }
  void Load(const TReportProps& props) override;
  void Draw(TReportContext& context, const TReportRect& box, TDisplayPage& page) override;
};

// "drawdown": the technical diagram.
class TCadDrawDownObject : public TCadPictureObject {
public:
  int Zoom = 100;
  bool ShowWeaveInColor = true, OnlyWeave = false;
  void Load(const TReportProps& props) override;
};

// "weave": the lifting plan pick by pick in columns.
class TCadWeaveObject : public TCadPictureObject {
public:
  int NBColumn = 3, Zoom = 10;
  bool Reverse = false;
  void Load(const TReportProps& props) override;
};

// "pegplan": distinct picks once, repetitions as brackets.
class TCadPegPlanObject : public TCadPictureObject {
public:
  int NBColumn = 3, Zoom = 10;
  bool Reverse = false, OnlyRepeat = false, ShowRepeat = false, ShowYarnColor = false, ShowDensities = false;
  bool AutoSize = false, NewStyle = true;
  void Load(const TReportProps& props) override;
};

enum class TCadShapeStyle { Circle, Cross, Rectangle };

// "drafting": the threads of the drafting with shafts and dents.
class TCadDraftingObject : public TCadPictureObject {
public:
  int NBColumn = 3, Zoom = 10;
  bool Reverse = false, OnlyRepeat = true, ShowRepeat = true, ShowYarnColor = true;
  bool LastThreads = false, PrintSelvedges = false, NeedleLoom = false, PrintBeamLegend = false;
  bool AutoSize = false, NewStyle = false;
  TCadShapeStyle SelvedgesStyle = TCadShapeStyle::Circle;
  TReportColor MissDentColor = ReportWhite;
  std::string SelvedgesText;
  void Load(const TReportProps& props) override;
};

enum class TCadPatternType { Warp, Weft };
enum class TCadPatternUnit { Thread, Mm };

// "pattern": the warp or weft colour sequence with brackets and totals.
class TCadPatternObject : public TCadPictureObject {
public:
  int NBColumn = 3;
  bool ShowRepeat = true, ShowYarnColor = true, ShowHeader = true, ShowExtraYarns = true;
  TCadPatternType Pattern = TCadPatternType::Warp;
  TCadPatternUnit PatternUnit = TCadPatternUnit::Thread;
  bool ReverseWarpPattern = false, DontShowName = false;
  TReportColor BracketColor = 0xFF0000;
  void Load(const TReportProps& props) override;
};

// "palette": the yarn colours of one side as patches with names. The
// patches go through the printer profile, so preview and print share them.
class TCadPaletteObject : public TCadPictureObject {
public:
  TDisplayFont Font{"Arial", 100, true};
  int NBColorMax = 16;
  bool ShowYarnName = true, AutomaticFontColor = true, SmallRectangleMode = false, TextBelowPatch = false;
  bool Weft = false;
  void Load(const TReportProps& props) override;
};

enum class TCadRulerOrientation { Horizontal, Vertical, HorizontalMirrored, VerticalFlipped };

// "ruler": one tick per millimetre; the picture covers the whole box.
class TCadRulerObject : public TCadPictureObject {
public:
  TCadRulerOrientation Orientation = TCadRulerOrientation::Horizontal;
  void Load(const TReportProps& props) override;
  void Draw(TReportContext& context, const TReportRect& box, TDisplayPage& page) override;
};

enum class TCadGridType { WarpColorway, WeftColorway, YarnPerBeam, HeddlesPerShaft };

// "datagrid": the colourway yarn, beam or heddle table, at natural size.
class TCadDataGridObject : public TCadPictureObject {
public:
  TCadGridType GridType = TCadGridType::WarpColorway;
  bool Portrait = false;
  void Load(const TReportProps& props) override;
};

// "pegplantext": the peg plan as numbered lines, as many as the box holds.
class TCadPegPlanTextObject : public TReportMemo {};

enum class TCadSequenceTextType { Warp, Weft, Drafting, Denting };

// "sequencetext": the Article's warp or weft pattern, or the drafting or
// denting text.
class TCadSequenceTextObject : public TReportMemo {
public:
  TCadSequenceTextType YarnType = TCadSequenceTextType::Warp;
  void Load(const TReportProps& props) override;
  void CollectExpressions(std::vector<std::string>& expressions) const override;
};

// "heddlestext" and "densitytext": the heddles and density listings of the
// Article record, loaded at fill time (the heddles for dobby fabrics only).
class TCadHeddlesTextObject : public TReportRichText {};
class TCadDensityTextObject : public TReportRichText {};

// The twenty performance codes, in their stored order.
enum class TCadPerformanceCode {
  MonoStretch, BiStretch, EasyCare, FastDrying, WaterRepellent, WaterProof, BreathableWaterproof, Breathing,
  Coating, Membrane, MultiLayer, DoubleFace, Climatic, Thermal, Fleece, StainResistance, AntiUV,
  AntiBacterial, HighResistance, Reflecting
};
inline constexpr int CadPerformanceCodeCount = 20;
// "mono_stretch" ... "reflecting"; a name that is none of them gives nothing.
const char* CadPerformanceCodeName(TCadPerformanceCode code);
std::optional<TCadPerformanceCode> CadPerformanceCodeFromName(const std::string& name);

// "performancecode": one performance code as a neutral pictogram of our own
// with its name below; a picture field bound to the object replaces it.
class TCadPerformanceCodeObject : public TCadPictureObject {
public:
  TCadPerformanceCode Code = TCadPerformanceCode::MonoStretch;
  bool AutoSize = false;
  std::string Field;  // "DataSet.Field" holding picture bytes
  // The field's picture once fetched; empty when the field gave none.
  std::shared_ptr<const TDisplayPixels> FieldPicture;
  void Load(const TReportProps& props) override;
  void CollectExpressions(std::vector<std::string>& expressions) const override;
  void Draw(TReportContext& context, const TReportRect& box, TDisplayPage& page) override;
};

// "care": the five care symbols of the report's colourway, drawn as
// neutral symbols of our own (tub, triangle, iron, circle, square).
class TCadCareObject : public TCadPictureObject {};

// "generallayout": warp plan, drafting sections, weft plan and peg plan as one table.
class TCadGeneralLayoutObject : public TCadPictureObject {
public:
  int WeaveZoom = 10;
  bool UseDrafting = true, UsePegPlan = true, UseWarpSequence = true, UseWeftSequence = true, UseLongName = false;
  void Load(const TReportProps& props) override;
};

enum class TCadTileShape { None, Brush };

// "colourtile": one colour as a plain square or as a brush stroke of our
// own drawing, filled from the fill point.
class TCadColourTileObject : public TReportPictureObject {
public:
  TCadTileShape Shape = TCadTileShape::None;
  int FillX = 20, FillY = 20;
  TCadColourTileObject() { Layout.KeepAspectRatio = false; }
  void Load(const TReportProps& props) override;
  void SetShape(TCadTileShape shape);
  void SetTileColor(std::uint8_t r, std::uint8_t g, std::uint8_t b);
};
// The brush stroke: white ground, a grey stroke whose area holds (20, 20).
std::shared_ptr<const TDisplayPixels> CadBrushPicture();

// Registers the kinds above under their element names.
void RegisterCadReportObjects();
