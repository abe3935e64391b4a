// Turns ".db1" cards into fabric files: each card replaces the peg plan,
// weft, regulator and density sequences of the model fabric, and the result
// is saved as a fabric named after the card. The work is done on a document
// of its own, so the fabric open in the program is never touched.
#pragma once

#include <functional>
#include <string>
#include <vector>

class TDM;

struct TDB1BatchResult {
  std::vector<std::string> Written;  // fabric files made
  std::vector<std::string> Skipped;  // existing files the user kept
  std::vector<std::string> Refused;  // cards that could not be read
  bool Cancelled = false;
  bool ModelRefused = false;
};

// The fabric file a card converts to: destination + card name without its extension + ".zqf".
std::string DB1TargetFile(const std::string& destinationFolder, const std::string& cardFile);

// settings: the program's data module, whose settings and profiles the work copies.
// progress gets 0 to 100 (and 0 at the end).
TDB1BatchResult ConvertDB1Cards(const TDM& settings, const std::string& modelFile, const std::vector<std::string>& cards,
                                const std::string& destinationFolder, int loomType,
                                const std::function<void(int)>& progress = {});
