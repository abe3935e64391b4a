// The production readers of outside files: the card files the card import
// takes, the machine configuration it reads them through, the bare JC3 and
// JC4 floppies, the warping grid file and the frames of the serial packet
// link. What a reader takes must not break the steps that follow it.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "../FuzzTarget.h"
#include "document/FabricDocument.h"
#include "platform/Errors.h"
#include "production/CardFiles.h"
#include "production/CardImport.h"
#include "production/DirDisk.h"
#include "production/VDIDevice.h"
#include "production/WarpingGrid.h"

namespace {

// The import applies a card to the current fabric, whatever it holds: one
// document serves every input (a new one clears hundreds of megabytes).
TFabricDocument& FuzzFabric() {
  static TFabricDocument& d = *new TFabricDocument(1);
  return d;
}

// The TIFF card is read by name: a memory file holds the bytes, the same each run.
std::string FuzzTiffFile(std::span<const std::uint8_t> bytes) {
  static int fd = ::memfd_create("weave-fuzz-card", 0);
  if (fd < 0 || ::ftruncate(fd, 0) != 0) return {};
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, off_t(done));
    if (n <= 0) return {};
    done += std::size_t(n);
  }
  return "/proc/self/fd/" + std::to_string(fd);
}

// The card as the import applies it: one hook, one end.
void FuzzApplyCard(const TCardBits& card) {
  if (card.Picks < 1 || card.Columns < 1 || std::int64_t(card.Picks) * card.Columns > 1 << 20) return;
  ApplyCardStraight(FuzzFabric(), card);
}

}  // namespace

// The first byte picks the reader, as the file's extension does for the
// import (the TIFF card's seed is the picture target's TIFF behind a 7).
WEAVE_FUZZ_TARGET(cardfile) {
  if (size < 1) return 0;
  const std::span<const std::uint8_t> bytes(data + 1, size - 1);
  try {
    TCardBits card;
    switch (data[0] % 8) {
      case 0: {
        TJC5Part p = ParseJC5Part(bytes);
        std::vector<TJC5Zone> zones = p.Zones;
        TJC5Card c = JoinJC5Parts({std::move(p)});
        card = DropJC5ZoneRounding(c.Card, zones.empty() ? c.Zones : zones);
        break;
      }
      case 1: {
        const TJC5Card c = ParseZC5(bytes);
        card = DropJC5ZoneRounding(c.Card, c.Zones);
        break;
      }
      case 2: card = ParseBonasFile(bytes).Rows; break;
      case 3: {
        // The description's length in two bytes (low first), the description, the data file.
        if (bytes.size() < 2) return 0;
        const std::size_t n = std::min<std::size_t>(bytes[0] | std::size_t(bytes[1]) << 8, bytes.size() - 2);
        card = ParseActromFiles(std::string_view(reinterpret_cast<const char*>(bytes.data() + 2), n), bytes.subspan(2 + n));
        break;
      }
      case 4: card = GrosseImportCard(ParseGrosseWea(bytes)); break;
      case 5: card = ParseZqcCard(bytes, "fuzz"); break;
      case 6: card = ReadBmpCard(bytes); break;
      case 7: {
        const std::string name = FuzzTiffFile(bytes);
        if (name.empty()) return 0;
        card = ReadTiffCard(name);
        break;
      }
    }
    if (card.Rows.size() != card.RowBytes() * std::size_t(std::max(card.Picks, 0))) FuzzFind("a card's rows do not match its size");
    FuzzApplyCard(card);
  } catch (const EWeaveError&) {
  }
  return 0;
}

// The machine configuration the import reads, applied to a small card.
WEAVE_FUZZ_TARGET(importconfig) {
  try {
    const auto c = ParseImportConfiguration(std::span<const std::uint8_t>(data, size));
    if (!c) return 0;
    if (c->Hooks.size() != c->Columns.size()) FuzzFind("hooks and their columns differ in number");
    if (c->Hooks.empty() || c->Hooks.size() > 1 << 16) return 0;
    TCardBits card;
    card.Resize(std::int32_t(c->Hooks.size()), 4);
    for (std::int32_t p = 0; p < card.Picks; ++p)
      for (std::int32_t h = p % 2; h < card.Columns; h += 2) card.SetLifted(p, h, true);
    ApplyCardThroughConfiguration(FuzzFabric(), card, *c, nullptr);
    TBinaryLattage lattage;
    ApplyCardThroughConfiguration(FuzzFabric(), card, *c, &lattage);
  } catch (const EWeaveError&) {
  }
  return 0;
}

// A bare floppy: the input is the image's start, the rest filled as an
// unused floppy is ($F6), so that the fuzzer need not make 1.4 MB.
WEAVE_FUZZ_TARGET(floppy) {
  if (size > 0 && data[0] == 0x78) {
    // The maker's utility's file: the image as one zlib stream.
    try {
      InflateFloppyImage(std::span<const std::uint8_t>(data, size));
    } catch (const EWeaveError&) {
    }
    return 0;
  }
  // One image kept for every input: a fresh 1.4 MB each time costs more than the read.
  static std::vector<TBytes>& floppies = *new std::vector<TBytes>(1, TBytes(FloppyBytes));
  TBytes& image = floppies[0];
  std::fill(image.begin(), image.end(), 0xF6);
  std::memcpy(image.data(), data, std::min(size, image.size()));
  try {
    switch (FloppyCardKind(image)) {
      case TFloppyCardKind::None: break;
      case TFloppyCardKind::JC3: {
        ParseJC3FloppyHeader(image);
        FuzzApplyCard(ReadJC3FloppyCard(floppies));
        break;
      }
      case TFloppyCardKind::JC4: {
        const TJC4FloppyDirectory dir = ParseJC4FloppyDirectory(image);
        for (std::size_t i = 0; i < std::min<std::size_t>(dir.Cards.size(), 4); ++i) {
          try {
            FuzzApplyCard(ReadJC4FloppyCard(floppies, int(i)));
          } catch (const EWeaveError&) {
          }
        }
        break;
      }
    }
  } catch (const EWeaveError&) {
  }
  return 0;
}

// The warping grid (".bms"): what is read writes back to the same bytes.
WEAVE_FUZZ_TARGET(warpgrid) {
  const std::vector<std::uint8_t> bytes(data, data + size);
  const auto grid = ReadWarpingGridFile(bytes);
  if (!grid) return 0;
  if (grid->Cells.size() != std::size_t(grid->Rows) * std::size_t(grid->Columns)) FuzzFind("a grid's cells do not match its size");
  if (WriteWarpingGridFile(*grid) != bytes) FuzzFind("a warping grid does not write back the same");
  return 0;
}

// The serial link's received bytes, in two pieces through the packet
// splitter of a device whose port is never opened, and as one data frame.
WEAVE_FUZZ_TARGET(vdi) {
  const std::size_t cut = size > 0 ? data[0] % (size + 1) : 0;
  {
    TVDIDevice device;
    device.BytesReceived(data, cut);
    device.BytesReceived(data + cut, size - cut);
    (void)device.InPacket().DataAsText();
  }
  TVDIDataPacket packet;
  try {
    packet.Decode(TDynByteArray(data, data + size));
    TVDIDataPacket back;
    back.Decode(packet.Encode());
    if (back.GetData() != packet.GetData() || back.GetLast() != packet.GetLast()) FuzzFind("a data frame does not encode back");
  } catch (const EDVIReaderException&) {
  }
  return 0;
}
