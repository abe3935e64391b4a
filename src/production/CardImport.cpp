/*
 * Turns a jacquard card, read from a file or through an installed floppy reader, into the weave,
 * weft, regulator and density data of a fabric document. The extension picks the parser, and the
 * card comes back as one bit per hook and pick with format padding or column shifts undone. It is
 * then applied either straight, column by column, or through a weave setting file that tells what
 * each hook does. On that second path design hooks fill the weave matrix, while the other hooks
 * are decoded pick by pick into the sequences. Applying checks the card before touching the
 * document, so a card refused there changes nothing.
 */
#include "production/CardImport.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "document/FabricDocument.h"
#include "imaging/DibImage.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/UserInterface.h"
#include "production/MachineConfigFile.h"

namespace {

std::string CardImportLower(std::string s) {
  for (auto& ch : s) ch = char(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

TBytes CardImportReadFile(const std::string& path) {
  auto bytes = ReadFileBytes(path, std::uint64_t(1) << 30);
  if (!bytes) throw EFileError("File " + path + " not found!");
  return std::move(*bytes);
}

// The function-hook buffer of a pick: b[n] is set when it holds 255.
struct TCardImportFunctions {
  std::array<std::uint8_t, MachineFunctionHookCount> B{};
  bool Set(int n) const { return B[std::size_t(n)] == 255; }
  // Both ends of the range count. The lowest set hook wins when several are set, and -1 means that
  // none is.
  int FirstSet(int from, int to) const {
    for (int n = from; n <= to; ++n)
      if (Set(n)) return n;
    return -1;
  }
  // The hook at from is the lowest bit: with hooks 16 and 18 set, Bits(16, 3) gives 1 + 4 = 5.
  int Bits(int from, int count) const {
    int v = 0;
    for (int k = 0; k < count; ++k) v |= (Set(from + k) ? 1 : 0) << k;
    return v;
  }
};

// A row of the special layout matches when it marks a column and every
// marked column's function hook is set.
bool CardImportRowMatches(const TMachineFunctionTable& t, const TCardImportFunctions& f, int row) {
  // Without this flag a row that marks no column would match every pick, since nothing in it could
  // fail.
  bool any = false;
  for (int c = 0; c < FunctionTableColumns; ++c) {
    if (!t[std::size_t(FunctionTableIndex(c, row))]) continue;
    any = true;
    if (!f.Set(c)) return false;
  }
  return any;
}

// Reads the function hooks of pick p by the layout of the configured loom and writes the sequence
// entries of that pick. It runs after the pick's other hooks, so a weft set here replaces one set
// by a selector or fringe hook. A loom without a case of its own keeps what those hooks wrote. A
// weft of 255 means no weft.
void DecodeCardImportFunctions(TFabricDocument& d, const TImportConfiguration& c, const TCardImportFunctions& f, int p) {
  const TJacquardMachine& m = c.Machine;
  const auto weft = [&](int v) { d.WeftSequence[std::size_t(p)] = std::uint8_t(v); };
  const auto density = [&](int v) {
    // The lower bound of 1 keeps the modulo from dividing by zero when the repeat is 0. On the
    // import path the repeat equals the card's picks, so the index is p itself.
    d.DensitySequence[std::size_t(p % std::max(d.DensityRepeat, 1))] = std::uint8_t(v);
  };
  const auto regulator = [&](bool on) {
    d.RegulatorSequence[std::size_t(p % std::max(d.RegulatorRepeat, 1))] = on ? 1 : 0;
  };
  // One hook per weft, counted from the start of the range: for 0 to 15, hook 3 gives weft 3, and
  // no hook gives 255.
  const auto firstOr255 = [&](int from, int to) {
    const int n = f.FirstSet(from, to);
    return n < 0 ? 255 : n - from;
  };
  // The export writes selector s as s + 1: code 0 is a pick without weft.
  const auto smitWeft = [&] {
    // Hooks 0 to 3 hold the code in binary: hooks 0 and 2 raised give 5, hence weft 4. Hook 29
    // forces no weft whatever the code says.
    const int code = f.Bits(0, 4);
    weft(code == 0 || f.Set(29) ? 255 : code - 1);
  };
  switch (m.LoomConfiguration) {
    case lcDornier:
      weft(firstOr255(0, 15));
      density(f.Bits(16, 3));
      regulator(f.Set(25));
      break;
    case lcSulzerSmit:
      smitWeft();
      break;
    case lcPicanol:
      weft(firstOr255(0, 15));
      density(f.Bits(16, 4));
      if (m.LoomModes[lmPicanol] != 0) {
        regulator(f.Set(21));
        // The export marks height index h as h + 1 on five hooks; 0 is no pile pick.
        if (const int code = f.Bits(24, 5); code != 0) {
          // The repeat is set only when a pick carries a code, so a card without pile picks leaves
          // the pile height repeat alone. A code of 7 stores height index 6.
          d.PileHeightRepeat = d.PegPlanPicks;
          d.PileHeightSequence[std::size_t(p % std::max(d.PegPlanPicks, 1))] = std::uint8_t(code - 1);
        }
      }
      break;
    case lcRubanBonas: {
      // The order is reversed here: hook 0 gives weft 5 and hook 5 gives weft 0.
      const int n = f.FirstSet(0, 5);
      weft(n < 0 ? 255 : 5 - n);
      regulator(f.Set(6));
      break;
    }
    case lcSomet: {
      // Wefts 0 to 7 lie on hooks 0 to 7, and wefts 8 to 11 on hooks 11 to 14, hence n - 3. The
      // order of the tests sets the precedence: the upper group overrides the lower, and hook 9
      // (no weft) overrides both.
      int w = firstOr255(0, 7);
      if (const int n = f.FirstSet(11, 14); n >= 0) w = n - 3;
      if (f.Set(9)) w = 255;
      weft(w);
      regulator(f.Set(8));
      break;
    }
    case lcVamatex:
      // The extended mode is exported in the SMIT layout.
      if (m.LoomModes[lmVamatex] != 0) {
        smitWeft();
        break;
      }
      weft(firstOr255(0, 15));
      density(f.Bits(16, 4));
      regulator(f.Set(23));
      break;
    case lcBonasRecommendation:
      weft(f.Set(22) ? 255 : firstOr255(0, 15));
      regulator(f.Set(16));
      break;
    case lcSpecialFunctions: {
      // Rows 1 to 16 of the table stand for wefts 0 to 15, row 17 for the regulator and rows 18 to
      // 33 for densities 0 to 15. The loops do not stop at a match, so the last matching row wins.
      // No match leaves weft 255 and density 0.
      int w = 255, dens = 0;
      for (int row = 1; row <= 16; ++row)
        if (CardImportRowMatches(m.MachineFunctionTable, f, row)) w = row - 1;
      for (int row = 18; row <= 33; ++row)
        if (CardImportRowMatches(m.MachineFunctionTable, f, row)) dens = row - 18;
      weft(w);
      density(dens);
      regulator(CardImportRowMatches(m.MachineFunctionTable, f, 17));
      break;
    }
    default:
      break;
  }
}

// A static inside the function is built on first use, so a reader can be installed at any time
// during start-up. It stays empty until InstallFloppyCardReaders fills it.
TFloppyCardLister& FloppyLister() {
  static TFloppyCardLister f;
  return f;
}
TFloppyCardReader& FloppyReader() {
  static TFloppyCardReader f;
  return f;
}

}  // namespace

const char* const CardImportFilter =
    "Stäubli Verdol JC5 (JC5;ZC5)|*.jc5;*.j??;*.zc5|Bonas (EP)|*.EP|ACTROM (S01)|*.S01|Grosse (WEA)|*.wea|"
    "Vexa-Weave Card File|*.zqc|Windows Bitmap (BMP)|*.bmp|TIFF Bitmap (TIF;TIFF)|*.tif;*.tiff|"
    "All Suported Files|*.jc5;*.j??;*.zc5;*.EP;*.S01;*.wea;*.zqc;*.bmp;*.tif;*.tiff";

TCardFileKind CardFileKindOf(const std::string& fileName) {
  const std::string ext = CardImportLower(std::filesystem::path(fileName).extension().string());
  // The extension keeps its dot, so ext[1] is its first letter: .jc5 and a numbered part such as
  // .j02 both count as JC5.
  if ((ext.size() >= 2 && ext[1] == 'j') || ext == ".zc5") return TCardFileKind::JC5;
  if (ext == ".ep") return TCardFileKind::Bonas;
  if (ext == ".s01") return TCardFileKind::Actrom;
  if (ext == ".wea") return TCardFileKind::Grosse;
  if (ext == ".bmp") return TCardFileKind::Bitmap;
  if (ext == ".tif" || ext == ".tiff") return TCardFileKind::Tiff;
  if (ext == ".zqc") return TCardFileKind::CardFile;
  return TCardFileKind::Unknown;
}

// Takes the first file of a set and finds the others through BonasFileName, until the picks
// announced by the first are filled. A lone file is returned as it is.
TCardBits ReadBonasCardFiles(const std::string& fileName) {
  TBonasFile first = ParseBonasFile(CardImportReadFile(fileName));
  // A single file says 0 for the whole card's picks and for its number.
  if (first.TotalPicks == 0 && first.Number == 0) return std::move(first.Rows);
  const auto inconsistent = [](const std::string& name) { return EFileError(LangText("BonasPartInconsistent") + name); };
  // The set must be opened at its file number 1. A first part larger than the whole is refused
  // before its rows are copied, as they would run past the card.
  if (first.Number != 1 || first.Picks > first.TotalPicks) throw inconsistent(fileName);
  TCardBits card;
  card.Resize(first.Rows.Columns, first.TotalPicks);
  const std::size_t rowBytes = card.RowBytes();
  // Rows are copied as whole bytes, which holds only while part and card have the same number of
  // columns; the checks on each part see to that before it is appended.
  const auto append = [&](const TCardBits& rows, std::int32_t at) {
    std::copy_n(rows.Rows.begin(), rowBytes * std::size_t(rows.Picks), card.Rows.begin() + std::ptrdiff_t(rowBytes * std::size_t(at)));
  };
  append(first.Rows, 0);
  std::int32_t at = first.Picks;
  // Each part holds at least one pick, so the count of parts is bounded by the picks.
  for (int t = 2; at < card.Picks; ++t) {
    const std::string name = BonasFileName(fileName, t);
    auto bytes = ReadFileBytes(name, std::uint64_t(1) << 30);
    if (!bytes) throw EFileError(LangText("BonasPartMissing") + name);
    const TBonasFile part = ParseBonasFile(*bytes);
    // The number is compared as a byte, so it wraps: part 256 must carry 0 and part 257 must carry
    // 1. The limit on part.Picks keeps the copy inside the card.
    if (part.Number != std::uint8_t(t) || part.TotalPicks != first.TotalPicks || part.Name != first.Name ||
        part.Rows.Columns != card.Columns || part.Picks < 1 || part.Picks > card.Picks - at)
      throw inconsistent(name);
    append(part.Rows, at);
    at += part.Picks;
  }
  return card;
}

TImportedCard ReadImportCardFile(const std::string& fileName, std::string_view passPhrase) {
  TImportedCard out;
  out.Name = std::filesystem::path(fileName).filename().string();
  switch (CardFileKindOf(fileName)) {
    case TCardFileKind::JC5: {
      TJC5Card c = ReadJC5CardFile(fileName);
      // The rounding must be dropped before the zones are moved out on the next line, since their
      // widths say which columns are padding.
      out.Card = DropJC5ZoneRounding(c.Card, c.Zones);
      out.Zones = std::move(c.Zones);
      out.Pictures = std::move(c.Pictures);
      break;
    }
    case TCardFileKind::Bonas: out.Card = ReadBonasCardFiles(fileName); break;
    case TCardFileKind::Actrom: out.Card = ReadActromCardFile(fileName); break;
    case TCardFileKind::Grosse: out.Card = GrosseImportCard(ParseGrosseWea(CardImportReadFile(fileName))); break;
    case TCardFileKind::Bitmap: out.Card = ReadBmpCard(CardImportReadFile(fileName)); break;
    case TCardFileKind::Tiff: out.Card = ReadTiffCard(fileName); break;
    case TCardFileKind::CardFile: out.Card = ParseZqcCard(CardImportReadFile(fileName), passPhrase); break;
    case TCardFileKind::Unknown: break;
  }
  // The weave takes one pick per sequence entry.
  if (out.Card.Picks > MaxSequenceEntries)
    throw EFileError("The card has " + std::to_string(out.Card.Picks) + " picks; a fabric holds at most " +
                     std::to_string(MaxSequenceEntries));
  return out;
}

// In the file every zone fills whole bytes, so unused columns can follow its hooks. Zones of 12
// and 8 hooks lie at file columns 0 to 11 and 16 to 23, and come out joined as columns 0 to 19.
TCardBits DropJC5ZoneRounding(const TCardBits& fileCard, const std::vector<TJC5Zone>& zones) {
  std::int32_t width = 0;
  for (const auto& z : zones) width += std::max(z.Hooks, 0);
  TCardBits c;
  c.Resize(width, fileCard.Picks);
  for (std::int32_t p = 0; p < fileCard.Picks; ++p) {
    // Two positions run side by side: from steps by the rounded width in the file, to by the true
    // hook count in the result.
    std::int32_t from = 0, to = 0;
    for (const auto& z : zones) {
      // A zone reaching past the file's last column is not read there; those hooks stay unlifted.
      for (std::int32_t k = 0; k < z.Hooks; ++k)
        if (from + k < fileCard.Columns && fileCard.Lifted(p, from + k)) c.SetLifted(p, to + k, true);
      from += (z.Hooks + 7) / 8 * 8;
      to += z.Hooks;
    }
  }
  return c;
}

// The hook ranges count from 1 and include each zone's padding: zones of 12 and 8 hooks show as 1
// to 16 and 17 to 24. They are therefore file columns, not the columns DropJC5ZoneRounding gives.
std::vector<TJC5ZoneRow> JC5ZoneRows(const std::vector<TJC5Zone>& zones) {
  std::vector<TJC5ZoneRow> rows;
  std::int32_t at = 0;
  for (std::size_t i = 0; i < zones.size(); ++i) {
    TJC5ZoneRow r;
    r.Name = "Zone " + std::to_string(i + 1);
    r.Label = zones[i].Label;
    r.FirstHook = at + 1;
    at += (zones[i].Hooks + 7) / 8 * 8;
    r.LastHook = at;
    rows.push_back(std::move(r));
  }
  return rows;
}

TCardBits GrosseImportCard(const TCardBits& weaRows) {
  TCardBits c;
  c.Resize(weaRows.Columns, weaRows.Picks);
  // Turns each row by 64 columns, so that the last 64 come first: at 1408 columns, file column 0
  // goes to 64 and column 1344 to 0. A card narrower than 64 shifts by its own width, which leaves
  // it unchanged.
  const std::int32_t w = weaRows.Columns, shift = std::min<std::int32_t>(64, w);
  for (std::int32_t p = 0; p < weaRows.Picks; ++p)
    for (std::int32_t x = 0; x < w; ++x)
      if (weaRows.Lifted(p, x)) c.SetLifted(p, (x + shift) % w, true);
  return c;
}

// ---- binary lattage ---------------------------------------------------------

void TBinaryLattage::Toggle(int row, int column) {
  // A position off the grid is ignored. Any value other than 0 becomes 0, so after a toggle the
  // cell is 0 or 255.
  if (row < 0 || row >= 8 || column < 0 || column >= 4) return;
  auto& cell = Cells[std::size_t(row)][std::size_t(column)];
  cell = cell == 0 ? 255 : 0;
}

// Wefts count from the bottom row: weft 0 is row 7 of Cells and weft 7 is row 0. Of two equal rows
// the lower weft is found, and -1 means that no row fits.
int TBinaryLattage::WeftOf(const std::array<std::uint8_t, 4>& pattern) const {
  for (int r = 0; r < 8; ++r)
    if (Cells[std::size_t(7 - r)] == pattern) return r;
  return -1;
}

TBytes TBinaryLattage::ToBmp() const {
  TDibImage pic;
  if (!pic.CreateDib(4, 8, 8, BI_RGB, 256)) throw EWeaveError("Not enough memory for the lattage");
  // With a grey palette where entry i is the grey i, a cell's byte is both index and brightness,
  // so FromBmp gets the same 0 or 255 back from the colours.
  for (std::uint32_t i = 0; i < 256; ++i) pic.SetPaletteColor(i, i << 16 | i << 8 | i);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 4; ++x) pic.GetScanLine(y)[x] = Cells[std::size_t(y)][std::size_t(x)];
  TBytes bmp;
  if (!pic.SaveToBitmap(bmp)) throw EWeaveError("The lattage picture could not be made");
  return bmp;
}

TBinaryLattage TBinaryLattage::FromBmp(std::span<const std::uint8_t> bmp) {
  TDibImage pic;
  if (!pic.LoadFromBitmap(bmp) || (pic.IsCompressed() && !pic.DecompressSilently()))
    throw EFileError("This file is not a picture");
  if (pic.GetWidth() != 4 || pic.GetHeight() != 8) throw EFileError("A binary lattage is a picture of 4 x 8 cells");
  // Any depth: each cell is 0 or 255 by the nearer of black and white.
  TBinaryLattage l;
  std::array<std::uint8_t, 4 * 3 + 16> rgb{};
  for (int y = 0; y < 8; ++y) {
    pic.RowToRgb24(y, rgb.data());
    for (int x = 0; x < 4; ++x) {
      const int sum = rgb[std::size_t(3 * x)] + rgb[std::size_t(3 * x + 1)] + rgb[std::size_t(3 * x + 2)];
      // The three channels add up to at most 765, and half of that is the border: a sum of 382
      // becomes 0, a sum of 383 becomes 255.
      l.Cells[std::size_t(y)][std::size_t(x)] = sum * 2 < 3 * 255 ? 0 : 255;
    }
  }
  return l;
}

// ---- import configuration -----------------------------------------------------

std::int32_t TImportConfiguration::GroundHooks() const {
  // This is the width of the imported weave. Hooks that virtual functions have taken over no
  // longer count.
  return std::int32_t(std::count(Hooks.begin(), Hooks.end(), HookDesign));
}

// Gives each design hook its weave column; other hooks keep 0, which their type makes meaningless.
// Outside the mixed tie-up the design hooks are simply numbered in order. In the mixed one the
// first half of each block takes the even columns and the second half the odd ones: depth 4 with 8
// design hooks gives 0, 2, 1, 3, 4, 6, 5, 7.
std::vector<std::int32_t> AssignImportColumns(const std::vector<std::uint8_t>& hooks, int tieUpMode, int depth) {
  const std::int64_t L = std::int64_t(hooks.size());
  std::vector<std::int32_t> columns(hooks.size(), 0);
  if (tieUpMode != tuMixed || depth < 2) {
    std::int32_t k = 0;
    for (std::size_t i = 0; i < hooks.size(); ++i)
      if (hooks[i] == HookDesign) columns[i] = k++;
    return columns;
  }
  // Rounded up so that an incomplete last block is walked too: 10 hooks at depth 4 make 3 blocks.
  const std::int64_t D = depth, blocks = (L + D - 1) / D;
  for (int pass = 0; pass < 2; ++pass) {
    std::int32_t next = pass;
    for (std::int64_t b = 0; b < blocks; ++b)
      for (std::int64_t j = 0; j < D / 2; ++j) {
        // Block b is column b of the grid, D hooks deep, as the export lays the tie-up.
        const std::int64_t i = D * b + pass * (D / 2) + j;
        // A skipped position does not advance next, so hooks of other types leave no gap in the
        // columns of their pass.
        if (i >= L || hooks[std::size_t(i)] != HookDesign) continue;
        columns[std::size_t(i)] = next;
        next += 2;
      }
  }
  return columns;
}

// Nothing is returned for a first byte at or above the version limit, while an empty file throws.
// The empty test must come first, because the next line reads that byte.
std::optional<TImportConfiguration> ParseImportConfiguration(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) throw EFileError("The weave setting file is empty");
  if (bytes[0] >= ImportConfigurationVersionLimit) return std::nullopt;
  TImportConfiguration c;
  c.Machine = ParseMachineConfig(bytes, TJacquardMachine{});
  const TJacquardMachine& m = c.Machine;
  c.Hooks = m.HookTypes;
  c.Mirror = m.CardExportFlags[1] != 0;
  c.Flip = m.CardExportFlags[2] != 0;
  const bool functions = (m.MachineType == mtJC6 || m.MachineType == mtJC5) && m.LoomConfiguration > lcStandard;
  const std::size_t F = functions ? std::size_t(JC5FunctionHookCount(m)) : 0;
  const bool right = m.FunctionsOnRight;
  // The export lays its grid over the list with the added function hooks, so
  // the columns are counted on that list; virtual ones take hooks in place.
  if (functions && !m.VirtualFunctions) c.Hooks.insert(right ? c.Hooks.end() : c.Hooks.begin(), F, HookFunction);
  c.Columns = AssignImportColumns(c.Hooks, m.TieUpMode, m.HookGridDepth);
  if (functions && m.VirtualFunctions) {
    // A hook table shorter than the function hook count is filled whole instead of being written
    // past its end.
    const std::size_t n = std::min(F, c.Hooks.size());
    if (right) std::fill(c.Hooks.end() - std::ptrdiff_t(n), c.Hooks.end(), HookFunction);
    else std::fill(c.Hooks.begin(), c.Hooks.begin() + std::ptrdiff_t(n), HookFunction);
  }
  return c;
}

// ---- applying the card -----------------------------------------------------------

namespace {

void CardImportCheckPicks(const TCardBits& card) {
  if (card.Picks < 1 || card.Columns < 1) throw ERefusedValue("The card is empty: nothing was imported");
  if (card.Picks > MaxSequenceEntries)
    throw ERefusedValue("The card has more picks than a fabric holds (" + std::to_string(MaxSequenceEntries) + ")");
}

// Gives the regulator and density one zeroed entry per pick. P must already have passed
// CardImportCheckPicks. The weft sequence is not touched.
void CardImportResetSequences(TFabricDocument& d, std::int32_t P) {
  d.PegPlanPicks = P;
  d.RegulatorRepeat = P;
  d.DensityRepeat = P;
  for (std::int32_t p = 0; p < P; ++p) {
    d.RegulatorSequence[std::size_t(p)] = 0;
    d.DensitySequence[std::size_t(p)] = 0;
  }
}

}  // namespace

// Both ways of applying a card call this before their first change to the document. At least one
// ground hook is also needed because columns are later taken modulo their number.
void CheckCardApplicable(const TCardBits& card, const TImportConfiguration* c) {
  CardImportCheckPicks(card);
  if (c && c->GroundHooks() < 1) throw ERefusedValue("The weave setting file has no ground hook: nothing was imported");
}

// Each card column becomes one thread of the draft repeat, and a lifted hook becomes 0 in the
// weave matrix. The weft sequence and its repeat stay as they were.
void ApplyCardStraight(TFabricDocument& d, const TCardBits& card) {
  CheckCardApplicable(card, nullptr);
  const std::int32_t P = card.Picks, W = card.Columns;
  CardImportResetSequences(d, P);
  d.DraftingRepeat = W;
  d.WeaveMatrix.assign(std::size_t(P), std::vector<std::uint8_t>(std::size_t(W), 1));
  for (std::int32_t p = 0; p < P; ++p)
    for (std::int32_t e = 0; e < W; ++e) d.WeaveMatrix[std::size_t(p)][std::size_t(e)] = card.Lifted(p, e) ? 0 : 1;
}

void ApplyCardThroughConfiguration(TFabricDocument& d, const TCardBits& card, const TImportConfiguration& c,
                                   const TBinaryLattage* lattage) {
  CheckCardApplicable(card, &c);
  const std::int32_t P = card.Picks, G = c.GroundHooks();
  CardImportResetSequences(d, P);
  d.WeftRepeat = P;
  d.DraftingRepeat = G;
  d.WeaveMatrix.assign(std::size_t(P), std::vector<std::uint8_t>(std::size_t(G), 1));
  // The hook list and the card may differ in width, and only the common part is read. Design hooks
  // beyond it leave their cells at 1, not lifted.
  const std::size_t n = std::min(c.Hooks.size(), std::size_t(card.Columns));
  const bool hasFunctions = std::find(c.Hooks.begin(), c.Hooks.end(), HookFunction) != c.Hooks.end();
  const bool navette = c.Machine.LoomConfiguration == lcNavette;
  // Until a selector hook is raised the pick keeps weft 0.
  int selector = 0;
  for (std::int32_t p = 0; p < P; ++p) {
    TCardImportFunctions f;
    int functionHook = 0;
    bool fringe = false;
    // The shuttle loom's card selects each pick's weft one pick ahead, as its regulator.
    const std::int32_t selectorPick = navette ? (p + 1) % P : p;
    // The four distributor hooks are read together as one pattern, a raised hook putting 0 in its
    // cell, and the matching lattage row gives the weft. A pattern found in no row leaves the
    // pick's weft as it was.
    if (lattage) {
      std::array<std::uint8_t, 4> pattern{255, 255, 255, 255};
      for (std::size_t i = 0; i < n; ++i)
        if (c.Hooks[i] >= HookFirstDistributor && c.Hooks[i] <= HookFirstDistributor + 3 && card.Lifted(p, std::int32_t(i)))
          pattern[std::size_t(c.Hooks[i] - HookFirstDistributor)] = 0;
      if (const int r = lattage->WeftOf(pattern); r >= 0) d.WeftSequence[std::size_t(selectorPick)] = std::uint8_t(r);
    }
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint8_t type = c.Hooks[i];
      const bool raised = card.Lifted(p, std::int32_t(i));
      if (type == HookDesign) {
        // Virtual function hooks were counted when the columns were given out but are not part of
        // G, so a column can exceed the width; the modulo brings it back inside, with G = 6 taking
        // column 7 to 1.
        std::int32_t col = std::max(c.Columns[i], 0) % G;
        if (c.Mirror) col = G - 1 - col;
        std::int32_t row = p % P;
        if (c.Flip) row = P - 1 - row;
        d.WeaveMatrix[std::size_t(row)][std::size_t(col)] = raised ? 0 : 1;
      } else if (type == HookRegulator) {
        // The shuttle loom's regulator hook belongs to the next pick, and the last pick's wraps to
        // entry 0.
        const std::int32_t at = navette ? (P + p + 1) % d.RegulatorRepeat : p % d.RegulatorRepeat;
        d.RegulatorSequence[std::size_t(at)] = raised ? 1 : 0;
      } else if (type == HookFunction) {
        // Function hooks are numbered by their order in the list, not by their position on the
        // card; this number is the one the loom layouts use.
        f.B[std::size_t(functionHook++ % MachineFunctionHookCount)] = raised ? 255 : 0;
      } else if (type == HookFringe) {
        fringe = fringe || raised;
        // A raised fringe hook takes the weft from the following pick; on the last pick that is
        // pick 0.
        if (raised) d.WeftSequence[std::size_t((p + 1) % d.WeftRepeat)] = 255;
      } else if (type >= HookFirstDistributor && type <= HookLastDistributor && !lattage) {
        if (raised) selector = type - HookFirstDistributor;
        // Written for every distributor hook, raised or not, so that the carried selector is
        // stored even when none is raised. If several are raised, the last in the list wins.
        d.WeftSequence[std::size_t(selectorPick)] = std::uint8_t(selector);
      }
    }
    // On the shuttle loom the fringe and the selectors both speak of the next pick: no weft wins.
    if (navette && fringe) d.WeftSequence[std::size_t(selectorPick)] = 255;
    // Decoded only now, because the buffer is complete only once all the pick's hooks have been
    // read.
    if (hasFunctions) DecodeCardImportFunctions(d, c, f, p);
  }
}

// ---- sources provided by other modules ----------------------------------------------

void InstallFloppyCardReaders(TFloppyCardLister lister, TFloppyCardReader reader) {
  FloppyLister() = std::move(lister);
  FloppyReader() = std::move(reader);
}

// Nothing is returned when no lister is installed, which the caller can tell from a lister that
// found no cards.
std::optional<std::vector<std::string>> ListFloppyCards(const std::string& drive) {
  if (!FloppyLister()) return std::nullopt;
  return FloppyLister()(drive);
}

std::optional<TImportedCard> ReadFloppyCard(const std::string& drive, int index) {
  if (!FloppyReader()) return std::nullopt;
  return FloppyReader()(drive, index);
}
