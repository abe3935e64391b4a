// The card puncher and card reader protocol: the blocks of a card picture,
// the picture of received blocks, and whole transfers against a machine
// that a test thread plays on a pseudo-terminal. Waits are cut to tens of
// milliseconds through the link's delays.
#include "production/S19x3Staubli.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "SerialPeer.h"
#include "imaging/ZDataBitMap.h"
#include "production/CardFiles.h"

namespace {

using B = TDynByteArray;
using serialpeer::DLE;
using serialpeer::ENQ;
using serialpeer::EOT;
using serialpeer::NAK;
using serialpeer::TPtyPeer;

// A 1-bit card picture, bottom-up as the card builder makes them, all 0.
void PunchMakeCard(TZDataBitMap& bmp, int width, int height) {
  bmp.AllocateInMemory(width, height, pf1bit, false, CardRedWhitePalette());
  // Rounds up to whole bytes, so 1340 columns clear 168 bytes, the same as 1344.
  for (int y = 0; y < height; ++y) std::fill_n(bmp.Rows()[std::size_t(y)], (width + 7) / 8, 0);
}

// The leftmost pixel is the high bit: x = 10 sets 0x80 >> 2 = 0x20 in byte 1. Bits are ORed in, so
// earlier pixels of the row stay set.
void PunchSetPixel(TZDataBitMap& bmp, int x, int y) { bmp.Rows()[std::size_t(y)][x / 8] |= std::uint8_t(0x80 >> (x % 8)); }

// Lays out a block as start byte, count byte, then count hook bytes, so hook byte n sits at index
// n + 2. A count of 168 gives 170 bytes with 0xA8 as the second; a count above 255 would not fit
// its byte.
B PunchBlock(std::uint8_t start, int count, std::uint8_t fill = 0) {
  B b{start, std::uint8_t(count)};
  b.resize(std::size_t(count) + 2, fill);
  return b;
}

TEST(S19x3Staubli, ReadBMPSendsTheBottomRowFirstWithHooksBitReversed) {
  TS19x3Staubli link;
  TZDataBitMap card;
  PunchMakeCard(card, 1344, 3);
  PunchSetPixel(card, 0, 0);
  int picks = 0;
  ASSERT_EQ(link.ReadBMP(card, picks), 0);
  EXPECT_EQ(picks, 3);
  ASSERT_EQ(link.Packets.size(), 3u);
  B third = PunchBlock('0', 168);
  // Row 0 goes out last, hence the third packet, and its leftmost pixel, 0x80 in the picture,
  // arrives as 0x01.
  third[2] = 0x01;
  EXPECT_EQ(link.Packets[0], PunchBlock('0', 168));
  EXPECT_EQ(link.Packets[2], third);
  // Hook 9 (the second byte's first hook) lands in that byte's bit 0, hook 16 in bit 7.
  PunchSetPixel(card, 8, 2);
  PunchSetPixel(card, 15, 2);
  link.ReadBMP(card, picks);
  // Index 3 is the second hook byte after the two header bytes. Pixel 8 (0x80) turns into 0x01 and
  // pixel 15 (0x01) into 0x80, together 0x81.
  EXPECT_EQ(link.Packets[0][3], 0x81);
}

TEST(S19x3Staubli, ReadBMPTakesNarrowCardsAndRefusesOthers) {
  TS19x3Staubli link;
  TZDataBitMap card;
  PunchMakeCard(card, 800, 500);
  int picks = 0;
  // With picks at 0 the whole height is taken and reported back, here 500. The narrow card isn't
  // padded to 168 bytes: 800 hooks make blocks of 100.
  ASSERT_EQ(link.ReadBMP(card, picks), 0);
  EXPECT_EQ(picks, 500);
  EXPECT_EQ(link.Packets[0], PunchBlock('0', 100));
  EXPECT_TRUE(LinkLogHas(link, "Bitmap width < 1344, continuing"));
  // picks 10: rows 9 down to 0.
  PunchSetPixel(card, 799, 9);
  picks = 10;
  ASSERT_EQ(link.ReadBMP(card, picks), 0);
  ASSERT_EQ(link.Packets.size(), 10u);
  // Pixel 799 is the low bit of byte 99, which lands at index 2 + 99 = 101 and becomes 0x80 when
  // reversed. Being in row 9, it belongs to the first of the ten blocks.
  EXPECT_EQ(link.Packets[0][101], 0x80);
  // 1340 hooks: the 4 columns added after the last hook are not lifted (1).
  TZDataBitMap narrow;
  PunchMakeCard(narrow, 1340, 1);
  // picks carries a count in as well as out, so it is reset to 0 inside the call; otherwise the 10
  // from the call before would be passed on.
  ASSERT_EQ(link.ReadBMP(narrow, picks = 0), 0);
  ASSERT_EQ(link.Packets[0].size(), 170u);
  // The last byte holds hooks 1337 to 1340 in bits 0 to 3, which are 0, and the four added columns
  // in bits 4 to 7, which are 1.
  EXPECT_EQ(link.Packets[0][169], 0xF0);
  EXPECT_EQ(link.Packets[0][168], 0x00);

  TZDataBitMap wide, grey;
  PunchMakeCard(wide, 1345, 2);
  EXPECT_EQ(link.ReadBMP(wide, picks = 0), -1);
  EXPECT_TRUE(LinkLogHas(link, "Error: Bitmap width > 1344"));
  grey.AllocateInMemory(16, 2, pf8bit, false);
  EXPECT_EQ(link.ReadBMP(grey, picks = 0), -1);
  EXPECT_TRUE(LinkLogHas(link, "Error: Bitmap is not in B/W format"));
}

TEST(S19x3Staubli, WriteBMPBuildsRedAndWhiteCardWithLastBlockOnTop) {
  TS19x3Staubli link;
  B first = PunchBlock('@', 168), last = PunchBlock('0', 168);
  // The first block's hook 1 must end up at the left of the bottom row, Rows()[2][0] = 0x80, and
  // the last block's hook 1344 at the right of the top row, Rows()[0][167] = 0x01. The mixed start
  // bytes show that '@' and '0' are both accepted.
  first[2] = 0x01;
  last[169] = 0x80;
  link.Packets = {first, PunchBlock('0', 168), last};
  TZDataBitMap card;
  int picks = 0;
  ASSERT_EQ(link.WriteBMP(card, picks), 0);
  EXPECT_EQ(picks, 3);
  EXPECT_EQ(card.Width(), 1344);
  EXPECT_EQ(card.Height(), 3);
  EXPECT_EQ(card.PixelFormat(), pf1bit);
  EXPECT_FALSE(card.IsTopDown());
  ASSERT_GE(card.Palette().size(), 2u);
  EXPECT_EQ(card.Palette()[0], (TPalEntry{0, 0, 255, 0}));
  EXPECT_EQ(card.Palette()[1], (TPalEntry{255, 255, 255, 0}));
  EXPECT_EQ(card.Rows()[2][0], 0x80);
  EXPECT_EQ(card.Rows()[0][167], 0x01);
  EXPECT_EQ(card.Rows()[1][0], 0x00);
}

TEST(S19x3Staubli, WriteBMPTestsEveryBlockBeforeItFails) {
  TS19x3Staubli link;
  link.Packets = {PunchBlock('0', 168), PunchBlock('0', 168), PunchBlock('0', 168)};
  // One fault per block, so that each message can be tied to its packet, numbered from 1. The
  // second block keeps its 170 bytes and lies just in its size byte; the third has the right
  // length and size but a bad start byte.
  link.Packets[0].pop_back();
  link.Packets[1][1] = 167;
  link.Packets[2][0] = 'X';
  TZDataBitMap card;
  int picks = 0;
  EXPECT_EQ(link.WriteBMP(card, picks), -1);
  // A failed conversion must leave the caller's picture unallocated, not half filled.
  EXPECT_FALSE(card.Allocated());
  EXPECT_TRUE(LinkLogHas(link, "Error: Wrong length in packet: 1"));
  EXPECT_TRUE(LinkLogHas(link, "Error: Wrong size byte in packet: 2"));
  EXPECT_TRUE(LinkLogHas(link, "Error: Wrong start byte in packet: 3"));
  link.Packets.clear();
  EXPECT_EQ(link.WriteBMP(card, picks), -1);
  EXPECT_TRUE(LinkLogHas(link, "Empty data"));
}

// Joins a link to a pseudo-terminal peer for whole transfers. peer is declared before link, so the
// link is destroyed first, while the terminal still exists.
struct TS19x3Transfer : ::testing::Test {
  TPtyPeer peer;
  TS19x3Staubli link;
  std::vector<int> progress;
  void SetUp() override {
    // The path stays empty when no pseudo-terminal could be opened, and the test then stops before
    // a port name is set.
    ASSERT_FALSE(peer.SlavePath.empty());
    link.Port.Settings.Port = peer.SlavePath;
    ShortenLinkWaits(link);
    // ShortenLinkWaits sets just T0, T1 and T2, so these two waits need values of their own.
    link.InterruptionWait = 2000;
    link.LongWait = serialpeer::LoadedMachineWait;
    link.OnProgress = [this](TS19x3Staubli&, int n) { progress.push_back(n); };
  }
  // The puncher's answer to the bid, then each frame as answer says.
  serialpeer::TPeerRun Puncher(serialpeer::TAnswer answer, std::vector<B>* payloads) {
    // The script keeps the bare payloads pointer and writes through it when the exchange ends, so
    // the vector must outlive the returned run. Callers declare it before the run and read it
    // after Join.
    return peer.Run([answer, payloads](TPtyPeer& p) {
      if (p.Read() != B{ENQ}) return;
      p.Write({DLE, '0'});
      *payloads = serialpeer::AcceptFrames(p, answer);
    });
  }
};

TEST_F(TS19x3Transfer, PunchesThreePicksInPickOrder) {
  TZDataBitMap card;
  PunchMakeCard(card, 1344, 3);
  PunchSetPixel(card, 0, 2);  // pick 1 (bottom row): hook 1
  PunchSetPixel(card, 1, 1);  // pick 2: hook 2
  PunchSetPixel(card, 2, 0);  // pick 3: hook 3
  std::vector<B> got;
  // An empty answer function makes AcceptFrames give every frame its due acknowledgement.
  const auto puncher = Puncher({}, &got);
  int picks = 0;
  EXPECT_EQ(link.SendPattern(card, picks), 0);
  // got and Seen are written by the script's thread, so they may be read here only once that
  // thread has ended.
  peer.Join();
  EXPECT_EQ(picks, 3);
  EXPECT_EQ(progress, (std::vector<int>{1, 2, 3}));
  ASSERT_EQ(got.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    B want = PunchBlock('0', 168);
    // Pixel i of the picture was set for pick i + 1, and the bit reversal turns it into bit i:
    // 0x01, 0x02, 0x04.
    want[2] = std::uint8_t(1 << i);
    EXPECT_EQ(got[std::size_t(i)], want) << i;
  }
  // On the wire: ENQ, then frames ended by ETB but the last by ETX, then EOT.
  ASSERT_EQ(peer.Seen.size(), 5u);
  EXPECT_EQ(peer.Seen[0], B{ENQ});
  const B& f1 = peer.Seen[1];
  EXPECT_EQ((B(f1.begin(), f1.begin() + 5)), (B{DLE, 0x02, '0', 0xA8, 0x01}));
  // The check byte XORs the payload and the closing ETB but not DLE or STX: 0x30 ^ 0xA8 = 0x98, ^
  // 0x01 = 0x99, ^ 0x17 = 0x8E. The zero hook bytes don't change it.
  EXPECT_EQ((B(f1.end() - 3, f1.end())), (B{DLE, 0x17, std::uint8_t('0' ^ 0xA8 ^ 0x01 ^ 0x17)}));
  EXPECT_EQ(peer.Seen[3][peer.Seen[3].size() - 2], 0x03);
  EXPECT_EQ(peer.Seen[4], B{EOT});
  EXPECT_TRUE(LinkLogHas(link, "All picks sent successfully"));
  EXPECT_FALSE(link.Port.Connected());
}

TEST_F(TS19x3Transfer, RefusedFrameIsSentAgainAtMostTwice) {
  TZDataBitMap card;
  PunchMakeCard(card, 1344, 2);
  std::vector<B> got;
  // The second frame is refused twice, then taken.
  const auto puncher = Puncher([](int frame, const B&, const B& ack) { return frame == 1 || frame == 2 ? B{NAK} : ack; }, &got);
  int picks = 0;
  EXPECT_EQ(link.SendPattern(card, picks), 0);
  peer.Join();
  EXPECT_EQ(picks, 2);
  // AcceptFrames stores a payload only when it acknowledges it, so four frames leave two payloads.
  EXPECT_EQ(got.size(), 2u);

  // Refused three times: the transfer halts after one block.
  TPtyPeer peer2;
  link.Port.Settings.Port = peer2.SlavePath;
  const auto peer2Run = peer2.Run([](TPtyPeer& p) {
    if (p.Read() != B{ENQ}) return;
    p.Write({DLE, '0'});
    // Frames 1, 2 and 3 all carry the second block and are refused; the link then sends EOT, which
    // ends AcceptFrames.
    serialpeer::AcceptFrames(p, [](int frame, const B&, const B& ack) { return frame >= 1 ? B{NAK} : ack; });
  });
  // Drops the 1 and 2 recorded by the first transfer, so the check below sees the second one
  // alone.
  progress.clear();
  EXPECT_EQ(link.SendPattern(card, picks = 0), -1);
  peer2.Join();
  // picks reports acknowledged blocks, not sent ones.
  EXPECT_EQ(picks, 1);
  EXPECT_EQ(progress, (std::vector<int>{1}));
  EXPECT_EQ(peer2.Seen.back(), B{EOT});
  EXPECT_TRUE(LinkLogHas(link, "Error: Transmit error -> halt"));
  EXPECT_TRUE(LinkLogHas(link, "Error: Send-error, packets transmitted: 1"));
}

TEST_F(TS19x3Transfer, PausedPuncherGetsTheSameBlockAgainAfterItResumes) {
  // Four waits run out unanswered; the others are answered.
  link.T1 = link.T2 = TestRunOutWait;
  TZDataBitMap card;
  PunchMakeCard(card, 1344, 2);
  // Row 0 is the second and last block, and pixel 5 becomes bit 5, 0x20. This mark identifies the
  // block that has to be sent again.
  PunchSetPixel(card, 5, 0);
  std::vector<B> frames;
  // Stays false if the script leaves early at an unexpected packet, so the test can tell a broken
  // exchange from a complete one.
  bool scriptOk = false;
  const auto peerRun = peer.Run([this, &frames, &scriptOk](TPtyPeer& p) {
    if (p.Read() != B{ENQ}) return;
    p.Write({DLE, '0'});
    B f = p.Read();
    frames.push_back(f);
    p.Write({DLE, '1'});
    // Buffer full: the second frame and the three bids get no answer.
    frames.push_back(p.Read());
    for (int i = 0; i < 3; ++i)
      if (p.Read() != B{ENQ}) return;
    if (p.Read() != B{EOT}) return;
    // The machine now acts as the sender: for each command it bids, sends a one-byte frame and
    // closes with EOT. 0x12 announces the pause and 0x13 the resumption, and the order matters
    // because the link accepts just the pause first.
    for (const auto& [command, taken] : {std::pair<std::uint8_t, const char*>{0x12, "Transfer interrupted"},
                                         {0x13, "Writer wants pause"}}) {
      // The machine's next bid comes after the program took the EOT before it.
      if (!AwaitLinkLog(p, link, taken)) return;
      p.Write({ENQ});
      if (p.Read() != B{DLE, '0'}) return;
      p.Write(serialpeer::Frame({command}, true));
      if (p.Read() != B{DLE, '1'}) return;
      p.Write({EOT});
    }
    if (p.Read() != B{ENQ}) return;
    p.Write({DLE, '0'});
    frames.push_back(p.Read());
    // This is the second block, yet it is acknowledged with DLE "1": the new bid starts the
    // alternation over.
    p.Write({DLE, '1'});
    scriptOk = p.Read() == B{EOT};
  });
  int picks = 0;
  EXPECT_EQ(link.SendPattern(card, picks), 0);
  peer.Join();
  EXPECT_TRUE(scriptOk);
  EXPECT_EQ(picks, 2);
  ASSERT_EQ(frames.size(), 3u);
  // Compares the whole frames, so the ending and the check byte must match as well as the hooks.
  EXPECT_EQ(frames[1], frames[2]);
  EXPECT_EQ(serialpeer::Payload(frames[2])[2], 0x20);
  EXPECT_TRUE(LinkLogHas(link, "Transfer interrupted, waiting max 60 secs"));
  EXPECT_TRUE(LinkLogHas(link, "New command received: $12"));
  EXPECT_TRUE(LinkLogHas(link, "Writer responded - continue sending"));
}

TEST_F(TS19x3Transfer, PuncherThatSendsNoPauseEndsTheTransfer) {
  link.T1 = link.T2 = TestRunOutWait;
  TZDataBitMap card;
  PunchMakeCard(card, 1344, 1);
  const auto peerRun = peer.Run([](TPtyPeer& p) {
    if (p.Read() != B{ENQ}) return;
    p.Write({DLE, '0'});
    // The frame, three bids and EOT unanswered; then a resume where a pause was due.
    for (int i = 0; i < 5; ++i) p.Read();
    p.Write({ENQ});
    if (p.Read() != B{DLE, '0'}) return;
    p.Write(serialpeer::Frame({0x13}, true));
    p.Read();
  });
  int picks = 0;
  EXPECT_EQ(link.SendPattern(card, picks), -1);
  peer.Join();
  // The one block was sent but not acknowledged, so it doesn't count.
  EXPECT_EQ(picks, 0);
  EXPECT_TRUE(LinkLogHas(link, "Error: Only pause ($12) is valid here"));
}

TEST_F(TS19x3Transfer, SilentOrMissingPuncherFails) {
  link.T1 = link.T2 = TestSilenceWait;
  TZDataBitMap card;
  PunchMakeCard(card, 1344, 1);
  const auto peerRun = peer.Run([](TPtyPeer& p) {
    // The peer reads without answering until 500 ms pass in silence. That is well above the link's
    // 60 ms waits, so the loop outlasts the gaps between bids and records the closing EOT too.
    while (!p.Read(500).empty()) {
    }
  });
  int picks = 0;
  EXPECT_EQ(link.SendPattern(card, picks), -1);
  peer.Join();
  // Two repeats follow the first bid before the link gives up with EOT.
  EXPECT_EQ(peer.Seen, (std::vector<B>{{ENQ}, {ENQ}, {ENQ}, {EOT}}));
  EXPECT_TRUE(LinkLogHas(link, "Error: ENQ failure"));
  EXPECT_FALSE(link.Port.Connected());

  link.Port.Settings.Port = "/nonexistent/ttyS9";
  EXPECT_EQ(link.SendPattern(card, picks = 0), -1);
  EXPECT_TRUE(LinkLogHas(link, "Error: Serial-port open failure"));
  // A card too wide is refused before the port opens.
  TZDataBitMap wide;
  PunchMakeCard(wide, 1400, 1);
  EXPECT_EQ(link.SendPattern(wide, picks = 0), -1);
  EXPECT_TRUE(LinkLogHas(link, "Error: ReadBMP error"));
}

TEST_F(TS19x3Transfer, ReadsACardFromTheReader) {
  serialpeer::TReaderScript script;
  B b1 = PunchBlock('@', 168), b2 = PunchBlock('0', 168);
  b1[2] = 0x01;
  b2[169] = 0x10;  // a DLE among the hooks travels doubled
  script.Blocks = {b1, b2};
  const auto peerRun = peer.Run([&script](TPtyPeer& p) { serialpeer::PlayReader(p, script); });
  TZDataBitMap card;
  int picks = 0;
  ASSERT_EQ(link.ReceivePattern(card, picks), 0);
  peer.Join();
  // The last three bytes are the requested count, low byte first. picks = 0 sends zeros, and the
  // card then ends with the block closed by ETX.
  EXPECT_EQ(script.Request, (B{0x53, 0x03, 0x00, 0x00, 0x00}));
  // The first DLE "0" answers the reader's own bid; the next two acknowledge the two blocks.
  EXPECT_EQ(script.Acks, (std::vector<B>{{DLE, '0'}, {DLE, '1'}, {DLE, '0'}}));
  EXPECT_EQ(picks, 2);
  EXPECT_EQ(progress, (std::vector<int>{1, 2}));
  ASSERT_EQ(card.Height(), 2);
  EXPECT_EQ(card.Palette()[0], (TPalEntry{0, 0, 255, 0}));
  // Its first row is the last block received.
  EXPECT_EQ(card.Rows()[0][167], 0x08);
  EXPECT_EQ(card.Rows()[1][0], 0x80);
  EXPECT_FALSE(link.Port.Connected());
}

TEST_F(TS19x3Transfer, AsksForACountAndStopsThereWithoutEtx) {
  serialpeer::TReaderScript script;
  script.Blocks.assign(3, PunchBlock('0', 168));
  script.LastIsEtx = false;
  const auto peerRun = peer.Run([&script](TPtyPeer& p) { serialpeer::PlayReader(p, script); });
  TZDataBitMap card;
  int picks = 1000;
  // Only three come, none with ETX, then EOT: the reception fails.
  EXPECT_EQ(link.ReceivePattern(card, picks), -1);
  peer.Join();
  // 1000 is 0x3E8, sent low byte first as E8 03 00.
  EXPECT_EQ(script.Request, (B{0x53, 0x03, 0xE8, 0x03, 0x00}));

  TPtyPeer peer2;
  link.Port.Settings.Port = peer2.SlavePath;
  serialpeer::TReaderScript two;
  two.Blocks.assign(2, PunchBlock('0', 168));
  two.LastIsEtx = false;
  const auto peer2Run = peer2.Run([&two](TPtyPeer& p) { serialpeer::PlayReader(p, two); });
  // The same ETB-only ending succeeds here because the requested count of two is reached.
  ASSERT_EQ(link.ReceivePattern(card, picks = 2), 0);
  peer2.Join();
  EXPECT_EQ(picks, 2);
  EXPECT_EQ(two.Request, (B{0x53, 0x03, 0x02, 0x00, 0x00}));
}

TEST_F(TS19x3Transfer, BadBlockCheckIsAskedAgainTwice) {
  serialpeer::TReaderScript script;
  script.Blocks.assign(2, PunchBlock('0', 168));
  // The index starts at 0, so the second block is spoiled: its check byte is one too high in two
  // sendings and right in the third.
  script.BadBlock = 1;
  script.BadTimes = 2;
  const auto peerRun = peer.Run([&script](TPtyPeer& p) { serialpeer::PlayReader(p, script); });
  TZDataBitMap card;
  int picks = 0;
  ASSERT_EQ(link.ReceivePattern(card, picks), 0);
  peer.Join();
  EXPECT_EQ(picks, 2);
  // After the bid's answer and the first block come two refusals, then DLE "0", the
  // acknowledgement that was due for the second block from the start.
  EXPECT_EQ(script.Acks, (std::vector<B>{{DLE, '0'}, {DLE, '1'}, {NAK}, {NAK}, {DLE, '0'}}));
  EXPECT_TRUE(LinkLogHas(link, "Reader continued with ptData after NAK"));

  TPtyPeer peer2;
  link.Port.Settings.Port = peer2.SlavePath;
  serialpeer::TReaderScript three = script;
  three.BadTimes = 3;
  // The copy was made after the first run and still holds its replies, which would otherwise
  // precede the new ones.
  three.Acks.clear();
  // The link that gave up waits for a closing EOT that never comes.
  ShortenLinkWaits(link, TestRunOutWait);
  const auto peer2Run = peer2.Run([&three](TPtyPeer& p) { serialpeer::PlayReader(p, three); });
  EXPECT_EQ(link.ReceivePattern(card, picks = 0), -1);
  peer2.Join();
  // The third bad sending draws no further NAK: the link gives up, and a reply of another kind
  // would also have been recorded here.
  EXPECT_EQ(three.Acks, (std::vector<B>{{DLE, '0'}, {DLE, '1'}, {NAK}, {NAK}})) << LinkLogText(link);
  EXPECT_TRUE(LinkLogHas(link, "Error: Data receiving error")) << LinkLogText(link);
}

// The reader's closing EOT can come while the link still handles the last
// block, before it looks for the EOT: the next transfer on the link still
// bids once and reads its card.
TEST_F(TS19x3Transfer, AClosingEotThatCameEarlyDoesNotAnswerTheNextTransfersBid) {
  serialpeer::TReaderScript script;
  script.Blocks.assign(2, PunchBlock('0', 168));
  const auto peerRun = peer.Run([&script](TPtyPeer& p) { serialpeer::PlayReader(p, script); });
  link.OnProgress = [this](TS19x3Staubli& l, int n) {
    if (n == 2) {
      // Holds the link inside the handling of the last block until the EOT is logged, which forces
      // the early arrival instead of leaving it to timing.
      EXPECT_TRUE(AwaitLinkLog(peer, l, "EOTPacket arrived"));
    }
  };
  TZDataBitMap card;
  int picks = 0;
  ASSERT_EQ(link.ReceivePattern(card, picks), 0) << LinkLogText(link);
  peer.Join();

  TPtyPeer peer2;
  link.Port.Settings.Port = peer2.SlavePath;
  // The callback above watches the first peer and waits on its block 2, so it is removed before
  // the second transfer, which also has two blocks.
  link.OnProgress = nullptr;
  serialpeer::TReaderScript two;
  two.Blocks.assign(2, PunchBlock('0', 168));
  const auto peer2Run = peer2.Run([&two](TPtyPeer& p) { serialpeer::PlayReader(p, two); });
  ASSERT_EQ(link.ReceivePattern(card, picks = 0), 0) << LinkLogText(link);
  peer2.Join();
  EXPECT_EQ(picks, 2);
  EXPECT_EQ(two.Request, (B{0x53, 0x03, 0x00, 0x00, 0x00})) << "one bid, then the request";
  EXPECT_EQ(two.Acks, (std::vector<B>{{DLE, '0'}, {DLE, '1'}, {DLE, '0'}}));
}

TEST_F(TS19x3Transfer, WrongBlockFailsTheReceptionAfterEveryBlockWasTaken) {
  serialpeer::TReaderScript script;
  // The second block is consistent in itself, with a size byte of 167 and 169 bytes in total, but
  // too short for a card of 1344 hooks.
  script.Blocks = {PunchBlock('0', 168), PunchBlock('0', 167)};
  const auto peerRun = peer.Run([&script](TPtyPeer& p) { serialpeer::PlayReader(p, script); });
  TZDataBitMap card;
  int picks = 0;
  EXPECT_EQ(link.ReceivePattern(card, picks), -1);
  peer.Join();
  // The answer to the bid and both blocks: the transfer checks the frame, and the block's length
  // is tested only when the picture is built.
  EXPECT_EQ(script.Acks.size(), 3u);
  EXPECT_TRUE(LinkLogHas(link, "Error: Wrong length in packet: 2"));
  EXPECT_TRUE(LinkLogHas(link, "Error: WriteBMP error"));
  EXPECT_FALSE(card.Allocated());
}

}  // namespace
