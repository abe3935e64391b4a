// What the report designer offers: the object kinds of its palette with
// their captions and placeholders, the properties the engine reads of each
// kind (the inspector's rows), the data sets of each kind of run, the
// weaving functions with their declarations, the notices of inserting, and
// the data field and format of a text.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "reports/DesignTemplate.h"

// What the designer opens on: the kind of template and its data.
enum class TReportDesignKind { Normal, MultiFabric, ColourLibrary };

struct TDesignDataSet {
  std::string Name;
  std::vector<std::string> Fields;
};

// The data sets each kind of run offers: Article, Warp and Weft, or
// MultiFabric, with their fields; the colour sheets bring their own.
std::vector<TDesignDataSet> ReportRunDataSets(TReportDesignKind kind);

// A function the templates may call, as the designer lists it.
struct TDesignFunction {
  std::string Name, Declaration, Description;
};
const std::vector<TDesignFunction>& WeavingFunctions();
inline constexpr const char* WeavingFunctionsCategory = "Weaving Functions";

// An object kind the designer places.
struct TDesignObjectKind {
  const char* Element;
  const char* Caption;      // the palette's caption
  const char* Placeholder;  // shown in the empty object; empty for texts
  bool Cad;                 // in the "CAD Objects" category
};
const std::vector<TDesignObjectKind>& DesignObjectKinds();
const TDesignObjectKind* FindDesignObjectKind(const std::string& element);

// The properties the engine reads of a kind, for the inspector.
enum class TDesignPropertyType { Number, Text, Flag, Colour, Choice, Expression, DataField };
struct TDesignProperty {
  std::string Key, Caption;
  TDesignPropertyType Type = TDesignPropertyType::Text;
  std::vector<std::string> Choices;
  std::string Default;
};
std::vector<TDesignProperty> DesignProperties(const std::string& element);

inline constexpr const char* BandKindNames[] = {"ReportTitle", "PageHeader", "DetailHeader", "MasterData",
                                                "DetailData", "ReportSummary", "PageFooter"};

// A text that is one data field, [DataSet."Field"] or [DataSet."Field":format]:
// its "DataSet.Field" and format; nothing for any other text.
struct TMemoField {
  std::string Field, Format;
};
std::optional<TMemoField> MemoFieldOf(const std::string& text);
// The text of a data field ("DataSet.Field") with its format; empty field: empty text.
std::string MemoFieldText(const std::string& field, const std::string& format);
// The inspector's value of key for an object: "#text" its text, "#field"
// and "#format" the data field of its text, else the attribute or def.
std::string DesignPropertyValue(const TDesignNode& object, const std::string& key, const std::string& def);

// The notice inserting an object of this kind shows (a message key), if any.
std::optional<std::string> DesignInsertNotice(const std::string& kind);
