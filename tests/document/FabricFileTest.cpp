/*
 * Checks how TDM reads and writes .zqf fabric files. Input comes from fixture::Build, which lays a
 * file out as bytes for a chosen version and can report the offsets where its items end, so tests
 * can damage, cut or measure one item. The tests share a class that gives each of them its own
 * temporary folder, a fresh TDM and a scripted user interface whose messages and questions are
 * compared with the expected texts. Reading is judged on the fields of dm_->Doc(), on
 * LoadWarnings() and on FabricOptions. Writing is judged on saved bodies, and the same body
 * comparison shows that a refused load left the open fabric alone.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <algorithm>

#include "DataModuleFixture.h"
#include "FabricFileBytes.h"
#include "document/DM.h"
#include "document/formats/VirtualYarnPicture.h"
#include "document/formats/FabricFileReader.h"
#include "document/formats/FileTexts.h"
#include "platform/Translation.h"
#include "imaging/DibImage.h"
#include "imaging/ZDataBitMap.h"
#include "platform/Files.h"
#include "platform/UserInterface.h"

namespace fs = std::filesystem;
using fixture::TBytes;

namespace {

// Gives every test its own folder and TDM. State that tests share inside one body is the open
// document in dm_ and the message list in ui_, so a test that provokes several messages clears the
// list between its steps.
class FabricFile : public ::testing::Test {
protected:
  void SetUp() override {
    // The process id and the test name make the folder unique, so tests that run in parallel
    // processes don't write into each other's files.
    folder_ = fs::temp_directory_path() / ("zqf-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process ids come round again: a folder left by a run that stopped before TearDown could hold
    // a harness or yarn file that changes a result.
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "yarns" / "Yarns");
    dm_ = MakeDM();
    // Yarn lookups go to this empty folder, so the yarn named by the fixture is missing unless a
    // test puts a file there.
    dm_->Settings.DefaultYarnFolder = (folder_ / "yarns").string();
    dm_->Settings.DefaultYarnSubFolder = "Yarns";
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Writes the bytes under the test's folder and returns the full path, so the call can stand
  // directly inside LoadFabricFile. Using the same name again replaces the earlier file.
  std::string Put(const std::string& name, const TBytes& bytes) {
    std::string path = (folder_ / name).string();
    EXPECT_TRUE(WriteFileAtomic(path, bytes));
    return path;
  }
  // A file that can't be read gives empty bytes and no failure here; the comparison in the calling
  // test has to notice it.
  TBytes Get(const std::string& path) { return ReadFileBytes(path).value_or(TBytes{}); }
  // The open fabric as a file body: an oracle of "untouched".
  TBytes SavedBody() {
    // The save is a real one, so after success probe.zqf is the path of the open fabric. A test
    // that checks the path later must take its expected value after this call, not before.
    std::string path = (folder_ / "probe.zqf").string();
    EXPECT_TRUE(dm_->SaveFabricFile(path));
    // Only the body is returned; the header, the two pictures and the version byte lie before it.
    return fixture::Body(Get(path));
  }
  // Expected texts are composed from the same keys as the program's messages, so the tests don't
  // depend on the wording behind a key.
  std::string Text(const std::vector<std::string>& parts) { return ComposeFileText(parts); }

  // Declared before dm_, so it is destroyed after it: members go in reverse order, and the
  // scripted interface still stands while the TDM is taken down.
  TScopedScriptedUI ui_;
  fs::path folder_;
  std::unique_ptr<TDM> dm_;
};

// What a file of version v written by fixture::Build gives.
void ExpectFabricOfVersion(const TFabricDocument& d, const TDM& dm, int v) {
  // The helper runs for many versions in one test; the trace puts the version into each failure
  // text.
  SCOPED_TRACE("version " + std::to_string(v));
  EXPECT_FALSE(d.JacquardMode);
  EXPECT_EQ(d.ColourwayCount, 2);
  EXPECT_EQ(d.ShaftCount, 4);
  EXPECT_EQ(d.DraftingRepeat, 4);
  EXPECT_EQ(d.TotalEnds, 1200);
  EXPECT_EQ(d.DensityRepeat, v >= 14 ? 2 : 1);
  EXPECT_EQ(d.ReedSpace, 100);
  EXPECT_EQ(d.ReedNumber, v >= 2 ? 12.5L : 12.0L) << "version 1 stores the dents: Round(12.5) is 12";
  EXPECT_EQ(d.ReedDents, 1250);
  EXPECT_EQ(d.RawWidth, v >= 2 ? 98 : 160) << "start-up value for version 1";
  EXPECT_EQ(d.LeftSelvedgeEnds, v >= 13 ? 4 : 0);
  EXPECT_EQ(d.RightSelvedgeEnds, v >= 13 ? 6 : 0);
  if (v >= 2) {
    // The number of beams stored grew with the layout. Version 9 fills beams 0 and 1, so their
    // warp losses are 3 and 4 and their weaving-in 5 and 6, while beams 2 to 15 must read as 0.
    const int beams = v <= 4 ? 1 : (v <= 11 ? 2 : 16);
    for (int i = 0; i < 16; ++i) {
      EXPECT_NEAR(double(d.BeamWarpLoss[i]), i < beams ? 3 + i : 0, 1e-12) << "beam " << i;
      EXPECT_EQ(d.BeamWeavingIn[i], i < beams ? 5 + i : 0);
      EXPECT_EQ(d.BeamWarpWaste[i], v >= 15 ? 1 + i : 0);
    }
    EXPECT_EQ(d.Shrinkage, v >= 7 ? 2 : 0);
    EXPECT_NEAR(double(d.BeamWarpLength[0]), 120, 1e-4);
    // Beam 1 exists in the file from version 5 on, in step with the beam count above.
    EXPECT_NEAR(double(d.BeamWarpLength[1]), v >= 5 ? 130 : 0, 1e-4);
    EXPECT_NEAR(double(d.FinishedLength), 110, 1e-4);
    EXPECT_EQ(d.FinishedWidth, 95) << "not the raw width";
    EXPECT_EQ(d.SelvedgeEndsPerDent, 2);
    EXPECT_EQ(d.WeftWaste, 4);
    EXPECT_EQ(d.WarpDensity, 24);
    EXPECT_EQ(d.QualityText, "Quality");
    EXPECT_EQ((std::vector<std::string>{d.FinishingText, d.CustomerText, d.WeaveName, d.DesignName}),
              (std::vector<std::string>{"Finishing", "Customer", "Weave", "Design"}));
    for (int i = 1; i <= 10; ++i) EXPECT_EQ(d.ArticleTexts[std::size_t(i)], v >= 3 ? "Text" + std::to_string(i) : "") << i;
    EXPECT_EQ(d.CompositionText, v >= 12 ? "Composition" : "");
    // The six costs in the file's order, coefficient 1 + i and amount 1.00 x (i + 1).
    const std::pair<float, std::int64_t> costs[] = {{d.WarpingCostCoeff, d.WarpingCost},   {d.WeavingCostCoeff, d.WeavingCost},
                                                    {d.DyingCostCoeff, d.DyingCost},       {d.DraftingCostCoeff, d.DraftingCost},
                                                    {d.VisitingCostCoeff, d.VisitingCost}, {d.FinishingCostCoeff, d.FinishingCost}};
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(costs[i].first, 1.0f + float(i)) << "cost " << i;
      // Amounts are integers with four decimals: cost 2 is 30000, which stands for 3.00.
      EXPECT_EQ(costs[i].second, 10000 * (i + 1)) << "cost " << i;
    }
    EXPECT_EQ(d.DraftingMemo, (std::vector<std::string>{"drafting"}));
    EXPECT_EQ(d.FinishingMemo, (std::vector<std::string>{"finish"}));
    EXPECT_EQ(d.DraftingName, v >= 12 ? "Drafting" : "");
    EXPECT_EQ(d.CardName, v >= 19 ? "Card" : "");
    EXPECT_EQ(d.DeliveryDate, 45000.5);
    EXPECT_EQ(d.DyingCostCoeff, 3.0f);
    EXPECT_EQ(d.DyingCost, 30000);
    EXPECT_EQ(d.WarpingMemo, (std::vector<std::string>{"warp 1", "warp 2"}));
    EXPECT_TRUE(d.WeavingMemo.empty());
    EXPECT_EQ(d.ColourwayWarpNames[1], "Warp 2");
    // Before version 25 the weft name is a copy of the warp name of the same colourway. The
    // blanket cell [1][1] on the diagonal takes that name too, while the cell [0][1] beside it
    // stays empty.
    EXPECT_EQ(d.ColourwayWeftNames[1], v >= 25 ? "Weft 2" : "Warp 2");
    EXPECT_EQ(d.BlanketCellNames[1][1], v >= 25 ? "Cell 11" : "Warp 2");
    EXPECT_EQ(d.BlanketCellNames[0][1], v >= 25 ? "Cell 01" : "");
    EXPECT_EQ(d.WarpYarnFiles[0][1], "C:\\Yarns\\Fils\\coton.fil") << "trailing blanks go, a missing yarn keeps its name";
  } else {
    EXPECT_EQ(d.QualityText, "");
    EXPECT_EQ(d.ArticleTexts[1], "");
  }
  // Read from the newest layout down: a text from version 21, a number for 19 and 20, another
  // number for 2 to 18. Version 1 ends up with "0".
  EXPECT_EQ(d.ColourwayBarcodes[1], v >= 21 ? "BC1" : (v >= 19 ? "1235" : (v >= 2 ? "1234" : "0")));
  EXPECT_EQ(d.ColourwayCareCodes[1][4], v >= 19 ? 6 : 0);
  EXPECT_EQ(d.SeparatorPercent, 7);
  // Index 15 is the last of the sixteen densities that the fixture fills, and versions before 14
  // leave the value 21 there.
  EXPECT_EQ(d.WeftDensities[15], v >= 14 ? 35 : 21);
  EXPECT_EQ(d.PegPlan, (TMatrix{{0, 1, 1, 1}, {1, 0, 1, 1}, {1, 1, 0, 1}, {1, 1, 1, 0}}));
  EXPECT_EQ(d.WarpBeams[1], v >= 5 ? 1 : 0);
  // Versions before 10 keep a value per pick: two equal ones make no normal pick, and the repeat is reset.
  EXPECT_EQ(d.RegulatorRepeat, v >= 10 ? 2 : 1);
  EXPECT_EQ(d.RegulatorSequence[1], v >= 10 ? 1 : 0);
  // Versions 8 to 19 name a weft colour that stands for "no weft".
  EXPECT_EQ(d.WeftSequence[2], v >= 8 && v <= 19 ? 255 : 2);
  // The pick that pointed at colour 2 now holds 255, so that slot is no longer used and the count
  // falls from 3 to 2.
  EXPECT_EQ(d.WeftColourCount, v >= 8 && v <= 19 ? 2 : 3);
  EXPECT_EQ(d.WarpColourCount, 2);
  EXPECT_EQ(d.Drafting[3], 3);
  EXPECT_EQ(d.WarpSequence[49999], 1) << "sequences are refilled past their repeats";
  EXPECT_EQ(d.CrinkleWarpColours[1], v >= 18 || v < 27);
  EXPECT_EQ(d.CrinkleWeftColours[2], v < 27) << "versions before 27 set the first 16 flags";
  // Flag 17 lies past the first 16 that older versions set by themselves, so it can be true only
  // when the file's own warp flags were read.
  EXPECT_EQ(d.CrinkleWarpColours[17], v >= 18);
  EXPECT_EQ(d.MixerImage != nullptr, v >= 8);
  if (v >= 24) {
    EXPECT_EQ(d.MissDents[1], 1);
  }
  // The folder written in the file is given up for the one in the settings, which SetUp points at
  // the temporary folder.
  EXPECT_EQ(d.YarnFolder, dm.Settings.DefaultYarnFolder) << "the stored folder doesn't exist here";
  const TParamYarnImage& yarn = d.WarpYarnParams[0][0];
  EXPECT_EQ(yarn.IsVirtual, v >= 27 || v < 2) << "version 1 has no yarns: the start-up yarn stays";
  if (v >= 27) {
    EXPECT_EQ(yarn.CountText, "20 Tex/2");
    EXPECT_EQ(yarn.Nm, 25);
    EXPECT_EQ(yarn.VerticalVariation, 4);
    // A fatal failure leaves only this helper: the option checks below are skipped and the calling
    // test goes on.
    ASSERT_TRUE(yarn.Picture);
    EXPECT_EQ(yarn.Picture->GetHeight(), 20);
  }
  // The options belong to the TDM and not to the document, which is why the helper needs both.
  const TFabricOptions& o = dm.FabricOptions;
  if (v >= 23) {
    EXPECT_EQ(o.SimulationBackgroundColour, 0x00102030u);
    EXPECT_EQ(o.FeltingDispersion, 103);
    EXPECT_EQ(o.TextureIntensity, 124);
    EXPECT_EQ(o.FadingOnYarns, true);
    // Versions 23 to 28 carry no swelling mode or factor of their own, so 1 and 3 are what a read
    // gives; from 29 on the stored 2 and 6 win.
    EXPECT_EQ(o.SwellingMode, v >= 29 ? 2 : 1);
    EXPECT_EQ(o.SwellingFactor, v >= 29 ? 6 : 3);
    EXPECT_EQ(o.TexturedShortFloats, v >= 31);
    EXPECT_EQ(o.SwellingDirection, v >= 32 ? 2 : 0);
  } else {
    // Comparing the whole structure covers every option its equality looks at, so versions without
    // an option block must give the start-up values throughout.
    EXPECT_EQ(o, TFabricOptions{});
  }
}

}  // namespace

// Adds to the common checks what only a single load shows: path and name, the selvedge arrays, the
// warning, the thumbnail and the undo state.
TEST_F(FabricFile, ReadsAVersion32DobbyFileBuiltByHand) {
  fixture::TFabric f;
  const std::string path = Put("dobby.zqf", fixture::Build(f, 32));
  ASSERT_TRUE(dm_->LoadFabricFile(path)) << (ui_.Messages.empty() ? "" : ui_.Messages[0]);
  const auto& d = dm_->Doc();
  ExpectFabricOfVersion(d, *dm_, 32);
  EXPECT_EQ(d.FabricFilePath, path);
  EXPECT_EQ(d.FabricFileName, "dobby.zqf");
  // The body is what the selvedges leave: 1200 - 4 - 6 = 1190.
  EXPECT_EQ(d.BodyEnds, 1190);
  EXPECT_EQ((std::vector<int>{d.LeftSelvedgeDenting[2], d.LeftSelvedgeColours[1], d.RightSelvedgeDrafting[5]}),
            (std::vector<int>{1, 1, 1}));
  // A yarn that isn't found is a warning and not a refusal: the load succeeds and the fabric keeps
  // the yarn's name.
  ASSERT_EQ(dm_->LoadWarnings().size(), 1u) << "the missing yarn";
  EXPECT_NE(dm_->LoadWarnings()[0].find("coton.fil"), std::string::npos);
  ASSERT_TRUE(dm_->LoadedThumbnail);
  EXPECT_EQ(dm_->LoadedThumbnail->GetWidth(), 2);
  EXPECT_EQ(dm_->UndoSet.WarpRepeat, 2) << "the read fabric is the undo state";
}

// Sixteen versions are read by one TDM in turn, each over the fabric before it. A value carried
// over shows wherever two neighbours differ: the 255 that version 19 puts in the weft sequence
// must be 2 again in version 23.
TEST_F(FabricFile, ReadsEveryOlderLayout) {
  for (int v : {1, 4, 6, 9, 13, 14, 16, 18, 19, 23, 24, 25, 27, 29, 31, 32}) {
    fixture::TFabric f;
    // Cleared for each version so that message 0 in the failure text belongs to the file just
    // refused.
    ui_.Messages.clear();
    ASSERT_TRUE(dm_->LoadFabricFile(Put("v" + std::to_string(v) + ".zqf", fixture::Build(f, v))))
        << "version " << v << ": " << (ui_.Messages.empty() ? "" : ui_.Messages[0]);
    ExpectFabricOfVersion(dm_->Doc(), *dm_, v);
  }
}

// Loads a hand-built file, saves it, loads that save and saves again. The two saves are compared
// with each other, not with the input, so the test proves that writing and reading agree, while
// the field checks tie the result to the input.
TEST_F(FabricFile, SavedFabricReadsBackToTheSameBody) {
  for (bool jacquard : {false, true}) {
    SCOPED_TRACE(jacquard ? "jacquard" : "dobby");
    fixture::TFabric f;
    f.Jacquard = jacquard;
    f.Design = jacquard;
    f.MecPart = fixture::TMecPart{}.Part();
    f.LisagePart = fixture::TLisagePart{}.Part();
    ASSERT_TRUE(dm_->LoadFabricFile(Put("in.zqf", fixture::Build(f, 32))));
    const std::string first = (folder_ / "first.zqf").string(), second = (folder_ / "second.zqf").string();
    ASSERT_TRUE(dm_->SaveFabricFile(first));
    // A successful save renames the open fabric to the file written.
    EXPECT_EQ(dm_->Doc().FabricFilePath, first);
    ASSERT_TRUE(dm_->LoadFabricFile(first));
    // The helper expects dobby values such as four shafts and no jacquard mode, so the jacquard
    // round relies on the body comparison alone.
    if (!jacquard) ExpectFabricOfVersion(dm_->Doc(), *dm_, 32);
    ASSERT_TRUE(dm_->SaveFabricFile(second));
    TBytes a = Get(first), b = Get(second);
    EXPECT_EQ(fixture::Body(a), fixture::Body(b));
    // The byte just before the body holds the layout version, and the writer puts 32 there.
    EXPECT_EQ(a[fixture::BodyOffset(a) - 1], 32) << "the version byte";
  }
}

// A new fabric uses one warp colour, yet the colour box has slots beyond it that a user may have
// set. They must survive a save although no thread refers to them.
TEST_F(FabricFile, ColourSlotsPastThoseInUseComeBackWithTheirYarnsAndColours) {
  dm_->NewDobbyFabric();
  auto& d = dm_->Doc();
  ASSERT_EQ(d.WarpColourCount, 1);
  // Every slot of the colour box recoloured as the colour picker does: the plain yarn takes the colour.
  for (int k = 0; k < 16; ++k) {
    const auto i = std::size_t(k);
    TParamYarnImage& warp = d.WarpYarnParams[0][i];
    // The steps differ per channel, so each slot has a colour of its own and an exchanged slot is
    // seen. All values stay within a byte: slot 15 gets 180, 145, 105 for the warp and 85, 120,
    // 150 for the weft.
    warp.Colours[0] = {std::uint8_t(60 + 8 * k), std::uint8_t(100 + 3 * k), std::uint8_t(150 - 3 * k), 255};
    BuildVirtualYarnImages(warp, d.ColourwayWarpColours[0][i], dm_->YarnContext());
    TParamYarnImage& weft = d.WeftYarnParams[0][i];
    weft.Colours[0] = {std::uint8_t(190 - 7 * k), std::uint8_t(150 - 2 * k), std::uint8_t(90 + 4 * k), 255};
    BuildVirtualYarnImages(weft, d.ColourwayWeftColours[0][i], dm_->YarnContext());
    // The current colours are set from the first colourway after the yarns are built, so both
    // places hold the same colour when the fabric is saved.
    d.WarpColours[i] = d.ColourwayWarpColours[0][i];
    d.WeftColours[i] = d.ColourwayWeftColours[0][i];
  }
  // Copies taken before the save, so the expectation can't follow a change that saving might make
  // to the document.
  const auto warp = d.WarpColours, weft = d.WeftColours;
  const std::string path = (folder_ / "palette.zqf").string();
  ASSERT_TRUE(dm_->SaveFabricFile(path));
  // Opened by a program that never saw the fabric.
  auto other = MakeDM();
  // Both programs look for yarns in the same folder, so the file is the only thing that can make a
  // difference.
  other->Settings.DefaultYarnFolder = dm_->Settings.DefaultYarnFolder;
  ASSERT_TRUE(other->LoadFabricFile(path));
  const auto& back = other->Doc();
  // Recolouring sixteen slots doesn't put them to use: the count follows the threads and is still
  // 1.
  EXPECT_EQ(back.WarpColourCount, 1) << "the slots in use are counted again";
  for (int k = 0; k < MaxColourSlots; ++k) {
    EXPECT_EQ(back.WarpColours[std::size_t(k)], warp[std::size_t(k)]) << "warp slot " << k;
    EXPECT_EQ(back.WeftColours[std::size_t(k)], weft[std::size_t(k)]) << "weft slot " << k;
  }
  // The yarn's own base colour is checked as well as the slot colour, because the two are kept
  // apart.
  EXPECT_EQ(back.WeftYarnParams[0][9].Colours[0], d.WeftYarnParams[0][9].Colours[0]);
}

// Drawing may need other values than those in the record. The test makes sure such values stay in
// the picture and never find their way into the record that is saved.
TEST_F(FabricFile, OpenAndSaveKeepEveryVirtualYarnRecordAsStored) {
  // Records whose pictures the generator draws with values of its own.
  auto twist0 = [](fixture::TVirtualYarn& y) { y.Twist = 0; };
  auto relief = [](fixture::TVirtualYarn& y) { y.Relief = 200; };          // above L 140 and 255 - 140
  auto roundness = [](fixture::TVirtualYarn& y) { y.Roundness = 250; };    // above every tone's L
  auto split = [](fixture::TVirtualYarn& y) {
    y.Split = 1;
    y.BandFirst = 3;
    y.BandLast = 16;
  };
  auto chine = [](fixture::TVirtualYarn& y) {
    y.Type = 1;
    y.Twist = 0;
    y.Roundness = 90;
  };
  const std::pair<const char*, std::function<void(fixture::TVirtualYarn&)>> cases[] = {
      {"twist 0", twist0}, {"relief", relief}, {"roundness", roundness}, {"band rows and split", split}, {"chine", chine}};
  for (const auto& [what, change] : cases) {
    SCOPED_TRACE(what);
    // A fresh fabric for each case, so one change isn't mixed with the one before.
    fixture::TFabric f;
    change(f.Yarn);
    // The changed yarn is written alone by the same code that Build uses, which gives the exact
    // bytes to look for in the saved body.
    fixture::TOut record;
    f.Yarn.Put(record);
    ASSERT_TRUE(dm_->LoadFabricFile(Put("virtual.zqf", fixture::Build(f, 32))));
    const TParamYarnImage& yarn = dm_->Doc().WarpYarnParams[0][0];
    ASSERT_TRUE(yarn.Picture) << "the picture is drawn";
    // None of these changes touches the height: 20 rows are drawn for each of them.
    EXPECT_EQ(yarn.Picture->GetHeight(), 20);
    const TBytes body = SavedBody();
    EXPECT_NE(std::search(body.begin(), body.end(), record.b.begin(), record.b.end()), body.end())
        << "the saved record is the one that was read, byte for byte";
  }
}

// Reads the parts that only a jacquard fabric with a design has. The indices checked are mostly
// not zero, so values put in the wrong row, layer or colour are noticed.
TEST_F(FabricFile, ReadsAJacquardFileWithItsDesignParts) {
  fixture::TFabric f;
  f.Jacquard = true;
  f.Design = true;
  f.MecPart = fixture::TMecPart{}.Part();
  f.LisagePart = fixture::TLisagePart{}.Part();
  ASSERT_TRUE(dm_->LoadFabricFile(Put("jacquard.zqf", fixture::Build(f, 32)))) << (ui_.Messages.empty() ? "" : ui_.Messages[0]);
  const auto& d = dm_->Doc();
  EXPECT_TRUE(d.JacquardMode);
  EXPECT_EQ(d.ShaftCount, 0);
  // This is the 4 x 4 matrix that a dobby file delivers in PegPlan; in jacquard mode it arrives in
  // WeaveMatrix and the shaft count is 0.
  EXPECT_EQ(d.WeaveMatrix, (TMatrix{{0, 1, 1, 1}, {1, 0, 1, 1}, {1, 1, 0, 1}, {1, 1, 1, 0}}));
  // Asserted first, since the lines below go through the pointer.
  ASSERT_TRUE(d.DesignImage);
  EXPECT_EQ(d.DesignImage->Width(), 4);
  EXPECT_EQ(d.DesignImage->Height(), 3);
  EXPECT_EQ(d.DesignImage->GetByte(1, 0), 1);
  EXPECT_EQ(d.DesignReservedWords[7], 8);
  EXPECT_EQ(d.JacquardWarpLayers, 2);
  EXPECT_EQ(d.JacquardWeftLayers, 3);
  EXPECT_EQ(d.JacquardFabricKind, 4);
  EXPECT_EQ(d.DesignColourWarpPatternLengths[1], 2);
  EXPECT_EQ(d.DesignColourWarpPatterns[1][1], 2);
  EXPECT_EQ(d.DesignColourWeftPatterns[1][0], 3);
  EXPECT_EQ(d.WarpPriority, 1);
  EXPECT_EQ(d.WeftPriority, 2);
  // Cell weaves are reached by three indices, and the name and the shade value of a cell use the
  // same three. A weave that is absent is a null pointer.
  ASSERT_TRUE(d.JacquardCellWeaves[1][0][2]);
  EXPECT_EQ(d.JacquardCellWeaveNames[1][0][2], "Satin 5");
  EXPECT_EQ(d.LisageShadeValues[1][0][2], 9);
  ASSERT_TRUE(d.SelvedgeWeaves[3]);
  EXPECT_EQ(d.SelvedgeWeaveRepeat, 2);
  EXPECT_EQ(d.SelvedgeWeaveSequence[3], 2);
}

TEST_F(FabricFile, FabricsOpenedInTurnEachHoldTheirOwnCard) {
  // Each open reads its card into the rows of a fabric opened before: a
  // wider or longer old card must leave nothing behind.
  fixture::TFabric f;
  f.Jacquard = true;
  const std::string a = Put("a.zqf", fixture::Build(f, 32));
  ASSERT_TRUE(dm_->LoadFabricFile(a));
  // A copy, because d below refers to the same document and the card is overwritten through it.
  const TMatrix cardA = dm_->Doc().WeaveMatrix;
  auto& d = dm_->Doc();
  // Card B is 6 picks by 3 ends against 4 by 4 for card A: longer in one direction and narrower in
  // the other, so each load has to shrink one dimension and grow the other.
  d.PegPlanPicks = 6;
  d.DraftingRepeat = 3;
  ResizeMatrix(d.WeaveMatrix, 6, 3);
  // Zeros run along a diagonal. The first three rows are 0 1 1, 1 1 0 and 1 0 1, then they repeat.
  for (int p = 0; p < 6; ++p)
    for (int e = 0; e < 3; ++e) d.WeaveMatrix[std::size_t(p)][std::size_t(e)] = (p + e) % 3 == 0 ? 0 : 1;
  const TMatrix cardB = d.WeaveMatrix;
  const std::string b = (folder_ / "b.zqf").string();
  ASSERT_TRUE(dm_->SaveFabricFile(b));
  // The loads run a, b, a, b. The first comes while B is open, so both changes of size happen with
  // each file as the later one.
  for (int round = 0; round < 2; ++round)
    for (const auto& [file, card] : {std::pair{a, cardA}, std::pair{b, cardB}}) {
      ASSERT_TRUE(dm_->LoadFabricFile(file));
      EXPECT_EQ(dm_->Doc().WeaveMatrix, card) << file << " round " << round;
    }
}

TEST_F(FabricFile, ReadsTheTowelBlockOfAJacquardFabric) {
  fixture::TFabric f;
  f.Jacquard = true;
  f.Towel = true;
  ASSERT_TRUE(dm_->LoadFabricFile(Put("towel.zqf", fixture::Build(f, 32))));
  const auto& d = dm_->Doc();
  // The pile heights of the sequence, a stored 0 read as 4.
  EXPECT_TRUE(d.TowelMode);
  EXPECT_EQ(d.TowelPickFlagsRepeat, 2);
  // The sequence has two entries, numbers 1 and 3 among them; the heights themselves are stored
  // for the whole table and checked separately.
  EXPECT_EQ(d.PileHeightRepeat, 2);
  EXPECT_EQ(d.PileHeightSequence[1], 3);
  EXPECT_EQ(d.PileHeights[5], 4.0L);
  EXPECT_EQ(d.PileHeights[6], 7.0L);
  // The size is asserted before a row is taken from the matrix.
  ASSERT_EQ(d.TowelPileMarks.size(), 4u);
  // End 1 is raised on pick 1 only; the run of picks 0..1 has it raised once, not more than half.
  EXPECT_EQ(d.TowelPileMarks[0][1], 0);
}

// A dobby file comes back without towel mode even when the document claimed it at the time of
// saving.
TEST_F(FabricFile, DobbyFabricIsNeverATowelFabric) {
  dm_->Doc().TowelMode = true;
  dm_->NewDobbyFabric();
  // Set again because NewDobbyFabric starts a new document; the save must meet the flag switched
  // on.
  dm_->Doc().TowelMode = true;
  std::string path = (folder_ / "d.zqf").string();
  ASSERT_TRUE(dm_->SaveFabricFile(path));
  ASSERT_TRUE(dm_->LoadFabricFile(path));
  EXPECT_FALSE(dm_->Doc().TowelMode);
  EXPECT_EQ(dm_->Doc().PileHeightSequence[0], 4);
}

// Measures the option block between two item marks for four versions: it grows by 8 bytes from 23
// to 29, by 1 to 31 and by 4 to 32.
TEST_F(FabricFile, OptionBlockTakesItsVersionsWidth) {
  for (auto [v, width] : {std::pair{23, 66}, {29, 74}, {31, 75}, {32, 79}}) {
    fixture::TFabric f;
    std::vector<std::size_t> marks;
    fixture::Build(f, v, &marks);
    // The last mark is the end of the file. From version 27 one more item follows the options, so
    // the block lies between the third and second mark from the end; before that it is the last
    // item.
    EXPECT_EQ(marks[marks.size() - (v >= 27 ? 2 : 1)] - marks[marks.size() - (v >= 27 ? 3 : 2)], std::size_t(width))
        << "version " << v;
  }
  // Pressure settings are not in the file: a read keeps them.
  dm_->FabricOptions.PressureIntensity = 77;
  ASSERT_TRUE(dm_->LoadFabricFile(Put("o.zqf", fixture::Build(fixture::TFabric{}, 23))));
  EXPECT_EQ(dm_->FabricOptions.PressureIntensity, 77);
  ASSERT_TRUE(dm_->LoadFabricFile(Put("old.zqf", fixture::Build(fixture::TFabric{}, 19))));
  EXPECT_EQ(dm_->FabricOptions.PressureIntensity, 40) << "older files reset every option";
  // The writer's block is the 79 bytes of version 32.
  TBinaryWriter w;
  WriteFabricOptions(w, TFabricOptions{});
  EXPECT_EQ(w.Bytes().size(), 79u);
}

// Versions with the old list describe dent positions, filled or empty, while the document holds
// one flag per end. The conversion must find a repeat in which both patterns close.
TEST_F(FabricFile, ConvertsTheOldMissDentList) {
  struct TCase {
    std::vector<std::uint8_t> list;
    std::int32_t drafting;
    // One flag per end, set on the last end before an empty dent. With two ends a dent, the list 0
    // 0 0 1 fills three dents, or six ends, so flag 5 is set. Three filled dents and two dents a
    // repeat first meet at six dents, which makes 12 ends with flags 5 and 11.
    std::vector<std::int32_t> missDents;
  } cases[] = {
      // One dent position, nothing empty: the repeats merge only.
      {{0}, 4, {0, 0, 0, 0}},
      // Two dents a repeat, every fourth dent position empty: the repeat grows to 3 x 2 dents.
      {{0, 0, 0, 1}, 12, {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1}},
      // Only the spread: the empty position falls after the second dent of every repeat.
      {{0, 0, 1}, 4, {0, 0, 0, 1}},
  };
  for (const auto& c : cases) {
    fixture::TFabric f;
    f.OldMissList = c.list;
    // Version 20 still stores the old list; from version 24 the expected flags come straight from
    // the file.
    ASSERT_TRUE(dm_->LoadFabricFile(Put("m.zqf", fixture::Build(f, 20))));
    const auto& d = dm_->Doc();
    EXPECT_EQ(d.DraftingRepeat, c.drafting);
    // The denting repeat has to follow the drafting repeat, since both now run over the same ends.
    EXPECT_EQ(d.DentingRepeat, c.drafting);
    // Takes just the flags of one repeat; what the array holds after it isn't compared.
    std::vector<std::int32_t> got(d.MissDents.data(), d.MissDents.data() + c.missDents.size());
    EXPECT_EQ(got, c.missDents);
  }
}

// Each case spoils one thing in an otherwise good file and expects a refusal with exact messages.
// Loading must therefore check the whole file before it changes the open fabric.
TEST_F(FabricFile, RefusedFilesLeaveTheOpenFabricAsItWas) {
  ASSERT_TRUE(dm_->LoadFabricFile(Put("good.zqf", fixture::Build(fixture::TFabric{}, 32))));
  const std::string openPath = dm_->Doc().FabricFilePath;
  const TBytes before = SavedBody();
  // Read after SavedBody, which has made probe.zqf the open path; this is the path that must
  // survive the refusals.
  const std::string probe = dm_->Doc().FabricFilePath;

  TBytes wrongLength = fixture::Build(fixture::TFabric{}, 32);
  wrongLength[0] = 12;
  TBytes wrongCode = fixture::Build(fixture::TFabric{}, 32);
  wrongCode[5] = 'X';
  TBytes newer = fixture::Build(fixture::TFabric{}, 32);
  newer[fixture::BodyOffset(newer) - 1] = 33;
  fixture::TFabric narrow;
  // The selvedges take 6 + 5 = 11 ends and at least one must be left for the body, hence the 12 in
  // the expected message. With the usual selvedges of 4 and 6 the same sum gives 11, as in the
  // next case.
  narrow.TotalEnds = 10;
  narrow.Left = 6;
  narrow.Right = 5;
  fixture::TFabric wrapping;  // minus a selvedge would wrap to a large total in 32 bits
  wrapping.TotalEnds = INT32_MIN;
  fixture::TFabric tooManyColours;
  tooManyColours.WarpColours = 33;
  fixture::TFabric tooManyWays;
  tooManyWays.Colourways = 101;
  fixture::TFabric longRepeat;
  // One more than the 50000 that a repeat may hold.
  longRepeat.Weft = 50001;
  fixture::TFabric newerYarn;
  newerYarn.Yarn.Version = 24;
  fixture::TFabric badDesign;
  badDesign.Jacquard = badDesign.Design = true;
  badDesign.MecPart = fixture::TMecPart{}.Part();
  badDesign.MecPart[24] = 12;  // point paper of a newer version
  badDesign.LisagePart = fixture::TLisagePart{}.Part();
  // A card of 50000 x 50000 points announced before a part of a few bytes.
  std::vector<std::size_t> marks;
  fixture::TFabric jacquard;
  jacquard.Jacquard = true;
  TBytes hugeCard = fixture::Build(jacquard, 32, &marks);
  // The bytes 0x50 0xC3 are 50000 with the low byte first. They are written into both dimensions,
  // and the announced size has to be refused before it is trusted for memory.
  for (std::size_t at : {marks[1] + 4, marks[1] + 8}) {
    hugeCard[at] = 0x50;
    hugeCard[at + 1] = 0xC3;
  }

  struct TCase {
    const char* what;
    TBytes file;
    // In the order shown: some refusals give two messages, and a missing, extra or exchanged one
    // fails the case.
    std::vector<std::string> messages;
  } cases[] = {
      {"length byte", wrongLength, {Text({"IDS_1138"})}},
      {"signature", wrongCode, {Text({"IDS_1138"})}},
      {"version 33", newer, {Text({"IDS_1141"})}},
      {"total ends", fixture::Build(narrow, 32), {Text({"IDS_1145"}), Text({"IDS_1146", "12", "IDS_320"})}},
      {"negative total ends", fixture::Build(wrapping, 32), {Text({"IDS_1145"}), Text({"IDS_1146", "11", "IDS_320"})}},
      {"colour count", fixture::Build(tooManyColours, 32), {Text({"IDS_1137"})}},
      {"colourways", fixture::Build(tooManyWays, 32), {Text({"IDS_1137"})}},
      {"repeat", fixture::Build(longRepeat, 32), {Text({"IDS_1137"})}},
      {"virtual yarn", fixture::Build(newerYarn, 32),
       {"Version trop recente des fils fantaisie, votre version de logiciel ne peux pas lire ce tissu"}},
      {"design parts", fixture::Build(badDesign, 32), {Text({"IDS_1284"}), Text({"IDS_1156"})}},
      {"card", hugeCard, {Text({"IDS_1137"})}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ui_.Messages.clear();
    const std::string path = Put("bad.zqf", c.file);
    EXPECT_FALSE(dm_->LoadFabricFile(path));
    // Every refusal names the file it refuses.
    std::vector<std::string> named;
    // The path follows each message separately, so with two messages it appears twice.
    for (const auto& m : c.messages) named.push_back(m + " (" + path + ")");
    EXPECT_EQ(ui_.Messages, named);
    EXPECT_EQ(dm_->Doc().FabricFilePath, probe);
    EXPECT_EQ(dm_->Doc().TotalEnds, 1200);
  }
  // Compared once after all the cases, because SavedBody saves and so would change state between
  // them.
  EXPECT_EQ(SavedBody(), before);
  (void)openPath;
}

// Three causes are told apart: no such file, a folder in its place and a file without read
// permission. Here the path is part of the message itself and isn't added after it.
TEST_F(FabricFile, AFileThatCannotBeReadIsNamedWithTheReason) {
  ASSERT_TRUE(dm_->LoadFabricFile(Put("good.zqf", fixture::Build(fixture::TFabric{}, 32))));
  const std::string open = dm_->Doc().FabricFilePath;
  const std::string missing = (folder_ / "missing.zqf").string();
  const std::string folder = (folder_ / "yarns").string();
  const std::string locked = Put("locked.zqf", fixture::Build(fixture::TFabric{}, 32));
  fs::permissions(locked, fs::perms::none);
  // Whoever may read anything (root) cannot see the lock: the case is then not made.
  const bool lockHolds = !ReadFileBytes(locked).has_value();
  struct {
    std::string path;
    std::vector<std::string> message;
  } cases[] = {
      {missing, {"IDS_1133", missing, "IDS_1134"}},
      {folder, {"IDS_1133", folder, " is a folder, not a file."}},
      {locked, {"IDS_1133", locked, " cannot be read: permission denied."}},
  };
  for (const auto& c : cases) {
    // Without a working lock the file would load and become the open fabric, which would spoil the
    // path check too.
    if (c.path == locked && !lockHolds) continue;
    ui_.Messages.clear();
    EXPECT_FALSE(dm_->LoadFabricFile(c.path));
    EXPECT_EQ(ui_.Messages, std::vector<std::string>{Text(c.message)}) << c.path;
    EXPECT_EQ(dm_->Doc().FabricFilePath, open);
  }
  // The permissions are given back before TearDown clears the folder.
  fs::permissions(locked, fs::perms::owner_all);
}

// A file may end early at any point. Cutting at an item's end leaves the next item wholly absent,
// and one byte less leaves the item itself incomplete; both must be refused with a message.
TEST_F(FabricFile, RefusesAFileCutAtAnyItem) {
  fixture::TFabric f;
  f.Jacquard = true;
  f.Design = true;
  f.MecPart = fixture::TMecPart{}.Part();
  f.LisagePart = fixture::TLisagePart{}.Part();
  std::vector<std::size_t> marks;
  const TBytes whole = fixture::Build(f, 32, &marks);
  ASSERT_TRUE(dm_->LoadFabricFile(Put("whole.zqf", whole)));
  const TBytes before = SavedBody();
  // A cut at the last mark would remove nothing and the file would load, so that mark is taken
  // out.
  marks.pop_back();  // the whole file
  // Places before the body: inside and at the end of the 24-byte header, a few bytes into the
  // thumbnail, and just before the version byte.
  std::vector<std::size_t> cuts = {1, 23, 24, 30, fixture::BodyOffset(whole) - 1};
  for (std::size_t m : marks) {
    cuts.push_back(m);
    cuts.push_back(m - 1);
  }
  for (std::size_t cut : cuts) {
    ui_.Messages.clear();
    EXPECT_FALSE(dm_->LoadFabricFile(Put("cut.zqf", TBytes(whole.begin(), whole.begin() + std::ptrdiff_t(cut)))))
        << "cut at " << cut;
    EXPECT_FALSE(ui_.Messages.empty()) << "cut at " << cut;
  }
  // The open fabric is still the whole one after every cut.
  EXPECT_EQ(SavedBody(), before);
}

TEST_F(FabricFile, RefusesADamagedCardPart) {
  fixture::TFabric f;
  f.Jacquard = true;
  TBytes file = fixture::Build(f, 32);
  std::vector<std::size_t> marks;
  // Built a second time only for its marks; the same fabric and version give the same layout.
  fixture::Build(f, 32, &marks);
  // The card part follows the colour counts (the seventh mark); its zlib stream starts 8 bytes in.
  std::size_t zlibStart = marks[6] + 8;
  // Three kinds of damage: the first byte of the two-byte zlib header, the first byte of
  // compressed data behind it, and the last byte of the part, where a zlib stream keeps its
  // checksum.
  for (std::size_t at : {zlibStart, zlibStart + 2, marks[7] - 1}) {
    TBytes broken = file;
    // An exclusive or with a value other than zero changes the byte whatever it was.
    broken[at] ^= 0x5A;
    ui_.Messages.clear();
    const std::string path = Put("z.zqf", broken);
    EXPECT_FALSE(dm_->LoadFabricFile(path)) << "byte " << at;
    EXPECT_EQ(ui_.Messages, std::vector<std::string>{Text({"IDS_1137", " (", path, ")"})});
  }
}

// The virtual yarns are built while the card inflates, on one thread or
// two: the fabric is the same, and a damaged card is still the fault
// reported when a later part fails too.
TEST_F(FabricFile, CardAndYarnsMadeTogetherGiveTheFabricAndTheFaultOfOneThread) {
  fixture::TFabric good;
  good.Jacquard = true;
  fixture::TFabric f = good;
  f.Yarn.Version = 24;  // a virtual yarn of a newer version, read after the card
  std::vector<std::size_t> marks;
  const TBytes file = fixture::Build(f, 32, &marks);
  TBytes broken = file;
  // Two bytes into the zlib stream, so the header is intact and the fault appears only while the
  // data inflates.
  broken[marks[6] + 10] ^= 0x5A;
  const std::string whole = Put("good.zqf", fixture::Build(good, 32));
  // The first file has a good card and a yarn that is too new; the second has that yarn and a
  // damaged card as well.
  const std::string later = Put("later.zqf", file), both = Put("both.zqf", broken);
  TBytes oneThread;
  // One thread comes first because its body is the measure for the run with four.
  for (int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    dm_->Settings.ThreadCount = threads;
    ui_.Messages.clear();
    ASSERT_TRUE(dm_->LoadFabricFile(whole));
    const TBytes body = SavedBody();
    if (threads == 1) oneThread = body;
    else EXPECT_EQ(body, oneThread);
    EXPECT_FALSE(dm_->LoadFabricFile(later));
    // The list was cleared before the good load, so this equality also shows that loading and
    // saving the good fabric gave no message.
    EXPECT_EQ(ui_.Messages, std::vector<std::string>{
                                "Version trop recente des fils fantaisie, votre version de logiciel ne peux pas lire ce tissu (" +
                                later + ")"});
    ui_.Messages.clear();
    EXPECT_FALSE(dm_->LoadFabricFile(both));
    // The yarn is refused here too, but only the card is reported: the fault of the earlier part
    // wins, whichever work ends first.
    EXPECT_EQ(ui_.Messages, std::vector<std::string>{Text({"IDS_1137", " (", both, ")"})});
  }
}

TEST_F(FabricFile, FailedSaveKeepsTheOldFileAndThePath) {
  ASSERT_TRUE(dm_->LoadFabricFile(Put("good.zqf", fixture::Build(fixture::TFabric{}, 32))));
  const std::string path = dm_->Doc().FabricFilePath;
  // The parent folder doesn't exist, so the write itself fails.
  EXPECT_FALSE(dm_->SaveFabricFile((folder_ / "missing" / "x.zqf").string()));
  // The path may change only after the file is written, otherwise the document would claim a file
  // that isn't there.
  EXPECT_EQ(dm_->Doc().FabricFilePath, path);
  ASSERT_EQ(ui_.Messages.size(), 1u);
  EXPECT_EQ(ui_.Messages[0], Text({"IDS_1125", (folder_ / "missing" / "x.zqf").string(), "IDS_1126"}));
  ui_.Messages.clear();
  // An empty path has a message of its own and is refused before anything is written.
  EXPECT_FALSE(dm_->SaveFabricFile(""));
  EXPECT_EQ(ui_.Messages, std::vector<std::string>{Text({"IDS_1124"})});
}

TEST_F(FabricFile, SaveRefusedByTheConformityCheckWritesNothing) {
  dm_->Settings.CheckOdd = true;
  // An odd warp repeat is what the check enabled above asks about.
  dm_->Doc().WarpRepeat = 3;
  // The default answer is given when no scripted answer is waiting, so the question ends in a
  // refusal.
  ui_.DefaultAnswer = TAnswer::No;
  const std::string path = (folder_ / "odd.zqf").string();
  EXPECT_FALSE(dm_->SaveFabricFile(path));
  EXPECT_FALSE(FileExists(path));
  ASSERT_EQ(ui_.Questions.size(), 1u);
  EXPECT_EQ(ui_.Questions[0].text, Text({"IDS_1114", "odd.zqf", "IDS_1115"}));
  EXPECT_EQ(ui_.Messages.back(), Text({"IDS_1116", "odd.zqf", "IDS_1117"}));
  // A queued answer goes before the default: with Yes the same odd fabric is saved.
  ui_.Answers.push_back(TAnswer::Yes);
  EXPECT_TRUE(dm_->SaveFabricFile(path));
}

// Walks through the states of the harness file in order: absent, made, matching, differing and not
// asked for. Each step relies on the files the step before it left behind.
TEST_F(FabricFile, SaveAsksAboutTheHarnessCodeOfADobbyFabric) {
  ASSERT_TRUE(dm_->LoadFabricFile(Put("good.zqf", fixture::Build(fixture::TFabric{}, 32))));
  dm_->Settings.HarnessCodeEnabled = true;
  dm_->Settings.HarnessFolder = folder_.string();
  dm_->Doc().ArticleTexts[1] = "AB*12";
  // The harness file is named after article text 1; the star can't stay in a file name and becomes
  // X.
  const std::string harness = (folder_ / "ABX12.hns").string(), target = (folder_ / "h.zqf").string();
  // Clears questions and messages and replaces the waiting answers before it saves, so each step
  // sees only its own dialogue.
  auto save = [&](std::vector<TAnswer> answers) {
    ui_.Questions.clear();
    ui_.Messages.clear();
    ui_.Answers.assign(answers.begin(), answers.end());
    return dm_->SaveFabricFile(target);
  };
  // Gives an empty text when nothing was asked, so a comparison fails cleanly instead of reading
  // past an empty list.
  auto asked = [&] { return ui_.Questions.empty() ? std::string() : ui_.Questions[0].text; };

  // No harness file: either answer saves; Yes makes the file.
  EXPECT_TRUE(save({TAnswer::No}));
  EXPECT_EQ(asked(), Text({"IDS_1119", "AB*12", "IDS_1120"}));
  EXPECT_FALSE(FileExists(harness));
  EXPECT_TRUE(save({TAnswer::Yes}));
  EXPECT_TRUE(FileExists(harness));
  EXPECT_TRUE(dm_->HarnessFileMatches(harness));

  // A matching file: no question.
  EXPECT_TRUE(save({}));
  EXPECT_TRUE(ui_.Questions.empty());

  // Another empty dent: No keeps both files as they are, Yes rewrites the harness file.
  const TBytes harnessBefore = Get(harness), fabricBefore = Get(target);
  // Flips one empty-dent flag, which is enough to make the harness file on disk differ from the
  // fabric.
  dm_->Doc().MissDents[0] ^= 1;
  // Unlike with a missing harness file, No stops the whole save here, and neither file may be
  // touched.
  EXPECT_FALSE(save({TAnswer::No}));
  EXPECT_EQ(asked(), Text({"IDS_1121", "ABX12.hns", "IDS_1122"}));
  EXPECT_EQ(ui_.Messages, std::vector<std::string>{Text({"IDS_1123"})});
  EXPECT_EQ(Get(harness), harnessBefore);
  EXPECT_EQ(Get(target), fabricBefore);
  EXPECT_TRUE(save({TAnswer::Yes}));
  EXPECT_TRUE(dm_->HarnessFileMatches(harness));

  // Jacquard fabrics and a switched-off harness code are never asked about;
  // a jacquard fabric is asked about its final-weave maps instead.
  int finalWeaveAsked = 0;
  // Counts the calls, since the question about final-weave maps goes through this hook and not
  // through ui_.Questions.
  dm_->AskClearFinalWeave = [&] { ++finalWeaveAsked; };
  dm_->Settings.HarnessCodeEnabled = false;
  // A code without a harness file would bring the first question back if the check still ran.
  dm_->Doc().ArticleTexts[1] = "NEW";
  EXPECT_TRUE(save({}));
  EXPECT_TRUE(ui_.Questions.empty());
  EXPECT_EQ(finalWeaveAsked, 0);
  dm_->Settings.HarnessCodeEnabled = true;
  dm_->DobbyToJacquard();
  EXPECT_TRUE(save({}));
  EXPECT_EQ(finalWeaveAsked, 1);
  EXPECT_TRUE(ui_.Questions.empty());
  // Neither of the two saves may have created a harness file for the new code.
  EXPECT_FALSE(FileExists((folder_ / "NEW.hns").string()));
}

TEST_F(FabricFile, SaveCarriesTheDrawdownPreviewAndAMarkedThumbnail) {
  dm_->NewDobbyFabric();
  const std::string path = (folder_ / "p.zqf").string();
  ASSERT_TRUE(dm_->SaveFabricFile(path));
  TBytes file = Get(path);
  TBinaryReader r(file);
  // The pictures start after the 24-byte header, the thumbnail first and the preview directly
  // behind it.
  r.Seek(24);
  TDibImage thumb, preview;
  ASSERT_TRUE(thumb.LoadFromStream(r));
  ASSERT_TRUE(preview.LoadFromStream(r));
  EXPECT_EQ(thumb.GetWidth(), 32);
  EXPECT_EQ(thumb.GetBitCount(), 24);
  EXPECT_EQ(preview.GetWidth(), 123);
  EXPECT_EQ(preview.GetHeight(), 123);
  EXPECT_EQ(preview.GetBitCount(), 24);
  // The folded corner: white above the diagonal, 0xE39751 on and below it.
  auto pixel = [&](int x, int y) {
    const std::uint8_t* p = thumb.GetScanLine(y) + 3 * x;
    return std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
  };
  // The fold covers the top right 8 x 8 pixels. Its diagonal is where x - y = 24, so (24, 0) and
  // (31, 7) lie on it and (31, 0), with 31, lies above.
  EXPECT_EQ(pixel(31, 0), 0xFFFFFFu);
  EXPECT_EQ(pixel(24, 0), 0xE39751u);
  EXPECT_EQ(pixel(31, 7), 0xE39751u);
  // After both pictures the reader must stand exactly on the version byte, which shows that
  // nothing lies between them.
  EXPECT_EQ(r.Position(), fixture::BodyOffset(file) - 1);
  ASSERT_TRUE(dm_->FabricPreviewPicture);
  EXPECT_EQ(dm_->FabricPreviewPicture->GetWidth(), 123);
}

TEST_F(FabricFile, PreviewFallsBackOnTheDrawdownWhenTheSimulationGivesNone) {
  dm_->NewDobbyFabric();
  // Makes the expected picture directly; the shared pointer kept below holds on to it when the TDM
  // gets another one.
  dm_->BuildDrawdownPreview();
  auto drawdown = dm_->FabricPreviewPicture;
  // A picture left from before, and a simulation that makes none.
  dm_->FabricPreviewPicture = std::make_shared<TDibImage>();
  CreateDib32(*dm_->FabricPreviewPicture, 123, 123);
  int runs = 0;
  dm_->SimulatePreview = [&runs]() -> std::shared_ptr<TDibImage> {
    ++runs;
    return nullptr;
  };
  ASSERT_TRUE(dm_->SaveFabricFile((folder_ / "f.zqf").string()));
  // The simulation is tried once and not repeated when it gives nothing.
  EXPECT_EQ(runs, 1);
  ASSERT_TRUE(dm_->FabricPreviewPicture);
  // Samples ten rows, 0 to 117, each with 123 pixels of four bytes. The stale blank picture must
  // have been replaced by the drawdown.
  for (int y = 0; y < 123; y += 13)
    EXPECT_EQ(std::memcmp(dm_->FabricPreviewPicture->GetScanLine(y), drawdown->GetScanLine(y), 123 * 4), 0) << y;
}

// The count is fetched without opening the fabric, so it has its own checks of version and range.
TEST_F(FabricFile, ColourwayCountIsReadFromTheHeadOfTheBody) {
  fixture::TFabric f;
  f.Colourways = 3;
  std::int32_t count = 0;
  ASSERT_TRUE(dm_->ReadFabricFileColourwayCount(count, Put("c.zqf", fixture::Build(f, 32))));
  EXPECT_EQ(count, 3);
  TBytes newer = fixture::Build(f, 32);
  newer[fixture::BodyOffset(newer) - 1] = 40;
  EXPECT_FALSE(dm_->ReadFabricFileColourwayCount(count, Put("n.zqf", newer)));
  EXPECT_EQ(ui_.Messages.back(), Text({"IDS_1141", " (", (folder_ / "n.zqf").string(), ")"}));
  // A fabric without a colourway is refused.
  f.Colourways = 0;
  EXPECT_FALSE(dm_->ReadFabricFileColourwayCount(count, Put("z.zqf", fixture::Build(f, 32))));
  EXPECT_EQ(ui_.Messages.back(), Text({"IDS_1137", " (", (folder_ / "z.zqf").string(), ")"}));
  // Above 100 the count is cut to 100 here, whereas LoadFabricFile refuses a file with 101
  // colourways.
  f.Colourways = 120;
  ASSERT_TRUE(dm_->ReadFabricFileColourwayCount(count, Put("m.zqf", fixture::Build(f, 32))));
  EXPECT_EQ(count, 100);
}

TEST_F(FabricFile, FindsAMovedYarnByItsNameInTheYarnFolder) {
  // A version-24 file names its yarns by full Windows paths of another machine.
  fixture::TFabric f;
  f.YarnPath = "C:\\Yarns\\Fils\\coton.fil";
  TBytes yarn = ReadFileBytes((folder_ / "none").string()).value_or(TBytes{});
  // A yarn file written by hand in an old layout, so the test doesn't depend on the program's own
  // yarn writer.
  fixture::TOut y;
  y.Head("FILFILEFORMAT", 0, 0);
  y.U8(2);  // version 2: no colour, no previews
  y.U8(1);
  for (int i = 0; i < 2; ++i) y.U8(0);
  // This 30 comes back below as the count text "Nm 30", which proves that the yarn file was really
  // read.
  y.Single(30);
  y.I32(0);
  y.Single(12);
  for (int i = 0; i < 4; ++i) y.I32(i);
  y.I32(0);  // no materials
  y.I64(0);
  for (int i = 0; i < 3; ++i) y.U8(1);
  y.U8(0);  // no colours
  y.I32(2);
  y.I32(1);
  for (int i = 0; i < 4; ++i) y.I32(0);
  y.Raw(fixture::Bmp24(4, 20, 200, 128, 128));
  // The name on disk is COTON.fil while the fabric asks for coton.fil: the match must ignore case
  // even where the file system doesn't.
  EXPECT_TRUE(WriteFileAtomic((folder_ / "yarns" / "Yarns" / "COTON.fil").string(), y.b));
  ASSERT_TRUE(dm_->LoadFabricFile(Put("y.zqf", fixture::Build(f, 24))));
  const auto& d = dm_->Doc();
  // The document takes the path as found on disk, with its spelling, in place of the Windows path.
  EXPECT_EQ(d.WarpYarnFiles[0][1], (folder_ / "yarns" / "Yarns" / "COTON.fil").string());
  EXPECT_EQ(d.WarpYarnParams[0][1].CountText, "Nm 30");
  // A yarn that was found elsewhere gives no warning.
  EXPECT_TRUE(dm_->LoadWarnings().empty());
  (void)yarn;
}

// Something exists at the yarn's path but isn't a yarn: once a text file and once a folder with
// the yarn extension. The two give different warnings, and the fabric opens in both cases.
TEST_F(FabricFile, AYarnPathThatIsNoYarnFileIsReportedAndTheFabricOpens) {
  ASSERT_TRUE(WriteFileAtomic((folder_ / "notes.fil").string(), std::string("plain text, no yarn")));
  fs::create_directories(folder_ / "folder.fil");
  struct {
    std::string path;
    std::string warning;
  } cases[] = {
      {(folder_ / "notes.fil").string(), Text({"IDS_1096"}) + " (" + (folder_ / "notes.fil").string() + ")"},
      {(folder_ / "folder.fil").string(), FillPlaceholders(FileText("YarnFileNotFound"), {(folder_ / "folder.fil").string()})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    fixture::TFabric f;
    f.YarnPath = c.path;
    ASSERT_TRUE(dm_->LoadFabricFile(Put("y.zqf", fixture::Build(f, 24))));
    EXPECT_EQ(dm_->LoadWarnings(), std::vector<std::string>{c.warning});
    // Without a readable yarn file no picture is made for the slot.
    EXPECT_FALSE(dm_->Doc().WarpYarnParams[0][1].Picture);
  }
}

TEST_F(FabricFile, ARunLengthThumbnailOfMillionsOfRowsIsDroppedAndTheFabricOpens) {
  // 20 x 16777220 pixels of 4-bit run-length data that ends at once.
  fixture::TOut bmp;
  bmp.U8('B');
  bmp.U8('M');
  // File header 14, information header 40, sixteen palette entries 64 and two bytes of data: 120
  // bytes in all.
  bmp.U32(14 + 40 + 64 + 2);
  bmp.U32(0);
  bmp.U32(14 + 40 + 64);
  // The height 0x01000004 is 16777220 rows, about 335 million pixels announced by a file of 120
  // bytes.
  for (std::uint32_t v : {40u, 20u, 0x01000004u}) bmp.U32(v);
  bmp.U16(1);
  bmp.U16(4);
  // Compression 2 is four-bit run-length coding, the form in which so little data can formally
  // describe so many rows.
  for (std::uint32_t v : {2u, 2u, 0u, 0u, 0u, 0u}) bmp.U32(v);
  for (int i = 0; i < 64; ++i) bmp.U8(0);
  // The pair 0, 1 is the end-of-bitmap code, so the stream is complete although it draws nothing.
  bmp.U8(0);
  bmp.U8(1);
  TBytes file = fixture::Build(fixture::TFabric{}, 32);
  TBinaryReader r(file);
  // The size field of a bitmap lies two bytes into it, after the letters BM, so 24 + 2 leads to
  // the size of the thumbnail to be taken out.
  r.Seek(26);
  const std::uint32_t thumbnailSize = r.ReadU32();
  file.erase(file.begin() + 24, file.begin() + 24 + std::ptrdiff_t(thumbnailSize));
  // Inserted at the same place, so the preview, the version byte and the body follow unchanged
  // behind the new thumbnail.
  file.insert(file.begin() + 24, bmp.b.begin(), bmp.b.end());
  ASSERT_TRUE(dm_->LoadFabricFile(Put("rle.zqf", file)));
  EXPECT_FALSE(dm_->LoadedThumbnail);
  EXPECT_TRUE(dm_->LoadedPreviewPicture) << "the preview after it is read as usual";
}
