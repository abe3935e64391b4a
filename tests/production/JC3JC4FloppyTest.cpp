// The JC3 and JC4 floppy images: header and directory bytes written out by
// hand, the hook orders checked on single bits, floppies cut where the
// machine cuts them, and every card read back through the import's readers.
#include <gtest/gtest.h>

#include <cstring>

#include "ProductionFixture.h"
#include "imaging/DibImage.h"
#include "platform/Errors.h"
#include "production/CardFiles.h"
#include "production/DirDisk.h"

namespace {

// The sum is divisible by 5 just when hook and pick leave the same remainder, so each pick lifts
// every fifth hook, one place further than the pick before. The second condition adds a hook only
// from pick "hooks" on: with 1344 hooks, pick 1344 also lifts hook 0. Later picks then do not
// merely repeat the first five.
TCardBits FloppyPattern(int hooks, int picks) {
  TCardBits c;
  c.Resize(hooks, picks);
  for (int p = 0; p < picks; ++p)
    for (int x = 0; x < hooks; ++x) c.SetLifted(p, x, (x * 7 + p * 3) % 5 == 0 || x == p % hooks);
  return c;
}

// Every hook lifted but one, which stays down: its bit is the only one set.
TCardBits FloppyOneHookDown(int hooks, int down) {
  TCardBits c;
  c.Resize(hooks, 1);
  for (int x = 0; x < hooks; ++x) c.SetLifted(0, x, x != down);
  return c;
}

std::string FloppyAscii(const TBytes& b, std::size_t at, std::size_t n) { return std::string(b.begin() + std::ptrdiff_t(at), b.begin() + std::ptrdiff_t(at + n)); }

// The range runs from "from" up to but without "to"; an empty range counts as true.
bool FloppyAllAre(const TBytes& b, std::size_t from, std::size_t to, std::uint8_t v) {
  return std::all_of(b.begin() + std::ptrdiff_t(from), b.begin() + std::ptrdiff_t(to), [v](std::uint8_t x) { return x == v; });
}

// One fixed moment, so that the stamp bytes can be written out by hand. The 5 is the weekday,
// Friday.
const TFloppyTime FloppyWhen{2026, 12, 18, 5, 14, 7};

TEST(JC4Floppy, OneFloppyCardHasItsHeaderDirectoryAndFill) {
  // 1344 hooks take 168 bytes per pick, so 1000 picks make 168,000 bytes.
  const TCardBits card = FloppyPattern(1344, 1000);
  const auto images = BuildJC4FloppyImages(card, 14, "CARD", FloppyWhen);
  ASSERT_EQ(images.size(), 1u);
  const TBytes& f = images[0];
  ASSERT_EQ(f.size(), 1474560u);
  EXPECT_EQ(FloppyAscii(f, 0, 32), "CZELMORA JC4 FLOPPY             ");
  // 0, floppy 1 of 1, one card; 168,000 bytes end in sector 347: cylinder 9, head 1, sector 5.
  EXPECT_EQ(Slice(f, 32, 11), Hex("00 01 01 01 09 01 05 00 4f 01 12"));
  EXPECT_TRUE(FloppyAllAre(f, 43, 512, 0));
  // Directory: 1344 hooks, the name, flags, 168000 bytes, stamps, start 0/1/1.
  EXPECT_EQ(Slice(f, 512, 2), Hex("05 40"));
  EXPECT_EQ(FloppyAscii(f, 514, 16), "CARD            ");
  EXPECT_EQ(Slice(f, 530, 8), Hex("00 00 00 02 90 40 00 00"));
  // 2026: 46; December 18th, a Friday, 14:07 packed from the high bit.
  EXPECT_EQ(Slice(f, 538, 4), Hex("2e 64 ab 87"));
  EXPECT_EQ(Slice(f, 542, 4), Slice(f, 538, 4));
  // Cylinder 0, head 1, sector 1 is the start of the second track. The first track, 18 sectors of
  // 512 bytes, is kept for header and directory, so the card begins at byte 9216.
  EXPECT_EQ(Slice(f, 546, 3), Hex("00 01 01"));
  EXPECT_TRUE(FloppyAllAre(f, 549, 9216, 0));
  // What the card leaves free is filled with F6, not 0, up to the end of the floppy.
  EXPECT_TRUE(FloppyAllAre(f, 9216 + 168000, f.size(), 0xF6));
  EXPECT_EQ(JC4LastCylinder(f), 9);
  EXPECT_EQ(ReadJC4FloppyCard(images, 0), card);
}

// Counting along the hooks, the row runs first, then the 8 columns, then the group. At depth 14,
// hook 1 is row 1, so bit 8 x 12 = 96; hook 14 is column 1, so bit 12; hook 112 is group 1, so bit
// 1. The number of groups is hooks / (depth x 8): 12 for 1344 hooks, 24 for the other two cards.
TEST(JC4Floppy, HooksGoInTheGridOrderOfTheDepth) {
  // Depth 14 over 1344 hooks: bit k = (row x 8 + column) x 12 + group.
  struct {
    int hooks, depth, hook, bit;
  } cases[] = {{1344, 14, 0, 0}, {1344, 14, 14, 12}, {1344, 14, 112, 1}, {1344, 14, 1, 96},
               {6144, 32, 32, 24}, {6144, 32, 256, 1}, {3072, 16, 16, 24}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.hooks) + " hook " + std::to_string(c.hook));
    const TBytes stream = PackJC4CardStream(FloppyOneHookDown(c.hooks, c.hook), c.depth);
    ASSERT_EQ(stream.size(), std::size_t(c.hooks / 8));
    // Bits are counted from the low end of each byte: bit 12 is value 16 in byte 1. All other
    // bytes must be 0, so a hook written twice would show up too.
    for (std::size_t i = 0; i < stream.size(); ++i)
      EXPECT_EQ(stream[i], i == std::size_t(c.bit / 8) ? 1 << (c.bit % 8) : 0) << i;
  }
}

TEST(JC4Floppy, AFullFloppyEndsOnTheLastSectorAndTheNextCardStartsASecond) {
  // 3816 picks of 384 bytes are exactly one floppy's 1,465,344 bytes.
  const auto one = BuildJC4FloppyImages(FloppyPattern(3072, 3816), 16, "FULL", FloppyWhen);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(Slice(one[0], 36, 3), Hex("4f 01 12"));
  // Cylinder 79 is the last of the 80, which together with head 1 and sector 18 is the very end of
  // the floppy.
  EXPECT_EQ(JC4LastCylinder(one[0]), 79);

  // One pick more than fits, so the second floppy carries just 384 bytes.
  const TCardBits card = FloppyPattern(3072, 3817);
  const auto two = BuildJC4FloppyImages(card, 16, "TWO", FloppyWhen);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(Slice(two[0], 33, 6), Hex("01 02 01 4f 01 12"));
  // 384 bytes + 9216: 19 sectors, the last sector 1 of head 1.
  EXPECT_EQ(Slice(two[1], 33, 6), Hex("02 02 01 00 01 01"));
  // The second floppy's directory gives the length of the whole card, 3817 x 384 = 1,465,728
  // bytes, not that of its own share.
  EXPECT_EQ(Slice(two[1], 532, 4), Hex("00 16 5d 80"));
  EXPECT_EQ(ReadJC4FloppyCard(two, 0), card);
}

TEST(JC4Floppy, DepthThirtyTwoIsFlaggedAndReadBackWithItsGrouping) {
  const TCardBits card = FloppyPattern(6144, 20);
  const auto images = BuildJC4FloppyImages(card, 32, "JC4B", FloppyWhen);
  // Byte 19 of the directory entry marks the depth. 6144 hooks may be 16 or 32 deep, so the hook
  // count alone would not tell the reader which grid to undo; at depth 16 the byte stays 0.
  EXPECT_EQ(images[0][512 + 19], 2);
  EXPECT_EQ(ReadJC4FloppyCard(images, 0), card);
  EXPECT_EQ(BuildJC4FloppyImages(FloppyPattern(6144, 2), 16, "X", FloppyWhen)[0][512 + 19], 0);
}

TEST(JC4Floppy, TheGroupingTheCardIsWrittenWithIsTheOneItIsReadWith) {
  // The directory says only "32 deep"; any other depth is the one the
  // machine reads for the hook count, and the export takes no other.
  struct {
    int hooks, depth;
    bool written;
  } cases[] = {{1344, 14, true}, {2688, 14, true}, {896, 16, true},  {896, 14, false}, {5376, 16, true},
               {5376, 14, false}, {2048, 32, true}, {4096, 32, true}, {9216, 32, true}, {9216, 16, false},
               {1344, 8, false}, {6144, 16, true}, {6144, 32, true}, {4032, 14, true}, {4032, 16, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.hooks) + "/" + std::to_string(c.depth));
    const TCardBits card = FloppyPattern(c.hooks, 3);
    // The check returns the reason for a refusal, so no value means the card may be written. 5376
    // hooks would divide evenly at either depth, yet only 16 is taken, as the reader could not
    // tell 14 from it.
    EXPECT_EQ(!CheckJC4Card(c.hooks, c.depth, 3).has_value(), c.written);
    if (c.written) {
      EXPECT_EQ(ReadJC4FloppyCard(BuildJC4FloppyImages(card, c.depth, "G", FloppyWhen), 0), card);
    }
  }
}

TEST(JC4Floppy, AFunctionCardIsReadStraight) {
  // A hand-made floppy: one card of 64 hooks and 2 picks at the second track.
  TBytes f(FloppyBytes, 0xF6);
  std::fill_n(f.begin(), 9216, std::uint8_t(0));
  f[0] = 'C';
  // Floppy 1 of 1, holding one card.
  f[33] = f[34] = f[35] = 1;
  // 0040 is 64 hooks, so a pick takes 8 bytes and the length of 16 (hex 10) makes 2 picks. The
  // last three bytes place the card at cylinder 0, head 1, sector 1.
  const TBytes entry = Hex("0040 46554e4354494f4e2020202020202020 00 00 00000010 0000 00000000 00000000 000101");
  std::copy(entry.begin(), entry.end(), f.begin() + 512);
  std::fill_n(f.begin() + 9216, 16, std::uint8_t(0));
  // A set bit is a hook that stays down. Bit 5 is hook 5 itself here, because a function card is
  // not put through the grid order.
  f[9216] = 0x20;  // stream bit 5 of pick 1
  const TJC4FloppyDirectory d = ParseJC4FloppyDirectory(f);
  ASSERT_EQ(d.Cards.size(), 1u);
  EXPECT_TRUE(d.Cards[0].FunctionCard());
  EXPECT_EQ(d.Cards[0].Picks(), 2);
  EXPECT_EQ(d.Cards[0].Name, "FUNCTION        ");
  const TCardBits card = ReadJC4FloppyCard({f}, 0);
  for (int x = 0; x < 64; ++x) EXPECT_EQ(card.Lifted(0, x), x != 5) << x;
}

// 2688 hooks take 336 bytes per pick, and a floppy takes 4256 such picks, so 10000 picks split
// into 4256, 4256 and 1488. Every floppy repeats the hooks, the name and the total picks; only its
// own number and its share differ.
TEST(JC3Floppy, ThreeFloppiesOfTwoHeadsCarryTheirShares) {
  const TCardBits card = FloppyPattern(2688, 10000);
  const auto images = BuildJC3FloppyImages(card, 14, "A-NAME-LONGER-THAN-16", FloppyWhen);
  ASSERT_EQ(images.size(), 3u);
  const char* shares[] = {"4256", "4256", "1488"};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const TBytes& f = images[std::size_t(k)];
    // Letter, hooks, the name cut to 16 characters, then the picks as 010000. The name comes again
    // further on, cut to 12.
    EXPECT_EQ(FloppyAscii(f, 0, 32), "B2688A-NAME-LONGER-TH01000032800");
    EXPECT_EQ(FloppyAscii(f, 32, 8), "12-18-26");
    EXPECT_EQ(f[40], 0);
    EXPECT_EQ(FloppyAscii(f, 41, 8), "12-18-26");
    EXPECT_EQ(FloppyAscii(f, 49, 5), "0" + std::to_string(k + 1) + "/03");
    EXPECT_EQ(FloppyAscii(f, 54, 12), "A-NAME-LONGE");
    EXPECT_EQ(FloppyAscii(f, 66, 4), shares[k]);
    EXPECT_TRUE(FloppyAllAre(f, 70, 512, 0));
  }
  // The JC3 card data starts right after the 512-byte header, not on the second track as on a JC4
  // floppy.
  EXPECT_TRUE(FloppyAllAre(images[2], 512 + 1488 * 336, FloppyBytes, 0xF6));
  // Read from the middle floppy, the header still gives the picks of the whole card, not the 4256
  // it carries.
  const TJC3FloppyHeader h = ParseJC3FloppyHeader(images[1]);
  EXPECT_EQ(h.Hooks, 2688);
  EXPECT_EQ(h.Picks, 10000);
  EXPECT_EQ(h.Floppy, 2);
  EXPECT_EQ(h.Floppies, 3);
  EXPECT_EQ(h.Name, "A-NAME-LONGER-TH");
  EXPECT_EQ(ReadJC3FloppyCard(images), card);
}

// The grid starts over for each head of 1344 hooks: hook 1344 + 14 is bit 1344 + 12 = 1356, just
// as hook 14 is bit 12.
TEST(JC3Floppy, HeadsAreWrittenOneAfterTheOtherInTheirGridOrder) {
  // Within a head: bit k = (row x 8 + column) x 12 + group; hook 14 is bit 12.
  struct {
    int hook, bit;
  } cases[] = {{0, 0}, {14, 12}, {112, 1}, {1, 96}, {1344, 1344}, {1344 + 14, 1356}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hook);
    const TBytes stream = PackJC3CardStream(FloppyOneHookDown(2688, c.hook), 14);
    for (std::size_t i = 0; i < stream.size(); ++i)
      EXPECT_EQ(stream[i], i == std::size_t(c.bit / 8) ? 1 << (c.bit % 8) : 0) << i;
  }
}

TEST(JC3Floppy, FloppiesOfThreeHeadsAreReadByTheirOwnPickCount) {
  // 2816 picks of 504 bytes leave 10,752 bytes of fill on a full floppy:
  // the second floppy's picks must not be read from there.
  const TCardBits card = FloppyPattern(4032, 3000);
  const auto images = BuildJC3FloppyImages(card, 14, "THREE", FloppyWhen);
  ASSERT_EQ(images.size(), 2u);
  // The share is what tells the reader where to stop: 3000 - 2816 = 184 picks.
  EXPECT_EQ(FloppyAscii(images[1], 66, 4), "0184");
  EXPECT_EQ(ReadJC3FloppyCard(images), card);
}

// 8512 picks of 168 bytes are the same 1,430,016 bytes as 4256 picks of two heads, and one pick
// more needs a second floppy.
TEST(JC3Floppy, AFullSingleFloppyCountsTheWholeCard) {
  const auto images = BuildJC3FloppyImages(FloppyPattern(1344, 8512), 14, "ONE", FloppyWhen);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(FloppyAscii(images[0], 49, 5), "01/01");
  EXPECT_EQ(FloppyAscii(images[0], 66, 4), "8512");
  EXPECT_EQ(BuildJC3FloppyImages(FloppyPattern(1344, 8513), 14, "TWO", FloppyWhen).size(), 2u);
}

// A JC3 card must be 14 deep and made of whole heads of 1344 hooks: six heads (8064) are accepted,
// seven (9408) are not. For JC4, 72000 hooks would not even fit the directory's two-byte count,
// which ends at 65535.
TEST(JC3JC4Floppy, CardsTheMachinesCannotReadAreRefused) {
  struct {
    bool jc3;
    int hooks, depth;
    bool accepted;
  } cases[] = {{false, 1344, 14, true}, {false, 1344, 16, false}, {false, 6144, 32, true}, {false, 72000, 16, false},
               {true, 1344, 14, true},  {true, 1344, 16, false},  {true, 1345, 14, false}, {true, 9408, 14, false},
               {true, 8064, 14, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.hooks) + "/" + std::to_string(c.depth));
    const auto why = c.jc3 ? CheckJC3Card(c.hooks, c.depth, 100) : CheckJC4Card(c.hooks, c.depth, 100);
    EXPECT_EQ(!why.has_value(), c.accepted);
  }
  // Packing refuses the wrong depth by itself, so it does not depend on the caller having run the
  // check first.
  EXPECT_THROW(PackJC4CardStream(FloppyPattern(1344, 2), 16), ERefusedValue);
}

TEST(JC3JC4Floppy, DamagedHeadersAreRefused) {
  TBytes jc3 = BuildJC3FloppyImages(FloppyPattern(1344, 10), 14, "X", FloppyWhen)[0];
  TBytes jc4 = BuildJC4FloppyImages(FloppyPattern(1344, 10), 14, "X", FloppyWhen)[0];
  EXPECT_EQ(FloppyCardKind(jc3), TFloppyCardKind::JC3);
  EXPECT_EQ(FloppyCardKind(jc4), TFloppyCardKind::JC4);
  // A sector of nothing but fill is neither kind, and this is an answer, not an error.
  EXPECT_EQ(FloppyCardKind(TBytes(512, 0xF6)), TFloppyCardKind::None);
  TBytes badPicks = jc3;
  // Byte 23 lies within the digits of the pick count.
  badPicks[23] = 'x';
  EXPECT_THROW(ParseJC3FloppyHeader(badPicks), EFileError);
  TBytes badHooks = jc4;
  badHooks[512] = badHooks[513] = 0;
  EXPECT_THROW(ParseJC4FloppyDirectory(badHooks), EFileError);
  // 300 bytes end before the directory, which starts at byte 512.
  EXPECT_THROW(ParseJC4FloppyDirectory(Slice(jc4, 0, 300)), EFileError);
  // 65528 hooks x 20000 picks: more than any card the program makes.
  TBytes huge = jc4;
  huge[512] = 0xFF, huge[513] = 0xF8;
  // 09C3B1E0 is 8191 x 20000 bytes, a whole number of picks, so the card is refused for its size
  // and not for a length that does not divide.
  huge[532] = 0x09, huge[533] = 0xC3, huge[534] = 0xB1, huge[535] = 0xE0;
  EXPECT_THROW(ParseJC4FloppyDirectory(huge), EFileError);
  // The floppy holds one card, so index 1 is already past the last.
  EXPECT_THROW(ReadJC4FloppyCard({jc4}, 1), EFileError);
}

TEST(JC3JC4Floppy, ACardThatIsNotWholeIsRefusedSayingHowMuchIsMissing) {
  // Cards of two floppies whose first says "floppy 1 of 1": the second never comes.
  const TCardBits card = FloppyPattern(1344, 9000);
  TBytes jc3 = BuildJC3FloppyImages(card, 14, "X", FloppyWhen)[0];
  // Byte 53 is the last digit of the "01/02" in the header.
  jc3[53] = '1';
  ASSERT_EQ(ParseJC3FloppyHeader(jc3).Floppies, 1);
  const auto jc4Images = BuildJC4FloppyImages(card, 14, "X", FloppyWhen);
  ASSERT_EQ(jc4Images.size(), 2u);
  TBytes jc4 = jc4Images[0];
  // Byte 34 is the number of floppies.
  jc4[34] = 1;
  ASSERT_EQ(ParseJC4FloppyDirectory(jc4).Floppies, 1);
  // Gives the text of the refusal, or "accepted" when nothing was thrown, so a read that wrongly
  // succeeds fails the comparison. An exception of another type is not caught and fails the test.
  const auto refusal = [](auto read) {
    try {
      read();
    } catch (const EFileError& e) {
      return std::string(e.what());
    }
    return std::string("accepted");
  };
  // The first JC3 floppy holds 8512 of the 9000 picks, which leaves 488.
  EXPECT_EQ(refusal([&] { ReadJC3FloppyCard({jc3}); }), "The card is not whole: 488 of its 9000 picks are missing");
  // A JC4 floppy has room for 1,465,344 / 168 = 8722 whole picks, which leaves 278.
  EXPECT_EQ(refusal([&] { ReadJC4FloppyCard({jc4}, 0); }), "The card is not whole: 278 of its 9000 picks are missing");
  // Both floppies make the card.
  EXPECT_EQ(ReadJC4FloppyCard(jc4Images, 0), card);
}

TEST(FloppyImageFile, ImagesAreOneZlibStreamNamedAfterTheirFloppy) {
  const TBytes image = BuildJC4FloppyImages(FloppyPattern(1344, 50), 14, "Z", FloppyWhen)[0];
  const TBytes file = CompressFloppyImage(image);
  EXPECT_LT(file.size(), 20000u);
  EXPECT_EQ(file[0], 0x78);
  EXPECT_EQ(file[1], 0xDA);  // the maximum level
  EXPECT_EQ(InflateFloppyImage(file), image);
  // Half a stream must not pass for a shorter image.
  EXPECT_THROW(InflateFloppyImage(Slice(file, 0, file.size() / 2)), EFileError);
  // This stream is whole, but its 1000 bytes are not the size of a floppy.
  EXPECT_THROW(InflateFloppyImage(CompressFloppyImage(Slice(image, 0, 1000))), EFileError);
  EXPECT_EQ(FloppyImageFileName("/p/card.flp", 0, 1), "/p/card.flp");
  // The floppy number in the name counts from 1 while the index counts from 0; a single floppy, as
  // above, keeps the name as it is.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(FloppyImageFileName("/p/card.flp", k, 3), "/p/card-D" + std::to_string(k + 1) + "-3.flp");
}

TEST(JC3JC4Floppy, TheBuilderPictureGivesTheCardItsLiftedHooks) {
  TDibImage picture;
  // With 8 bits per pixel one byte is one hook and one line is one pick, so the loop can set hooks
  // directly. Value 0 means lifted, 255 means down.
  picture.CreateDib(16, 2, 8, BI_RGB, 256);
  for (int p = 0; p < 2; ++p)
    for (int x = 0; x < 16; ++x) picture.GetScanLine(p)[x] = (x + p) % 3 == 0 ? 0 : 255;
  const TCardBits c = CardBitsFromJC3JC4Picture(picture);
  ASSERT_EQ(c.Columns, 16);
  for (int p = 0; p < 2; ++p)
    for (int x = 0; x < 16; ++x) EXPECT_EQ(c.Lifted(p, x), (x + p) % 3 == 0);
}

}  // namespace
