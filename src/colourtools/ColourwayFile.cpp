/*
 * Writes the yarns of all colourways to a binary file and reads them back into a fabric. Reading
 * has two stages: the bytes are first parsed into a separate content structure, and only when that
 * succeeds are the fabric's yarns cleared and replaced. The yarn images are then loaded one by
 * one, with missing ones gathered as warnings, and the colour counts are taken from the fabric's
 * own sequences. Writer and parser must keep the same field order, since the format has no field
 * markers.
 */
#include "colourtools/ColourwayFile.h"

#include <algorithm>

#include "colourtools/ColourwayModel.h"
#include "document/DM.h"
#include "document/formats/VirtualYarnRecord.h"
#include "document/formats/YarnFile.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Translation.h"
#include "platform/UserInterface.h"

namespace {

// Each slot is a text followed by its yarn record, even when the text is empty, so the reader can
// rely on a fixed number of slots. count must not exceed the array size; the caller clamps it.
void WriteSlots(TBinaryWriter& w, const std::array<std::string, MaxColourSlots>& texts,
                const TSparseArray<TParamYarnImage, MaxYarnSlots>& records, int count) {
  for (int s = 0; s < count; ++s) {
    w.WriteAnsiString(texts[std::size_t(s)]);
    WriteVirtualYarn(records[std::size_t(s)], w);
  }
}

std::vector<TColourwayFileSlot> ReadSlots(TBinaryReader& r, int count, int version) {
  std::vector<TColourwayFileSlot> slots(static_cast<std::size_t>(count));
  for (auto& slot : slots) {
    slot.Text = r.ReadAnsiString();
    // Files before version 3 hold only the texts, so their slots stay without a record and the
    // yarn is loaded from the text alone.
    if (version >= 3) {
      ReadVirtualYarn(slot.Record, r);
      slot.HasRecord = true;
    }
  }
  return slots;
}

std::string MainWindowText(const char* key, const char* frenchText) {
  auto& store = TTranslationStore::Instance();
  if (!store.HasKey("MainForm", key)) return frenchText;
  std::string text = store.Text("MainForm", key);
  // A key whose translation is empty also falls back to the French text.
  return text.empty() ? std::string(frenchText) : text;
}

}  // namespace

// The head is version, colourways, warp count, weft count. With 2 colourways, 3 warp and 4 weft
// colours, each colourway then has two names, 4 weft slots and 3 warp slots.
TBytes WriteColourwayFile(const TFabricDocument& d) {
  const int n = std::clamp(d.ColourwayCount, 0, MaxColourways);
  const int warp = std::clamp(d.WarpColourCount, 0, MaxColourSlots);
  const int weft = std::clamp(d.WeftColourCount, 0, MaxColourSlots);
  TBinaryWriter w;
  w.WriteI32(ColourwayFileVersion);
  w.WriteI32(n);
  w.WriteI32(warp);
  w.WriteI32(weft);
  for (int c = 0; c < n; ++c) {
    const auto k = std::size_t(c);
    w.WriteAnsiString(d.ColourwayWarpNames[k]);
    w.WriteAnsiString(d.ColourwayWeftNames[k]);
    // The weft slots come first, though the head gives the warp count first.
    WriteSlots(w, d.WeftYarnFiles[k], d.WeftYarnParams[k], weft);
    WriteSlots(w, d.WarpYarnFiles[k], d.WarpYarnParams[k], warp);
  }
  return w.Take();
}

TColourwayFileContent ParseColourwayFile(std::span<const std::uint8_t> bytes) {
  TBinaryReader r(bytes);
  TColourwayFileContent content;
  content.Version = r.ReadI32();
  // The version is checked before anything else is read, because the layout of the rest depends on
  // it.
  if (content.Version > ColourwayFileVersion)
    throw ERefusedValue(ColourwayEditorText("NewerColourwayFile", "Ce fichier variante vient d'une version plus récente "
                                                                  "du logiciel, il ne peut pas être lu"));
  if (content.Version < 1)
    throw ERefusedValue(ColourwayEditorText("DamagedColourwayFile", "Fichier variante endommagé ou incomplet"));
  // The declarators are evaluated from left to right, which matches the order in the file.
  const std::int32_t n = r.ReadI32(), warp = r.ReadI32(), weft = r.ReadI32();
  // Checked before the resize, so a damaged count cannot ask for a huge amount of memory.
  if (n < 1 || n > MaxColourways || warp < 0 || warp > MaxColourSlots || weft < 0 || weft > MaxColourSlots)
    throw ERefusedValue(ColourwayEditorText("ColourwayFileCounts", "Fichier variante refusé : il faut de 1 à 100 "
                                                                   "variantes et au plus 32 fils par côté"));
  content.Colourways.resize(std::size_t(n));
  for (auto& entry : content.Colourways) {
    entry.WarpName = r.ReadAnsiString();
    // Version 1 stores one name per colourway, which then serves both sides.
    entry.WeftName = content.Version >= 2 ? r.ReadAnsiString() : entry.WarpName;
    entry.Weft = ReadSlots(r, weft, content.Version);
    entry.Warp = ReadSlots(r, warp, content.Version);
  }
  return content;
}

bool LoadColourwayFile(TDM& dm, std::span<const std::uint8_t> bytes) {
  TColourwayFileContent content;
  try {
    // Parsing comes before any change to the document, so a file that is refused leaves the fabric
    // as it was.
    content = ParseColourwayFile(bytes);
  } catch (const EStreamError&) {
    UI().ShowMessage(ColourwayEditorText("DamagedColourwayFile", "Fichier variante endommagé ou incomplet"),
                     TMsgKind::Error);
    return false;
  } catch (const ERefusedValue& e) {
    UI().ShowMessage(e.what(), TMsgKind::Error);
    return false;
  }

  auto& d = dm.Doc();
  // Every yarn of the fabric goes, pictures and swap files with it.
  dm.ClearYarns(true, false);
  // Goes through all colourways, not just those the new file fills, so no old yarn record stays
  // behind. Only slots the table already holds are reset.
  for (int c = 0; c < MaxColourways; ++c)
    for (auto* table : {&d.WarpYarnParams[std::size_t(c)], &d.WeftYarnParams[std::size_t(c)]})
      for (std::size_t s = 0; s < std::size_t(MaxColourSlots); ++s)
        if (table->Holds(s)) (*table)[s] = TParamYarnImage{};

  const TYarnContext context = dm.YarnContext();
  const std::vector<std::string> folders = {DefaultYarnListPath(dm.Settings),
                                            IncludeTrailingSlash(d.YarnFolder) + d.YarnSubFolder};
  // Emptied here so that the list shown at the end covers this load only.
  dm.ClearLoadWarnings();
  // Moves one parsed slot into the document and loads its yarn. The slot is used up by this, so
  // each may be placed only once.
  auto place = [&](TColourwayFileSlot& slot, std::string& text, TParamYarnImage& record, TColor& colour) {
    record = slot.HasRecord ? std::move(slot.Record) : TParamYarnImage{};
    text = std::move(slot.Text);
    // An empty text means no yarn in this slot, and its colour is left alone.
    if (text.empty()) return;
    // A virtual yarn is described by its record and needs no file. For others, a stored path that
    // no longer exists is replaced by the one found in the two folders, if any.
    if (!record.IsVirtual && !FileExists(text))
      if (auto found = LocateStoredFile(text, folders)) text = *found;
    // A yarn that fails to load only adds a warning, and the remaining slots are still filled.
    if (!LoadYarnImage(text, record, colour, context))
      dm.AddLoadWarning(MainWindowText("IDS_50", "Fil ") + text + MainWindowText("IDS_51", " non trouvé "));
  };
  d.ColourwayCount = std::int32_t(content.Colourways.size());
  for (std::size_t c = 0; c < content.Colourways.size(); ++c) {
    auto& entry = content.Colourways[c];
    d.ColourwayWarpNames[c] = entry.WarpName;
    d.ColourwayWeftNames[c] = entry.WeftName;
    for (std::size_t s = 0; s < entry.Weft.size(); ++s)
      place(entry.Weft[s], d.WeftYarnFiles[c][s], d.WeftYarnParams[c][s], d.ColourwayWeftColours[c][s]);
    for (std::size_t s = 0; s < entry.Warp.size(); ++s)
      place(entry.Warp[s], d.WarpYarnFiles[c][s], d.WarpYarnParams[c][s], d.ColourwayWarpColours[c][s]);
  }
  // Back to the first colourway, as the old index could lie beyond the new count.
  d.CurrentColourway = d.WarpColourway = d.WeftColourway = 0;
  // The file's counts only steered the reading: the sequences say what is shown.
  dm.SetWeftColourCount(dm.CountWeftColoursUsed());
  dm.SetWarpColourCount(dm.CountWarpColoursUsed());
  dm.SetModified(true);
  // Comes after the counts are set, so the selection works with the new ones.
  dm.SelectColourway();
  dm.ShowLoadWarnings();
  return true;
}

bool OpenColourwayFile(TDM& dm, const std::string& fileName) {
  // The limit is 256 x 2^20 = 268435456 bytes.
  const auto bytes = ReadFileBytes(fileName, std::uint64_t(256) << 20);
  if (!bytes) {
    UI().ShowMessage(ColourwayEditorText("ColourwayFileNotRead", "Impossible de lire le fichier variante ") + fileName,
                     TMsgKind::Error);
    return false;
  }
  return LoadColourwayFile(dm, *bytes);
}

bool SaveColourwayFile(const TDM& dm, const std::string& fileName) {
  // The whole file is built in memory before the target is touched, then written in one atomic
  // step.
  const TBytes bytes = WriteColourwayFile(dm.Doc());
  if (WriteFileAtomic(fileName, bytes)) return true;
  UI().ShowMessage(ColourwayEditorText("ColourwayFileNotSaved", "Impossible d'écrire le fichier variante ") + fileName +
                       " (" + LastWriteError() + ")",
                   TMsgKind::Error);
  return false;
}
