// The reader of the fabric file (".zqf", "ZQFFILEFORMAT", versions 1 to
// 32): the head, the thumbnail and preview pictures, the version byte and
// the body, which it parses into a fresh document with the version rules of
// every item. Nothing of the open fabric is touched: the data module swaps
// the document in only when the whole file was read. Every count is checked
// against the document's capacities before it sizes or indexes anything.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "document/FabricDocument.h"
#include "document/formats/CardPart.h"
#include "document/formats/FabricOptions.h"
#include "document/formats/YarnFile.h"
#include "platform/BinaryStream.h"

inline constexpr int FabricFileVersion = 32;
inline constexpr std::string_view FabricSignature = "ZQFFILEFORMAT";

// What the reader needs of the data module.
struct TFabricFileEnvironment {
  std::string DefaultYarnFolder;
  std::string DefaultYarnSubFolder = "Yarns";
  std::string IgnoredFolder;
  TYarnContext Yarns;
  TColourToLab ColourToLab = SrgbToLabBytes;
  std::uint32_t ColourSeed = 0;
  // Above 1, the virtual yarns are built on a thread of their own while the card inflates.
  int Workers = 1;
  // Percent of the body read.
  std::function<void(int)> Progress;
};

// A refused file; each message is a list of parts (keys and texts) to compose.
class EFabricFileRefused : public ERefusedValue {
public:
  explicit EFabricFileRefused(std::vector<std::vector<std::string>> messages)
      : ERefusedValue("fabric file refused"), Messages(std::move(messages)) {}
  std::vector<std::vector<std::string>> Messages;
};

// What a read gives besides the document.
struct TFabricFileContent {
  // The document read into: one with the start-up values, given by the
  // caller or made by the reader.
  std::unique_ptr<TFabricDocument> Doc;
  // Rows of an old card, given by the caller: a card read is put in their memory.
  TMatrix CardRows;
  TFabricOptions Options;  // set by the caller to the current ones: a read keeps the pressure settings
  std::shared_ptr<TDibImage> Thumbnail;
  std::shared_ptr<TDibImage> Preview;
  int Version = 0;
  // The per-dent miss list of versions 11 to 23, converted after the body.
  std::vector<std::uint8_t> OldMissDents;
  // The empty weft colour of versions 8 to 19; -1 when none.
  std::int32_t NoWeftColour = -1;
  // The yarn folder as the file gave it (versions 6 and later).
  std::optional<std::string> StoredYarnFolder;
  // Missing yarns and the other notes of the read, for the load-warning window.
  std::vector<std::string> Warnings;
  // Messages shown once the file was taken (a null reed density).
  std::vector<std::vector<std::string>> Notes;
};

class TFabricFileReader {
public:
  TFabricFileReader(std::span<const std::uint8_t> bytes, const TFabricFileEnvironment& env);

  // The whole file. Throws EFabricFileRefused with the messages to show.
  void Read(TFabricFileContent& content);
  // The head, both pictures, the version byte and body items 1 to 4: the
  // colourway count capped at 100.
  std::int32_t ReadColourwayCount();

private:
  void ReadHeadAndPictures(TFabricFileContent* content);
  int ReadVersion();
  void ReadCountsAndTechnicalData(TFabricDocument& d, TFabricFileContent& c);
  void ReadWeaveAndSequences(TFabricDocument& d, TFabricFileContent& c);
  void ReadColourwaysAndYarns(TFabricDocument& d, TFabricFileContent& c);
  // firstColourway, when given, takes the yarn's colour too.
  void ReadYarnEntry(TFabricDocument& d, TFabricFileContent& c, TParamYarnImage& record, std::string& name, TColor& colour,
                     TColor* firstColourway);
  // The card and the virtual yarns, most of opening a large fabric, are made
  // once the yarn entries are read: the yarns on a thread of their own while
  // the card inflates. A broken card is reported before a failed yarn.
  void MakeCardAndYarns(TFabricDocument& d);
  std::string ResolveYarnPath(const TFabricDocument& d, const std::string& path) const;
  void ReadDesignParts(TFabricDocument& d);
  void ReadClosingItems(TFabricDocument& d, TFabricFileContent& c);
  std::int32_t ReadRepeat(const char* what);
  // Entries that index a table of limit entries; allowed passes (no weft).
  void CheckIndices(const std::uint8_t* values, std::int32_t count, int limit, const char* what, int allowed = -1) const;
  void Progress(int percent) const;

  TBinaryReader r_;
  const TFabricFileEnvironment& env_;
  int v_ = 0;
  std::string storedFolder_, storedSubFolder_;
  // Read but not made yet: the packed card with the rows it goes to, and the
  // virtual yarns with the colours their pictures give.
  struct TYarnToBuild {
    TParamYarnImage* Record;
    TColor* Colour;
    TColor* FirstColourway;
  };
  std::optional<TPackedCard> packedCard_;
  TMatrix cardRows_;
  std::vector<TYarnToBuild> yarnsToBuild_;
};
