// The handheld terminal link: the blocks of a card laid out by hand, the
// card rebuilt from blocks, and whole transfers against a terminal that a
// test thread plays on a pseudo-terminal, with the waits cut short.
#include "production/PocketStaubli.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "SerialPeer.h"

namespace {

using B = TDynByteArray;
using serialpeer::DLE;
using serialpeer::ENQ;
using serialpeer::EOT;
using serialpeer::NAK;
using serialpeer::TPtyPeer;

// Pick i holds i, i+1, ... so that every record differs.
TStaubliCard PocketCard(int picks) {
  TStaubliCard c(std::size_t(picks), TStaubliCardRecord{});
  for (int i = 0; i < picks; ++i)
    for (int k = 0; k < 5; ++k) c[std::size_t(i)][std::size_t(k)] = std::uint8_t(i + k);
  return c;
}

// Waits for answers the peer gives are long; a silent peer gets a short one.
void PocketFast(TPocketStaubli& p, const TPtyPeer& peer, int wait = TestAnswerWait) {
  p.Port.Settings.Port = peer.SlavePath;
  ShortenLinkWaits(p, wait);
  // Set after the other waits are shortened, so that the wait for the first bid is 5000 whatever
  // answer wait was passed in.
  p.FirstBidWait = 5000;
}

// 70 picks split into 32, 32 and 6. A block has 4 leading bytes and 5 per pick, so the sizes are
// 164, 164 and 34, and its second byte is the size less 2. The third byte gives the first pick
// counted from 1: 1, 33 and 65. The header holds the pick count and a name padded with blanks to
// six characters.
TEST(PocketStaubli, CutsACardIntoAHeaderAndBlocksOf32Picks) {
  TPocketStaubli p;
  const TStaubliCard card = PocketCard(70);
  p.BuildPackets(card, "AB");
  ASSERT_EQ(p.Packets.size(), 4u);
  EXPECT_EQ(p.Packets[0], (B{0x58, 11, 0, 0, 70, 0, 'A', 'B', ' ', ' ', ' ', ' ', 0}));
  EXPECT_EQ(p.Packets[1].size(), 164u);
  EXPECT_EQ(p.Packets[2].size(), 164u);
  EXPECT_EQ(p.Packets[3].size(), 34u);
  EXPECT_EQ(B(p.Packets[1].begin(), p.Packets[1].begin() + 9), (B{0x58, 162, 1, 0, 0, 1, 2, 3, 4}));
  EXPECT_EQ(B(p.Packets[2].begin(), p.Packets[2].begin() + 9), (B{0x58, 162, 33, 0, 32, 33, 34, 35, 36}));
  EXPECT_EQ(p.Packets[3][1], 32);
  EXPECT_EQ(p.Packets[3][2], 65);
  EXPECT_EQ(B(p.Packets[3].end() - 5, p.Packets[3].end()), (B{69, 70, 71, 72, 73}));

  // A multiple of 32 must not produce an empty block at the end, and a name longer than six
  // characters is cut.
  p.BuildPackets(PocketCard(64), "TENLETTERS");
  ASSERT_EQ(p.Packets.size(), 3u);
  EXPECT_EQ(p.Packets[0], (B{0x58, 11, 0, 0, 64, 0, 'T', 'E', 'N', 'L', 'E', 'T', 0}));
  EXPECT_EQ(p.Packets[2].size(), 164u);

  // And back: the name loses its blanks.
  TStaubliCard back;
  std::string name;
  // The name is sent with a blank in front and padded behind, and both kinds of blanks are gone
  // when it is read back.
  p.BuildPackets(card, " AB");
  ASSERT_EQ(p.PacketsToCard(back, name), 0);
  EXPECT_EQ(back, card);
  EXPECT_EQ(name, "AB");
}

// Each case spoils one rule of a valid two-pick card, so the log text shows which check caught it.
// The packet number in the log counts the header as 0.
TEST(PocketStaubli, RefusesMalformedHeadersAndBlocks) {
  const B header{0x58, 11, 0, 0, 2, 0, 'W', ' ', ' ', ' ', ' ', ' ', 0};
  const B block{0x58, 12, 1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  struct TCase {
    const char* what;
    std::vector<B> packets;
    const char* log;
  };
  B h12(header.begin(), header.end() - 1), h14 = header, hNonZero = header, hNoPicks = header;
  h14.push_back(0);
  hNonZero[3] = 1;
  hNoPicks[4] = 0;
  B shortLength = block, notFives = block, beyond = block, pickZero = block;
  shortLength[1] = 11;
  notFives.pop_back();
  // The length byte is corrected to fit the shortened block, so only the rule of whole 5-byte
  // records is broken.
  notFives[1] = 11;
  // Two records starting at pick 2 would reach pick 3 of a card with two picks.
  beyond[2] = 2;
  pickZero[2] = 0;
  const std::vector<TCase> cases = {
      {"no blocks", {}, "Header incorrect"},
      {"12-byte header", {h12, block}, "Header incorrect"},
      {"14-byte header", {h14, block}, "Header incorrect"},
      {"bytes 2-3 not 0", {hNonZero, block}, "Header incorrect"},
      {"no picks", {hNoPicks}, "Header incorrect"},
      {"length byte wrong", {header, shortLength}, "Packet error in packet: 1"},
      {"not whole records", {header, notFives}, "Packet error in packet: 1"},
      {"rows past the picks", {header, block, beyond}, "Packet error in packet: 2"},
      {"first pick 0", {header, pickZero}, "Packet error in packet: 1"},
  };
  for (const auto& c : cases) {
    TPocketStaubli p;
    p.Packets = c.packets;
    TStaubliCard card;
    std::string name;
    EXPECT_EQ(p.PacketsToCard(card, name), -1) << c.what;
    EXPECT_TRUE(LinkLogHas(p, c.log)) << c.what;
    // The card stays empty even in the case where a good block comes before the bad one, so no
    // half-filled card gets out.
    EXPECT_TRUE(card.empty()) << c.what;
  }
  // The unspoiled pair must pass, otherwise the refusals above would prove nothing.
  TPocketStaubli p;
  p.Packets = {header, block};
  TStaubliCard card;
  std::string name;
  ASSERT_EQ(p.PacketsToCard(card, name), 0);
  EXPECT_EQ(card, (TStaubliCard{{1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}}));
  EXPECT_EQ(name, "W");
}

// CustomStop returns the length of the first complete packet in the buffer, 0 while more bytes are
// needed and -1 for bytes that cannot start a packet.
TEST(PocketStaubli, SplitsTheStreamIntoPacketsAndAlternatesAcknowledgements) {
  TPocketStaubli p;
  EXPECT_EQ(p.CustomStop({}), 0);
  EXPECT_EQ(p.CustomStop({EOT}), 1);
  EXPECT_EQ(p.CustomStop({DLE}), 0);
  EXPECT_EQ(p.CustomStop({DLE, '1'}), 2);
  EXPECT_EQ(p.CustomStop({DLE, 0x02, 'a', DLE, DLE, DLE, 0x03}), 0);
  // A doubled DLE is data, so the packet ends at the single DLE with 0x03 and the check byte after
  // it, 8 bytes in all. The final 9 belongs to whatever comes next, and without the check byte the
  // packet above is still incomplete.
  EXPECT_EQ(p.CustomStop({DLE, 0x02, 'a', DLE, DLE, DLE, 0x03, 0x77, 9}), 8);
  EXPECT_EQ(p.CustomStop({DLE, 'x'}), -1);
  EXPECT_TRUE(LinkLogHas(p, "Invalid DLE-Data"));
  EXPECT_EQ(p.CustomStart({'A', 0x1B}), -1);
  EXPECT_TRUE(LinkLogHas(p, "Invalid Data at CustomStart: 41 1B "));
  EXPECT_EQ(p.NextAck(), (B{DLE, '0'}));
  EXPECT_EQ(p.NextAck(), (B{DLE, '1'}));
  // An acknowledgement with the wrong digit is logged, but the packet still counts as a DLE
  // packet.
  p.PacketArrived({DLE, '1'});
  EXPECT_TRUE(LinkLogHas(p, "incorrect DLE Value"));
  EXPECT_EQ(p.LastPacketType(), ptDLE);
}

TEST(PocketStaubli, SendsEveryBlockToTheTerminalAndEndsWithEot) {
  TPtyPeer peer;
  std::vector<B> got;
  // The peer thread writes its frames into got, so the test may read it only after Join.
  const auto peerRun = peer.Run([&got](TPtyPeer& t) { got = serialpeer::AcceptFrames(t); });
  TPocketStaubli p;
  PocketFast(p, peer);
  // 40 picks make a header and two blocks, 32 and 8 picks, so three frames travel between the ENQ
  // and the EOT.
  const TStaubliCard card = PocketCard(40);
  ASSERT_EQ(p.SendWeave(card, "SATIN"), 0);
  peer.Join();
  EXPECT_EQ(got, p.Packets);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(peer.Seen.front(), (B{ENQ}));
  EXPECT_EQ(peer.Seen.back(), (B{EOT}));
  // Only the last block ends with DLE ETX.
  EXPECT_EQ(peer.Seen[3][peer.Seen[3].size() - 2], 0x03);
  EXPECT_EQ(peer.Seen[2][peer.Seen[2].size() - 2], 0x17);
  EXPECT_FALSE(p.Port.Connected());
}

TEST(PocketStaubli, ResendsARefusedBlockTwiceAndGivesUpOnTheThirdRefusal) {
  for (const int refusals : {2, 3}) {
    TPtyPeer peer;
    const auto peerRun = peer.Run([refusals](TPtyPeer& t) {
      serialpeer::AcceptFrames(t, [refusals](int frame, const B&, const B& ack) {
        // Frame 0 is the header and is accepted. The refusals hit the first sending of the only
        // data block and its repeats.
        return frame >= 1 && frame <= refusals ? B{NAK} : ack;
      });
    });
    TPocketStaubli p;
    PocketFast(p, peer);
    const int r = p.SendWeave(PocketCard(10), "W");
    peer.Join();
    // Control sequences are at most a few bytes long, so anything over 4 bytes is a data frame.
    // Both runs give four: header, two refused and one accepted, or header and three refused. Only
    // the return value and the log tell them apart.
    const long frames = std::count_if(peer.Seen.begin(), peer.Seen.end(), [](const B& b) { return b.size() > 4; });
    if (refusals == 2) {
      EXPECT_EQ(r, 0);
      EXPECT_EQ(frames, 4);
    } else {
      EXPECT_EQ(r, -1);
      EXPECT_EQ(frames, 4);
      EXPECT_TRUE(LinkLogHas(p, "Send-Error, packets transmitted: 1"));
    }
    // The terminal gets an EOT after a failed transfer too, so it is not left waiting for more
    // blocks.
    EXPECT_EQ(peer.Seen.back(), (B{EOT})) << refusals;
  }
}

TEST(PocketStaubli, FailsWhenThePortDoesNotOpenOrTheTerminalIsSilent) {
  TPocketStaubli closed;
  closed.Port.Settings.Port = "/nonexistent/tty";
  EXPECT_EQ(closed.SendWeave(PocketCard(1), "W"), -1);
  EXPECT_TRUE(LinkLogHas(closed, "Serial-Port open failure"));
  TStaubliCard card;
  std::string name;
  EXPECT_EQ(closed.ReceiveWeave(card, name), -1);

  // The peer is never started, so the port opens but nobody answers the ENQ. That separates a
  // silent terminal from a port that does not open.
  TPtyPeer peer;
  TPocketStaubli p;
  PocketFast(p, peer, TestSilenceWait);
  EXPECT_EQ(p.SendWeave(PocketCard(1), "W"), -1);
  EXPECT_TRUE(LinkLogHas(p, "Waiting timed out"));
  EXPECT_TRUE(LinkLogHas(p, "ENQ failure"));
}

// The terminal's side of a receive: its line bid repeated until answered,
// then the blocks, each frame's check spoiled as often as bad[i] says.
struct TPocketTerminal {
  std::vector<B> Blocks;
  std::vector<int> Bad;
  bool SendEot = true;
  std::vector<B> Answers;
  // Runs on the peer's thread. It records each answer of the program, starting with the one to the
  // bid, and sends a block again for as long as the answer is NAK.
  void Play(TPtyPeer& t) {
    Answers.push_back(serialpeer::BidUntilAnswered(t));
    // A program that gives up closes its port: the wait for its answer ends there.
    t.EndReadsWhenTheProgramCloses();
    for (std::size_t i = 0; i < Blocks.size(); ++i) {
      int bad = i < Bad.size() ? Bad[i] : 0;
      for (;;) {
        t.Write(serialpeer::Frame(Blocks[i], i + 1 == Blocks.size(), bad > 0 ? 1 : 0));
        const B a = t.Read(TestAnswerWait);
        // An empty answer means the program has stopped replying, so the terminal leaves without
        // sending its EOT.
        if (a.empty()) return;
        Answers.push_back(a);
        if (a != B{NAK}) break;
        --bad;
      }
    }
    if (SendEot) t.Write({EOT});
  }
};

TEST(PocketStaubli, ReceivesACardAcknowledgingEachBlockInTurn) {
  for (const bool eot : {true, false}) {
    TPocketStaubli sender;
    const TStaubliCard card = PocketCard(40);
    sender.BuildPackets(card, "TWILL");
    TPocketTerminal term;
    term.Blocks = sender.Packets;
    // Blocks beyond the end of this list are sent correctly, so only the second of the three
    // frames is spoiled, twice.
    term.Bad = {0, 2};
    term.SendEot = eot;
    TPtyPeer peer;
    const auto peerRun = peer.Run([&term](TPtyPeer& t) { term.Play(t); });
    TPocketStaubli p;
    // Without the EOT the wait for it runs out.
    PocketFast(p, peer, eot ? TestAnswerWait : TestRunOutWait);
    TStaubliCard got;
    std::string name;
    ASSERT_EQ(p.ReceiveWeave(got, name), 0) << eot;
    peer.Join();
    EXPECT_EQ(got, card);
    EXPECT_EQ(name, "TWILL");
    // The digits alternate over accepted frames only: 0 for the bid, 1 for the header, then 0 for
    // the block once it arrives intact. The two NAKs between do not move the count on.
    EXPECT_EQ(term.Answers, (std::vector<B>{{DLE, '0'}, {DLE, '1'}, {NAK}, {NAK}, {DLE, '0'}, {DLE, '1'}}));
    // A missing EOT is logged but does not lose the card, because all its blocks are in by then.
    EXPECT_EQ(LinkLogHas(p, "EOT should have come"), !eot);
  }
}

TEST(PocketStaubli, EndsAReceiveOnTheThirdSpoiledFrameOrABadHeader) {
  TPocketStaubli sender;
  sender.BuildPackets(PocketCard(3), "W");
  {
    TPocketTerminal term;
    term.Blocks = sender.Packets;
    // The second frame is spoiled three times. The first two get a NAK, the third ends the
    // transfer without an answer, so the recorded list stops after two NAKs.
    term.Bad = {0, 3};
    TPtyPeer peer;
    const auto peerRun = peer.Run([&term](TPtyPeer& t) { term.Play(t); });
    TPocketStaubli p;
    PocketFast(p, peer);
    TStaubliCard got;
    std::string name;
    EXPECT_EQ(p.ReceiveWeave(got, name), -1);
    peer.Join();
    EXPECT_EQ(term.Answers, (std::vector<B>{{DLE, '0'}, {DLE, '1'}, {NAK}, {NAK}}));
    EXPECT_TRUE(LinkLogHas(p, "Data receiving error"));
  }
  {
    TPocketTerminal term;
    term.Blocks = sender.Packets;
    // The check is computed over the longer header, so the frame itself arrives correctly. The
    // card is refused only when the blocks are put together, where the header must be exactly 13
    // bytes.
    term.Blocks[0].push_back(0);
    TPtyPeer peer;
    const auto peerRun = peer.Run([&term](TPtyPeer& t) { term.Play(t); });
    TPocketStaubli p;
    PocketFast(p, peer);
    TStaubliCard got;
    std::string name;
    EXPECT_EQ(p.ReceiveWeave(got, name), -1);
    peer.Join();
    EXPECT_TRUE(LinkLogHas(p, "Header incorrect"));
    EXPECT_TRUE(LinkLogHas(p, "WriteBMPandPattern Error"));
  }
}

}  // namespace
