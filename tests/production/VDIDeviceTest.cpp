// The packet link's splitting and classification of received bytes, its
// acknowledgement toggle and delays, and the line bid against a peer on a
// pseudo-terminal.
#include "production/VDIDevice.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "SerialPeer.h"

namespace {

using B = TDynByteArray;

void VdiReceive(TVDIDevice& d, const B& bytes) { d.BytesReceived(bytes.data(), bytes.size()); }

// What a packet arriving gives the waiting side.
TPacketType VdiArrival(TVDIDevice& d, const B& bytes) {
  d.SetLastPacketType(ptNone);
  VdiReceive(d, bytes);
  d.WaitForPacket(0);
  return d.LastPacketType();
}

TEST(VDIDevice, ClassifiesEachKindOfPacket) {
  TVDIDevice d;
  EXPECT_EQ(VdiArrival(d, {0x05}), ptENQ);
  EXPECT_EQ(VdiArrival(d, {0x15}), ptNAK);
  EXPECT_EQ(VdiArrival(d, {0x04}), ptEOT);
  EXPECT_EQ(VdiArrival(d, {0x10, '0'}), ptDLE);
  EXPECT_EQ(d.LastAckChar(), '0');
  EXPECT_EQ(VdiArrival(d, {0x10, 0x02, 0x10, 0x10, 0x41, 0x10, 0x03, 0x52}), ptData);
  EXPECT_EQ(d.InPacket().GetData(), (B{0x10, 0x41}));
  EXPECT_TRUE(d.InPacket().IsValid());
  // A frame whose check is wrong is still data; the receiver tests it.
  EXPECT_EQ(VdiArrival(d, {0x10, 0x02, 0x41, 0x10, 0x03, 0x00}), ptData);
  EXPECT_FALSE(d.InPacket().IsValid());
  EXPECT_TRUE(LinkLogHas(d, "ENQPacket arrived"));
  EXPECT_TRUE(LinkLogHas(d, "\tRX: $05"));
}

TEST(VDIDevice, SplitsAStreamCutAnywhere) {
  // ENQ, an acknowledgement, a frame whose payload ends in DLE, EOT: fed one byte at a time.
  const B stream{0x05, 0x10, '1', 0x10, 0x02, 0x30, 0x10, 0x10, 0x10, 0x03, 0x30 ^ 0x10 ^ 0x03, 0x04};
  TVDIDevice d;
  std::vector<B> packets;
  d.Splitter.OnPacket = [&](const B& p) { packets.push_back(p); };
  for (std::uint8_t b : stream) VdiReceive(d, {b});
  ASSERT_EQ(packets.size(), 4u);
  EXPECT_EQ(packets[0], (B{0x05}));
  EXPECT_EQ(packets[1], (B{0x10, '1'}));
  EXPECT_EQ(packets[2], (B(stream.begin() + 3, stream.end() - 1)));
  EXPECT_EQ(packets[3], (B{0x04}));
}

TEST(VDIDevice, DropsBytesThatStartNoPacket) {
  const struct {
    B bytes;
    const char* log;
  } cases[] = {
      {{0x41, 0x05}, "Error: Invalid Byte at CustomStart: $41"},
      {{0x10, 0x41, 0x05}, "Error: Invalid DLE-Data-Byte: $41"},
  };
  for (const auto& c : cases) {
    TVDIDevice d;
    EXPECT_EQ(VdiArrival(d, c.bytes), ptNone) << c.log;
    EXPECT_TRUE(LinkLogHas(d, c.log)) << c.log;
    EXPECT_TRUE(LinkLogHas(d, "Discarded Data: ")) << c.log;
    // The next packet is understood again.
    EXPECT_EQ(VdiArrival(d, {0x04}), ptEOT);
  }
}

TEST(VDIDevice, UnparsableFrameIsNotSignalled) {
  TVDIDevice d;
  // An empty frame cut before its check byte is not complete yet.
  VdiReceive(d, {0x10, 0x02, 0x10, 0x17});
  d.WaitForPacket(0);
  EXPECT_EQ(d.LastPacketType(), ptNone);
  EXPECT_TRUE(LinkLogHas(d, "WaitForPacket timed out"));
  VdiReceive(d, {0x17});
  d.WaitForPacket(0);
  EXPECT_EQ(d.LastPacketType(), ptData);
  EXPECT_TRUE(d.InPacket().GetData().empty());
  // A frame refused by the parser leaves the waiter with a time-out.
  d.SetLastPacketType(ptNone);
  d.PacketArrived({0x10, 0x02, 0x41, 0x11, 0x03, 0x42});
  d.WaitForPacket(0);
  EXPECT_EQ(d.LastPacketType(), ptNone);
  EXPECT_TRUE(LinkLogHas(d, "wrong end"));
}

TEST(VDIDevice, AFloodingPeerGrowsNeitherTheLogNorTheReceiveBuffer) {
  TVDIDevice d;
  // Bytes that start no packet, each one logged: the log keeps its last lines.
  const B noise(512, 0x41);
  for (int k = 0; k < 1000; ++k) VdiReceive(d, noise);
  EXPECT_LE(d.LogLines().size(), SerialLogLineLimit);
  EXPECT_TRUE(LinkLogHas(d, "\tRX: $41"));
  // A data frame that never ends: the unfinished packet is dropped at its limit.
  VdiReceive(d, {0x10, 0x02});
  for (int k = 0; k < 1000; ++k) {
    VdiReceive(d, noise);
    ASSERT_LE(d.Splitter.Buffered(), d.Splitter.MaxBuffered + noise.size());
  }
  EXPECT_LE(d.LogLines().size(), SerialLogLineLimit);
  // After that the link still hears the next packet.
  EXPECT_EQ(VdiArrival(d, {0x05}), ptENQ);
}

TEST(VDIDevice, AcknowledgementsAlternateAndEnqRestartsThem) {
  TVDIDevice d;
  EXPECT_EQ(d.NextAckChar(), '1');
  EXPECT_EQ(d.NextAck(), (B{0x10, '0'}));
  EXPECT_EQ(d.NextAck(), (B{0x10, '1'}));
  EXPECT_EQ(d.NextAck(), (B{0x10, '0'}));
  VdiReceive(d, {0x05});
  EXPECT_EQ(d.NextAck(), (B{0x10, '0'}));
  // The same acknowledgement twice: logged, and accepted all the same.
  EXPECT_EQ(VdiArrival(d, {0x10, '0'}), ptDLE);
  EXPECT_EQ(VdiArrival(d, {0x10, '0'}), ptDLE);
  EXPECT_TRUE(LinkLogHas(d, "Error: DLE $30 arrived - same Value"));
}

TEST(VDIDevice, DelaysFollowTheBaudRate) {
  const struct {
    int baud, t0, t2;
    const char* log;
  } cases[] = {{1200, 40, 2200, nullptr},
               {2400, 20, 1200, nullptr},
               {4800, 10, 700, nullptr},
               {9600, 5, 450, nullptr},
               {19200, 5, 450, "ComPort-Speed out of range: too fast"},
               {600, 40, 2200, "ComPort-Speed out of range: too slow"}};
  for (const auto& c : cases) {
    TVDIDevice d;
    d.Port.Settings.BaudRate = c.baud;
    d.ComputeTiming();
    EXPECT_EQ(d.T0, c.t0) << c.baud;
    EXPECT_EQ(d.T1, 200) << c.baud;
    EXPECT_EQ(d.T2, c.t2) << c.baud;
    if (c.log) {
      EXPECT_TRUE(LinkLogHas(d, c.log)) << c.baud;
    }
  }
  TVDIDevice d;
  EXPECT_EQ(d.T2, 450);
  EXPECT_TRUE(LinkLogHas(d, "Delay T0:5ms T1:200ms T2:450ms"));
  EXPECT_TRUE(LinkLogHas(d, "Create finished"));
}

struct TVDILineBid : ::testing::Test {
  serialpeer::TPtyPeer peer;
  TVDIDevice d;
  void SetUp() override {
    ASSERT_FALSE(peer.SlavePath.empty());
    d.Port.Settings.Port = peer.SlavePath;
    d.T0 = 1;
    d.T1 = TestAnswerWait;
    ASSERT_TRUE(d.Port.Open()) << d.Port.LastError();
  }
};

TEST_F(TVDILineBid, AnsweredBidEndsWithAnAcknowledgement) {
  const auto peerRun = peer.Run([](serialpeer::TPtyPeer& p) {
    if (p.Read() == serialpeer::TBytes{serialpeer::ENQ}) p.Write({serialpeer::DLE, '0'});
  });
  d.SendENQ();
  peer.Join();
  EXPECT_EQ(d.LastPacketType(), ptDLE);
  EXPECT_EQ(d.LastAckChar(), '0');
  EXPECT_TRUE(LinkLogHas(d, "SendENQ finished with ptDLE"));
  EXPECT_TRUE(LinkLogHas(d, "\tTX: $05"));
}

TEST_F(TVDILineBid, SilentPeerGetsThreeBidsThenATimeOut) {
  d.T1 = TestSilenceWait;
  const auto peerRun = peer.Run([](serialpeer::TPtyPeer& p) {
    while (!p.Read(400).empty()) {
    }
  });
  d.SendENQ();
  peer.Join();
  EXPECT_EQ(d.LastPacketType(), ptNone);
  EXPECT_EQ(peer.Seen, (std::vector<serialpeer::TBytes>(3, {serialpeer::ENQ})));
  EXPECT_TRUE(LinkLogHas(d, "SendENQ finished with ptNone"));
}

TEST(VDIDevicePort, RefusesWhatIsNoSerialPort) {
  TComPort port;
  port.Settings.Port = "/nonexistent/tty";
  EXPECT_FALSE(port.Open());
  EXPECT_FALSE(port.LastError().empty());
  port.Settings.Port = "/dev/null";
  EXPECT_FALSE(port.Open());
  serialpeer::TPtyPeer peer;
  port.Settings.Port = peer.SlavePath;
  port.Settings.BaudRate = 12345;
  EXPECT_FALSE(port.Open());
  EXPECT_FALSE(port.Connected());
}

}  // namespace
