// The jacquard design around the open fabric's point paper: the generation
// state the document does not keep (composed colour weaves, per-code flags), the accessors over the weft and warp patterns, the
// card's generation, checks and its application to the fabric. The design
// itself (point paper, strips, lat table, cell weaves, card maps) stays in the
// data module's document; this class only reads and fills it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/FabricTypes.h"
#include "imaging/ZTypes.h"

class TDM;
class TDibImage;
class TZBitmap;
class TZDataBitMap;
struct TFabricDocument;

// Card cells: a warp-up point and a weft-up point.
inline constexpr std::uint8_t CardWarpUp = 34;
inline constexpr std::uint8_t CardWeftUp = 255;
// Weft-pattern codes.
inline constexpr std::uint8_t LatCodeBase = 200;
inline constexpr std::uint8_t EmptyPickCode = 253;
inline constexpr std::uint8_t StripCodeEnd = 255;
inline constexpr std::uint8_t StripMarkBase = 230;
inline constexpr std::uint8_t WarpCodeBase = 100;
// A card wider or longer than the fabric's sequences cannot be applied.
inline constexpr std::int32_t MaxCardSide = MaxSequenceEntries;

// What the shaded and photo generators take from the ribbon; the shell fills
// it before a generation, tests set it directly.
struct TCardOptions {
  bool DoubleFace = false;    // "Double face"
  bool Irregular = true;      // "Anti-Moirrage"
  bool AutoContrast = false;  // "Auto-Contraste"
  int Moirrage = 50;          // the anti-moirrage track bar, 0..100
  int Hue = 0, Saturation = 0, Lightness = 0, Contrast = 0, Black = 0;
  // A draw in 0..range-1; empty: a generator seeded once per design.
  std::function<int(int)> Random;
};

// The 256 entries every card map carries (warp colours, weft colours, marks, greys).
TPalArray BuildCardPalette(const TFabricDocument& doc);

class TJacquardDesign {
public:
  explicit TJacquardDesign(TDM& dm);
  ~TJacquardDesign();
  TJacquardDesign(const TJacquardDesign&) = delete;
  TJacquardDesign& operator=(const TJacquardDesign&) = delete;

  TDM& Dm() { return dm_; }
  TFabricDocument& Doc();
  const TFabricDocument& Doc() const;

  // The index tables map a colour's warp and lat codes to the warp and lat of
  // its cell weaves (the lisage grid's links). The document keeps them, so
  // they are saved with the lisage and follow the open fabric; identity in a
  // new fabric. Reads give the entry generation may use: one outside 0..15 or
  // past the fabric's layers, which the grid never writes but a file may
  // hold, serves as the identity.
  using TCellIndexTable = std::array<std::array<std::int32_t, 16>, 256>;
  std::int32_t LatCellIndex(int colour, int lat) const;
  std::int32_t WarpCellIndex(int colour, int warp) const;
  TCellIndexTable LatCellTable() const;
  TCellIndexTable WarpCellTable() const;
  void SetLatCellIndex(int colour, int lat, std::int32_t cell);
  void SetWarpCellIndex(int colour, int warp, std::int32_t cell);

  // Generation state.
  std::array<std::shared_ptr<TDibImage>, 256> ColourWeaves;
  std::array<std::array<bool, 16>, 256> WarpCellIndexUsed{};
  std::array<bool, 16> WarpSharesDent{};
  std::array<bool, 16> LatRemovalMask{};
  // The point-paper form's "double the selvedge weaves on regulator stops".
  bool DoubleSelvedgesOnRegulator = false;
  // Set by a cancel control; the complex generation clears it and stops on it.
  bool GenerationCancelled = false;
  // The complex cards through the per-colour layer (colours x cells): the
  // reference the one-pass generation is checked against.
  bool UseLiteralComplexPath = false;
  // How the one-pass complex and damask cards fill their cells: cell by cell
  // through the weaves, or from rows of the weaves laid out along the card
  // once, a run of ends of one colour at a time. Auto takes the rows where
  // they are small beside the card; the same card either way.
  enum class TCardFill { Auto, Cells, Rows };
  TCardFill CardFill = TCardFill::Auto;
  TCardOptions CardOptions;
  // Per card pick (from the bottom), the weft-pattern row (top-down) it was
  // made from; the selvedges follow the card through it.
  std::vector<std::int32_t> CardPickPatternRows;

  // Hooks of the windows above; each may stay empty.
  std::function<void()> LayoutCartonViews;
  std::function<void()> ClosePointPaperForm;
  std::function<void()> CloseColourwayForm;
  // Progress of long loops (index, count); the data module's status bar when empty.
  std::function<void(std::int64_t, std::int64_t)> StepProgress;

  // Accessors over the weft pattern (rows top-down) and the warp pattern.
  std::int32_t GetLatCount(int row) const;
  std::int32_t GetLatCode(int row, int i) const;
  std::int32_t GetLineDensityCode(int row) const;
  std::int32_t GetLineSelvedgeCode(int row) const;
  // The selvedge and density marks of a pick's strip row from its pattern row
  // (the plain mark without a pattern); an empty pick is marked 253, 254.
  void MarkPickStrip(std::uint8_t* strip, bool patterned, int patternRow, bool empty) const;
  std::int32_t GetWarpCodeCount(int end) const;
  std::int32_t GetWarpCode(int end, int i) const;
  void BuildLatTable();
  std::int32_t GetLatCodeCount() const;
  bool IsUniformLattage() const;
  bool AllColoursCompound() const;
  bool AllColourWeavesReady() const;
  void ClearColourWeaves();
  // Lines counted from the bottom, both inclusive.
  void RemoveMarkedLats(int fromLine, int toLine);
  bool HasSelvedgeWeaves() const;
  std::int32_t MaxSelvedgeWeaveWidth() const;
  void ClearFinalWeaveMaps();
  void CloseJacquardDesign();

  // The card (CardGeneration.cpp).
  void GenerateCarton(bool refresh, bool quiet);
  bool ValidateLattage();
  void GenerateDamask(bool refresh, bool quiet);
  void GenerateComplex(bool refresh, bool quiet);
  void GenerateComplexByColourWeaves(bool refresh, bool quiet, bool useColourWeaves);
  void GenerateShaded(bool refresh, bool quiet);
  // Kind 3: refuses a design that is not 24-bit.
  void GeneratePhoto(bool refresh, bool quiet);
  // Kind 4: needs the separated layer of the design's size.
  bool HoldsColourShadeLayer() const;
  void GenerateColourShade(bool refresh, bool quiet);
  void GenerateColourShadeCompound(bool refresh, bool quiet);
  // False when the colour's weave cannot be composed (the entry stays empty).
  bool ComposeColourWeave(int colour);

  // Applying (CardApply.cpp). ask: IDS_1763 first, as "Valider" does; the
  // export applies the card it made without asking.
  void ApplyFinalWeaveToFabric(bool ask = true);
  void AskClearFinalWeave();
  // The fabric weaves the design as it stands: its card was applied since
  // the design's last change and the fabric's weave was not changed since.
  bool FabricWeavesCurrentCard() const;
  // Before a card leaves for a machine: the card is made and applied when
  // the fabric's is missing or out of date. False when no card could be made
  // (the generator's message, then JacCardNotMade, were shown). A jacquard
  // fabric without a design keeps the card it has.
  bool EnsureFabricWeavesCard();

  // Selvedges and support routines (Selvedges.cpp).
  void GenerateSelvedges();
  bool CheckLineSelvedgeCodes() const;
  bool CheckSelvedgeWeaveSequence() const;
  void CompressWeaveRepeat();

private:
  struct TCardLayout;
  struct TCardCellCounters;
  void Progress(std::int64_t index, std::int64_t count);
  bool CheckStripSizes(bool quiet);
  // designBlocks: the design's fingerprint blocks, taken in the same pass;
  // aside: work done on the calling thread meanwhile.
  bool DesignColoursInPalette(bool quiet, int& paletteSize, std::vector<std::uint64_t>* designBlocks = nullptr,
                              const std::function<void()>& aside = {});
  // The card's inputs are card.Inputs where taken already.
  void InstallCard(TCardLayout& card, bool refresh);
  // Card ends and picks of a multi-warp design; false for bad codes (named when report).
  bool LayOutComplexCard(TCardLayout& card, bool report);
  // The complex card's maps, its lat picks and its multi-warp end strip.
  // filled false: the caller writes every row of the card and the preview;
  // strips false: the caller makes the strips, through MakeComplexStrips.
  void AllocateComplexCard(TCardLayout& card, bool filled = true, bool strips = true);
  void MakeComplexStrips(TCardLayout& card);
  // Every cell weave the complex card reads is there; IDS_1750 names the first colour without.
  bool ComplexCellWeavesReady(const TCardLayout& card, int palette, bool quiet);
  // The design's rows as the fill reads them: per row its highest colour and
  // per block of rows its fingerprint.
  struct TDesignCheck {
    std::vector<std::uint8_t> Tops;
    std::vector<std::uint64_t> Blocks;
  };
  // aside: work of the card's that needs none of its rows, done once on one
  // of the threads while the others fill. check: the design's colours and
  // fingerprint taken in the fill's pass (not on the literal path), the card
  // left to be dropped where a colour is past the palette.
  void FillComplexCard(TCardLayout& card, bool literal, const std::function<void()>& aside = {}, TDesignCheck* check = nullptr);
  // A refused card's maps that came from the card before stay for the next card.
  void KeepSpareMaps(TCardLayout& card);

  int DrawRandom(int range);
  // What the card is made from, and what applying it wrote; 0: nothing yet.
  // designBlocks: the design's blocks taken already; beside: the
  // CardInputsBesideDesign taken already, as the card's fill runs.
  std::uint64_t CardInputsFingerprint(const std::vector<std::uint64_t>* designBlocks = nullptr, std::uint64_t beside = 0) const;
  // Every input of the card but the design.
  std::uint64_t CardInputsBesideDesign() const;
  std::uint64_t FabricCardFingerprint() const;

  TDM& dm_;
  std::uint64_t cardInputs_ = 0;     // of the card in FinalWeaveMap
  std::uint64_t appliedInputs_ = 0;  // of the card last applied
  std::uint64_t appliedFabric_ = 0;  // of the fabric right after
  std::uint64_t randomState_ = 0;  // 0: not seeded yet
  // The maps of the card before the one installed: the next card of the same
  // size writes them again instead of faulting in fresh disk files.
  std::shared_ptr<TZDataBitMap> spareCard_, sparePreview_;
};

// The cell of weave column x, row y counted from the weave's bottom, both
// wrapped; weaves are 8-bit pictures (0 warp up).
std::uint8_t WeaveCellFromBottom(const TDibImage& weave, std::int64_t x, std::int64_t y);
bool WeaveInUse(const std::shared_ptr<TDibImage>& weave);
