// The jacquard card files the controllers read: JC5/JC6 (".jc5", split in
// numbered parts, or one gzip member ".zc5"), Bonas ".EP", Actrom ".S01"
// pairs, Grosse ".wea", the program's own enciphered ".zqc" and the bare JC3
// and JC4 floppy images. Each writer gives the files as bytes (the caller
// saves them through the atomic write), each reader takes the bytes and
// refuses, with a message, what its writer would not have written.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/BinaryStream.h"
#include "platform/Crypto.h"

class TDibImage;

// The widest card the readers take; its picks are bounded by MaxCardPicks
// (the fabric's sequences).
inline constexpr std::int32_t MaxCardHooks = 65535;

// A card: one row per pick in pick order, one bit per column, the first
// column in the most significant bit, 1 = lifted. Rows take whole bytes.
struct TCardBits {
  std::int32_t Columns = 0;
  std::int32_t Picks = 0;
  std::vector<std::uint8_t> Rows;

  std::size_t RowBytes() const { return (std::size_t(Columns) + 7) / 8; }
  void Resize(std::int32_t columns, std::int32_t picks);
  bool Lifted(std::int32_t pick, std::int32_t column) const;
  void SetLifted(std::int32_t pick, std::int32_t column, bool lifted);
  const std::uint8_t* Row(std::int32_t pick) const { return Rows.data() + std::size_t(pick) * RowBytes(); }
  std::uint8_t* Row(std::int32_t pick) { return Rows.data() + std::size_t(pick) * RowBytes(); }
  bool operator==(const TCardBits&) const = default;
};

// The rows of a card read where they lie: a card's own, or the scan lines
// of a 1-bit picture as CardBitsFromPicture(picture, 1, false) would copy
// them (palette index 1 lifted, pick 1 the top row), without the copy; the
// bits past the last column are left as they are, for readers that take
// only the card's columns. The card or picture outlives the view.
struct TCardRows {
  const std::uint8_t* First = nullptr;
  std::ptrdiff_t Step = 0;
  std::int32_t Columns = 0;
  std::int32_t Picks = 0;

  TCardRows(const TCardBits& c);
  explicit TCardRows(const TDibImage& picture);
  std::size_t RowBytes() const { return (std::size_t(Columns) + 7) / 8; }
  const std::uint8_t* Row(std::int32_t pick) const { return First + std::ptrdiff_t(pick) * Step; }
};

// The refusal of a card of which only part came (floppies, parts).
std::string CardNotWholeMessage(std::int64_t missingPicks, std::int64_t picks);

// The card of a 1-bit picture: liftedIndex is the palette index of a lifted
// hook; pick 1 is the top row unless pick1AtBottom.
TCardBits CardBitsFromPicture(const TDibImage& picture, int liftedIndex, bool pick1AtBottom);
// The value every pixel of a card picture holds (the palette index of a
// 1-bit picture, the byte of an 8-bit one); nothing when two differ. A card
// of one value lifts no hook, or every hook, on every pick.
std::optional<int> UniformCardValue(const TDibImage& picture);

struct TNamedFile {
  std::string Name;
  TBytes Bytes;
};
// Each file through a temporary file and a rename.
void SaveCardFiles(const std::vector<TNamedFile>& files);

std::uint8_t ReverseBits(std::uint8_t b);
std::uint32_t Checksum24(std::span<const std::uint8_t> bytes);

// gzip (one member, empty name) and its reverse; both through zlib.
TBytes GzipBytes(std::span<const std::uint8_t> data, int level = 6);
TBytes GunzipBytes(std::span<const std::uint8_t> data, std::size_t limit);

// ---- JC5 / JC6 -----------------------------------------------------------

struct TJC5Zone {
  std::int32_t KindClass = 0;  // 0..7; not stored in the file
  std::int32_t Hooks = 0;
  std::string Label;
  bool operator==(const TJC5Zone&) const = default;
};
// "Design (1344 hooks) )" and its like.
std::string JC5ZoneLabel(int kindClass, int hooks);

struct TJC5Card {
  std::string Name;
  // Columns = the sum of the zones' widths, each rounded up to 8.
  TCardBits Card;
  std::vector<TJC5Zone> Zones;
  // Encoded JPEG files: the thumbnail first, then one per colourway; empty
  // for a card without pictures.
  std::vector<TBytes> Pictures;
};

// The card name: the file name without folder, less its last four characters.
std::string JC5CardName(const std::string& fileName);
// Part i (from 1) of a split card: the name less its last two characters and i in two digits.
std::string JC5PartName(const std::string& fileName, int part);
// Picks per part of a card split for floppies.
std::int32_t JC5PicksPerPart(const TJC5Card& c);
// The parts of the card (one when not split, and always one with pictures).
std::vector<TBytes> WriteJC5Parts(const TJC5Card& c, bool split);
// Told the card bytes packed so far and their total while a card is compressed.
using TCardPackProgress = std::function<void(std::size_t done, std::size_t total)>;
// The whole card as one gzip member.
TBytes WriteZC5(const TJC5Card& c, const TCardPackProgress& progress = {});
// A card file other than ".jc5" (in any case) is one gzip member.
bool IsCompressedJC5Name(const std::string& fileName);
// The files of an export to fileName: ".jc5" split unless flashDisk, any
// other extension compressed.
std::vector<TNamedFile> WriteJC5Files(const TJC5Card& c, const std::string& fileName, bool flashDisk,
                                      const TCardPackProgress& progress = {});
// The same files as WriteJC5Files of c with c.Card =
// LayJC5CardOnZones(builderCard, builderColumns, c.Zones), each row laid on
// the zones straight into its file; c.Card is not read.
std::vector<TNamedFile> WriteJC5FilesLaidOnZones(const TJC5Card& c, const TCardRows& builderCard,
                                                 const std::vector<std::int32_t>& builderColumns,
                                                 const std::string& fileName, bool flashDisk,
                                                 const TCardPackProgress& progress = {});

struct TJC5Part {
  std::string Name;
  std::int32_t TotalPicks = 0, Part = 1, Parts = 1, FirstPick = 1;
  std::vector<TJC5Zone> Zones;  // KindClass 0: the file does not keep it
  std::vector<TBytes> Pictures;
  TCardBits Rows;  // this part's picks
};
// One file's content (plain). Throws EFileError with the reader's message.
TJC5Part ParseJC5Part(std::span<const std::uint8_t> bytes);
// A whole card from its parts, in order; the parts must join without a gap.
TJC5Card JoinJC5Parts(std::vector<TJC5Part> parts);
// The card of fileName: a name whose extension's second character is "j"
// is read plainly (with its numbered parts), any other unpacked from gzip.
TJC5Card ReadJC5CardFile(const std::string& fileName);
TJC5Card ParseZC5(std::span<const std::uint8_t> bytes);

// ---- Bonas EP ------------------------------------------------------------

std::string BonasFileName(const std::string& fileName, int file);
std::int32_t BonasPicksPerFile(std::int32_t hooks, bool flashDisk);
std::vector<TNamedFile> WriteBonasFiles(const TCardRows& c, const std::string& fileName, bool flashDisk);

struct TBonasFile {
  std::int32_t Picks = 0, TotalPicks = 0, Number = 0;
  std::string Name;
  TCardBits Rows;
};
TBonasFile ParseBonasFile(std::span<const std::uint8_t> bytes);

// ---- Actrom S01 ----------------------------------------------------------

// The description file and the data file of the chosen name ".S01".
std::vector<TNamedFile> WriteActromFiles(const TCardBits& c, const std::string& fileName);
// The description file of a chosen data file ("d" + name).
std::string ActromDescriptionName(const std::string& dataFile);
TCardBits ParseActromFiles(std::string_view description, std::span<const std::uint8_t> data);
TCardBits ReadActromCardFile(const std::string& dataFile);

// ---- Grosse WEA ----------------------------------------------------------

struct TWeaTime {
  int Year = 2000, Month = 1, Day = 1, Hour = 0, Minute = 0, Second = 0;
};
// c: the Grosse card picture, hooks + 64 columns, its bits as the Grosse
// builder sets them (1 where it puts 255); hooks in use = Columns - 64.
// The reader gives those bits back unchanged.
TBytes WriteGrosseWea(const TCardBits& c, const TWeaTime& when);
TCardBits ParseGrosseWea(std::span<const std::uint8_t> bytes);

// ---- the program's own card file ------------------------------------------

// The 1-bit card picture as a BMP file image: palette 0 black (lifted),
// 1 white, pick 1 in the bottom row.
TBytes CardBitsToBmp(const TCardBits& c);
TCardBits CardBitsFromBmp(std::span<const std::uint8_t> bmp);
// salt: 8 bytes, normally from RandomSalt().
TBytes WriteZqcCard(const TCardBits& c, std::string_view passPhrase, std::span<const std::uint8_t, 8> salt);
TBytes WriteZqcCard(const TCardBits& c, std::string_view passPhrase);
TCardBits ParseZqcCard(std::span<const std::uint8_t> bytes, std::string_view passPhrase);
std::array<std::uint8_t, 8> RandomSalt();
// RC4 over data in place, keyed by the SHA-512 of salt and pass phrase.
void EncipherCardBytes(std::span<std::uint8_t> data, std::span<const std::uint8_t> salt, std::string_view passPhrase);

// ---- the JC5/JC6 hook zones and function hooks ------------------------------

struct TJacquardMachine;
// The function hooks the loom configuration adds to a JC5/JC6 card (0 for Standard).
int JC5FunctionHookCount(const TJacquardMachine& m);
// The zones of the machine's hook table: a new zone where the kind class
// changes; with virtual functions the first (or, functions on the right,
// last) virtualHooks hooks form a function zone whatever their codes.
std::vector<TJC5Zone> BuildJC5Zones(const TJacquardMachine& m, int virtualHooks);
// The card of the builder's JC5 picture (zones placed by the builder's
// columns) laid out on the given zones; hook h keeps its place in order.
TCardBits LayJC5CardOnZones(const TCardRows& builderCard, const std::vector<std::int32_t>& builderColumns,
                            const std::vector<TJC5Zone>& zones);

// Function hooks (code 5) added in front of or after the hook table for the
// time of an export, and taken out again on every way out.
class TFunctionHookInsertion {
public:
  TFunctionHookInsertion(TJacquardMachine& m, int count);
  ~TFunctionHookInsertion();
  TFunctionHookInsertion(const TFunctionHookInsertion&) = delete;
  TFunctionHookInsertion& operator=(const TFunctionHookInsertion&) = delete;

private:
  TJacquardMachine& m_;
  int count_;
  bool right_;
  std::int32_t hooksInUse_, hookCount_;
};

// A card drawn as a BMP file: black is a lifted hook, the bottom row pick 1.
// 1-bit pictures are taken bit for bit (bit 1 white, the file's palette
// ignored); 8-bit ones through their palette, refused when the indices used
// span other than two entries; other depths by the nearer of black and white.
TCardBits ReadBmpCard(std::span<const std::uint8_t> bmp);
// A card drawn as a TIFF file, any depth the picture library reads: black
// (the nearer of black and white) is a lifted hook, the bottom row pick 1.
TCardBits ReadTiffCard(const std::string& fileName);

// ---- JC3 / JC4 floppies (JC3JC4Floppy.cpp) ----------------------------------

// The 1,474,560-byte images of bare 1.44 MB floppies: a header sector (JC4:
// and a directory sector, data from the second track), then the card as a
// bit stream, one row of hooks / 8 bytes per pick, bit 1 where the hook stays
// down, filled with $F6 after its end.
inline constexpr std::size_t JC4FloppyDataOffset = 9216;
inline constexpr std::size_t JC4FloppyDataBytes = 1465344;
inline constexpr std::size_t JC3FloppyDataOffset = 512;

struct TFloppyTime {
  int Year = 2000, Month = 1, Day = 1, DayOfWeek = 0, Hour = 0, Minute = 0;  // DayOfWeek 0 = Sunday
};
// Why the machine cannot take a JC4 or JC3 card of this many hooks and grid
// depth; nothing when it can.
std::optional<std::string> CheckJC4Card(std::int32_t hooks, std::int32_t depth, std::int32_t picks);
// The grid depth a JC4 card of this many hooks is read with, by its
// directory flags: the export writes no other.
std::int32_t JC4Grouping(std::int32_t hooks, std::uint8_t flags);
std::optional<std::string> CheckJC3Card(std::int32_t hooks, std::int32_t depth, std::int32_t picks);
// Picks a JC3 floppy holds, by heads of 1344 hooks (0 for another size).
std::int32_t JC3PicksPerFloppy(std::int32_t hooks);
// The card of the builder's JC3/JC4 picture (8 bits, pick order, 0 lifted).
TCardBits CardBitsFromJC3JC4Picture(const TDibImage& picture);
// The card's bit streams, hooks in the machines' orders across the grid.
TBytes PackJC4CardStream(const TCardBits& card, std::int32_t depth);
TBytes PackJC3CardStream(const TCardBits& card, std::int32_t depth);
// One image per floppy.
std::vector<TBytes> BuildJC4FloppyImages(const TCardBits& card, std::int32_t depth, const std::string& name,
                                         const TFloppyTime& when);
std::vector<TBytes> BuildJC3FloppyImages(const TCardBits& card, std::int32_t depth, const std::string& name,
                                         const TFloppyTime& when);
// The last cylinder a JC4 image uses (its header's end position).
int JC4LastCylinder(std::span<const std::uint8_t> image);
// Files for the maker's floppy utility: the image as one zlib stream at the
// maximum level, and back; and the file name of floppy k (from 0) of n.
TBytes CompressFloppyImage(std::span<const std::uint8_t> image);
TBytes InflateFloppyImage(std::span<const std::uint8_t> file);
std::string FloppyImageFileName(const std::string& chosen, int floppy, int floppies);

// Reading back. Each function takes one floppy's image (or its first
// cylinders for the directories) and throws EFileError for a floppy that is
// not what it claims.
enum class TFloppyCardKind { None, JC3, JC4 };
TFloppyCardKind FloppyCardKind(std::span<const std::uint8_t> floppy);

struct TJC3FloppyHeader {
  std::int32_t Hooks = 0, Picks = 0, Floppy = 1, Floppies = 1, FloppyPicks = 0;
  std::string Name, ShortName;
};
TJC3FloppyHeader ParseJC3FloppyHeader(std::span<const std::uint8_t> floppy);

struct TJC4DirectoryEntry {
  std::int32_t Hooks = 0;
  std::string Name;
  std::uint8_t Flags = 0;
  std::uint32_t Size = 0;  // card bytes
  int Cylinder = 0, Head = 0, Sector = 1;
  std::int32_t Picks() const { return Hooks > 0 ? std::int32_t(std::uint64_t(Size) * 8 / std::uint64_t(Hooks)) : 0; }
  bool FunctionCard() const;
  std::uint64_t StartOffset() const { return (std::uint64_t(Cylinder) * 36 + std::uint64_t(Head) * 18 + std::uint64_t(Sector) - 1) * 512; }
};
struct TJC4FloppyDirectory {
  int Floppy = 1, Floppies = 1;
  std::vector<TJC4DirectoryEntry> Cards;
};
// The cylinders that hold a directory of n cards.
int JC4DirectoryCylinders(int cards);
TJC4FloppyDirectory ParseJC4FloppyDirectory(std::span<const std::uint8_t> floppy);

// A card read floppy after floppy: Add takes the next floppy's card bytes
// until the card is complete; Card decodes what was gathered, and refuses
// (EFileError, saying how many picks are missing) a card that is not whole.
class TJC3CardReader {
public:
  explicit TJC3CardReader(const TJC3FloppyHeader& first);
  void Add(std::span<const std::uint8_t> floppy);
  bool Complete() const { return stream_.size() >= needed_; }
  TCardBits Card() const;

private:
  std::int32_t hooks_, picks_;
  std::size_t needed_, perFloppy_;
  TBytes stream_;
};
class TJC4CardReader {
public:
  TJC4CardReader(const TJC4DirectoryEntry& entry, int entryIndex);
  // The floppy's own directory gives the card's start on it.
  void Add(std::span<const std::uint8_t> floppy);
  bool Complete() const { return stream_.size() >= needed_; }
  TCardBits Card() const;

private:
  TJC4DirectoryEntry entry_;
  int index_;
  std::size_t needed_;
  TBytes stream_;
};
// Whole cards from the images of their floppies, in order.
TCardBits ReadJC3FloppyCard(const std::vector<TBytes>& floppies);
TCardBits ReadJC4FloppyCard(const std::vector<TBytes>& floppies, int entry);
