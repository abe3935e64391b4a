/*
 * Converts cards one after another on a private document that borrows the program's settings and
 * colour profiles. The model is loaded once and copied back before each card, then the card is
 * read over it and saved under the card's name. The outcome of a card goes into the result's
 * lists, and a refused card does not stop the batch.
 */
#include "production/DB1BatchImport.h"

#include "document/DM.h"
#include "platform/Files.h"
#include "platform/UserInterface.h"
#include "production/StaubliCard.h"

std::string DB1TargetFile(const std::string& destinationFolder, const std::string& cardFile) {
  std::string name = ExtractFileName(cardFile);
  // Drops four characters, the length of ".db1": "A12.db1" becomes "A12.zqf". A name of four
  // characters or fewer is kept whole.
  if (name.size() > 4) name.resize(name.size() - 4);
  return IncludeTrailingSlash(destinationFolder) + name + ".zqf";
}

TDB1BatchResult ConvertDB1Cards(const TDM& settings, const std::string& modelFile, const std::vector<std::string>& cards,
                                const std::string& destinationFolder, int loomType,
                                const std::function<void(int)>& progress) {
  TDB1BatchResult result;
  TDM work;
  work.Settings = settings.Settings;
  work.FabricOptions = settings.FabricOptions;
  work.ColourToLab = settings.ColourToLab;
  work.LabToColour = settings.LabToColour;
  work.PrinterColourToLab = settings.PrinterColourToLab;
  // The model is read once; every card starts again from this copy of it.
  if (!work.LoadFabricFile(modelFile)) {
    result.ModelRefused = true;
    return result;
  }
  const TFabricDocument model = work.Doc();
  const std::size_t n = cards.size();
  for (std::size_t a = 0; a < n && !result.Cancelled; ++a) {
    if (progress) progress(int(a * 100 / n));
    const std::string target = DB1TargetFile(destinationFolder, cards[a]);
    // Also true for a file written earlier in this batch, when two cards share a name.
    if (FileExists(target)) {
      const TAnswer answer = UI().Ask("The fabric file " + target + " already exists. Replace it?", TMsgButtons::YesNoCancel,
                                      TMsgKind::Confirmation);
      if (answer == TAnswer::Cancel) {
        result.Cancelled = true;
        break;
      }
      if (answer != TAnswer::Yes) {
        result.Skipped.push_back(target);
        continue;
      }
    }
    // Undoes whatever the previous card changed, including a card refused halfway through reading.
    work.Doc() = model;
    if (!ReadStaubliDB1File(cards[a], work, loomType)) {
      result.Refused.push_back(cards[a]);
      continue;
    }
    if (work.SaveFabricFile(target)) result.Written.push_back(target);
  }
  if (progress) progress(0);
  return result;
}
