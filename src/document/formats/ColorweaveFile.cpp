// A chunk is a 4-letter tag, the marker "DATA" 10 bytes after the tag's
// first byte and its content 30 bytes after it (32 for the colourway, name
// and article chunks). Tags are looked for onward only: a chunk placed
// before one read earlier is never found, as in the files' own program.
#include "document/formats/ColorweaveFile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>

#include "document/DMServices.h"
#include "document/FabricDocument.h"
#include "document/formats/PegPlanCardFile.h"
#include "platform/BinaryStream.h"
#include "platform/Errors.h"
#include "platform/TextCodec.h"

namespace {

// Fills a reset document from tagged chunks. One scan holds the reader, and the reader's position
// is the state the steps share: a search starts from it, and the function for the found chunk
// seeks to the content and leaves the position behind what it read. The order of the chunks also
// carries values forward: the drafting resizes the peg plan and gives the selvedge ends that the
// sequences need, the sequences give the colour counts that divide the yarn chunks, and the
// technical values are used again by the article chunk.
constexpr std::uint64_t ColorweaveContent = 30;
constexpr std::uint64_t ColorweaveWideContent = 32;
// One colourway's yarn entry in the colourway chunks: 51 bytes of text and a filler.
constexpr std::int32_t ColorweaveYarnEntry = 52;

// Pairs the raw bytes, for comparing tags at any offset, with a reader over the same bytes. Both
// are views, so the file's bytes must outlive the scan.
class TColorweaveScan {
public:
  explicit TColorweaveScan(std::span<const std::uint8_t> bytes) : bytes_(bytes), r_(bytes) {}

  // Returned by reference: a seek made by a chunk function moves the start of the next Find.
  TBinaryReader& Reader() { return r_; }
  std::span<const std::uint8_t> Bytes() const { return bytes_; }

  // The next chunk of tag (its first `compared` letters) from the current
  // position; without one the position goes to the end and nothing is found.
  std::optional<std::uint64_t> Find(std::string_view tag, std::size_t compared = 4) {
    const std::uint64_t size = bytes_.size();
    // A hit does not move the position; the caller seeks from the returned offset. The bound keeps
    // the comparison of up to four letters inside the file.
    for (std::uint64_t p = r_.Position(); p + 4 < size; ++p) {
      if (std::memcmp(bytes_.data() + p, tag.data(), compared) != 0) continue;
      // Tag letters that happen to stand in a text are passed over for lack of the marker. A tag
      // at 100 needs "DATA" at 110 to 113, so at least 114 bytes.
      if (p + 14 <= size && std::memcmp(bytes_.data() + p + 10, "DATA", 4) == 0) return p;
    }
    // With the position at the end each later Find misses too, so one absent chunk also hides
    // those asked for after it.
    r_.Seek(size);
    return std::nullopt;
  }

  // Moves back after a chunk whose reading ends past its last byte.
  void StepBack(std::uint64_t count) { r_.Seek(r_.Position() >= count ? r_.Position() - count : 0); }

  // A fixed-width text as its bytes, NULs blanked; fillerToBlank also blanks
  // the 0xCC filler of unused names.
  std::string RawText(std::size_t count, bool fillerToBlank = false) {
    auto span = r_.ReadSpan(count);
    std::string raw(reinterpret_cast<const char*>(span.data()), span.size()), blank;
    ReplaceNulsWithBlanks(raw, blank);
    // Done on the file's bytes, because after the conversion to UTF-8 the filler is no longer a
    // single byte 0xCC.
    if (fillerToBlank) std::replace(blank.begin(), blank.end(), '\xCC', ' ');
    return blank;
  }
  std::string Text(std::size_t count, bool fillerToBlank = false) { return AnsiToUtf8(RawText(count, fillerToBlank)); }

  // Refuses NaN and the infinities before they reach the width and density arithmetic; zero and
  // negative values pass.
  float Single(const char* what) {
    const float v = r_.ReadSingle();
    if (!std::isfinite(v)) throw ERefusedValue(std::string(what) + " is not a number");
    return v;
  }

private:
  std::span<const std::uint8_t> bytes_;
  TBinaryReader r_;
};

std::string ColorweaveTrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::int32_t ColorweaveCount(std::int32_t value, std::int32_t low, std::int32_t high, const char* what) {
  if (value < low || value > high)
    throw ERefusedValue(std::string(what) + " " + std::to_string(value) + " out of range");
  return value;
}

// A colour number of the file (1 and up) as a slot: 0 would wrap to 255.
std::uint8_t ColorweaveSlot(std::uint8_t value) {
  if (value < 1 || value > MaxColourSlots) throw ERefusedValue("colour " + std::to_string(value) + " out of range");
  return std::uint8_t(value - 1);
}

// Entry 0 is 0 and its byte is skipped; then 0 or 32 keep the dent, 128 or
// 160 change it, any other byte leaves the entry as it was.
template <class Entry>
void ColorweaveDenting(TBinaryReader& r, std::int32_t count, Entry entry) {
  // A selvedge without ends has no denting bytes, so not even the skipped first byte may be taken.
  if (count < 1) return;
  entry(0) = 0;
  r.Skip(1);
  std::uint8_t current = 0;
  for (std::int32_t k = 1; k < count; ++k) {
    const std::uint8_t b = r.ReadU8();
    // The bytes 0, 128, 32, 160 after the skipped one give the entries 0, 0, 1, 1, 0.
    if (b == 128 || b == 160) current = std::uint8_t(1 - current);
    else if (b != 0 && b != 32) continue;
    entry(k) = current;
  }
}

std::int32_t ColorweaveWarpColoursUsed(const TFabricDocument& d) {
  // At least one entry is looked at, so the maximum below has an element to point to. Slots count
  // from 0: a highest slot of 3 means four colours.
  const std::int32_t r = std::clamp(d.WarpRepeat, 1, MaxSequenceEntries);
  return std::clamp(1 + *std::max_element(d.WarpSequence.data(), d.WarpSequence.data() + r), 1, MaxColourSlots);
}

std::int32_t ColorweaveWeftColoursUsed(const TFabricDocument& d) {
  const std::int32_t r = std::clamp(d.WeftRepeat, 1, MaxSequenceEntries);
  // Entries of 255 do not count as a colour. If nothing else is found, top stays -1 and the clamp
  // returns 1.
  int top = -1;
  for (std::int32_t i = 0; i < r; ++i)
    if (d.WeftSequence[std::size_t(i)] != 255) top = std::max<int>(top, d.WeftSequence[std::size_t(i)]);
  return std::clamp(top + 1, 1, MaxColourSlots);
}

void ColorweavePegPlan(TColorweaveScan& s, std::uint64_t at, TFabricDocument& d, bool inverted) {
  TBinaryReader& r = s.Reader();
  r.Seek(at + ColorweaveContent);
  d.WeaveName = s.Text(25);
  const std::int32_t picks = ColorweaveCount(r.ReadU16(), 1, MaxSequenceEntries, "peg plan picks");
  const std::int32_t shafts = ColorweaveCount(r.ReadU8(), 1, MaxCardShafts, "shaft count");
  r.Skip(1);
  // Checked before the rows are allocated, so a short file cannot claim a long plan.
  if (std::uint64_t(picks) * 4 > r.Remaining()) r.Fail("peg plan past the end");
  d.PegPlanPicks = picks;
  d.ShaftCount = shafts;
  d.PegPlan.assign(std::size_t(picks), std::vector<std::uint8_t>(std::size_t(shafts), 1));
  for (auto& row : d.PegPlan) {
    r.Skip(2);
    const std::uint16_t bits = r.ReadU16();
    // The lowest bit is the file's first shaft and a set bit clears the point. With 8 shafts, bits
    // 0x0005 clear columns 0 and 2, or 7 and 5 when inverted.
    for (int i = 0; i < std::min(shafts, 16); ++i)
      if (bits & (1u << i)) row[std::size_t(inverted ? shafts - 1 - i : i)] = 0;
  }
  // Passes over a block as large as the plan just read and two more bytes, 34 bytes for 8 picks,
  // to reach the regulator.
  r.Skip(std::uint64_t(picks) * 4 + 2);
  d.RegulatorRepeat = picks;
  for (std::int32_t p = 0; p < picks; ++p) d.RegulatorSequence[std::size_t(p)] = r.ReadU8() == 32 ? 1 : 0;
}

void ColorweaveDrafting(TColorweaveScan& s, std::uint64_t at, TFabricDocument& d, bool inverted) {
  TBinaryReader& r = s.Reader();
  r.Seek(at + ColorweaveContent);
  d.DraftingName = s.Text(24);
  // This count has its high byte first. It is read in a statement of its own because the order of
  // two reads within one expression is not fixed.
  const std::uint16_t high = r.ReadU8();
  const std::int32_t shafts = ColorweaveCount(std::int32_t(high << 8 | r.ReadU8()), 1, MaxCardShafts, "shaft count");
  r.Skip(4);
  const std::int32_t repeat = ColorweaveCount(r.ReadU16(), 1, MaxSequenceEntries, "drafting repeat");
  const std::int32_t left = ColorweaveCount(r.ReadU16(), 0, MaxSelvedgeEnds, "left selvedge ends");
  const std::int32_t right = ColorweaveCount(r.ReadU16(), 0, MaxSelvedgeEnds, "right selvedge ends");
  d.ShaftCount = shafts;
  d.DraftingRepeat = d.DentingRepeat = repeat;
  d.LeftSelvedgeEnds = left;
  d.RightSelvedgeEnds = right;
  // The plan keeps one column per shaft of the drafting.
  ResizeMatrix(d.PegPlan, d.PegPlanPicks, shafts, 1);
  // Turns the file's shaft, counted from 1, into an index. With 8 shafts, 3 gives 2, or 5 when
  // inverted, which matches the inverted columns of the peg plan. Zero gives 0 either way, and an
  // inverted number above the shaft count gives -1.
  auto shaft = [&](std::uint8_t v) -> std::int32_t {
    if (v == 0) return 0;
    return inverted ? std::max(shafts - v, -1) : v - 1;
  };
  for (std::int32_t e = 0; e < left; ++e) d.LeftSelvedgeDrafting[std::size_t(e)] = shaft(r.ReadU8());
  for (std::int32_t e = 0; e < right; ++e) d.RightSelvedgeDrafting[std::size_t(e)] = shaft(r.ReadU8());
  for (std::int32_t e = 0; e < repeat; ++e) d.Drafting[std::size_t(e)] = shaft(r.ReadU8());
  ColorweaveDenting(r, left, [&](std::int32_t k) -> std::uint8_t& { return d.LeftSelvedgeDenting[std::size_t(k)]; });
  ColorweaveDenting(r, right, [&](std::int32_t k) -> std::uint8_t& { return d.RightSelvedgeDenting[std::size_t(k)]; });
  ColorweaveDenting(r, repeat, [&](std::int32_t k) -> std::uint8_t& { return d.Denting[std::size_t(k)]; });
}

void ColorweaveColours(TBinaryReader& r, std::uint64_t at, std::array<TColor, MaxColourSlots>& colours) {
  r.Seek(at + ColorweaveContent);
  for (int k = 0; k < 16; ++k) {
    const auto rgb = r.ReadSpan(3);
    colours[std::size_t(k)] = RGBColor(rgb[0], rgb[1], rgb[2]);
  }
}

void ColorweaveSequences(TBinaryReader& r, std::uint64_t at, TFabricDocument& d) {
  r.Seek(at + ColorweaveContent);
  r.Skip(2);
  d.BodyEnds = r.ReadU16();
  d.TotalEnds = d.LeftSelvedgeEnds + d.BodyEnds + d.RightSelvedgeEnds;
  // The head names the weft repeat before the warp repeat, while below the warp sequence comes
  // before the weft sequence.
  const std::int32_t weft = ColorweaveCount(r.ReadU16(), 1, MaxSequenceEntries, "weft repeat");
  const std::int32_t warp = ColorweaveCount(r.ReadU16(), 1, MaxSequenceEntries, "warp repeat");
  r.Skip(6);
  // The chunk does not repeat the selvedge ends: the counts come from the drafting chunk, which
  // must have been read before, or the sequences would start at the wrong byte.
  for (std::int32_t e = 0; e < d.LeftSelvedgeEnds; ++e) d.LeftSelvedgeColours[std::size_t(e)] = ColorweaveSlot(r.ReadU8());
  for (std::int32_t e = 0; e < d.RightSelvedgeEnds; ++e) d.RightSelvedgeColours[std::size_t(e)] = ColorweaveSlot(r.ReadU8());
  for (std::int32_t e = 0; e < warp; ++e) d.WarpSequence[std::size_t(e)] = ColorweaveSlot(r.ReadU8());
  for (std::int32_t p = 0; p < weft; ++p) d.WeftSequence[std::size_t(p)] = ColorweaveSlot(r.ReadU8());
  d.WarpRepeat = warp;
  d.WeftRepeat = weft;
}

void ColorweaveTechnical(TColorweaveScan& s, std::uint64_t at, TFabricDocument& d) {
  TBinaryReader& r = s.Reader();
  r.Seek(at + ColorweaveContent);
  const std::uint16_t weavingIn = r.ReadU16();
  d.BeamWeavingIn[0] = r.ReadU16();
  d.BeamWeavingIn[1] = r.ReadU16();
  d.ReedNumber = s.Single("reed number") / 100.0L;
  r.Skip(4);
  // The list follows the file's order. The drafting and weave names read from their own chunks are
  // replaced here.
  for (std::string* text : {&d.DraftingName, &d.WeaveName, &d.DesignName, &d.ArticleTexts[1], &d.CustomerText})
    *text = s.Text(25);
  d.WeftDensities[0] = s.Single("weft density") / 100.0L;
  r.Skip(4);
  d.ReedSpace = s.Single("reed space");
  // The reed space times 100, less the weaving-in percentage: 5 and 1.5 give 95 x 1.5 = 142.5.
  d.RawWidth = d.FinishedWidth = (100.0L - weavingIn) * d.ReedSpace;
  r.Skip(4 + 12);
  d.BeamWarpLoss[0] = r.ReadU16();
  d.BeamWarpLoss[1] = r.ReadU16();
}

// One yarn name per colourway and colour slot: two 25-letter halves and ".fil".
void ColorweaveYarns(TColorweaveScan& s, std::uint64_t at, TFabricDocument& d, std::int32_t colours,
                     TLazyHeapArray<std::array<std::string, MaxColourSlots>, MaxColourways>& files) {
  TBinaryReader& r = s.Reader();
  r.Seek(at + 6);
  const std::int32_t length = r.ReadU16();
  // The colour count is a divisor below.
  if (colours < 1) throw ERefusedValue("no colours for the yarns");
  // A length below the chunk head is no chunk: it would count colourways backwards.
  if (length < 30) throw ERefusedValue("colourway chunk length " + std::to_string(length) + " out of range");
  // With 4 colours a colourway takes 4 x 52 = 208 bytes, so a length of 446 gives (446 - 30) / 208
  // = 2 colourways. The weft chunk, read after the warp's, sets the count again.
  d.ColourwayCount = ColorweaveCount((length - 30) / (colours * ColorweaveYarnEntry), 0, MaxColourways, "colourway count");
  r.Seek(at + ColorweaveWideContent);
  for (std::int32_t c = 0; c < d.ColourwayCount; ++c)
    for (std::int32_t k = 0; k < colours; ++k) {
      // The halves are cut in the file's bytes, before they become UTF-8.
      const std::string text = s.RawText(51);
      r.Skip(1);
      // The halves are trimmed apart and joined by one blank: "LINEN" and "20/2", both padded to
      // 25, become "LINEN 20/2.fil".
      files[std::size_t(c)][std::size_t(k)] = ColorweaveTrimRight(AnsiToUtf8(text.substr(0, 25))) + " " +
                                              ColorweaveTrimRight(AnsiToUtf8(text.substr(25, 25))) + ".fil";
    }
}

std::string ColorweaveName(TColorweaveScan& s) {
  return ColorweaveTrimRight(s.Text(20, true));
}

void ColorweaveNames(TColorweaveScan& s, std::uint64_t at, TFabricDocument& d) {
  TBinaryReader& r = s.Reader();
  r.Seek(at + ColorweaveWideContent);
  // Warp and weft names alternate, 20 letters and 2 skipped bytes each, so a pair takes 44 bytes.
  for (std::size_t k = 0; k < 50; ++k) {
    d.ColourwayWarpNames[k] = ColorweaveName(s);
    r.Skip(2);
    d.ColourwayWeftNames[k] = ColorweaveName(s);
    r.Skip(2);
  }
}

void ColorweaveArticle(TColorweaveScan& s, std::uint64_t at, TFabricDocument& d, bool brevelle) {
  TBinaryReader& r = s.Reader();
  r.Seek(at + ColorweaveWideContent);
  d.ArticleTexts[2] = s.Text(25);
  d.ArticleTexts[3] = s.Text(200);
  d.ArticleTexts[4] = s.Text(200);
  d.DraftingMemo = TextLines(s.Text(332));
  d.WarpingMemo = TextLines(s.Text(300));
  d.WeavingMemo = TextLines(s.Text(300));
  d.ArticleTexts[5] = s.Text(300);
  r.Skip(300);
  d.FinishingMemo = TextLines(s.Text(482));
  d.ArticleTexts[6] = s.Text(25);
  d.ArticleTexts[7] = s.Text(25);
  if (!brevelle) return;
  const std::uint64_t end = r.Position();
  // The width lies at 457 bytes from the tag, inside the texts already read, hence the way back
  // and the return to end afterwards.
  r.Seek(at + 14 + 443);
  d.RawWidth = s.Single("raw width");
  if (d.RawWidth == 0) d.FinishedWidth = 160.0L;
  // Relies on the technical chunk having filled this entry earlier.
  d.Shrinkage = d.BeamWeavingIn[1];
  r.Seek(end);
}

}  // namespace

// The length stays the same, which the cutting of fixed-width fields by byte position relies on,
// and text behind a NUL is kept.
void ReplaceNulsWithBlanks(const std::string& text, std::string& out) {
  out = text;
  std::replace(out.begin(), out.end(), '\0', ' ');
}

void ReadColorweaveFile(std::span<const std::uint8_t> bytes, TFabricDocument& d, const TColorweaveOptions& options) {
  TColorweaveScan s(bytes);
  TBinaryReader& r = s.Reader();
  const auto cart = s.Find("CART");
  if (cart) ColorweavePegPlan(s, *cart, d, options.InvertedShafts);
  const auto rent = s.Find("RENT");
  if (rent) {
    ColorweaveDrafting(s, *rent, d, options.InvertedShafts);
    // Find starts at the reader's position, so a tag beginning on the last byte read would
    // otherwise be missed.
    s.StepBack(1);
  }
  if (const auto at = s.Find("COTC")) ColorweaveColours(r, *at, d.WarpColours);
  if (const auto at = s.Find("COTT")) ColorweaveColours(r, *at, d.WeftColours);
  const auto wcon = s.Find("WCON");
  if (wcon) ColorweaveSequences(r, *wcon, d);
  // The reset emptied the peg plan: a file without these three is no fabric.
  if (!cart || !rent || !wcon) throw ERefusedValue("the peg plan, drafting or colour sequences are missing");
  if (const auto at = s.Find("IFE", 3)) ColorweaveTechnical(s, *at, d);
  // Must follow the sequences and precede the yarns, whose chunk length is divided by this count.
  d.WarpColourCount = ColorweaveWarpColoursUsed(d);
  if (const auto at = s.Find("VARC")) {
    ColorweaveYarns(s, *at, d, d.WarpColourCount, d.WarpYarnFiles);
    s.StepBack(3);
  }
  d.WeftColourCount = ColorweaveWeftColoursUsed(d);
  if (const auto at = s.Find("VART")) {
    ColorweaveYarns(s, *at, d, d.WeftColourCount, d.WeftYarnFiles);
    s.StepBack(3);
  }
  if (const auto at = s.Find("NOMV")) {
    ColorweaveNames(s, *at, d);
    s.StepBack(3);
  }
  if (const auto at = s.Find("CTIS")) ColorweaveArticle(s, *at, d, options.BrevelleVariant);
  // The waste stands before each "LOOK" tag, wherever it lies; the last one holds.
  for (std::uint64_t p = 4; p + 4 <= bytes.size(); ++p)
    if (std::memcmp(bytes.data() + p, "LOOK", 4) == 0) {
      // p starts at 4, so the four bytes before the tag exist. No chunk is searched for after
      // this, so the shared position may be moved freely.
      r.Seek(p - 4);
      d.WeftWaste = s.Single("weft waste");
    }
}
