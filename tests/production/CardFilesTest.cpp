// The jacquard card files: byte layouts written out by hand, round trips of
// every writer through its reader, truncations refused at every cut, the
// ".zc5" member unpacked by gzip itself, the ciphers against published vectors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <tuple>

#include <unistd.h>

#include "../support/HostileBound.h"
#include "../support/ZlibBomb.h"
#include "imaging/DibImage.h"
#include "platform/Errors.h"
#include "production/CardFiles.h"
#include "production/JacquardMachine.h"

namespace {

TCardBits CardFilesPattern(int columns, int picks) {
  TCardBits c;
  c.Resize(columns, picks);
  for (int p = 0; p < picks; ++p)
    for (int x = 0; x < columns; ++x) c.SetLifted(p, x, (x * 7 + p * 3) % 5 == 0 || x == p % columns);
  return c;
}

TJC5Card CardFilesJC5(int picks, std::vector<int> zoneHooks = {16, 1344, 24}) {
  TJC5Card c;
  c.Name = "CARD";
  int width = 0, kind = zoneHooks.size() == 1 ? 3 : 1;
  for (int h : zoneHooks) {
    c.Zones.push_back({kind, h, JC5ZoneLabel(kind, h)});
    width += (h + 7) / 8 * 8;
    kind = kind == 3 ? 5 : 3;
  }
  c.Card = CardFilesPattern(width, picks);
  return c;
}

// The card as a builder's 1-bit picture (index 1 lifted, pick 1 the top
// row), top-down or bottom-up, with noise in the bits and padding past its
// columns, which no writer may read.
void CardFilesPicture(const TCardBits& c, bool topDown, std::uint32_t seed, TDibImage& picture) {
  ASSERT_TRUE(picture.CreateDib(c.Columns, topDown ? -c.Picks : c.Picks, 1, BI_RGB, 2));
  const std::size_t rb = c.RowBytes(), stride = (rb + 3) / 4 * 4;
  for (int p = 0; p < c.Picks; ++p) {
    std::uint8_t* row = picture.GetScanLine(p);
    for (std::size_t k = 0; k < stride; ++k) row[k] = std::uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
    std::memcpy(row, c.Row(p), rb);
    if (c.Columns % 8) row[rb - 1] |= std::uint8_t(0xFF >> (c.Columns % 8));
  }
}

std::uint32_t CardFilesBE32(const TBytes& b, std::size_t at) {
  return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 | b[at + 3];
}

template <class F>
void ExpectEveryCutRefused(const TBytes& whole, F parse) {
  for (std::size_t cut = 0; cut < whole.size(); cut += std::max<std::size_t>(1, whole.size() / 3000)) {
    const TBytes part(whole.begin(), whole.begin() + std::ptrdiff_t(cut));
    EXPECT_THROW(parse(part), EFileError) << "cut at " << cut;
  }
}

std::filesystem::path CardFilesTempDir(const std::string& name) {
  auto dir = std::filesystem::temp_directory_path() / ("cardfiles-" + name + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

TEST(CardFiles, JC5HeaderIsWrittenBigEndianAfterItsLittleEndianSignature) {
  TJC5Card c = CardFilesJC5(3, {1344});
  c.Card.Resize(1344, 3);
  c.Card.SetLifted(0, 0, true);  // byte 0b10000000 of the picture
  const TBytes b = WriteJC5Parts(c, true).front();
  const TBytes head{0x81, 0xFE, 0x01, 0x01, 0, 0, 0, 4,     // record count
                    0, 0, 0, 1, 0, 0, 0, 4, 'C', 'A', 'R', 'D',  // name
                    0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0, 3,          // picks
                    0, 0, 0, 3, 0, 0, 0, 4, 0, 1, 0, 1,          // part 1 of 1
                    0, 0, 0, 4, 0, 0, 0, 4, 0, 0, 0, 1,          // first pick
                    0, 0, 0, 1};                                 // zone count
  ASSERT_GE(b.size(), head.size());
  EXPECT_EQ(TBytes(b.begin(), b.begin() + std::ptrdiff_t(head.size())), head);
  const std::string label = "Design (1344 hooks) )";
  EXPECT_EQ(c.Zones[0].Label, label);
  const std::size_t z = head.size();
  EXPECT_EQ(CardFilesBE32(b, z), 100u);
  EXPECT_EQ(CardFilesBE32(b, z + 4), label.size() + 9);
  EXPECT_EQ(CardFilesBE32(b, z + 8), 1u);
  EXPECT_EQ(CardFilesBE32(b, z + 12), 1344u);
  EXPECT_EQ(std::string(b.begin() + std::ptrdiff_t(z + 16), b.begin() + std::ptrdiff_t(z + 16 + label.size())), label);
  EXPECT_EQ(b[z + 16 + label.size()], 0);
  const std::size_t rows = z + 17 + label.size();
  EXPECT_EQ(b.size(), rows + 3 * 168);
  EXPECT_EQ(b[rows], 0b00000001);  // first column lifted, bit order reversed
  EXPECT_EQ(ReverseBits(0b10000000), 0b00000001);
  EXPECT_EQ(ReverseBits(0b11010000), 0b00001011);
}

TEST(CardFiles, JC5SplitsIntoPartsOf8200PicksNamedJ01) {
  TJC5Card c = CardFilesJC5(0, {1344});
  // The header decides the picks per part; a name of this length gives 8200.
  c.Name = std::string(1380000 - 8200 * 168 - 73 - 21, 'N');
  c.Card = CardFilesPattern(1344, 16000);
  ASSERT_EQ(JC5PicksPerPart(c), 8200);
  const auto files = WriteJC5Files(c, "/tmp/x/CARD.jc5", false);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].Name, "/tmp/x/CARD.j01");
  EXPECT_EQ(files[1].Name, "/tmp/x/CARD.j02");
  const TJC5Part second = ParseJC5Part(files[1].Bytes);
  EXPECT_EQ(second.Part, 2);
  EXPECT_EQ(second.Parts, 2);
  EXPECT_EQ(second.FirstPick, 8201);
  EXPECT_EQ(second.Rows.Picks, 16000 - 8200);
  EXPECT_EQ(ParseZC5(WriteZC5(c)).Card, c.Card);
  EXPECT_LE(files[0].Bytes.size(), 1380000u);
  // A compressed name or a flash disk never splits.
  EXPECT_EQ(WriteJC5Files(c, "/tmp/x/CARD.zc5", false).size(), 1u);
  EXPECT_EQ(WriteJC5Files(c, "/tmp/x/CARD.jc5", true).size(), 1u);

  const auto dir = CardFilesTempDir("jc5");
  auto onDisk = WriteJC5Files(c, (dir / "CARD.jc5").string(), false);
  SaveCardFiles(onDisk);
  const TJC5Card back = ReadJC5CardFile((dir / "CARD.j01").string());
  EXPECT_EQ(back.Card, c.Card);
  EXPECT_EQ(back.Name, c.Name);
  std::filesystem::remove(dir / "CARD.j02");
  EXPECT_THROW(ReadJC5CardFile((dir / "CARD.j01").string()), EFileError);
  std::filesystem::remove_all(dir);
}

TEST(CardFiles, JC5WithPicturesCountsOneRecordPerPictureAndReadsThemBack) {
  TJC5Card c = CardFilesJC5(5);
  // Thumbnail and 3 colourways; any bytes stand for the encoded pictures here.
  for (int i = 0; i < 4; ++i) c.Pictures.push_back(TBytes{0xFF, 0xD8, std::uint8_t(i), 0xFF, 0xD9});
  const auto parts = WriteJC5Parts(c, true);
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(CardFilesBE32(parts[0], 4), 8u);
  const TJC5Part p = ParseJC5Part(parts[0]);
  EXPECT_EQ(p.Pictures, c.Pictures);
  EXPECT_EQ(p.Rows, c.Card);
  ASSERT_EQ(p.Zones.size(), 3u);
  EXPECT_EQ(p.Zones[1].Label, "Design (1344 hooks) )");
  EXPECT_EQ(p.Zones[2].Hooks, 24);
}

TEST(CardFiles, ZC5IsOneGzipMemberThatGzipUnpacks) {
  const TJC5Card c = CardFilesJC5(40);
  const TBytes gz = WriteZC5(c);
  const auto dir = CardFilesTempDir("zc5");
  SaveCardFiles({{(dir / "CARD.zc5").string(), gz}});
  EXPECT_EQ(ReadJC5CardFile((dir / "CARD.zc5").string()).Card, c.Card);
  // gzip itself is the oracle of the member.
  std::filesystem::copy_file(dir / "CARD.zc5", dir / "member.gz");
  ASSERT_EQ(std::system(("gzip -d " + (dir / "member.gz").string()).c_str()), 0);
  std::ifstream f(dir / "member", std::ios::binary);
  const TBytes plain((std::istreambuf_iterator<char>(f)), {});
  EXPECT_EQ(plain, WriteJC5Parts(c, false).front());
  std::filesystem::remove_all(dir);
  ExpectEveryCutRefused(gz, [](const TBytes& b) { return ParseZC5(b); });
}

TEST(CardFiles, OnlyAJC5NameInAnyCaseIsWrittenPlainAndPackingTellsItsProgress) {
  for (const auto& [name, compressed] : std::initializer_list<std::pair<const char*, bool>>{
           {"X.jc5", false}, {"X.JC5", false}, {"X.Jc5", false}, {"X.zc5", true}, {"X.ZC5", true}, {"X.jc6", true}}) {
    EXPECT_EQ(IsCompressedJC5Name(name), compressed) << name;
    const auto files = WriteJC5Files(CardFilesJC5(3), name, true);
    ASSERT_EQ(files.size(), 1u);
    // A plain card starts with its signature, a packed one with gzip's.
    EXPECT_EQ(files[0].Bytes[0], compressed ? 0x1F : 0x81) << name;
  }
  // A card larger than one packing slice reports several steps up to its whole size.
  TJC5Card c = CardFilesJC5(0, {1344});
  c.Card = CardFilesPattern(1344, 1000);
  std::vector<std::pair<std::size_t, std::size_t>> steps;
  WriteZC5(c, [&](std::size_t done, std::size_t total) { steps.emplace_back(done, total); });
  ASSERT_GE(steps.size(), 2u);
  EXPECT_EQ(steps.back().first, c.Card.Rows.size());
  EXPECT_EQ(steps.back().second, c.Card.Rows.size());
  EXPECT_LT(steps.front().first, steps.back().first);
}

TEST(CardFiles, JC5RefusesDamagedFiles) {
  const TBytes b = WriteJC5Parts(CardFilesJC5(6), true).front();
  ExpectEveryCutRefused(b, [](const TBytes& x) { return ParseJC5Part(x); });
  TBytes wrong = b;
  wrong[0] = 0x82;
  EXPECT_THROW(ParseJC5Part(wrong), EFileError);
  wrong = b;
  wrong[3] = 2;
  try {
    ParseJC5Part(wrong);
    FAIL();
  } catch (const EFileError& e) {
    EXPECT_STREQ(e.what(), "Wrong File Version");
  }
  // A pick count far beyond the file's size is refused before anything is allocated.
  wrong = b;
  wrong[28] = 0x7F;
  EXPECT_THROW(ParseJC5Part(wrong), EFileError);
  // A zone wider than the file.
  wrong = b;
  wrong[72] = 0x7F;
  EXPECT_THROW(ParseJC5Part(wrong), EFileError);
}

TEST(CardFiles, BonasLayoutOf2688HooksAnd3Picks) {
  TCardBits c = CardFilesPattern(2688, 3);
  const auto files = WriteBonasFiles(c, "/x/CARD.EP", false);
  ASSERT_EQ(files.size(), 1u);
  const TBytes& b = files[0].Bytes;
  ASSERT_EQ(b.size(), 5120u);
  const TBytes head{1, 0, 0, 3, 0, 0, 4, 'C', 'A', 'R', 'D', 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(TBytes(b.begin(), b.begin() + 19), head);
  EXPECT_EQ(b[31], 31);
  EXPECT_EQ(b[32] | b[33] << 8, 2688 - 32);
  EXPECT_EQ(b[34], ReverseBits(c.Row(0)[0]));
  EXPECT_EQ(b[1041], ReverseBits(c.Row(2)[335]));
  for (std::size_t k = 1042; k < 4098; ++k) ASSERT_EQ(b[k], 0xFF) << k;
  for (std::size_t k = 4098; k < 5120; ++k) ASSERT_EQ(b[k], 0) << k;
  EXPECT_EQ(ParseBonasFile(b).Rows, c);
  ExpectEveryCutRefused(b, [](const TBytes& x) { return ParseBonasFile(x); });
  // An 8-character name keeps 7 after its length byte 8.
  const TBytes long8 = WriteBonasFiles(c, "ABCDEFGH.EP", false)[0].Bytes;
  EXPECT_EQ(TBytes(long8.begin() + 6, long8.begin() + 14), (TBytes{8, 'A', 'B', 'C', 'D', 'E', 'F', 'G'}));
}

TEST(CardFiles, BonasRowsPaddedByRowBytesMod4AndSplitIntoNumberedFiles) {
  const TCardBits c = CardFilesPattern(1360, 2);  // B = 170: 2 zero bytes a row
  const TBytes b = WriteBonasFiles(c, "C.EP", false).at(0).Bytes;
  EXPECT_EQ(b[34 + 170], 0);
  EXPECT_EQ(b[34 + 171], 0);
  EXPECT_EQ(b[34 + 172], ReverseBits(c.Row(1)[0]));
  EXPECT_EQ(ParseBonasFile(b).Rows, c);
  const TCardBits odd = CardFilesPattern(1352, 2);  // B = 169: 1 zero byte, as the reader skips
  EXPECT_EQ(ParseBonasFile(WriteBonasFiles(odd, "C.EP", false)[0].Bytes).Rows, odd);

  const std::int32_t per = BonasPicksPerFile(2688, false);
  EXPECT_EQ(per, 1374848 / 336);
  const TCardBits big = CardFilesPattern(2688, 2 * per + 5);
  const auto files = WriteBonasFiles(big, "X.EP", false);
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0].Name, "X.EP");
  EXPECT_EQ(files[1].Name, "X.01");
  EXPECT_EQ(files[2].Name, "X.02");
  for (int t = 0; t < 3; ++t) {
    const TBonasFile f = ParseBonasFile(files[std::size_t(t)].Bytes);
    EXPECT_EQ(f.Number, t + 1);
    EXPECT_EQ(f.TotalPicks, big.Picks);
    EXPECT_EQ(f.Picks, t < 2 ? per : 5);
  }
  EXPECT_EQ(WriteBonasFiles(big, "X.EP", true).size(), 1u);
}

// Written from the builder's picture straight: the files of the card copied
// out of it first, for widths that are and are not multiples of 32 and 64.
TEST(CardFiles, BonasFilesFromThePictureAreThoseOfItsCard) {
  std::uint32_t seed = 9;
  for (const auto& [hooks, picks] : std::initializer_list<std::pair<int, int>>{{32, 3}, {40, 7}, {72, 1}, {1352, 300}, {5376, 2500}})
    for (bool topDown : {false, true}) {
      TCardBits c;
      c.Resize(hooks, picks);
      for (auto& b : c.Rows) b = std::uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
      TDibImage picture;
      CardFilesPicture(c, topDown, seed, picture);
      ASSERT_EQ(CardBitsFromPicture(picture, 1, false), c);
      for (bool flashDisk : {false, true}) {
        const auto fromPicture = WriteBonasFiles(TCardRows(picture), "P.EP", flashDisk);
        const auto fromCard = WriteBonasFiles(c, "P.EP", flashDisk);
        ASSERT_EQ(fromPicture.size(), fromCard.size()) << hooks;
        for (std::size_t i = 0; i < fromCard.size(); ++i) EXPECT_EQ(fromPicture[i].Bytes, fromCard[i].Bytes) << hooks << " file " << i;
      }
    }
}

TEST(CardFiles, ActromPairOfDescriptionAndPaddedRows) {
  const TCardBits c = CardFilesPattern(1344, 400);
  const auto files = WriteActromFiles(c, "/f/CARD.S01");
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].Name, "/f/SCARD.P");
  EXPECT_EQ(std::string(files[0].Bytes.begin(), files[0].Bytes.end()),
            "01344,00400,00000,00000,NORMALW ,00000000,00000000,00000000,00000000,00000000,00000000,00000000,"
            "00000000,00001, ");
  EXPECT_EQ(files[1].Name, "/f/dCARD.S01");
  EXPECT_EQ(files[1].Bytes.size(), 168u + 400u * 168u);
  EXPECT_EQ(files[1].Bytes[0], 0xFF);
  EXPECT_EQ(files[1].Bytes[168], c.Row(0)[0]);  // most significant bit = first hook
  EXPECT_EQ(ActromDescriptionName("/f/dCARD.S01"), "/f/SCARD.P");
  const std::string desc(files[0].Bytes.begin(), files[0].Bytes.end());
  EXPECT_EQ(ParseActromFiles(desc, files[1].Bytes), c);
  // 1352 hooks: 169 bytes a row padded to 172, as the writer pads them.
  const TCardBits odd = CardFilesPattern(1352, 3);
  const auto oddFiles = WriteActromFiles(odd, "C.S01");
  EXPECT_EQ(oddFiles[1].Bytes.size(), 169u + 3u * 172u);
  EXPECT_EQ(ParseActromFiles(std::string(oddFiles[0].Bytes.begin(), oddFiles[0].Bytes.end()), oddFiles[1].Bytes), odd);
  ExpectEveryCutRefused(oddFiles[1].Bytes, [&](const TBytes& x) { return ParseActromFiles(desc, x); });
  EXPECT_THROW(ParseActromFiles("01x44,00003", oddFiles[1].Bytes), EFileError);
}

TEST(CardFiles, Checksum24MatchesHandWorkedValues) {
  // Worked by hand from the steps: the empty input runs only the final step.
  EXPECT_EQ(Checksum24({}), 0x3EC1u);
  const TBytes zeros{0, 0};
  EXPECT_EQ(Checksum24(zeros), 0x7FF01Cu);
}

TEST(CardFiles, GrosseHeaderAndRowsOf176Bytes) {
  const TCardBits c = CardFilesPattern(1344 + 64, 7);
  const TBytes b = WriteGrosseWea(c, {2026, 12, 17, 9, 30, 5});
  ASSERT_EQ(b.size(), 512u + 176u * 7u);
  const TBytes head{0, 0, 5, 64, 0, 0, 0, 7, 0, 0, 0x04, 0xD0, 0, 0, 2, 0, 0, 103, 0, 8};
  EXPECT_EQ(TBytes(b.begin(), b.begin() + 20), head);
  EXPECT_EQ(CardFilesBE32(b, 40), 0xFFFFFFFFu);
  EXPECT_EQ(CardFilesBE32(b, 44), Checksum24(c.Rows));
  EXPECT_EQ(TBytes(b.begin() + 64, b.begin() + 72), (TBytes{0x07, 0xEA, 12, 17, 0, 9, 30, 5}));
  EXPECT_EQ(CardFilesBE32(b, 122), 7u);
  EXPECT_EQ(CardFilesBE32(b, 132), 1344u);
  EXPECT_EQ(CardFilesBE32(b, 508), Checksum24(std::span(b.data(), 508)));
  // The check words are not known: written without them.
  EXPECT_EQ(CardFilesBE32(b, 48), 0u);
  EXPECT_EQ(CardFilesBE32(b, 224), 0u);
  EXPECT_EQ(ParseGrosseWea(b), c);
  ExpectEveryCutRefused(b, [](const TBytes& x) { return ParseGrosseWea(x); });
}

TEST(CardFiles, CiphersMatchPublishedVectors) {
  const std::string abc = "abc";
  const auto d = Sha512(std::span(reinterpret_cast<const std::uint8_t*>(abc.data()), abc.size()));
  const TBytes expected{0xdd, 0xaf, 0x35, 0xa1, 0x93, 0x61, 0x7a, 0xba, 0xcc, 0x41, 0x73, 0x49, 0xae, 0x20, 0x41, 0x31,
                        0x12, 0xe6, 0xfa, 0x4e, 0x89, 0xa9, 0x7e, 0xa2, 0x0a, 0x9e, 0xee, 0xe6, 0x4b, 0x55, 0xd3, 0x9a,
                        0x21, 0x92, 0x99, 0x2a, 0x27, 0x4f, 0xc1, 0xa8, 0x36, 0xba, 0x3c, 0x23, 0xa3, 0xfe, 0xeb, 0xbd,
                        0x45, 0x4d, 0x44, 0x23, 0x64, 0x3c, 0xe8, 0x0e, 0x2a, 0x9a, 0xc9, 0x4f, 0xa5, 0x4c, 0xa4, 0x9f};
  EXPECT_EQ(TBytes(d.begin(), d.end()), expected);
  const TBytes key{'K', 'e', 'y'};
  TBytes text{'P', 'l', 'a', 'i', 'n', 't', 'e', 'x', 't'};
  Rc4(key, text);
  EXPECT_EQ(text, (TBytes{0xBB, 0xF3, 0x16, 0xE8, 0xD9, 0x40, 0xAF, 0x0A, 0xD3}));
}

TEST(CardFiles, ZqcHeadIsFixedTheSaltIsNewAndTheCardComesBack) {
  const TCardBits c = CardFilesPattern(200, 30);
  const TBytes a = WriteZqcCard(c, "vetrokamb"), b = WriteZqcCard(c, "vetrokamb");
  const TBytes head{13, 'Z', 'Q', 'C', 'F', 'I', 'L', 'E', 'F', 'O', 'R', 'M', 'A', 'T', 0, 0,
                    123, 0, 0, 0, 123, 0, 0, 0, 1, 0, 0, 0};
  EXPECT_EQ(TBytes(a.begin(), a.begin() + 28), head);
  EXPECT_EQ(TBytes(b.begin(), b.begin() + 28), head);
  EXPECT_NE(TBytes(a.begin() + 28, a.begin() + 36), TBytes(b.begin() + 28, b.begin() + 36));
  EXPECT_EQ(ParseZqcCard(a, "vetrokamb"), c);
  EXPECT_EQ(ParseZqcCard(b, "vetrokamb"), c);
  EXPECT_THROW(ParseZqcCard(a, "vetrokamc"), EFileError);
  TBytes newer = a;
  newer[24] = 2;
  try {
    ParseZqcCard(newer, "vetrokamb");
    FAIL();
  } catch (const EFileError& e) {
    EXPECT_STREQ(e.what(), "THIS FILE NEEDS A NEWER VERSION OF Vexa-Weave");
  }
  TBytes notOurs = a;
  notOurs[5] = 'X';
  EXPECT_THROW(ParseZqcCard(notOurs, "vetrokamb"), EFileError);
  ExpectEveryCutRefused(a, [](const TBytes& x) { return ParseZqcCard(x, "vetrokamb"); });
}

TEST(CardFiles, FunctionHooksAreAddedForTheExportAndTakenOutAgain) {
  TJacquardMachine m;
  m.ResizeHookTable(64);
  std::fill(m.HookTypes.begin(), m.HookTypes.end(), HookDesign);
  m.LoomConfiguration = lcPanter;
  m.LoomModes[lmPanter] = 0;
  m.FunctionsOnRight = true;
  const auto before = m.HookTypes;
  ASSERT_EQ(JC5FunctionHookCount(m), 16);
  {
    TFunctionHookInsertion added(m, JC5FunctionHookCount(m));
    ASSERT_EQ(m.HookTypes.size(), 80u);
    EXPECT_EQ(m.HookTypes[79], HookFunction);
    EXPECT_EQ(m.HookTypes[63], HookDesign);
    m.CardExportFlags[0] = 0;
    const auto zones = BuildJC5Zones(m, 0);
    ASSERT_EQ(zones.size(), 2u);
    EXPECT_EQ(zones[1].Hooks, 16);
    EXPECT_EQ(zones[1].Label, "Functions (16 hooks) )");
  }
  EXPECT_EQ(m.HookTypes, before);
  EXPECT_EQ(m.HooksInUse, 64);
  for (auto [config, mode, n] : {std::tuple{lcStandard, 0, 0}, {lcSulzerSmit, 0, 48}, {lcPicanol, 1, 48}, {lcToyota, 0, 24},
                                 {lcDornier, 0, 32}, {lcPanter, 1, 48}})
  {
    m.LoomConfiguration = config;
    m.LoomModes[lmPicanol] = m.LoomModes[lmPanter] = mode;
    EXPECT_EQ(JC5FunctionHookCount(m), n) << config;
  }
}

TEST(CardFiles, VirtualFunctionsMakeTheirOwnZoneAndTheCardFollowsTheZones) {
  TJacquardMachine m;
  m.ResizeHookTable(20);
  std::fill(m.HookTypes.begin(), m.HookTypes.end(), HookDesign);
  m.CardExportFlags[0] = 1;
  const auto zones = BuildJC5Zones(m, 4);  // functions on the left
  ASSERT_EQ(zones.size(), 2u);
  EXPECT_EQ(zones[0].Hooks, 4);
  EXPECT_EQ(zones[1].Hooks, 16);
  // The builder placed the 20 hooks side by side; on the zones hook 4 starts column 8.
  TCardBits built;
  built.Resize(24, 2);
  built.SetLifted(0, 4, true);
  built.SetLifted(1, 3, true);
  std::vector<std::int32_t> columns(20);
  for (int h = 0; h < 20; ++h) columns[std::size_t(h)] = h;
  const TCardBits laid = LayJC5CardOnZones(built, columns, zones);
  EXPECT_EQ(laid.Columns, 24);
  EXPECT_TRUE(laid.Lifted(0, 8));
  EXPECT_TRUE(laid.Lifted(1, 3));
  EXPECT_FALSE(laid.Lifted(0, 4));
}

// The zone layout copies runs of hooks a word at a time: the same card as
// setting each lifted hook's bit on its zone column, for random cards,
// zones of every padding and builder columns with runs, gaps, repeats and
// columns past the builder's card.
TEST(CardFiles, ZoneLayoutEqualsTheHookByHookLayout) {
  std::uint32_t seed = 17;
  auto pick = [&](int n) { return int(((seed = seed * 1664525u + 1013904223u) >> 8) % std::uint32_t(n)); };
  for (int round = 0; round < 40; ++round) {
    std::vector<TJC5Zone> zones(std::size_t(1 + pick(5)));
    for (auto& z : zones) z.Hooks = round % 4 == 0 ? 1 + pick(9) : 1 + pick(300);
    int hooks = 0;
    for (const auto& z : zones) hooks += z.Hooks;
    TCardBits built;
    built.Resize(hooks + pick(80), 1 + pick(12));
    for (auto& b : built.Rows) b = std::uint8_t(pick(256));
    std::vector<std::int32_t> columns;
    for (int h = 0, x = pick(20); h < hooks + pick(5) - 2; ++h) {
      const int jump = pick(40);
      x = jump == 0 ? pick(built.Columns + 10) : jump == 1 ? x + 1 + pick(30) : x + 1;
      columns.push_back(std::int32_t(x));
    }
    // Hook by hook, as the bits were laid out before runs were copied.
    TCardBits expected;
    std::int32_t width = 0;
    std::vector<std::int32_t> to;
    for (const auto& z : zones) {
      for (int k = 0; k < z.Hooks; ++k) to.push_back(width + k);
      width += (z.Hooks + 7) / 8 * 8;
    }
    expected.Resize(width, built.Picks);
    for (std::int32_t p = 0; p < built.Picks; ++p)
      for (std::size_t h = 0; h < std::min(to.size(), columns.size()); ++h)
        if (columns[h] < built.Columns && built.Lifted(p, columns[h])) expected.SetLifted(p, to[h], true);
    EXPECT_EQ(LayJC5CardOnZones(built, columns, zones), expected) << "round " << round;
    // From the builder's picture straight, and laid as the files are written.
    TDibImage picture;
    CardFilesPicture(built, round % 2 == 0, std::uint32_t(round), picture);
    EXPECT_EQ(LayJC5CardOnZones(TCardRows(picture), columns, zones), expected) << "round " << round;
    TJC5Card card;
    card.Name = "LAID";
    card.Zones = zones;
    for (auto& z : card.Zones) z.Label = JC5ZoneLabel(3, z.Hooks);
    TJC5Card whole = card;
    whole.Card = expected;
    for (const char* name : {"L.jc5", "L.zc5"})
      for (bool flashDisk : {false, true}) {
        const auto laid = WriteJC5FilesLaidOnZones(card, TCardRows(picture), columns, name, flashDisk);
        const auto plain = WriteJC5Files(whole, name, flashDisk);
        ASSERT_EQ(laid.size(), plain.size()) << "round " << round << " " << name;
        for (std::size_t i = 0; i < laid.size(); ++i) {
          EXPECT_EQ(laid[i].Name, plain[i].Name);
          EXPECT_EQ(laid[i].Bytes, plain[i].Bytes) << "round " << round << " " << name;
        }
      }
  }
}

// Laid while written on cards large enough to split into parts and to pack
// in several slices, with and without pictures: the bytes of the card laid
// first; the packed card is zlib's one-call gzip of the plain stream.
TEST(CardFiles, CardsLaidAsTheyAreWrittenSplitAndPackAsTheLaidCard) {
  std::uint32_t seed = 5;
  for (const int hooks : {1339, 5340}) {
    const std::vector<TJC5Zone> zones = {{2, 6, JC5ZoneLabel(2, 6)}, {5, 29, JC5ZoneLabel(5, 29)}, {3, hooks, JC5ZoneLabel(3, hooks)}};
    // Builder columns side by side from column 3, so that every run is shifted.
    std::vector<std::int32_t> columns;
    for (int h = 0; h < 6 + 29 + hooks; ++h) columns.push_back(3 + h);
    TCardBits built;
    built.Resize(3 + 6 + 29 + hooks + 5, 3000);
    for (auto& b : built.Rows) b = std::uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
    TDibImage picture;
    CardFilesPicture(built, false, seed, picture);
    TJC5Card card;
    card.Name = "SPLIT";
    card.Zones = zones;
    TJC5Card whole = card;
    // Hook by hook: hook h of the zones' columns 0..5, 8..36, 40.. is builder column 3 + h.
    whole.Card.Resize(8 + 32 + (hooks + 7) / 8 * 8, built.Picks);
    for (std::int32_t p = 0; p < built.Picks; ++p)
      for (int h = 0; h < 6 + 29 + hooks; ++h)
        if (built.Lifted(p, 3 + h)) whole.Card.SetLifted(p, h < 6 ? h : h < 35 ? h + 2 : h + 5, true);
    for (bool pictures : {false, true}) {
      if (pictures) whole.Pictures = card.Pictures = {TBytes{0xFF, 0xD8, 1, 0xFF, 0xD9}};
      const auto split = WriteJC5FilesLaidOnZones(card, TCardRows(picture), columns, "/x/S.jc5", false);
      ASSERT_EQ(split.size(), pictures || hooks < 2000 ? 1u : 2u) << hooks;
      const auto plain = WriteJC5Files(whole, "/x/S.jc5", false);
      ASSERT_EQ(split.size(), plain.size());
      for (std::size_t i = 0; i < split.size(); ++i) EXPECT_EQ(split[i].Bytes, plain[i].Bytes) << hooks << " part " << i;
      const auto packed = WriteJC5FilesLaidOnZones(card, TCardRows(picture), columns, "/x/S.zc5", false);
      ASSERT_EQ(packed.size(), 1u);
      EXPECT_EQ(packed[0].Bytes, GzipBytes(WriteJC5Parts(whole, false).front())) << hooks;
      EXPECT_EQ(WriteZC5(whole), packed[0].Bytes) << hooks;
    }
  }
}

TEST(CardFiles, SeedsMadeByAnotherProgramAreRead) {
  // The seeds were made by a separate script (Python's hashlib, zlib and
  // gzip) from the layouts; each reader takes its own.
  const std::string seeds = std::string(WEAVE_TEST_DATA_DIR) + "/fuzz/production/";
  const auto read = [&](const char* name) {
    std::ifstream f(seeds + name, std::ios::binary);
    return TBytes((std::istreambuf_iterator<char>(f)), {});
  };
  const TCardBits zqc = ParseZqcCard(read("card.zqc"), "vetrokamb");
  ASSERT_EQ(zqc.Columns, 16);
  ASSERT_EQ(zqc.Picks, 2);
  // Pick 1 is the bottom row; palette index 0 is a lifted hook.
  EXPECT_EQ(zqc.Rows, (TBytes{0xED, 0xCB, 0x54, 0x32}));
  const TJC5Card jc5 = ParseZC5(read("card.zc5"));
  EXPECT_EQ(jc5.Card.Rows, (TBytes{0x80, 0x01, 0xFF, 0x00, 0x55, 0xAA}));
  EXPECT_EQ(jc5.Name, "CARD");
  EXPECT_EQ(ParseBonasFile(read("card.EP")).Rows.Rows, (TBytes{0x81, 0x42, 0x24, 0x18, 0x81, 0x42, 0x24, 0x18}));
  EXPECT_EQ(ParseGrosseWea(read("card.wea")).Picks, 2);
  const TBytes actrom = read("actrom.bin");
  EXPECT_EQ(ParseActromFiles(std::string_view(reinterpret_cast<const char*>(actrom.data()), 11),
                             std::span(actrom).subspan(11)).Rows,
            (TBytes{0x12, 0x34, 0xAB, 0xCD}));
}

TEST(CardFiles, BmpCardsReadBlackAsLiftedWithPick1AtTheBottom) {
  const TCardBits c = CardFilesPattern(21, 5);
  // Our own BMP image: 1 bit, palette 0 black; the reader takes the bits as they stand.
  EXPECT_EQ(ReadBmpCard(CardBitsToBmp(c)), c);
  // An 8-bit picture of grey indices 10 (dark) and 11 (light), written out by hand.
  TBytes bmp{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 4, 0, 0,   // file header, bits at 1078
             40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 8, 0, 0, 0, 0, 0, 8, 0, 0, 0,
             0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0};  // 256 colours
  for (int i = 0; i < 256; ++i) bmp.insert(bmp.end(), {std::uint8_t(i == 10 ? 20 : 230), std::uint8_t(i == 10 ? 20 : 230), std::uint8_t(i == 10 ? 20 : 230), 0});
  bmp.insert(bmp.end(), {10, 11, 0, 0, 11, 11, 0, 0});  // bottom row first
  const std::uint32_t size = std::uint32_t(bmp.size());
  bmp[2] = std::uint8_t(size), bmp[3] = std::uint8_t(size >> 8);
  const TCardBits grey = ReadBmpCard(bmp);
  ASSERT_EQ(grey.Columns, 2);
  EXPECT_TRUE(grey.Lifted(0, 0));
  EXPECT_FALSE(grey.Lifted(0, 1));
  EXPECT_FALSE(grey.Lifted(1, 0));
  TBytes three = bmp;
  three[three.size() - 1 - 3] = 12;  // a third index in use
  EXPECT_THROW(ReadBmpCard(three), EFileError);
  // A 4-bit picture of 3 x 2 pixels, two a byte with the first in the high half; index 3 dark.
  TBytes four{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 118, 0, 0, 0,   // file header, bits at 118
              40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 4, 0, 0, 0, 0, 0, 8, 0, 0, 0,
              0, 0, 0, 0, 0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0};  // 16 colours
  for (int i = 0; i < 16; ++i) four.insert(four.end(), {std::uint8_t(i == 3 ? 20 : 230), std::uint8_t(i == 3 ? 20 : 230), std::uint8_t(i == 3 ? 20 : 230), 0});
  four.insert(four.end(), {0x35, 0x30, 0, 0, 0x55, 0x30, 0, 0});  // bottom row first
  four[2] = std::uint8_t(four.size());
  const TCardBits nibbles = ReadBmpCard(four);
  ASSERT_EQ(nibbles.Columns, 3);
  ASSERT_EQ(nibbles.Picks, 2);
  EXPECT_EQ(nibbles.Rows, (TBytes{0xA0, 0x20}));
  EXPECT_THROW(ReadBmpCard(TBytes{'B', 'M', 1, 2}), EFileError);
}

TEST(CardFiles, FourBitCardsOfEveryWidthReadEachPixel) {
  // Widths that end on a whole card byte, inside one, and on a padding half
  // byte (set dark here, and no hook); index 3 is dark, the others light.
  for (const int w : {1, 7, 8, 9, 15, 16, 17, 30}) {
    const int h = 3, stride = (w * 4 + 31) / 32 * 4;
    const auto dark = [](int x, int p) { return (x + 2 * p) % 3 == 0; };
    TBytes bmp{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 118, 0, 0, 0,   // file header, bits at 118
               40, 0, 0, 0, std::uint8_t(w), 0, 0, 0, std::uint8_t(h), 0, 0, 0, 1, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0,
               0, 0, 0, 0, 0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0};  // 16 colours
    for (int i = 0; i < 16; ++i) bmp.insert(bmp.end(), {std::uint8_t(i == 3 ? 20 : 230), std::uint8_t(i == 3 ? 20 : 230), std::uint8_t(i == 3 ? 20 : 230), 0});
    for (int p = 0; p < h; ++p) {  // bottom row first
      TBytes row(std::size_t(stride), 0x33);
      for (int x = 0; x < w; ++x) {
        const std::uint8_t index = dark(x, p) ? 3 : std::uint8_t((x + p) % 16 == 3 ? 5 : (x + p) % 16);
        auto& b = row[std::size_t(x / 2)];
        b = x % 2 ? std::uint8_t((b & 0xF0) | index) : std::uint8_t((b & 0x0F) | index << 4);
      }
      bmp.insert(bmp.end(), row.begin(), row.end());
    }
    bmp[2] = std::uint8_t(bmp.size()), bmp[3] = std::uint8_t(bmp.size() >> 8);
    const TCardBits card = ReadBmpCard(bmp);
    ASSERT_EQ(card.Columns, w);
    ASSERT_EQ(card.Picks, h);
    TCardBits expected;
    expected.Resize(w, h);
    for (int p = 0; p < h; ++p)
      for (int x = 0; x < w; ++x) expected.SetLifted(p, x, dark(x, p));
    EXPECT_EQ(card.Rows, expected.Rows) << w << " columns";
  }
}

// An 8-bit picture written out by hand: 256 palette entries, those in dark
// near black and the others near white, then the bits as given (bottom row
// first), plain or run-length.
TBytes EightBitCardPicture(int w, int h, const std::vector<int>& dark, const TBytes& bits, bool runLength) {
  TBytes bmp;
  const auto le = [&bmp](std::uint32_t v, int bytes) {
    for (int k = 0; k < bytes; ++k) bmp.push_back(std::uint8_t(v >> (8 * k)));
  };
  bmp.insert(bmp.end(), {'B', 'M'});
  le(14 + 40 + 1024 + std::uint32_t(bits.size()), 4);
  le(0, 4);
  le(14 + 40 + 1024, 4);  // the bits follow the palette
  le(40, 4), le(std::uint32_t(w), 4), le(std::uint32_t(h), 4), le(1, 2), le(8, 2);
  le(runLength ? 1 : 0, 4), le(std::uint32_t(bits.size()), 4), le(0, 4), le(0, 4), le(256, 4), le(0, 4);
  for (int i = 0; i < 256; ++i) {
    const std::uint8_t v = std::find(dark.begin(), dark.end(), i) != dark.end() ? 20 : 230;
    bmp.insert(bmp.end(), {v, v, v, 0});
  }
  bmp.insert(bmp.end(), bits.begin(), bits.end());
  return bmp;
}

// Run-length 8-bit data of rows as they lie in memory, padding included:
// runs of one index and literal stretches of three or more, which go on
// across the ends of rows, then the end of the picture.
TBytes EightBitRunLength(const TBytes& flat) {
  TBytes out;
  for (std::size_t i = 0; i < flat.size();) {
    std::size_t n = 1;
    while (i + n < flat.size() && n < 255 && flat[i + n] == flat[i]) ++n;
    std::size_t literal = 0;
    if (n == 1)
      while (i + literal < flat.size() && literal < 255 &&
             !(i + literal + 1 < flat.size() && flat[i + literal] == flat[i + literal + 1]))
        ++literal;
    if (literal >= 3) {
      out.insert(out.end(), {0, std::uint8_t(literal)});
      out.insert(out.end(), flat.begin() + std::ptrdiff_t(i), flat.begin() + std::ptrdiff_t(i + literal));
      if (literal % 2) out.push_back(0);  // literal stretches end on a word
      i += literal;
    } else {
      out.insert(out.end(), {std::uint8_t(n), flat[i]});
      i += n;
    }
  }
  out.insert(out.end(), {0, 1});
  return out;
}

TEST(CardFiles, EightBitCardsOfEveryWidthReadEachPixel) {
  // The two indices in use, which of them is dark, and how the rows are
  // stored: plain with a third index in the padding, which no hook reads;
  // run-length with that padding; run-length whose runs go on across the
  // end of a row into the next (the padding taking the row's last index).
  struct {
    int low;
    bool lowDark, highDark;
  } const palettes[] = {{6, true, false}, {6, false, true}, {0, true, false}, {254, false, true}, {6, true, true}, {6, false, false}};
  enum { Plain, RunLength, RunsAcrossRows };
  std::vector<int> widths;
  for (int w = 1; w <= 30; ++w) widths.push_back(w);
  widths.insert(widths.end(), {45, 64, 100});
  // Pick 1 all of the low index; the others in stripes of four that run on from row to row.
  const auto high = [](int x, int p) { return p > 0 && (x + 3 * p) / 4 % 2 == 0; };
  const int h = 4;
  for (const auto& pal : palettes)
    for (const int storage : {Plain, RunLength, RunsAcrossRows})
      for (const int w : widths) {
        const std::size_t stride = (std::size_t(w) + 3) / 4 * 4;
        const std::uint8_t low = std::uint8_t(pal.low), third = std::uint8_t(pal.low + 100);
        TBytes flat;
        for (int p = 0; p < h; ++p) {
          for (int x = 0; x < w; ++x) flat.push_back(std::uint8_t(low + (high(x, p) ? 1 : 0)));
          flat.resize(std::size_t(p + 1) * stride, storage == RunsAcrossRows ? flat.back() : third);
        }
        std::vector<int> dark;
        if (pal.lowDark) dark.push_back(pal.low);
        if (pal.highDark) dark.push_back(pal.low + 1);
        const TBytes bmp = EightBitCardPicture(w, h, dark, storage == Plain ? flat : EightBitRunLength(flat), storage != Plain);
        TCardBits expected;
        expected.Resize(w, h);
        for (int p = 0; p < h; ++p)
          for (int x = 0; x < w; ++x) expected.SetLifted(p, x, high(x, p) ? pal.highDark : pal.lowDark);
        TCardBits card;
        ASSERT_NO_THROW(card = ReadBmpCard(bmp)) << w << " columns, storage " << storage << ", index " << pal.low;
        EXPECT_EQ(card, expected) << w << " columns, storage " << storage << ", index " << pal.low;
      }
}

TEST(CardFiles, EightBitPicturesThatAreNoCardAreRefused) {
  // 5 x 3 pixels of indices 6 and 7 (6 dark), each row padded to 8 bytes.
  const TBytes sound{6, 7, 7, 6, 6, 0, 0, 0,  //
                     7, 6, 6, 7, 7, 0, 0, 0,  //
                     6, 6, 7, 7, 6, 0, 0, 0};
  ASSERT_NO_THROW(ReadBmpCard(EightBitCardPicture(5, 3, {6}, sound, false)));
  const auto with = [&](std::size_t at, std::uint8_t index) {
    TBytes b = sound;
    b[at] = index;
    return b;
  };
  const auto rows = [](std::initializer_list<std::uint8_t> codes) { return TBytes(codes); };
  struct {
    const char* what;
    TBytes bits;
    bool runLength;
    std::string message;
  } const cases[] = {
      {"a third index in the last row read", with(20, 8), false, "Card has more than 2 colors !"},
      {"a third index in the first row", with(0, 5), false, "Card has more than 2 colors !"},
      {"indices that are no neighbours", TBytes{6, 8, 8, 6, 6, 0, 0, 0, 8, 6, 6, 8, 8, 0, 0, 0, 6, 6, 8, 8, 6, 0, 0, 0},
       false, "Card has more than 2 colors !"},
      {"one index only", TBytes(24, 6), false, "Card has more than 2 colors !"},
      {"runs of two indices far apart", rows({12, 6, 12, 200, 0, 1}), true, "Card has more than 2 colors !"},
      {"a run past the last row", rows({12, 6, 12, 7, 1, 6, 0, 1}), true, "This file is not a card picture"},
      {"a literal stretch past the last row", rows({20, 6, 0, 5, 7, 7, 7, 7, 7, 0, 0, 1}), true, "This file is not a card picture"},
      {"a literal stretch cut short", rows({12, 6, 0, 9, 7, 7}), true, "This file is not a card picture"},
      {"a move past the last row", rows({2, 6, 2, 7, 0, 2, 1, 3, 0, 1}), true, "This file is not a card picture"},
      {"no end of the picture", rows({12, 6, 12, 7}), true, "This file is not a card picture"},
  };
  for (const auto& c : cases) {
    try {
      ReadBmpCard(EightBitCardPicture(5, 3, {6}, c.bits, c.runLength));
      ADD_FAILURE() << c.what << ": read";
    } catch (const EFileError& e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.what;
    }
  }
}

TEST(CardFiles, TiffCardsMadeByImageMagickReadBackAsTheCard) {
  const TCardBits c = CardFilesPattern(21, 5);
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("tiffcard-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string bmp = (dir / "card.bmp").string();
  {
    const TBytes image = CardBitsToBmp(c);
    std::ofstream(bmp, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
  }
  // ImageMagick writes the same card as 1-bit, 8-bit grey and 24-bit TIFF.
  for (const char* kind : {"-type Bilevel", "-type Grayscale -depth 8", "-type TrueColor -depth 8",
                           "-type Grayscale -depth 8 -define tiff:rows-per-strip=2"}) {
    const std::string tif = (dir / "card.tif").string();
    const std::string cmd = "convert '" + bmp + "' " + kind + " -compress LZW '" + tif + "' 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    EXPECT_EQ(ReadTiffCard(tif), c) << kind;
  }
  {
    std::ofstream(dir / "cut.tif", std::ios::binary) << "II*\0\x08\0\0\0";
  }
  EXPECT_THROW(ReadTiffCard((dir / "cut.tif").string()), EFileError);
  EXPECT_THROW(ReadTiffCard((dir / "missing.tif").string()), EFileError);
  std::filesystem::remove_all(dir);
}


// ---- hostile files: refused within 2 s of processor time and 500 MB -------

constexpr double HostileSeconds = 2.0;
constexpr std::uint64_t HostileBytes = 500ull << 20;

void ExpectRefusedInBounds(const fixture::THostileOutcome& o, const std::string& says) {
  EXPECT_TRUE(o.Finished);
  EXPECT_TRUE(o.Refused);
  EXPECT_NE(o.Message.find(says), std::string::npos) << o.Message;
  EXPECT_LT(o.CpuSeconds, HostileSeconds);
  EXPECT_LT(o.PeakBytes, HostileBytes);
}

void CardFilesPutBE32(TBytes& b, std::size_t at, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + std::size_t(k)] = std::uint8_t(v >> (24 - 8 * k));
}

TEST(CardFilesHostile, SplitJC5WhosePartsDoNotHoldTheClaimIsRefusedBeforeItIsSized) {
  // Two parts of a 16000-pick card; record 2 (the whole card's picks) sits
  // after the signature, the record count and the 4-byte name record.
  TJC5Card c = CardFilesJC5(16000, {1344});
  const auto dir = CardFilesTempDir("jc5claim");
  const auto written = WriteJC5Files(c, (dir / "CARD.jc5").string(), false);
  ASSERT_EQ(written.size(), 2u);
  ASSERT_EQ(CardFilesBE32(written[0].Bytes, 20), 2u);
  const struct {
    std::uint32_t claim;
    const char* says;
  } cases[] = {{2000000000u, "2000000000 picks"}, {50000u, "34000 of its 50000 picks are missing"}};
  for (const auto& k : cases) {
    auto files = written;
    for (auto& f : files) CardFilesPutBE32(f.Bytes, 28, k.claim);
    SaveCardFiles(files);
    const std::string first = (dir / "CARD.j01").string();
    ExpectRefusedInBounds(fixture::RunHostile([&] { ReadJC5CardFile(first); }), k.says);
    if (k.claim <= std::uint32_t(MaxCardPicks)) {
      std::vector<TJC5Part> parts;
      for (const auto& f : files) parts.push_back(ParseJC5Part(f.Bytes));
      EXPECT_THROW(JoinJC5Parts(parts), EFileError);
    }
  }
  std::filesystem::remove_all(dir);
}

TEST(CardFilesHostile, ZC5AndZqcUnpackNoMoreThanTheirHeadsClaim) {
  // A sound head of a 10-pick card, then 256 MB of zeros in the same member.
  const TBytes head = WriteJC5Parts(CardFilesJC5(10, {1344}), false).front();
  const TBytes zc5 = fixture::ZlibBomb(256ull << 20, head, 31);
  const auto zc5Outcome = fixture::RunHostile([&] { ParseZC5(zc5); });
  ExpectRefusedInBounds(zc5Outcome, "ZC5");
  EXPECT_LT(zc5Outcome.PeakBytes, 128ull << 20);  // nowhere near the 256 MB inside
  // A head that claims the largest card, and nothing after it.
  TBytes big = WriteJC5Parts(CardFilesJC5(0, {1344}), false).front();
  CardFilesPutBE32(big, 28, MaxCardPicks);
  ExpectRefusedInBounds(fixture::RunHostile([&] { ParseZC5(GzipBytes(big)); }), "JC5");

  // The ".zqc" body: the picture of a small card, then zeros, packed and
  // enciphered as the writer does it.
  const TCardBits card = CardFilesPattern(64, 8);
  const std::array<std::uint8_t, 8> salt{1, 2, 3, 4, 5, 6, 7, 8};
  const TBytes sound = WriteZqcCard(card, "vetrokamb", salt);
  TBytes zqc(sound.begin(), sound.begin() + 36);
  TBytes body = fixture::ZlibBomb(256ull << 20, CardBitsToBmp(card));
  EncipherCardBytes(body, salt, "vetrokamb");
  zqc.insert(zqc.end(), body.begin(), body.end());
  const auto zqcOutcome = fixture::RunHostile([&] { ParseZqcCard(zqc, "vetrokamb"); });
  ExpectRefusedInBounds(zqcOutcome, "damaged");
  EXPECT_LT(zqcOutcome.PeakBytes, 128ull << 20);
  EXPECT_EQ(ParseZqcCard(sound, "vetrokamb"), card);
}

TEST(CardFilesHostile, PicturesClaimingMoreThanACardAreRefusedBeforeTheyAreAllocated) {
  // An 8-bit run-length BMP of 65535 x 15259 pixels (a billion) whose data is
  // only the end-of-picture code.
  TBytes bmp{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 62, 0, 0, 0,
             40, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0x9B, 0x3B, 0, 0, 1, 0, 8, 0, 1, 0, 0, 0, 2, 0, 0, 0,
             0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0,
             0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0,  // palette: black, white
             0, 1};
  bmp[2] = std::uint8_t(bmp.size());
  ExpectRefusedInBounds(fixture::RunHostile([&] { ReadBmpCard(bmp); }), "65535 x 15259");
  // So is a plain one taller than a card's picks.
  TBytes tall = bmp;
  tall[22] = 0x51, tall[23] = 0xC3;  // 50001 rows
  tall[30] = 0;
  ExpectRefusedInBounds(fixture::RunHostile([&] { ReadBmpCard(tall); }), "");

  // A 186-byte TIFF whose head says 65535 x 4096 8-bit grey pixels in one strip.
  TBytes tif{'I', 'I', 42, 0, 8, 0, 0, 0, 9, 0};
  const auto entry = [&](std::uint16_t tag, std::uint16_t type, std::uint32_t value) {
    for (std::uint32_t v : {std::uint32_t(tag), std::uint32_t(type)}) tif.insert(tif.end(), {std::uint8_t(v), std::uint8_t(v >> 8)});
    tif.insert(tif.end(), {1, 0, 0, 0});
    for (int k = 0; k < 4; ++k) tif.push_back(std::uint8_t(value >> (8 * k)));
  };
  entry(256, 3, 65535);      // width
  entry(257, 3, 4096);       // height
  entry(258, 3, 8);          // bits per sample
  entry(259, 3, 1);          // no compression
  entry(262, 3, 1);          // black is zero
  entry(273, 4, 122);        // the strip's offset
  entry(277, 3, 1);          // samples per pixel
  entry(278, 4, 4096);       // rows per strip
  entry(279, 4, 65535u * 4096u);  // the strip's bytes
  tif.insert(tif.end(), {0, 0, 0, 0});
  tif.resize(186, 0x80);
  const auto dir = CardFilesTempDir("tiffclaim");
  const std::string name = (dir / "claim.tif").string();
  std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(tif.data()), std::streamsize(tif.size()));
  ExpectRefusedInBounds(fixture::RunHostile([&] { ReadTiffCard(name); }), "");
  std::filesystem::remove_all(dir);
}

}  // namespace

// A card of one value lifts nothing, or everything, on every pick: the
// export asks before it writes one. 1-bit rows hold the first column in the top bit.
TEST(UniformCardValue, TellsACardOfOneValueFromAWovenOne) {
  TDibImage oneBit;
  ASSERT_TRUE(oneBit.CreateDib(10, 3, 1));
  for (int y = 0; y < 3; ++y) std::memset(oneBit.GetScanLine(y), 0, 2);
  EXPECT_EQ(UniformCardValue(oneBit), 0);
  oneBit.GetScanLine(2)[1] = 0x40;  // column 9 of the last row
  EXPECT_EQ(UniformCardValue(oneBit), std::nullopt);
  oneBit.GetScanLine(2)[1] = 0x3F;  // past the tenth column: padding
  EXPECT_EQ(UniformCardValue(oneBit), 0);
  for (int y = 0; y < 3; ++y) std::memset(oneBit.GetScanLine(y), 0xFF, 2);
  EXPECT_EQ(UniformCardValue(oneBit), 1);
  TDibImage eightBit;
  ASSERT_TRUE(eightBit.CreateDib(3, 2, 8));
  for (int y = 0; y < 2; ++y) std::memset(eightBit.GetScanLine(y), 255, 3);
  EXPECT_EQ(UniformCardValue(eightBit), 255);
  eightBit.GetScanLine(1)[0] = 0;
  EXPECT_EQ(UniformCardValue(eightBit), std::nullopt);
  EXPECT_EQ(UniformCardValue(TDibImage()), std::nullopt);
}

// Rows are compared a byte at a time: the same answers as looking at every
// pixel, for uniform pictures of several widths with noise past their
// columns and one pixel changed anywhere, the last of a row included.
TEST(UniformCardValue, ComparingBytesAnswersAsEveryPixel) {
  const auto everyPixel = [](const TDibImage& picture) -> std::optional<int> {
    const int bits = picture.GetBitCount();
    auto at = [bits](const std::uint8_t* row, int x) { return bits == 8 ? int(row[x]) : row[x / 8] >> (7 - x % 8) & 1; };
    const int first = at(picture.GetScanLine(0), 0);
    for (int y = 0; y < picture.GetHeight(); ++y)
      for (int x = 0; x < picture.GetWidth(); ++x)
        if (at(picture.GetScanLine(y), x) != first) return std::nullopt;
    return first;
  };
  std::uint32_t seed = 21;
  auto pick = [&](int n) { return int(((seed = seed * 1664525u + 1013904223u) >> 8) % std::uint32_t(n)); };
  for (int bits : {1, 8})
    for (int w : {1, 7, 8, 9, 31, 33, 64, 70, 129})
      for (int round = 0; round < 6; ++round) {
        const int h = 1 + pick(4);
        TDibImage picture;
        ASSERT_TRUE(picture.CreateDib(w, h, bits, BI_RGB, bits == 1 ? 2 : 256));
        const std::uint8_t value = std::uint8_t(bits == 1 ? (round % 2 ? 0xFF : 0) : pick(256));
        const std::size_t used = bits == 1 ? std::size_t(w + 7) / 8 : std::size_t(w);
        for (int y = 0; y < h; ++y) {
          std::uint8_t* row = picture.GetScanLine(y);
          for (std::size_t k = 0; k < (used + 3) / 4 * 4; ++k) row[k] = std::uint8_t(pick(256));
          std::memset(row, value, bits == 1 ? std::size_t(w) / 8 : used);
          if (bits == 1 && w % 8) row[w / 8] = std::uint8_t((row[w / 8] & (0xFF >> (w % 8))) | (value & (0xFF00 >> (w % 8))));
        }
        ASSERT_EQ(UniformCardValue(picture), everyPixel(picture)) << bits << " " << w;
        ASSERT_TRUE(UniformCardValue(picture)) << bits << " " << w;
        if (round < 3) {
          const int x = round == 0 ? w - 1 : pick(w), y = round == 0 ? h - 1 : pick(h);
          std::uint8_t* row = picture.GetScanLine(y);
          if (bits == 1) row[x / 8] ^= std::uint8_t(0x80 >> (x % 8));
          else row[x] ^= std::uint8_t(1 + pick(255));
        }
        EXPECT_EQ(UniformCardValue(picture), everyPixel(picture)) << bits << " " << w << " round " << round;
      }
}
