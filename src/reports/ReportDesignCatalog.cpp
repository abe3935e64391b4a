// The inspector's rows follow what each kind's Load reads, with the same
// initial values, so that an untouched row shows what the engine prints.
#include "reports/ReportDesignCatalog.h"

#include "document/DatabaseTables.h"

namespace {

// Keeps the order of the table definition, so a field added there shows up in the designer without
// a change here.
std::vector<std::string> FieldNames(const TTableDef& def) {
  std::vector<std::string> names;
  for (const auto& f : def.Fields) names.push_back(f.Name);
  return names;
}

// Defaults are text whatever the type: a flag is "0" or "1", a colour "#RRGGBB". Choices matter
// for T::Choice rows, whose default must be one of them.
TDesignProperty P(const char* key, const char* caption, TDesignPropertyType type, std::vector<std::string> choices = {},
                  const char* def = "") {
  return {key, caption, type, std::move(choices), def};
}

using T = TDesignPropertyType;

// The three rows shared by the kinds drawn as a picture. Only the start value of "stretched"
// differs between callers: the data grid passes false, the others true. This key is separate from
// the "stretch" that every object has.
void AddPictureLayout(std::vector<TDesignProperty>& p, bool stretched) {
  p.push_back(P("stretched", "Stretched", T::Flag, {}, stretched ? "1" : "0"));
  p.push_back(P("keepaspectratio", "KeepAspectRatio", T::Flag, {}, "1"));
  p.push_back(P("center", "Center", T::Flag, {}, "0"));
}

// The size key is a parameter because kinds name it differently: the palette reads "fontsize",
// while the text kinds, which add their rows themselves, use "size".
void AddFont(std::vector<TDesignProperty>& p, const char* sizeKey, const char* size) {
  p.push_back(P("font", "Font", T::Text, {}, "Arial"));
  p.push_back(P(sizeKey, "Font size", T::Number, {}, size));
  p.push_back(P("bold", "Bold", T::Flag, {}, "0"));
}

}  // namespace

// Field lists come from the table definitions, so they can't drift from the tables. A colour
// library report has no data sets here and gets an empty list. The switch has no default label,
// which lets a compiler warn when a new kind is added without a case.
std::vector<TDesignDataSet> ReportRunDataSets(TReportDesignKind kind) {
  switch (kind) {
    case TReportDesignKind::Normal:
      return {{"Article", FieldNames(ArticleTableDef())},
              {"Warp", FieldNames(WarpTableDef())},
              {"Weft", FieldNames(WeftTableDef())}};
    case TReportDesignKind::MultiFabric:
      return {{"MultiFabric", FieldNames(MultiFabricTableDef())}};
    case TReportDesignKind::ColourLibrary:
      break;
  }
  return {};
}

// Each entry gives the name, the declaration and a description. The list is built on the first
// call and lives until the program ends, so callers may keep the reference. GetReedOccupation is
// the only one that takes an argument.
const std::vector<TDesignFunction>& WeavingFunctions() {
  static const std::vector<TDesignFunction> functions = {
      {"GetArticleWeavability", "function GetArticleWeavability: Extended", "Return Fabric Weavability"},
      {"GetWarpSaturationIndex", "function GetWarpSaturationIndex: Extended", "Return warp saturation index"},
      {"GetWeftSaturationIndex", "function GetWeftSaturationIndex: Extended", "Return weft saturation index"},
      {"GetGlobalWeaveCoef", "function GetGlobalWeaveCoef: Extended", "Return interlacing coefficient of the weave"},
      {"GetWarpMediumNm", "function GetWarpMediumNm: extended", "Return mean warp count (Nm)"},
      {"GetWeftMediumNm", "function GetWeftMediumNm: extended", "Return mean weft count (Nm)"},
      {"GetCoverFactor", "function GetCoverFactor: Extended", "Return cover factor"},
      {"GetSaturationIndex", "function GetSaturationIndex: Extended", "Return saturation index"},
      {"GetSowBoxOccupation", "function GetSowBoxOccupation: extended", "Return shuttle-box occupation"},
      {"GetReedOccupation", "function GetReedOccupation(AirGap:extended): extended",
       "Return highest dent occupation in percent for the air gap"},
      {"GetMediumDenting", "function GetMediumDenting:extended", "Return number of ends per dent"}};
  return functions;
}

// The first text is the element name, which FindDesignObjectKind and DesignProperties match
// exactly, so a new kind needs a branch there too or it shows only the common rows. The third text
// is no key: "Pattern" stands for three kinds and "Peg Plan" for two. The flag is false for the
// six general kinds at the top and true for the weaving ones.
const std::vector<TDesignObjectKind>& DesignObjectKinds() {
  static const std::vector<TDesignObjectKind> kinds = {
      {"memo", "Text", "", false},
      {"line", "Line", "", false},
      {"shape", "Shape", "", false},
      {"picture", "Picture", "Picture", false},
      {"rich", "Rich Text", "Rich Text", false},
      {"barcode", "Bar Code", "", false},
      {"generallayout", "General Pattern Layout", "Pattern", true},
      {"colourtile", "Color Tile", "Color Tile", true},
      {"simulation3d", "3D Simulation", "3D Simulation", true},
      {"pattern", "Warp/Weft Pattern", "Pattern", true},
      {"palette", "Color Palette", "Color Palette", true},
      {"drawdown", "DrawDown", "Peg Plan", true},
      {"simulation2d", "2D Simulation", "2D Simulation", true},
      {"pegplan", "Peg Plan", "Peg Plan", true},
      {"weave", "Weave", "Weave", true},
      {"drafting", "Drafting", "Drafting", true},
      {"ruler", "Ruler", "Ruler", true},
      {"pegplantext", "Numeric Peg Plan", "Numeric Peg Plan", true},
      {"sequencetext", "Numeric Warp/Weft/drafting Pattern", "Numeric Pattern", true},
      {"heddlestext", "Heddles Listing", "Heddles Listing", true},
      {"densitytext", "Density Listing", "Density Listing", true},
      {"datagrid", "Data Grid", "Pattern", true},
      {"care", "Care Labelling", "Care Labelling", true},
      {"performancecode", "Premiere Vision Performance Code", "Performance code", true}};
  return kinds;
}

// The comparison is case-sensitive. The pointer leads into the static list and stays valid; the
// loop must therefore bind by reference, as the address of a copy would dangle. An unknown element
// gives nullptr.
const TDesignObjectKind* FindDesignObjectKind(const std::string& element) {
  for (const auto& k : DesignObjectKinds())
    if (element == k.Element) return &k;
  return nullptr;
}

// Builds the rows in display order: ten common ones first, then those of the element's branch. An
// unknown element gets the common ten alone. Keys must match what the engine's Load reads, and a
// changed default here would show a value that an untouched object doesn't print with.
std::vector<TDesignProperty> DesignProperties(const std::string& element) {
  std::vector<TDesignProperty> p = {
      P("name", "Name", T::Text),           P("x", "Left", T::Number, {}, "0"),
      P("y", "Top", T::Number, {}, "0"),    P("w", "Width", T::Number, {}, "18.9"),
      P("h", "Height", T::Number, {}, "18.9"), P("frame", "Frame", T::Flag, {}, "0"),
      P("framewidth", "Frame width", T::Number, {}, "1"), P("framecolor", "Frame colour", T::Colour, {}, "#000000"),
      P("fill", "Fill colour", T::Colour),  P("stretch", "Stretch", T::Flag, {}, "0")};
  const std::string& e = element;
  if (e == "memo" || e == "pegplantext" || e == "sequencetext") {
    // Keys with "#" are not attributes of the object: DesignPropertyValue works them out from its
    // text. Expression, data field and format are thus three views of one string, and a change to
    // one shows in the others.
    p.push_back(P("#text", "Expression", T::Expression));
    p.push_back(P("#field", "Data field", T::DataField));
    p.push_back(P("#format", "Format", T::Text));
    p.push_back(P("font", "Font", T::Text, {}, "Arial"));
    p.push_back(P("size", "Font size", T::Number, {}, "10"));
    p.push_back(P("bold", "Bold", T::Flag, {}, "0"));
    p.push_back(P("italic", "Italic", T::Flag, {}, "0"));
    p.push_back(P("underline", "Underline", T::Flag, {}, "0"));
    p.push_back(P("color", "Font colour", T::Colour, {}, "#000000"));
    p.push_back(P("align", "Alignment", T::Choice, {"left", "centre", "right", "justify"}, "left"));
    p.push_back(P("valign", "Vertical alignment", T::Choice, {"top", "centre", "bottom"}, "top"));
    p.push_back(P("wordwrap", "Word wrap", T::Flag, {}, "1"));
    p.push_back(P("link", "Link", T::Text));
    // This "yarntype" also takes drafting and denting; the palette's key of the same name knows
    // only warp and weft.
    if (e == "sequencetext")
      p.push_back(P("yarntype", "YarnType", T::Choice, {"warp", "weft", "drafting", "denting"}, "warp"));
  } else if (e == "line") {
    p.push_back(P("width", "Line width", T::Number, {}, "1"));
    p.push_back(P("color", "Line colour", T::Colour, {}, "#000000"));
  } else if (e == "shape") {
    p.push_back(P("shape", "Shape", T::Choice, {"rectangle", "ellipse"}, "rectangle"));
    p.push_back(P("penwidth", "Pen width", T::Number, {}, "1"));
    p.push_back(P("pen", "Pen colour", T::Colour, {}, "#000000"));
  } else if (e == "picture" || e == "simulation3d" || e == "simulation2d") {
    p.push_back(P("file", "File", T::Expression));
    p.push_back(P("field", "Data field", T::DataField));
    AddPictureLayout(p, true);
    if (e == "simulation3d") {
      // These keys, like "Contrast" below, carry capitals, unlike those of the other kinds; keep
      // the spelling as it is, since it is the name the value is looked up by.
      p.push_back(P("Scale", "Scale", T::Number, {}, "100"));
      p.push_back(P("BackSide", "BackSide", T::Flag, {}, "0"));
      p.push_back(P("OnlyOneRepeat", "OnlyOneRepeat", T::Flag, {}, "0"));
      p.push_back(P("RemoveScisors", "RemoveScisors", T::Flag, {}, "0"));
    }
    if (e == "simulation2d") p.push_back(P("Contrast", "Contrast", T::Number, {}, "0"));
  } else if (e == "rich" || e == "heddlestext" || e == "densitytext") {
    p.push_back(P("field", "Data field", T::DataField));
    p.push_back(P("font", "Font", T::Text, {}, "Arial"));
  } else if (e == "barcode") {
    p.push_back(P("type", "Bar code type", T::Choice, {"code128", "code39", "ean13", "qr"}, "code128"));
    p.push_back(P("text", "Expression", T::Expression));
  } else if (e == "drawdown") {
    AddPictureLayout(p, true);
    // Zoom starts at 100 here but at 10 for the weave, peg plan and drafting, so these branches
    // can't share the row.
    p.push_back(P("zoom", "Zoom", T::Number, {}, "100"));
    p.push_back(P("showweaveincolor", "ShowWeaveInColor", T::Flag, {}, "1"));
    p.push_back(P("onlyweave", "OnlyWeave", T::Flag, {}, "0"));
  } else if (e == "weave" || e == "pegplan" || e == "drafting") {
    AddPictureLayout(p, true);
    p.push_back(P("nbcolumn", "NBColumn", T::Number, {}, "3"));
    p.push_back(P("zoom", "Zoom", T::Number, {}, "10"));
    p.push_back(P("reverse", "Reverse", T::Flag, {}, "0"));
    if (e != "weave") {
      // One start value for three flags: a drafting begins with onlyrepeat, showrepeat and
      // showyarncolor at "1", a peg plan with all three at "0". For newstyle it is the other way
      // round: "1" for the peg plan, "0" for the drafting. A weave has none of these rows.
      const char* on = e == "drafting" ? "1" : "0";
      p.push_back(P("onlyrepeat", "OnlyRepeat", T::Flag, {}, on));
      p.push_back(P("showrepeat", "ShowRepeat", T::Flag, {}, on));
      p.push_back(P("showyarncolor", "ShowYarnColor", T::Flag, {}, on));
      p.push_back(P("autosize", "AutoSize", T::Flag, {}, "0"));
      p.push_back(P("newstyle", "NewStyle", T::Flag, {}, e == "pegplan" ? "1" : "0"));
    }
    if (e == "pegplan") p.push_back(P("showdensities", "ShowDensities", T::Flag, {}, "0"));
    if (e == "drafting") {
      p.push_back(P("lastthreads", "LastThreads", T::Flag, {}, "0"));
      p.push_back(P("printselvedges", "PrintSelvedges", T::Flag, {}, "0"));
      p.push_back(P("needleloom", "NeedleLoom", T::Flag, {}, "0"));
      p.push_back(P("printbeamlegend", "PrintBeamLegend", T::Flag, {}, "0"));
      p.push_back(P("selvedgesstyle", "SelvedgesStyle", T::Choice, {"circle", "cross", "rectangle"}, "circle"));
      p.push_back(P("missdentcolor", "MissDentColor", T::Colour, {}, "#FFFFFF"));
      p.push_back(P("selvedgestext", "SelvedgesText", T::Text));
    }
  } else if (e == "pattern") {
    AddPictureLayout(p, true);
    p.push_back(P("pattern", "Pattern", T::Choice, {"warp", "weft"}, "warp"));
    p.push_back(P("patternunit", "PatternUnit", T::Choice, {"thread", "mm"}, "thread"));
    p.push_back(P("nbcolumn", "NBColumn", T::Number, {}, "3"));
    // For these four the key doubles as the caption, so the inspector shows them in lower case.
    for (const char* k : {"showrepeat", "showyarncolor", "showheader", "showextrayarns"})
      p.push_back(P(k, k, T::Flag, {}, "1"));
    p.push_back(P("reversewarppattern", "ReverseWarpPattern", T::Flag, {}, "0"));
    p.push_back(P("dontshowname", "DontShowName", T::Flag, {}, "0"));
    p.push_back(P("bracketcolor", "BracketColor", T::Colour, {}, "#FF0000"));
  } else if (e == "palette") {
    AddPictureLayout(p, true);
    AddFont(p, "fontsize", "10");
    p.push_back(P("yarntype", "YarnType", T::Choice, {"warp", "weft"}, "warp"));
    p.push_back(P("nbcolormax", "NBColorMax", T::Number, {}, "16"));
    p.push_back(P("showyarnname", "ShowYarnName", T::Flag, {}, "1"));
    p.push_back(P("automaticfontcolor", "AutomaticFontColor", T::Flag, {}, "1"));
    p.push_back(P("smallrectanglemode", "SmallRectangleMode", T::Flag, {}, "0"));
    p.push_back(P("textbelowpatch", "TextBelowPatch", T::Flag, {}, "0"));
  } else if (e == "ruler") {
    p.push_back(P("orientation", "Orientation", T::Choice,
                  {"horizontal", "vertical", "horizontalmirrored", "verticalflipped"}, "horizontal"));
  } else if (e == "datagrid") {
    // The one kind whose picture starts unstretched.
    AddPictureLayout(p, false);
    p.push_back(P("gridtype", "GridType", T::Choice, {"warpcolorway", "weftcolorway", "yarnperbeam", "heddlespershaft"},
                  "warpcolorway"));
    p.push_back(P("orientation", "Orientation", T::Choice, {"landscape", "portrait"}, "landscape"));
  } else if (e == "generallayout") {
    AddPictureLayout(p, true);
    p.push_back(P("weavezoom", "WeaveZoom", T::Number, {}, "10"));
    for (const char* k : {"usedrafting", "usepegplan", "usewarpsequence", "useweftsequence"})
      p.push_back(P(k, k, T::Flag, {}, "1"));
    p.push_back(P("uselongname", "UseLongName", T::Flag, {}, "0"));
  } else if (e == "performancecode") {
    AddPictureLayout(p, true);
    // The choices are the stored values themselves, so renaming one would orphan the reports that
    // hold it.
    p.push_back(P("code", "Code", T::Choice,
                  {"mono_stretch", "bi_stretch", "easy_care", "fast_drying_fabric", "water_repellent", "water_proof",
                   "breathable_waterproof", "breathing", "coating", "membrane", "multi_layer", "double_face",
                   "climatic", "thermal", "fleece", "stain_resistance", "anti_UV", "anti_bacterial",
                   "high_resistance", "reflecting"},
                  "mono_stretch"));
    p.push_back(P("field", "Data field", T::DataField));
  } else if (e == "care" || e == "colourtile") {
    AddPictureLayout(p, true);
    // Same key as the shape object's but with other choices; no clash arises, as an object has the
    // rows of one branch only. Care labelling adds nothing to the picture layout.
    if (e == "colourtile") p.push_back(P("shape", "Shape", T::Choice, {"none", "brush"}, "none"));
  }
  return p;
}

// Tells a memo that shows one field from a free expression. For [Article."Name":0.00] the inner
// text has ." at 7 and the closing quote at 13, so the data set is Article, the field the 4
// characters from 9, Name, and the rest :0.00. The result is Article.Name with the format 0.00.
// Plain text, or an expression such as [1 + 2], gives nullopt.
std::optional<TMemoField> MemoFieldOf(const std::string& text) {
  // [DataSet."Field"] with an optional :format, and nothing around it.
  if (text.size() < 6 || text.front() != '[' || text.back() != ']') return std::nullopt;
  const std::string inner = text.substr(1, text.size() - 2);
  const auto dot = inner.find(".\"");
  // A match at 0 would mean an empty data set name; likewise, a closing quote straight after the
  // opening one means an empty field.
  if (dot == std::string::npos || dot == 0) return std::nullopt;
  const auto close = inner.find('"', dot + 2);
  if (close == std::string::npos || close == dot + 2) return std::nullopt;
  const std::string dataSet = inner.substr(0, dot), field = inner.substr(dot + 2, close - dot - 2);
  const std::string rest = inner.substr(close + 1);
  // After the closing quote only a format may follow, so [A."x" + 1] is left as an expression.
  if (!rest.empty() && rest.front() != ':') return std::nullopt;
  // Catches expressions that merely begin before a field: in [2 * A."x"] the data set part would
  // be 2 * A, which the blanks give away. A field name with a blank is refused for the same
  // reason.
  for (const std::string& part : {dataSet, field})
    if (part.find_first_of("[]\" ") != std::string::npos) return std::nullopt;
  return TMemoField{dataSet + "." + field, rest.empty() ? std::string() : rest.substr(1)};
}

// The reverse of MemoFieldOf: Article.Name with 0.00 becomes [Article."Name":0.00]. The split is
// at the first dot, so further dots stay in the field name. Without a dot there is no data set and
// the text is empty; an empty format leaves out the colon too.
std::string MemoFieldText(const std::string& field, const std::string& format) {
  const auto dot = field.find('.');
  if (field.empty() || dot == std::string::npos) return {};
  return "[" + field.substr(0, dot) + ".\"" + field.substr(dot + 1) + "\"" + (format.empty() ? "" : ":" + format) + "]";
}

// For the "#" keys the default is ignored. A memo with a free expression gives an empty field and
// format, while "#text" still returns the whole expression; other keys are read from the object
// with the default as fallback.
std::string DesignPropertyValue(const TDesignNode& object, const std::string& key, const std::string& def) {
  if (key == "#text") return object.Text;
  if (key == "#field" || key == "#format") {
    const auto f = MemoFieldOf(object.Text);
    return f ? (key == "#field" ? f->Field : f->Format) : std::string();
  }
  return object.Get(key, def);
}

// Returns the identifier of a text, not the text itself, for the two kinds that have a notice;
// nullopt means that the object goes in without one.
std::optional<std::string> DesignInsertNotice(const std::string& kind) {
  if (kind == "care") return std::string("IDS_1950");
  if (kind == "performancecode") return std::string("IDS_1951");
  return std::nullopt;
}

