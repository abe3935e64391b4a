// The picture import: design kinds, palette compaction, the yarn colours,
// the sibling design files, and the refusals that must change nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "DataModuleFixture.h"
#include "DesignFileBytes.h"
#include "document/DM.h"
#include "document/DesignBitmaps.h"
#include "document/formats/FileTexts.h"
#include "imaging/ZDataBitMap.h"
#include "platform/BinaryStream.h"
#include "platform/Files.h"
#include "platform/UserInterface.h"

namespace fs = std::filesystem;

namespace {

using designbytes::Hex;
using designbytes::operator+;

// Gives each test its own folder, a scripted user interface and a data module with a new jacquard
// fabric. The members are built in the order ui_, dir_, dm_, so the scripted interface is already
// in place when SetUp creates the module and is destroyed after it.
class PictureDesign : public ::testing::Test {
protected:
  void SetUp() override {
    // File names are appended to dir_ as plain text, so the folder must come back with its closing
    // separator. An empty name stops the test here, before relative paths could be written into
    // the working directory.
    dir_ = FreshFolder("picture-design");
    ASSERT_FALSE(dir_.empty());
    ForceDirectories(dir_ + "yarns/Yarns");
    dm_ = std::make_unique<TDM>(std::make_unique<TFabricDocument>(5));
    dm_->Settings.DefaultYarnFolder = dir_ + "yarns";
    dm_->NewJacquardFabric();
  }
  void TearDown() override {
    // The module goes first, because its settings still name a folder inside dir_.
    dm_.reset();
    fs::remove_all(dir_);
  }
  std::string Write(const std::string& name, const TBytes& bytes) {
    const std::string path = dir_ + name;
    EXPECT_TRUE(WriteFileAtomic(path, bytes));
    return path;
  }
  // A picture made by ImageMagick; format ("BMP3:") picks the writer.
  std::string Convert(const std::string& args, const std::string& name, const std::string& format = {}) {
    const std::string path = dir_ + name;
    // The arguments reach the shell unquoted, so a caller can put its own quotes round a value
    // such as 'point 1,1'. The format prefix sits inside the quotes with the path because
    // ImageMagick expects it glued to the file name.
    const std::string command = "convert " + args + " '" + format + path + "' 2>/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return path;
  }
  TDM& Dm() { return *dm_; }
  const TZDataBitMap& Design() { return *dm_->Doc().DesignImage; }
  // The open design and fabric as bytes: the point-paper part and the fabric file.
  TBytes Snapshot() {
    // The design bytes come first and the fabric file follows in the same array, so one comparison
    // covers both. The fabric goes through the disk because SaveFabricFile writes to a path.
    TBinaryWriter w;
    dm_->WriteMecPart(w);
    const std::string path = dir_ + "snapshot.zqf";
    EXPECT_TRUE(dm_->SaveFabricFile(path));
    auto fabric = ReadFileBytes(path);
    TBytes out = w.Take();
    if (fabric) out.insert(out.end(), fabric->begin(), fabric->end());
    return out;
  }

  TScopedScriptedUI ui_;
  std::string dir_;
  std::unique_ptr<TDM> dm_;
};

// An 8-bit BMP, 7 x 1, with 16 palette entries (entry i = grey 16 i, red
// for 5) and pixels 3 to 9.
TBytes SixteenColourBmp() {
  TBytes b = Hex("424D 7E000000 0000 0000 76000000"
                 "28000000 07000000 01000000 0100 0800 00000000 08000000 00000000 00000000 10000000 00000000");
  for (int i = 0; i < 16; ++i) {
    const std::uint8_t v = std::uint8_t(16 * i);
    // A BMP palette entry is stored as blue, green, red and a spare byte, so the FF in third place
    // is red.
    const TBytes entry = i == 5 ? Hex("0000FF00") : TBytes{v, v, v, 0};
    b.insert(b.end(), entry.begin(), entry.end());
  }
  // BMP rows are padded to a multiple of 4 bytes: 7 pixels need one extra zero.
  const TBytes rows = Hex("03040506 07080900");
  b.insert(b.end(), rows.begin(), rows.end());
  return b;
}

TEST_F(PictureDesign, PictureKindsGiveShadedColourAndPhotoDesigns) {
  const std::string grey = Convert("-size 256x1 gradient:black-white -type Palette -colors 256 -depth 8", "grey.bmp", "BMP3:");
  const std::string sixteen = Write("sixteen.bmp", SixteenColourBmp());
  const std::string photo = Convert("-size 4x3 xc:orange", "photo.png", "PNG24:");
  // The # stands inside a word, so the shell does not read it as the start of a comment.
  const std::string deep = Convert("-size 4x3 xc:#336699 -depth 16 -type TrueColor", "deep.tif");

  ui_.DefaultAnswer = TAnswer::No;
  ASSERT_TRUE(Dm().OpenPictureFileAsDesign(grey)) << (ui_.Messages.empty() ? "" : ui_.Messages[0]);
  EXPECT_EQ(Dm().Doc().JacquardFabricKind, 2) << "a grey palette is offered as shaded";
  EXPECT_EQ(Design().ColorCount(), 256) << "a whole grey ramp keeps its palette";
  EXPECT_EQ(Dm().Doc().DesignColourCount, 256);

  ASSERT_TRUE(Dm().OpenPictureFileAsDesign(sixteen));
  EXPECT_EQ(Dm().Doc().JacquardFabricKind, 0);
  // The used range is 3 to 9, so 9 - 3 + 1 = 7 entries remain and each pixel drops by 3: index 5
  // becomes 2.
  ASSERT_EQ(Design().ColorCount(), 7) << "only indices 3 to 9 stay";
  EXPECT_EQ(Dm().Doc().DesignColourCount, 7);
  for (int x = 0; x < 7; ++x) EXPECT_EQ(Design().GetByte(x, 0), x);
  EXPECT_EQ(Design().Palette()[2], (TPalEntry{0, 0, 255, 0})) << "old entry 5";
  EXPECT_EQ(Design().Palette()[0], (TPalEntry{48, 48, 48, 0})) << "old entry 3";

  // The 16-bit picture must come last, because the pixel check after the loop reads the design it
  // leaves open.
  for (const std::string& path : {photo, deep}) {
    ASSERT_TRUE(Dm().OpenPictureFileAsDesign(path)) << path;
    EXPECT_EQ(Dm().Doc().JacquardFabricKind, 3) << path;
    EXPECT_EQ(Design().PixelFormat(), pf24bit) << path;
    EXPECT_EQ(Design().Width(), 4);
    EXPECT_EQ(Design().Height(), 3);
  }
  // #336699 through 16 bits comes back as the same 8-bit colour.
  const std::uint8_t* px = Design().Rows()[1];
  // 24-bit pixels lie in memory as blue, green, red, so the channels of #336699 appear in reverse.
  // One step of tolerance allows for rounding between 16 and 8 bits.
  EXPECT_NEAR(px[0], 0x99, 1);
  EXPECT_NEAR(px[1], 0x66, 1);
  EXPECT_NEAR(px[2], 0x33, 1);
  EXPECT_TRUE(ui_.Messages.empty());
}

TEST_F(PictureDesign, DesignColoursGoToTheYarnsOnlyWhenTheUserAgrees) {
  const std::string sixteen = Write("sixteen.bmp", SixteenColourBmp());
  const auto warp = Dm().Doc().WarpColours, weft = Dm().Doc().WeftColours;
  ui_.Answers = {TAnswer::No, TAnswer::No};  // IDS_1647, IDS_1644
  ASSERT_TRUE(Dm().OpenPictureFileAsDesign(sixteen));
  ASSERT_EQ(ui_.Questions.size(), 2u);
  EXPECT_EQ(ui_.Questions[0].text, LangText("IDS_1647"));
  EXPECT_EQ(ui_.Questions[1].text, LangText("IDS_1644"));
  EXPECT_EQ(Dm().Doc().WarpColours, warp);
  EXPECT_EQ(Dm().Doc().WeftColours, weft);

  // Only the second answer differs from the first run, so the change in the yarn colours must
  // follow from IDS_1644.
  ui_.Answers = {TAnswer::No, TAnswer::Yes};
  ASSERT_TRUE(Dm().OpenPictureFileAsDesign(sixteen));
  // Slot 2 takes the red of the design's colour 2: exactly, or through its virtual yarn.
  const TColor red = Dm().Doc().WarpColours[2];
  // Limits instead of exact values, since a virtual yarn may come close to the design's red
  // without matching it.
  EXPECT_GT(RedOf(red), 200);
  EXPECT_LT(GreenOf(red), 60);
  EXPECT_EQ(Dm().Doc().WeftColours[2], red);
  EXPECT_EQ(Dm().Doc().WarpColours[8], warp[8]) << "beyond the design's 7 colours nothing changes";
}

TEST_F(PictureDesign, ImageMagickPicturesImportWithTheirSizeAndColours) {
  struct TCase {
    std::string args, name, format;
    bool indexed;
  };
  // Red with a single blue pixel gives exactly two colours, which is what the palette limit at the
  // end of the loop counts on.
  const std::string draw = "-size 6x4 xc:red -fill blue -draw 'point 1,1'";
  const TCase cases[] = {
      {draw + " -type Palette", "bmp3.bmp", "BMP3:", true},
      {draw + " -type Palette", "v5.bmp", "BMP:", true},
      {draw, "palette.png", "PNG8:", true},
      {draw + " -depth 16 -type TrueColor", "deep.tif", "", false},
      {draw, "drawn.gif", "", true},
      {"-size 6x4 xc:red -quality 100", "red.jpg", "", false},
  };
  ui_.DefaultAnswer = TAnswer::No;
  for (const auto& c : cases) {
    const std::string path = Convert(c.args, c.name, c.format);
    ui_.Messages.clear();
    ASSERT_TRUE(Dm().OpenPictureFileAsDesign(path)) << c.name << ": " << (ui_.Messages.empty() ? "" : ui_.Messages[0]);
    EXPECT_EQ(Design().Width(), 6) << c.name;
    EXPECT_EQ(Design().Height(), 4) << c.name;
    // Reads a pixel as a palette entry in either format. The return type is deduced by value, so
    // the palette branch and the branch with 3 bytes per pixel agree on TPalEntry.
    auto colourAt = [&](int x, int y) {
      if (Design().PixelFormat() == pf8bit) return Design().Palette()[Design().GetByte(x, y)];
      const std::uint8_t* p = Design().Rows()[std::size_t(y)] + 3 * x;
      return TPalEntry{p[0], p[1], p[2], 0};
    };
    EXPECT_EQ(Design().PixelFormat() == pf8bit, c.indexed) << c.name;
    const TPalEntry background = colourAt(0, 0);
    EXPECT_GT(background.Red, 230) << c.name;
    EXPECT_LT(background.Blue, 30) << c.name;
    if (c.name != "red.jpg") {
      const TPalEntry dot = colourAt(1, 1);
      EXPECT_GT(dot.Blue, 230) << c.name;
      EXPECT_LT(dot.Red, 30) << c.name;
    }
    if (c.indexed) {
      EXPECT_EQ(Dm().Doc().JacquardFabricKind, 0) << c.name;
      EXPECT_EQ(Dm().Doc().DesignColourCount, Design().ColorCount()) << c.name;
      EXPECT_LE(Design().ColorCount(), 2) << c.name << ": only the used entries stay";
    }
  }
}

// Opens three kinds of design file one after the other in the same module; the order matters, as
// the last import has to clear the separated layer left by the second.
TEST_F(PictureDesign, SiblingDesignFilesLandInTheDesignAndItsStrips) {
  ui_.DefaultAnswer = TAnswer::No;
  // A paint design: the motif of 5 x 2 dropped over 6 blocks (3 steps, odd).
  ASSERT_TRUE(Dm().OpenPictureFileAsDesign(Write("motif.zqp", designbytes::Zqp(3, {{0, 1, 2, 0, 1}, {2, 2, 1, 1, 0}}))));
  // 5 columns times 6 blocks make 30 ends, while the height stays at the motif's 2 rows. The
  // indices 0 to 2 give 3 colours.
  EXPECT_EQ(Design().Width(), 30);
  EXPECT_EQ(Design().Height(), 2);
  EXPECT_EQ(Dm().Doc().DesignColourCount, 3);
  EXPECT_EQ(Dm().DesignRepeat.Steps, 3);
  ASSERT_TRUE(Dm().Doc().DesignPickStrip);
  EXPECT_EQ(Dm().Doc().DesignPickStrip->Height(), 2);
  EXPECT_EQ(Dm().Doc().DesignEndStrip->Width(), 30);

  // A separated design: colour-shade kind, its colour count and index layer.
  ASSERT_TRUE(Dm().OpenPictureFileAsDesign(Write("shade.zqt", designbytes::Zqt())));
  EXPECT_EQ(Dm().Doc().JacquardFabricKind, 4);
  EXPECT_EQ(Dm().Doc().DesignColourCount, 2);
  ASSERT_EQ(Dm().Doc().SeparationPixels.size(), 2u);
  EXPECT_EQ(Dm().Doc().SeparationPixels[1][0], 0x0102);
  EXPECT_EQ(Dm().Doc().SeparationPalette.size(), 2u);

  // A design and its densities: the densities per line survive the new strips.
  ASSERT_TRUE(Dm().OpenPictureFileAsDesign(Write("dense.dad", designbytes::Dad(2))));
  EXPECT_TRUE(Dm().Doc().SeparationPixels.empty()) << "the separated layer went with the old design";
  EXPECT_EQ(Dm().Doc().WeftDensities[0], 1.0L);
  EXPECT_EQ(Dm().Doc().DesignColourCount, 2);
  const auto& strip = *Dm().Doc().DesignPickStrip;
  EXPECT_EQ(strip.GetByte(10, 0), 230);
  EXPECT_EQ(strip.GetByte(10, 1), 231);
  EXPECT_EQ(strip.GetByte(0, 1), 200) << "one lat per line";
}

TEST_F(PictureDesign, RefusedFilesLeaveTheOpenDesignAndFabricByteIdentical) {
  ui_.DefaultAnswer = TAnswer::No;
  ASSERT_TRUE(Dm().OpenPictureFileAsDesign(Write("start.bmp", SixteenColourBmp())));
  const TBytes before = Snapshot();
  ASSERT_FALSE(before.empty());

  // Version 7 and version 3 lie above the highest ones used elsewhere in these tests, 6 for Zqp
  // and 2 for Dad.
  std::vector<std::pair<std::string, TBytes>> files = {
      {"broken.png", Hex("89504E470D0A1A0A 0000000D 49484452 00")},
      {"newer.zqp", designbytes::Zqp(7, {{0, 1}})},
      {"newer.dad", designbytes::Dad(3)},
      {"plain.txt", Hex("00")},
  };
  TBytes badDad = designbytes::Dad(2);
  // One changed byte in a file that is accepted as it stands, so the refusal can only come from
  // that byte.
  badDad[1] = 'X';
  files.push_back({"signature.dad", badDad});
  TBytes badZqp = designbytes::Zqp(6, {{0, 1}});
  badZqp[5] = 'X';
  files.push_back({"signature.zqp", badZqp});
  // Every cut of each sibling file.
  for (const auto& [name, whole] : std::vector<std::pair<std::string, TBytes>>{
           {"cut.zqp", designbytes::Zqp(6, {{0, 1, 2}, {2, 1, 0}})}, {"cut.zqt", designbytes::Zqt()}, {"cut.dad", designbytes::Dad(2)}})
    for (std::size_t n = 0; n < whole.size(); ++n) files.push_back({name, TBytes(whole.begin(), whole.begin() + std::ptrdiff_t(n))});

  for (const auto& [name, bytes] : files) {
    ui_.Messages.clear();
    ui_.Questions.clear();
    EXPECT_FALSE(Dm().OpenPictureFileAsDesign(Write(name, bytes))) << name << " of " << bytes.size() << " bytes";
    EXPECT_EQ(ui_.Messages.size(), 1u) << name << " of " << bytes.size() << " bytes";
    EXPECT_TRUE(ui_.Questions.empty()) << name << ": nothing is asked before the file was read";
  }
  EXPECT_EQ(ui_.Messages.back().rfind(FileText("IDS_1289"), 0), 0u);
  EXPECT_TRUE(Snapshot() == before);
  // The newer versions say so.
  ui_.Messages.clear();
  // This name was written once in the loop, so the file on disk still holds the newer version.
  EXPECT_FALSE(Dm().OpenPictureFileAsDesign(dir_ + "newer.dad"));
  ASSERT_EQ(ui_.Messages.size(), 1u);
  EXPECT_EQ(ui_.Messages[0], FileText("IDS_1368"));
}

TEST(DesignBitmaps, UsedRangeAndCompactionOfAnIndexedBitmap) {
  auto m = std::make_shared<TZDataBitMap>();
  TPalArray palette(16);
  // Blue carries the old index, so after compaction an entry still shows where it came from.
  for (int i = 0; i < 16; ++i) palette[std::size_t(i)] = TPalEntry{std::uint8_t(i), 0, 0, 0};
  m->AllocateInMemory(3, 2, pf8bit, false, palette);
  m->FillBytes(12);
  m->SetByte(0, 1, 4);
  int first = 0, last = 0;
  GetUsedIndexRange(*m, first, last);
  EXPECT_EQ(first, 4);
  EXPECT_EQ(last, 12);
  EXPECT_FALSE(IsGreyPaletteBitmap(*m));
  // 12 - 4 + 1 = 9 entries remain and each pixel drops by 4: 4 becomes 0, 12 becomes 8, and entry
  // 8 is the old 12.
  CompactPaletteToRange(m, first, last);
  ASSERT_EQ(m->ColorCount(), 9);
  EXPECT_EQ(m->GetByte(0, 1), 0);
  EXPECT_EQ(m->GetByte(2, 0), 8);
  EXPECT_EQ(m->Palette()[8].Blue, 12);
}

}  // namespace
