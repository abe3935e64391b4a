/*
 * Checks scanner acquisition against a simulated SANE device by comparing its pixels with those
 * the scanimage program gets from the same device. The fixture sets the size of the scan area
 * before each test, and the device can be switched off to stand for a machine without a scanner.
 * One test scans in colour and parses scanimage's PNM output by hand for a byte comparison. The
 * other covers grey scans, cancelling, an unknown source and no device, where the picture passed
 * in must stay empty. The comparison needs scanimage on the path.
 */
#include "assistants/ScannerSource.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "../support/SaneTestBackend.h"

namespace {

class ScannerSource : public testing::Test {
protected:
  void SetUp() override { TSaneTestBackend::Instance().Configure(20, 10); }
  static void Enable(bool on) { TSaneTestBackend::Instance().Enable(on); }
};

// scanimage's picture of the same source, as the oracle.
std::string ScanImage(const std::string& args) {
  // The deleter closes the pipe on every return; unique_ptr does not call it when popen gave null.
  // Error output is discarded, so a failed run shows up as an empty string.
  std::unique_ptr<FILE, int (*)(FILE*)> p(::popen(("scanimage " + args + " 2>/dev/null").c_str(), "r"), ::pclose);
  std::string out;
  if (!p) return out;
  std::array<char, 65536> b;
  // Appends by byte count, since pixel data may contain zero bytes.
  for (std::size_t n; (n = std::fread(b.data(), 1, b.size(), p.get())) > 0;) out.append(b.data(), n);
  return out;
}

}  // namespace

TEST_F(ScannerSource, AcquiresAtTheResolutionAskedAsScanimageDoes) {
  const auto sources = ListScannerSources();
  ASSERT_EQ(sources.size(), 1u);
  EXPECT_EQ(sources[0].Name, "test:0");
  TScanRequest request;
  request.DotsPerInch = 100;
  int calls = 0;
  request.Progress = [&](double part) {
    EXPECT_GE(part, 0.0);
    EXPECT_LE(part, 1.0);
    // Returning true lets the scan go on; the next test returns false to cancel it.
    ++calls;
    return true;
  };
  TScannedPicture picture;
  const TScanAnswer answer = AcquireScan(request, picture);
  ASSERT_EQ(answer.Outcome, TScanOutcome::Done) << answer.Detail;
  EXPECT_GT(calls, 0);
  EXPECT_EQ(picture.DotsPerInch, 100);
  // 20 mm and 10 mm at 100 dots per inch.
  EXPECT_NEAR(picture.Width, 20 / 25.4 * 100, 1.0);
  EXPECT_NEAR(picture.Height, 10 / 25.4 * 100, 1.0);

  const std::string pnm = ScanImage("-d test:0 --mode Color --resolution 100 --format=pnm");
  std::istringstream s(pnm);
  std::string magic;
  int w = 0, h = 0, max = 0;
  s >> magic;
  // Comment lines may follow the magic number.
  for (s >> std::ws; s.peek() == '#';) s.ignore(1 << 20, '\n') >> std::ws;
  s >> w >> h >> max;
  // Exactly one whitespace byte separates the header from the pixels. Skipping whitespace in
  // general would swallow pixel bytes that happen to have such values.
  s.get();
  ASSERT_EQ(magic, "P6") << "scanimage gave no picture";
  EXPECT_EQ(w, picture.Width);
  EXPECT_EQ(h, picture.Height);
  const std::string pixels(std::istreambuf_iterator<char>(s), {});
  // Must hold before std::equal, which takes the length from the first range alone and would read
  // past a shorter Rgb.
  ASSERT_EQ(pixels.size(), picture.Rgb.size());
  EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), picture.Rgb.begin(),
                         [](char a, std::uint8_t b) { return std::uint8_t(a) == b; }));
}

TEST_F(ScannerSource, GreyCancelledAndMissingSources) {
  TScanRequest grey;
  grey.Colour = false;
  grey.DotsPerInch = 50;
  TScannedPicture picture;
  ASSERT_EQ(AcquireScan(grey, picture).Outcome, TScanOutcome::Done);
  // Written as i + 2 < size because size - 2 would wrap around for an empty picture.
  for (std::size_t i = 0; i + 2 < picture.Rgb.size(); i += 3) {
    ASSERT_EQ(picture.Rgb[i], picture.Rgb[i + 1]);
    ASSERT_EQ(picture.Rgb[i], picture.Rgb[i + 2]);
  }

  TScanRequest cancelled;
  cancelled.Progress = [](double) { return false; };
  TScannedPicture untouched;
  EXPECT_EQ(AcquireScan(cancelled, untouched).Outcome, TScanOutcome::Cancelled);
  EXPECT_TRUE(untouched.Rgb.empty());

  TScanRequest unknown;
  unknown.Source = "test:9";
  // The exact outcome is left open; the rule is just that an unknown name does not fall back to
  // another source.
  EXPECT_NE(AcquireScan(unknown, untouched).Outcome, TScanOutcome::Done);

  Enable(false);
  EXPECT_TRUE(ListScannerSources().empty());
  EXPECT_EQ(AcquireScan(TScanRequest{}, untouched).Outcome, TScanOutcome::NoDevice);
  EXPECT_TRUE(untouched.Rgb.empty());
}
