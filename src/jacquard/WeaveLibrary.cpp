// The weave library over the WEAVE table. Name is the key: Save looks it up
// exactly and asks before overwriting; the prefix search folds case itself,
// since the engine's lower() knows ASCII only.
#include "jacquard/WeaveLibrary.h"

#include <fstream>
#include <sstream>

#include "document/DataSet.h"
#include "imaging/ZDataBitMap.h"
#include "jacquard/WeavePicture.h"
#include "platform/Translation.h"
#include "platform/UserInterface.h"

namespace {

// Next code point of s at i (advancing i); a stray byte stands for itself.
std::uint32_t WeaveLibNextChar(std::string_view s, std::size_t& i) {
  // Reads a lead byte and its one to three continuation bytes. The caller keeps i below s.size();
  // every path moves i on by at least one, so loops over a string end.
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  const std::size_t extra = b0 >= 0xF0 && b0 < 0xF8 ? 3 : b0 >= 0xE0 && b0 < 0xF0 ? 2 : b0 >= 0xC2 && b0 < 0xE0 ? 1 : 0;
  // A sequence cut off by the end of the text is not decoded; its bytes come out one at a time as
  // raw ones.
  if (extra > 0 && i + extra < s.size()) {
    // Keeps the payload bits of the lead byte: 5, 4 or 3 of them. For the bytes C3 89 this gives
    // 3, and the loop makes 3 * 64 + 9 = 0xC9.
    std::uint32_t c = b0 & (0x3Fu >> extra);
    bool ok = true;
    for (std::size_t k = 1; k <= extra && ok; ++k) {
      const auto b = static_cast<unsigned char>(s[i + k]);
      ok = (b & 0xC0) == 0x80;
      c = (c << 6) | (b & 0x3Fu);
    }
    if (ok) {
      i += extra + 1;
      return c;
    }
  }
  ++i;
  // Bit 31 cannot occur in a decoded character, so WeaveLibAppendChar can tell the byte from one
  // and put it back unchanged.
  return 0x80000000u | b0;  // marks a raw byte
}

void WeaveLibAppendChar(std::string& out, std::uint32_t c) {
  // Tested first, because a marked byte is also larger than 0x10000 and would otherwise be written
  // as four bytes.
  if (c & 0x80000000u) {
    out += char(c & 0xFF);
  } else if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

// Maps one capital to one small letter in the Latin, Greek and Cyrillic ranges listed; other
// values, marked raw bytes included, come back unchanged.
std::uint32_t WeaveLibLower(std::uint32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c < 0xC0) return c;
  // 0xD7 is the multiplication sign, which sits among the capitals and has no small form.
  if (c <= 0xDE) return c == 0xD7 ? c : c + 0x20;
  const bool even = (c & 1) == 0;
  if ((c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
    return even ? c + 1 : c;
  if (c == 0x130) return 'i';
  // Here the parity is the other way round: capitals are odd, so 0x139 goes to 0x13A, while in the
  // ranges above 0x100 goes to 0x101.
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return even ? c : c + 1;
  if (c == 0x178) return 0xFF;
  if (c == 0x386) return 0x3AC;
  if (c >= 0x388 && c <= 0x38A) return c + 37;
  if (c == 0x38C) return 0x3CC;
  if (c == 0x38E || c == 0x38F) return c + 63;
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 0x20;
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;
  if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF)) return even ? c + 1 : c;
  return c;
}

}  // namespace

std::string FoldWeaveNameCase(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) WeaveLibAppendChar(out, WeaveLibLower(WeaveLibNextChar(utf8, i)));
  return out;
}

// A character counts once whatever its length in bytes: "Été" has 5 bytes and gives 3.
std::size_t Utf8CharCount(std::string_view utf8) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < utf8.size(); ++n) WeaveLibNextChar(utf8, i);
  return n;
}

TWeaveLibrary::TWeaveLibrary(TDataSet& table) : table_(table) {}

bool TWeaveLibrary::HasRecords() const { return table_.Active() && !table_.IsEmpty(); }

int TWeaveLibrary::NameLimit() const {
  // Without a Name field the limit is 0, so Save refuses any name that is not empty.
  const int f = table_.FieldIndex("Name");
  return f < 0 ? 0 : table_.Def().Fields[std::size_t(f)].Size;
}

void TWeaveLibrary::ReturnTo(const std::string& name, std::int64_t recNo) {
  if (recNo <= 0 || table_.IsEmpty()) return;
  // Names are unique; the record number covers a table made before they were.
  if (table_.Locate("Name", {name}) && table_.RecNo() == recNo) return;
  // Reached when the name is gone or leads to another record; the walk stops at the first record
  // whose number is not below recNo.
  table_.First();
  while (!table_.Eof() && table_.RecNo() < recNo) table_.Next();
}

void TWeaveLibrary::RefreshWeaveNameList() {
  names_.clear();
  if (!HasRecords()) return;
  const std::int64_t recNo = table_.RecNo();
  const std::string current = table_.AsString("Name");
  for (table_.First(); !table_.Eof(); table_.Next()) names_.push_back(table_.AsString("Name"));
  ReturnTo(current, recNo);
}

bool TWeaveLibrary::FindWeave(std::string_view prefix) {
  if (!HasRecords()) return false;
  const std::int64_t recNo = table_.RecNo();
  const std::string current = table_.AsString("Name");
  // Both sides are folded alike, so "É" finds "é". An empty prefix matches the first record. A
  // match stays current for the caller, and a failed search goes back.
  const std::string folded = FoldWeaveNameCase(prefix);
  for (table_.First(); !table_.Eof(); table_.Next())
    if (FoldWeaveNameCase(table_.AsString("Name")).starts_with(folded)) return true;
  ReturnTo(current, recNo);
  return false;
}

bool TWeaveLibrary::OpenCurrent(TZDataBitMap& weave) {
  if (!HasRecords()) return false;
  const std::int64_t w = table_.AsInteger("NBCADRES"), h = table_.AsInteger("NBPEDALES");
  // The sizes are checked as 64-bit values, before the casts to int could cut them.
  if (w < 1 || h < 1 || w > MaxWeaveSide || h > MaxWeaveSide ||
      !LoadWeavePicture(table_.AsBytes("Data"), int(w), int(h), weave)) {
    ShowFlipWeaveMessage("WeaveRecordRefused", " " + table_.AsString("Name"));
    return false;
  }
  return true;
}

bool TWeaveLibrary::WriteRecord(const std::string& name, const TZDataBitMap& weave) {
  // The caller has already put the table into its edit or append state.
  table_.SetValue("Name", name);
  table_.SetValue("NBCADRES", std::int64_t(weave.Width()));
  table_.SetValue("NBPEDALES", std::int64_t(weave.Height()));
  table_.SetValue("Data", WeavePictureBytes(weave));
  bool posted = false;
  try {
    // A failed post is cancelled whether it throws or returns false, so the pending record does
    // not stay open.
    posted = table_.Post();
  } catch (...) {
    table_.Cancel();
    throw;
  }
  if (!posted) {
    table_.Cancel();
    return false;
  }
  RefreshWeaveNameList();
  return true;
}

bool TWeaveLibrary::Save(const std::string& name, const TZDataBitMap& weave) {
  if (name.empty()) {
    ShowFlipWeaveMessage("IDS_6");
    return false;
  }
  if (Utf8CharCount(name) > std::size_t(NameLimit())) {
    ShowFlipWeaveMessage("WeaveNameTooLong", " " + std::to_string(NameLimit()));
    return false;
  }
  if (!weave.Allocated() || !table_.Active()) return false;
  // Locate also makes the found record current, and that is the one Edit then changes.
  if (table_.Locate("Name", {name})) {
    if (UI().Ask(FlipWeaveText("IDS_7") + name + " ?", TMsgButtons::YesNo) != TAnswer::Yes) return false;
    table_.Edit();
  } else {
    table_.Append();
  }
  return WriteRecord(name, weave);
}

// Writes over the current record itself and keeps its name, without the lookup that Save makes.
bool TWeaveLibrary::Replace(const TZDataBitMap& weave) {
  if (!HasRecords() || !weave.Allocated()) return false;
  const std::string name = table_.AsString("Name");
  if (UI().Ask(FlipWeaveText("IDS_23") + name + " ?", TMsgButtons::YesNo) != TAnswer::Yes) return false;
  table_.Edit();
  return WriteRecord(name, weave);
}

bool TWeaveLibrary::Delete() {
  if (!HasRecords()) return false;
  const std::string name = table_.AsString("Name");
  if (UI().Ask(FlipWeaveText("IDS_18") + name + " ?", TMsgButtons::YesNo) != TAnswer::Yes) return false;
  if (!table_.Delete()) return false;
  RefreshWeaveNameList();
  return true;
}

std::optional<std::string> TWeaveLibrary::FindIdentical(const TZDataBitMap& weave) {
  if (!HasRecords() || !weave.Allocated()) return std::nullopt;
  const std::int64_t recNo = table_.RecNo();
  const std::string current = table_.AsString("Name");
  TBusyCursor busy;
  const auto count = table_.RecordCount();
  TProgressScope progress({}, int(count));
  TZDataBitMap scratch;
  for (table_.First(); !table_.Eof(); table_.Next()) {
    progress.Step(int(table_.RecNo()));
    // The size columns are compared first, which spares decoding pictures that cannot match.
    if (table_.AsInteger("NBCADRES") != weave.Width() || table_.AsInteger("NBPEDALES") != weave.Height()) continue;
    // A record whose picture is not a weave of its size is passed over.
    if (!LoadWeavePicture(table_.AsBytes("Data"), weave.Width(), weave.Height(), scratch)) continue;
    if (WeavesEqual(scratch, weave)) {
      progress.Step(0);
      // The match stays the current record; a search that finds nothing returns to the former one.
      return table_.AsString("Name");
    }
  }
  progress.Step(0);
  UI().ShowMessage("Armure non existante dans la bibliotheque !", TMsgKind::Information);
  ReturnTo(current, recNo);
  return std::nullopt;
}

int InstallStarterWeaves(TDataSet& table, const std::string& weavesFile) {
  std::ifstream in(weavesFile);
  if (!in || !table.Active()) return 0;
  TWeaveLibrary library(table);
  int written = 0;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    // key, ends, picks, the picks from the top with "/" between them.
    std::istringstream fields(line);
    std::string key, rows;
    int w = 0, h = 0;
    // h rows of w characters with h - 1 slashes make (w + 1) * h - 1: 4 ends by 2 picks need 9, as
    // in XX../..XX. The exact length keeps the index below within rows.
    if (!(fields >> key >> w >> h >> rows) || w < 1 || h < 1 || w > MaxWeaveSide || h > MaxWeaveSide ||
        rows.size() != std::size_t(w + 1) * std::size_t(h) - 1)
      continue;
    TZDataBitMap weave;
    AllocateWeave(weave, w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (rows[std::size_t(y) * std::size_t(w + 1) + std::size_t(x)] == 'X') weave.SetByte(x, y, WeaveWarpUp);
    const std::string name = TTranslationStore::Instance().Text("StarterWeaves", key);
    // Skipping names already present keeps Save from asking to overwrite, and lets the import run
    // again without doubling records.
    if (name.empty() || name == key || table.Locate("Name", {name})) continue;
    if (library.Save(name, weave)) ++written;
  }
  return written;
}
