/*
 * Checks the colourway file from both sides: the exact bytes written, and what loading does to a
 * fabric. Expected files are put together by hand with the byte builder, so a mistake made alike
 * in writer and reader would still show. Loading is tried with version 3, which stores a yarn
 * record per slot, and with versions 1 and 2, which store only a text. Refused input is compared
 * with a byte image of the document taken beforehand, because a load must either succeed as a
 * whole or leave the fabric as it was.
 */
#include "colourtools/ColourwayFile.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "../document/YarnFileBytes.h"
#include "document/DM.h"
#include "document/formats/FabricFileWriter.h"
#include "document/formats/VirtualYarnRecord.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/UserInterface.h"

namespace {

// One virtual-yarn record as the fabric file holds it, counted by hand from
// its layout: 23 bytes of head and count, 10 colours of 8, 20 bytes of
// settings, 7 int32, an Extended, a flag, a currency, 6 int32, 10 materials
// (empty names: 8 bytes each) and 3 int32.
constexpr std::size_t EmptyRecordBytes = 23 + 80 + 20 + 28 + 10 + 1 + 8 + 24 + 80 + 12;

// Serialises one yarn record by itself. The tests use it to build expected files and also to
// compare two records field for field without naming the fields.
fixture::TBytes RecordBytes(const TParamYarnImage& y) {
  TBinaryWriter w;
  WriteVirtualYarn(y, w);
  return w.Take();
}

struct ColourwayFileFixture : ::testing::Test {
  TScopedScriptedUI ui;
  // A new identifier per test keeps the folders apart when several tests or processes run at once;
  // TearDown removes the folder with its contents.
  std::string dir = PrivateTempFolder() + "zqv-" + NewGuidText() + "/";
  TDM dm{std::make_unique<TFabricDocument>(7)};

  void SetUp() override {
    ForceDirectories(dir);
    auto& d = dm.Doc();
    d.ColourwayCount = 2;
    // The start yarns go: the slots below hold yarn files or nothing.
    for (int c = 0; c < MaxColourways; ++c) {
      // Done for every possible colourway and not only the two in use, so that a slot left alone
      // has an empty record.
      d.WarpYarnParams[c].Clear();
      d.WeftYarnParams[c].Clear();
    }
    d.WarpRepeat = 3;
    for (int e = 0; e < 3; ++e) d.WarpSequence[e] = std::uint8_t(e);
    dm.RepeatWarpSequence();
    d.WeftRepeat = 1;
    d.WeftSequence[0] = 0;
    dm.RepeatWeftSequence();
    d.WarpColourCount = 3;
    d.WeftColourCount = 1;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  // Writes a small valid yarn file into the test's folder and returns its full path, which is also
  // the text that a slot holds for a yarn loaded from a file.
  std::string PutYarn(const std::string& name) {
    fixture::TOut o = fixture::TYarn{}.Head();
    fixture::PutCompressedPicture(o, 4, 3, 7);
    const std::string path = dir + name;
    EXPECT_TRUE(WriteFileAtomic(path, o.b));
    return path;
  }
  // Everything of the fabric that the fabric file keeps, and the active colours.
  TBytes DocumentBytes() const {
    // The active colours and the three counts are appended after the body, so a refused load that
    // had already altered them would show up in the comparison too.
    TFabricOptions options;
    TBinaryWriter w;
    TFabricFileWriter(dm.Doc(), options).WriteBody(w);
    for (TColor c : dm.Doc().WarpColours) w.WriteU32(c);
    for (TColor c : dm.Doc().WeftColours) w.WriteU32(c);
    w.WriteI32(dm.Doc().ColourwayCount);
    w.WriteI32(dm.Doc().WarpColourCount);
    w.WriteI32(dm.Doc().WeftColourCount);
    return w.Take();
  }
};

// The expected bytes are built by walking the document in file order: warp name, weft name, weft
// slots, then warp slots. Weft before warp is the opposite of the head, where the warp count comes
// first, and is easy to turn round by mistake.
TEST_F(ColourwayFileFixture, WritesTheHeadThenPerColourwayNamesWeftSlotsAndWarpSlots) {
  auto& d = dm.Doc();
  d.ColourwayCount = 3;
  d.WarpColourCount = 4;
  d.WeftColourCount = 2;
  d.ColourwayWarpNames[0] = "Nuit";
  d.ColourwayWeftNames[0] = "";
  d.ColourwayWarpNames[1] = d.ColourwayWeftNames[1] = "B";
  d.ColourwayWarpNames[2] = d.ColourwayWeftNames[2] = "";
  d.WeftYarnFiles[1][1] = "/y/laine.fil";
  d.WarpYarnFiles[2][3] = "Tweed";
  d.WarpYarnParams[2][3].IsVirtual = true;
  d.WarpYarnParams[2][3].Count = 40;
  // Guards the hand count of 286 bytes; if the record layout changes, the test stops here and not
  // at a confusing difference further down.
  ASSERT_EQ(RecordBytes(TParamYarnImage{}).size(), EmptyRecordBytes);

  fixture::TOut o;
  // The head is four int32 values: version 3, three colourways, four warp slots and two weft
  // slots.
  for (int v : {3, 3, 4, 2}) o.I32(v);
  ASSERT_EQ(o.b.size(), 16u);
  for (int c = 0; c < 3; ++c) {
    o.Str(d.ColourwayWarpNames[c]);
    o.Str(d.ColourwayWeftNames[c]);
    for (int s = 0; s < 2; ++s) {
      o.Str(d.WeftYarnFiles[c][s]);
      o.Raw(RecordBytes(d.WeftYarnParams[c][s]));
    }
    for (int s = 0; s < 4; ++s) {
      o.Str(d.WarpYarnFiles[c][s]);
      o.Raw(RecordBytes(d.WarpYarnParams[c][s]));
    }
  }
  EXPECT_EQ(WriteColourwayFile(d), o.b);
  // An empty name is its zero length alone: byte 16 starts "Nuit", byte 24 the empty weft-side name.
  const TBytes bytes = WriteColourwayFile(d);
  // Names 12, 10 and 8 bytes, 18 slots, two texts of 12 and 5 characters.
  EXPECT_EQ(bytes.size(), 16 + 12 + 10 + 8 + 18 * (4 + EmptyRecordBytes) + 12 + 5);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 24, bytes.begin() + 28), (std::vector<std::uint8_t>{0, 0, 0, 0}));
}

TEST_F(ColourwayFileFixture, ExportThenImportGivesBackNamesTextsAndYarns) {
  auto& d = dm.Doc();
  const std::string yarn = PutYarn("laine.fil");
  d.ColourwayWarpNames[0] = "Été";
  d.ColourwayWeftNames[0] = "Summer";
  d.ColourwayWarpNames[1] = d.ColourwayWeftNames[1] = "Hiver";
  d.WarpYarnFiles[0][0] = yarn;
  ASSERT_TRUE(LoadYarnFile(yarn, d.WarpYarnParams[0][0], d.ColourwayWarpColours[0][0]));
  InitVirtualYarn(d.WarpYarnParams[1][2], cuTex, 2, RGBColor(10, 200, 30), "Soie", 20);
  d.WarpYarnParams[1][2].Twist = 321;
  d.WarpYarnFiles[1][2] = "Flammé vert";
  InitVirtualYarn(d.WeftYarnParams[1][0], cuNm, 1, RGBColor(250, 250, 0), "Lin", 12);
  d.WeftYarnFiles[1][0] = "Jaune";
  // The record is copied before saving, so the comparison after the import is with what was
  // defined here and not with anything the export might have altered.
  const TParamYarnImage virtualWarp = d.WarpYarnParams[1][2];
  const std::string file = dir + "colourways.zqv";
  ASSERT_TRUE(SaveColourwayFile(dm, file));

  // Another fabric: other names and yarns, more colourways.
  TDM other{std::make_unique<TFabricDocument>(9)};
  auto& o = other.Doc();
  // The target has more colourways than the file and a yarn and a name of its own, so leftovers
  // from a load that merges and does not replace would be visible.
  o.ColourwayCount = 5;
  o.WarpRepeat = 2;
  o.WarpSequence[0] = 0;
  o.WarpSequence[1] = 2;
  other.RepeatWarpSequence();
  o.WeftRepeat = 1;
  other.RepeatWeftSequence();
  o.WarpYarnFiles[0][1] = "old.fil";
  o.ColourwayWarpNames[1] = "old";
  ASSERT_TRUE(OpenColourwayFile(other, file));
  EXPECT_TRUE(ui.Messages.empty()) << ui.Messages.front();
  EXPECT_EQ(o.ColourwayCount, 2);
  EXPECT_EQ(o.ColourwayWarpNames[0], "Été");
  EXPECT_EQ(o.ColourwayWeftNames[0], "Summer");
  EXPECT_EQ(o.ColourwayWeftNames[1], "Hiver");
  EXPECT_EQ(o.WarpYarnFiles[0][0], yarn);
  EXPECT_TRUE(o.WarpYarnFiles[0][1].empty());
  // The colour of a yarn from a file must return along with its text, since the display uses the
  // colour of the slot.
  EXPECT_EQ(o.ColourwayWarpColours[0][0], d.ColourwayWarpColours[0][0]);
  EXPECT_EQ(o.WarpYarnFiles[1][2], "Flammé vert");
  EXPECT_EQ(RecordBytes(o.WarpYarnParams[1][2]), RecordBytes(virtualWarp));
  EXPECT_TRUE(o.WarpYarnParams[1][2].Picture);  // rebuilt
  EXPECT_EQ(o.WeftYarnFiles[1][0], "Jaune");
  EXPECT_EQ(o.WeftYarnParams[1][0].Colours, d.WeftYarnParams[1][0].Colours);
  // The other fabric's sequences set the counts: slots 0 and 2 of the warp.
  EXPECT_EQ(o.CurrentColourway, 0);
  // The file was saved with three warp slots, but the count here comes from the target's sequence
  // 0 2: its highest slot is 2, so three slots are needed.
  EXPECT_EQ(o.WarpColourCount, 3);
  EXPECT_EQ(o.WeftColourCount, 1);
  EXPECT_EQ(o.WarpColours[0], d.ColourwayWarpColours[0][0]);
  EXPECT_TRUE(other.Modified());
}

// Versions 1 and 2 have no yarn record after a slot's text, so the picture, count and colour must
// come from the yarn file that the text names. Version 1 has one name per colourway, which then
// serves both sides.
TEST_F(ColourwayFileFixture, OlderVersionsLoadEachSlotFromItsText) {
  const std::string yarn = PutYarn("coton.fil");
  TParamYarnImage expected;
  TColor colour = 0;
  ASSERT_TRUE(LoadYarnFile(yarn, expected, colour));
  for (int version : {1, 2}) {
    fixture::TOut o;
    // One colourway, two warp slots and one weft slot, so three texts follow the names.
    for (int v : {version, 1, 2, 1}) o.I32(v);
    o.Str("Printemps");
    if (version == 2) o.Str("Spring");
    o.Str(yarn);      // weft slot 0
    o.Str("");        // warp slot 0
    o.Str(yarn);      // warp slot 1
    ASSERT_TRUE(LoadColourwayFile(dm, o.b)) << version;
    const auto& d = dm.Doc();
    EXPECT_EQ(d.ColourwayCount, 1);
    EXPECT_EQ(d.ColourwayWarpNames[0], "Printemps");
    EXPECT_EQ(d.ColourwayWeftNames[0], version == 1 ? "Printemps" : "Spring");
    EXPECT_EQ(d.WeftYarnFiles[0][0], yarn);
    EXPECT_EQ(d.ColourwayWeftColours[0][0], colour);
    EXPECT_EQ(d.WarpYarnFiles[0][1], yarn);
    EXPECT_EQ(d.WarpYarnParams[0][1].Count, expected.Count);
    // The active colours follow as well, so the loaded colourway is shown without a further
    // selection.
    EXPECT_EQ(d.WarpColours[1], colour);
    EXPECT_TRUE(ui.Messages.empty());
  }
}

// A missing yarn is not a damaged file: the load succeeds, the slot keeps its path and the loss is
// reported through LoadWarnings.
TEST_F(ColourwayFileFixture, AYarnThatDoesNotLoadKeepsItsTextAndIsListed) {
  fixture::TOut o;
  for (int v : {2, 1, 1, 1}) o.I32(v);
  o.Str("A");
  o.Str("A");
  o.Str("/nowhere/lost.fil");
  o.Str("");
  ASSERT_TRUE(LoadColourwayFile(dm, o.b));
  EXPECT_EQ(dm.Doc().WeftYarnFiles[0][0], "/nowhere/lost.fil");
  ASSERT_EQ(dm.LoadWarnings().size(), 1u);
  EXPECT_EQ(dm.LoadWarnings()[0], "Fil /nowhere/lost.fil non trouvé ");
}

TEST_F(ColourwayFileFixture, ACutNewerOrOversizedFileIsRefusedAndChangesNothing) {
  auto& d = dm.Doc();
  const std::string yarn = PutYarn("laine.fil");
  d.ColourwayWarpNames[1] = "Kept";
  d.WarpYarnFiles[1][1] = yarn;
  ASSERT_TRUE(LoadYarnFile(yarn, d.WarpYarnParams[1][1], d.ColourwayWarpColours[1][1]));
  dm.SelectColourway();

  // A file of the same counts, every entry end marked.
  fixture::TOut o;
  // Same counts as the fixture's document in colourways and slots, so a partial load could not be
  // noticed from the counts; only the full byte comparison reveals it.
  for (int v : {3, 2, 3, 1}) o.I32(v);
  o.Mark();
  for (int c = 0; c < 2; ++c) {
    o.Str("N" + std::to_string(c));
    o.Mark();
    o.Str("M");
    o.Mark();
    // Slot 0 is the single weft slot, without text, and slots 1 to 3 are the warp slots, marked
    // virtual so that no yarn file is needed to load them.
    for (int s = 0; s < 4; ++s) {
      o.Str(s == 0 ? "" : "Virtuel");
      o.Mark();
      TParamYarnImage y;
      y.IsVirtual = s > 0;
      o.Raw(RecordBytes(y));
      o.Mark();
    }
  }
  // Taken after the document has its own yarn, name and active colours, so losing any of them
  // counts as a change.
  const TBytes before = DocumentBytes();
  std::vector<fixture::TBytes> refused;
  // Each mark is the end of an entry, where a cut leaves only whole entries and is hardest to
  // detect. The last mark is the end of the file and is skipped, because that file is complete.
  for (std::size_t mark : o.marks)
    if (mark < o.b.size()) refused.emplace_back(o.b.begin(), o.b.begin() + std::ptrdiff_t(mark));
  refused.emplace_back(o.b.begin(), o.b.begin() + 7);   // inside the head
  refused.emplace_back(o.b.begin(), o.b.end() - 1);     // inside the last record
  // Overwrites one int32, low byte first, in a copy of the good file. Offsets 0, 4, 8 and 12 are
  // the head in order, and 16 is the length of the first name.
  auto with = [&](int offset, std::int32_t v) {
    fixture::TBytes b = o.b;
    for (int i = 0; i < 4; ++i) b[std::size_t(offset + i)] = std::uint8_t(std::uint32_t(v) >> (8 * i));
    return b;
  };
  refused.push_back(with(0, 4));     // a newer version
  refused.push_back(with(0, 0));
  refused.push_back(with(4, 101));   // colourways
  refused.push_back(with(4, 0));
  refused.push_back(with(8, 33));    // warp slots
  refused.push_back(with(12, -1));   // weft slots
  refused.push_back(with(16, -5));   // a name's length
  // A length of 2 to the power 30 is positive but far beyond the data, so it has to be checked
  // against the bytes that remain.
  refused.push_back(with(16, 1 << 30));
  for (std::size_t i = 0; i < refused.size(); ++i) {
    ui.Messages.clear();
    EXPECT_FALSE(LoadColourwayFile(dm, refused[i])) << i;
    EXPECT_EQ(ui.Messages.size(), 1u) << i;
    EXPECT_EQ(DocumentBytes(), before) << i;
  }
  ui.Messages.clear();
  EXPECT_FALSE(LoadColourwayFile(dm, with(0, 4)));
  EXPECT_EQ(ui.Messages.back(), "Ce fichier variante vient d'une version plus récente du logiciel, il ne peut pas être lu");
  EXPECT_FALSE(LoadColourwayFile(dm, with(4, 101)));
  EXPECT_EQ(ui.Messages.back(), "Fichier variante refusé : il faut de 1 à 100 variantes et au plus 32 fils par côté");
  // The first refused entry is the file cut at byte 16: the head is complete and valid, but
  // nothing follows it.
  EXPECT_FALSE(LoadColourwayFile(dm, refused[0]));
  EXPECT_EQ(ui.Messages.back(), "Fichier variante endommagé ou incomplet");
  // A record of a newer version has its own message.
  fixture::TBytes newer = o.b;
  // Marks 0 to 3 end the head, the warp name, the weft name and the first slot's text, so mark 3
  // is where the first yarn record begins.
  const std::size_t record = o.marks[3];
  newer[record] = 24;
  EXPECT_FALSE(LoadColourwayFile(dm, newer));
  EXPECT_EQ(ui.Messages.back(), NewerVirtualYarnMessage);
  EXPECT_EQ(DocumentBytes(), before);
  // The whole file reads.
  EXPECT_TRUE(LoadColourwayFile(dm, o.b));
  EXPECT_EQ(d.ColourwayWarpNames[1], "N1");
}

TEST_F(ColourwayFileFixture, AFailedExportKeepsTheOldFile) {
  const std::string file = dir + "kept.zqv";
  ASSERT_TRUE(WriteFileAtomic(file, std::string_view("old")));
  // The target is made read-only so that the save fails; the old content must survive, and the
  // message must carry both the path and the reason.
  std::filesystem::permissions(file, std::filesystem::perms::owner_read);
  EXPECT_FALSE(SaveColourwayFile(dm, file));
  ASSERT_EQ(ui.Messages.size(), 1u);
  EXPECT_EQ(ui.Messages[0], "Impossible d'écrire le fichier variante " + file + " (" + file + " is read-only)");
  EXPECT_EQ(ReadFileText(file), "old");
}

}  // namespace
