// The card import: a jacquard card of any format the export writes, read
// back into one card and applied to the fabric's weave, straight (one hook,
// one end) or through a machine configuration that says what every hook
// does (ground, selvedge, regulator, fringe, weft selector, function).
// Sources that other modules provide (floppies, the serial card reader) are
// reached through the installable hooks at the end.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/BinaryStream.h"
#include "production/CardFiles.h"
#include "production/JacquardMachine.h"

struct TFabricDocument;

// The last card read: one row per pick in pick order, 1 = lifted hook (the
// picture's pixel 0); the first pick is shown at the bottom.
struct TImportedCard {
  std::string Name;
  TCardBits Card;
  // JC5/JC6 cards: the zones as the file keeps them, and the JPEG pictures.
  std::vector<TJC5Zone> Zones;
  std::vector<TBytes> Pictures;
  bool Empty() const { return Card.Columns < 1 || Card.Picks < 1; }
};

enum class TCardFileKind { Unknown, JC5, Bonas, Actrom, Grosse, Bitmap, Tiff, CardFile };

// By the extension in lower case: a second character "j" or ".zc5" is a
// JC5/JC6 card; ".ep", ".s01", ".wea", ".bmp", ".tif"/".tiff", ".zqc".
TCardFileKind CardFileKindOf(const std::string& fileName);
// The open dialog's filter.
extern const char* const CardImportFilter;

// Reads the card file; throws EFileError with the reader's message. A file
// of no known kind gives an empty card. passPhrase opens ".zqc" files.
TImportedCard ReadImportCardFile(const std::string& fileName, std::string_view passPhrase);

// A Bonas card whole: a card split over ".EP", ".01", ".02", ... is read from
// every part; a missing part, or one of another card, throws EFileError
// naming it.
TCardBits ReadBonasCardFiles(const std::string& fileName);
// JC5/JC6: the zones side by side without the rounding of each to 8 hooks.
TCardBits DropJC5ZoneRounding(const TCardBits& fileCard, const std::vector<TJC5Zone>& zones);
// A row of the zone grid: "Zone n", label, first and last hook (from 1) of
// the zone in the file's rounded layout.
struct TJC5ZoneRow {
  std::string Name, Label;
  std::int32_t FirstHook = 0, LastHook = 0;
};
std::vector<TJC5ZoneRow> JC5ZoneRows(const std::vector<TJC5Zone>& zones);
// Grosse: the 64 function hooks at the end of each file row come first, and
// a set file bit is a lifted hook.
TCardBits GrosseImportCard(const TCardBits& weaRows);

// The binary lattage: 8 rows of 4 cells (0 or 255), all 255 at the start.
// Row 7 - r holds the selector pattern of weft r.
struct TBinaryLattage {
  std::array<std::array<std::uint8_t, 4>, 8> Cells;
  TBinaryLattage() {
    for (auto& row : Cells) row.fill(255);
  }
  void Toggle(int row, int column);
  // The weft of a selector pattern (cells of hooks 200 ... 203), or -1.
  int WeftOf(const std::array<std::uint8_t, 4>& pattern) const;
  // As a 4 x 8 picture file, 8 bits a pixel with a grey palette.
  TBytes ToBmp() const;
  // Throws EFileError for a picture other than 4 x 8.
  static TBinaryLattage FromBmp(std::span<const std::uint8_t> bmp);
};

// The machine configuration as the import reads it: the hook list with the
// function hooks the loom adds, and the weave column of every hook.
struct TImportConfiguration {
  TJacquardMachine Machine;
  std::vector<std::uint8_t> Hooks;
  std::vector<std::int32_t> Columns;
  bool Mirror = false, Flip = false;
  std::int32_t GroundHooks() const;
};
// Versions 12 and above are refused by the import.
inline constexpr int ImportConfigurationVersionLimit = 12;
// nullopt for a file of a newer version; throws EStreamError or
// ERefusedValue for a damaged one.
std::optional<TImportConfiguration> ParseImportConfiguration(std::span<const std::uint8_t> bytes);
// The weave column of each ground hook (code 3) by the tie-up mode; other
// entries keep column 0.
std::vector<std::int32_t> AssignImportColumns(const std::vector<std::uint8_t>& hooks, int tieUpMode, int depth);

// Throws ERefusedValue when the card, straight (no configuration) or through
// the configuration, cannot make a weave: asked before the fabric changes.
void CheckCardApplicable(const TCardBits& card, const TImportConfiguration* c);
// One hook, one end: the card's P picks and W hooks become the weave.
void ApplyCardStraight(TFabricDocument& d, const TCardBits& card);
// Through the configuration; lattage, when given, decides the wefts from
// the selector hooks 200 ... 203. Throws ERefusedValue when the card or the
// configuration cannot make a weave (no ground hook, too many picks).
void ApplyCardThroughConfiguration(TFabricDocument& d, const TCardBits& card, const TImportConfiguration& c,
                                   const TBinaryLattage* lattage);

// ---- sources of cards provided by other modules ---------------------------

// The floppy readers: the card list of the floppy in drive, and card line
// `index` of that list read over as many floppies as it takes (the reader
// asks for the next floppies itself). Each answers nullopt while no floppy
// reader is installed; a reader throws EFileError with its message.
using TFloppyCardLister = std::function<std::optional<std::vector<std::string>>(const std::string& drive)>;
using TFloppyCardReader = std::function<std::optional<TImportedCard>(const std::string& drive, int index)>;
void InstallFloppyCardReaders(TFloppyCardLister lister, TFloppyCardReader reader);
std::optional<std::vector<std::string>> ListFloppyCards(const std::string& drive);
std::optional<TImportedCard> ReadFloppyCard(const std::string& drive, int index);
