// The yarn filter of the main window ("Tri des fils"): four criteria (count,
// material code, colour code, description), each switched on by its check
// box, with an operator and a typed text. A yarn matches when every
// criterion that is on holds; with none on, every yarn matches.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct TYarnCriterion {
  bool Active = false;        // "Activer le critère"
  std::string Operator = "="; // count: "=", "<", "=<", ">", ">=", "Like"; texts: "=", "Like"
  std::string Text;           // as typed
};

struct TYarnSearchCriteria {
  TYarnCriterion Count;        // titreCB, optitre, TitreEdit
  TYarnCriterion MaterialCode; // codematCB, opCodeMat, CodeMatEdit
  TYarnCriterion ColourCode;   // CodeCoulCB, opCodeCoul, CodeCoulEdit
  TYarnCriterion Description;  // DescriptionCB, opDescription, DescriptionEdit
};

// False for an empty text; otherwise, without case, true when one of the
// two is the start of the other.
bool TextPrefixMatch(std::string_view text, std::string_view pattern);

// A count criterion whose typed text is no number holds for no yarn.
bool YarnMatchesSearchCriteria(const TYarnSearchCriteria& criteria, const std::string& materialCode,
                               const std::string& colourCode, const std::string& description, float count);
// The count as the filter compares it with "Like": the shortest text that
// reads back as the same Single ("40", "40.1").
std::string YarnCountText(float count);

// One yarn of the yarn folder tree: the file name less its last four
// characters (the extension), and the full path.
struct TYarnFile {
  std::string Name;
  std::string Path;
  friend bool operator==(const TYarnFile&, const TYarnFile&) = default;
};
using TYarnFiles = std::vector<TYarnFile>;
