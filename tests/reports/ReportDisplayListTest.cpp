#include "reports/ReportDisplayList.h"

#include <gtest/gtest.h>

#include "../support/HostileBound.h"
#include "../support/ZlibBomb.h"
#include "ReportsFixture.h"
#include "platform/Errors.h"
#include "platform/Files.h"

namespace {

TPreparedReport DisplaySample() {
  TPreparedReport r;
  r.Name = "Fiche de Démo";
  TDisplayPage p;
  p.Items.push_back(DisplayLine(0, 10, 2000, 10, 5, 0x112233));
  p.Items.push_back(DisplayRect(5, 6, 7, 8, 0, 0xABCDEF));
  TDisplayFont f;
  f.Bold = true;
  f.Size = 125;
  auto t = DisplayText(1, 2, 3, 4, "Laize finie", f, TTextAlign::Right);
  t.Link = "https://example.org";
  p.Items.push_back(t);
  auto px = std::make_shared<TDisplayPixels>();
  px->Width = 2, px->Height = 1, px->Rgba = {1, 2, 3, 4, 5, 6, 7, 8};
  p.Items.push_back(DisplayImage(10, 20, 30, 40, px));
  r.Pages = {p, TDisplayPage{1480, 2100, {}}};
  return r;
}

}  // namespace

TEST(PreparedReport, SavedAndReopenedWhole) {
  TReportsFixture f;
  const auto r = DisplaySample();
  ASSERT_TRUE(r.Save(f.Folder + "sheet.vrp"));
  auto back = TPreparedReport::Load(f.Folder + "sheet.vrp");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Name, r.Name);
  EXPECT_EQ(back->Pages, r.Pages);
}

TEST(PreparedReport, CutCorruptAndNewerFilesAreRefused) {
  const auto bytes = DisplaySample().Bytes();
  // The head written by hand: length 13, "VRPFILEFORMAT", 2 filler bytes, version 2, 0.
  std::vector<std::uint8_t> newer = {0x0D, 'V', 'R', 'P', 'F', 'I', 'L', 'E', 'F', 'O', 'R', 'M',
                                     'A', 'T', 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  EXPECT_TRUE(std::equal(newer.begin(), newer.begin() + 16, bytes.begin())) << "the same head as ours";
  EXPECT_EQ(bytes[16], 0x01);
  EXPECT_THROW(TPreparedReport::FromBytes(newer), ERefusedValue);
  for (std::size_t cut : {std::size_t(0), std::size_t(10), std::size_t(30), bytes.size() / 2, bytes.size() - 1})
    EXPECT_THROW(TPreparedReport::FromBytes({bytes.begin(), bytes.begin() + std::ptrdiff_t(cut)}), ERefusedValue) << cut;
  auto badKind = bytes;
  // After the head (24), the name (4 + 14 bytes), page count, size and item count: the first kind.
  badKind[24 + 4 + 14 + 4 + 8 + 4] = 9;
  EXPECT_THROW(TPreparedReport::FromBytes(badKind), ERefusedValue);

  TReportsFixture f;
  ASSERT_TRUE(WriteFileAtomic(f.Folder + "cut.vrp", std::span(bytes.data(), bytes.size() / 2)));
  EXPECT_FALSE(TPreparedReport::Load(f.Folder + "cut.vrp"));
  ASSERT_EQ(f.Ui.Messages.size(), 1u);
  EXPECT_NE(f.Ui.Messages[0].find("cut.vrp"), std::string::npos);
}

TEST(PreparedReport, SearchAndDeletePages) {
  auto r = DisplaySample();
  r.Pages.push_back(r.Pages[0]);
  EXPECT_EQ(r.FindText("laize"), 0);
  EXPECT_EQ(r.FindText("LAIZE", 1), 2);
  EXPECT_EQ(r.FindText("nothing"), -1);
  EXPECT_TRUE(r.DeletePage(0));
  EXPECT_EQ(r.Pages.size(), 2u);
  EXPECT_EQ(r.FindText("laize"), 1);
  EXPECT_FALSE(r.DeletePage(5));
}

TEST(PreparedReport, ReadsAFileWrittenByHandFromTheLayout) {
  const std::vector<std::uint8_t> bytes = {
      0x0D, 'V', 'R', 'P', 'F', 'I', 'L', 'E', 'F', 'O', 'R', 'M', 'A', 'T', 0x00, 0x00,  // head
      0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,                                  // version 1, 0
      0x02, 0x00, 0x00, 0x00, 'F', 'D',                                                // name "FD"
      0x01, 0x00, 0x00, 0x00,                                                          // one page
      0x34, 0x08, 0x00, 0x00, 0x9A, 0x0B, 0x00, 0x00,                                  // 2100 x 2970
      0x01, 0x00, 0x00, 0x00,                                                          // one item
      0x02,                                                                            // a rectangle
      0x64, 0x00, 0x00, 0x00, 0xC8, 0x00, 0x00, 0x00, 0x2C, 0x01, 0x00, 0x00,          // x 100, y 200, w 300
      0x90, 0x01, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00,                                  // h 400, pen 5
      0x33, 0x22, 0x11, 0x00, 0x01, 0xCC, 0xBB, 0xAA, 0x00};                           // pen, filled, fill
  const auto r = TPreparedReport::FromBytes(bytes);
  EXPECT_EQ(r.Name, "FD");
  ASSERT_EQ(r.Pages.size(), 1u);
  EXPECT_EQ(r.Pages[0].Width, 2100);
  EXPECT_EQ(r.Pages[0].Height, 2970);
  ASSERT_EQ(r.Pages[0].Items.size(), 1u);
  EXPECT_EQ(r.Pages[0].Items[0], DisplayRect(100, 200, 300, 400, 5, 0xAABBCC, 0x112233));
  EXPECT_EQ(r.Bytes(), bytes) << "and writes the same bytes";
}

TEST(PreparedReport, RowsOfCellsComeBackWholeAndOnlyFromTheVersionThatKnowsThem) {
  auto r = DisplaySample();
  const auto cells = DisplayCells(100, 200, 20, 20, {ReportBlack, ReportWhite, 0x123456}, 1, 0x654321);
  ASSERT_EQ(cells.W, 60);
  ASSERT_EQ(cells.Image->Width, 3);
  EXPECT_EQ(cells.Image->Rgba, (std::vector<std::uint8_t>{0, 0, 0, 255, 255, 255, 255, 255, 0x12, 0x34, 0x56, 255}));
  r.Pages[1].Items.push_back(cells);
  const auto bytes = r.Bytes();
  EXPECT_EQ(bytes[16], 0x02) << "a report with cells is written as version 2";
  EXPECT_EQ(TPreparedReport::FromBytes(bytes).Pages, r.Pages);
  // The same file headed as version 1 holds a kind that version did not have.
  auto old = bytes;
  old[16] = 0x01;
  EXPECT_THROW(TPreparedReport::FromBytes(old), ERefusedValue);
  auto newer = bytes;
  newer[16] = 0x03;
  EXPECT_THROW(TPreparedReport::FromBytes(newer), ERefusedValue);
}

TEST(PreparedReport, PicturesTogetherLargerThanAReportHoldsAreRefusedBeforeTheyAreUnpacked) {
  // Pictures of 8192 x 8192, each within the bound of one picture, each a
  // 256 MB stream of zeros packed into a few hundred kilobytes.
  const auto part = fixture::CompressedPart(fixture::ZlibBomb(std::uint64_t(8192) * 8192 * 4));
  auto report = [&](std::uint8_t pictures) {
    std::vector<std::uint8_t> bytes = {0x0D, 'V', 'R', 'P', 'F', 'I', 'L', 'E', 'F', 'O', 'R', 'M', 'A', 'T', 0x00, 0x00,
                                       0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // version 1, 0
                                       0x01, 0x00, 0x00, 0x00, 'B',                     // name "B"
                                       0x01, 0x00, 0x00, 0x00,                          // one page
                                       0x34, 0x08, 0x00, 0x00, 0x9A, 0x0B, 0x00, 0x00,  // 2100 x 2970
                                       pictures, 0x00, 0x00, 0x00};                     // its items
    for (int k = 0; k < pictures; ++k) {
      bytes.push_back(0x05);                                            // a picture
      for (int side = 0; side < 5; ++side) bytes.insert(bytes.end(), {0x0A, 0, 0, 0});
      bytes.insert(bytes.end(), {0, 0, 0, 0, 0, 0, 0, 0, 0});           // pen, filled, fill
      bytes.insert(bytes.end(), {0x00, 0x20, 0, 0, 0x00, 0x20, 0, 0});  // 8192 x 8192
      bytes.insert(bytes.end(), part.begin(), part.end());
    }
    return bytes;
  };
  // One picture is read whole: what unpacking one costs on this machine now.
  const auto one = fixture::RunHostile([&] { TPreparedReport::FromBytes(report(1)); });
  ASSERT_TRUE(one.Finished);
  EXPECT_FALSE(one.Refused) << one.Message;
  const auto eight = fixture::RunHostile([&] { TPreparedReport::FromBytes(report(8)); });
  EXPECT_TRUE(eight.Refused);
  EXPECT_NE(eight.Message.find("larger than a report holds"), std::string::npos) << eight.Message;
  // The second picture is refused before it is unpacked. Unpacking all eight
  // would cost eight times one; the margin is for a machine whose load
  // changes between the two runs.
  EXPECT_LT(eight.CpuSeconds, 4 * one.CpuSeconds + 0.2) << "one picture took " << one.CpuSeconds << " s";
  EXPECT_LT(eight.PeakBytes, 500ull << 20);
}
