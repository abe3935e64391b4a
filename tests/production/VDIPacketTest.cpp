// Data frames of the serial packet link, checked against layouts written out by hand.
#include "production/VDIPacket.h"

#include <gtest/gtest.h>

namespace {

using B = TDynByteArray;

TEST(VDIPacket, NewPacketIsEmptyWithEtbCheck) {
  TVDIDataPacket p;
  EXPECT_TRUE(p.GetData().empty());
  EXPECT_FALSE(p.GetLast());
  EXPECT_EQ(p.BCC(), 0x17);
  EXPECT_EQ(p.Encode(), (B{0x10, 0x02, 0x10, 0x17, 0x17}));
}

TEST(VDIPacket, EncodeDoublesDleAndEndsWithTheXorCheck) {
  TVDIDataPacket p;
  p.SetData({0x10, 0x41});
  p.SetLast(true);
  EXPECT_EQ(p.BCC(), 0x52);
  EXPECT_EQ(p.Encode(), (B{0x10, 0x02, 0x10, 0x10, 0x41, 0x10, 0x03, 0x52}));
  // More blocks follow: ETB ends the frame and enters the check.
  p.SetLast(false);
  EXPECT_EQ(p.Encode(), (B{0x10, 0x02, 0x10, 0x10, 0x41, 0x10, 0x17, 0x10 ^ 0x41 ^ 0x17}));
  // A payload ending in DLE: DLE DLE DLE ETX and the check.
  p.SetData({0x30, 0x10});
  p.SetLast(true);
  EXPECT_EQ(p.Encode(), (B{0x10, 0x02, 0x30, 0x10, 0x10, 0x10, 0x03, 0x30 ^ 0x10 ^ 0x03}));
}

TEST(VDIPacket, DecodeGivesPayloadFlagAndCheckThatArrived) {
  TVDIDataPacket p;
  p.Decode({0x10, 0x02, 0x10, 0x10, 0x41, 0x10, 0x03, 0x52});
  EXPECT_EQ(p.GetData(), (B{0x10, 0x41}));
  EXPECT_TRUE(p.GetLast());
  EXPECT_EQ(p.BCC(), 0x52);
  EXPECT_TRUE(p.IsValid());
  // A wrong check is no exception: the receiver answers it with NAK.
  EXPECT_NO_THROW(p.Decode({0x10, 0x02, 0x10, 0x10, 0x41, 0x10, 0x03, 0x53}));
  EXPECT_FALSE(p.IsValid());
  p.Decode({0x10, 0x02, 0x41, 0x10, 0x17, 0x41 ^ 0x17});
  EXPECT_FALSE(p.GetLast());
  EXPECT_TRUE(p.IsValid());
}

TEST(VDIPacket, DecodeRefusesMalformedFrames) {
  const struct {
    B frame;
    const char* error;
  } cases[] = {
      {{0x10, 0x02, 0x10, 0x03}, "data too short"},
      {{0x10, 0x03, 0x41, 0x10, 0x03, 0x42}, "wrong begin"},
      {{0x02, 0x02, 0x41, 0x10, 0x03, 0x42}, "wrong begin"},
      {{0x10, 0x02, 0x41, 0x11, 0x03, 0x42}, "wrong end"},
      {{0x10, 0x02, 0x41, 0x10, 0x04, 0x42}, "wrong end"},
  };
  for (const auto& c : cases) {
    TVDIDataPacket p;
    p.SetData({1, 2, 3});
    try {
      p.Decode(c.frame);
      ADD_FAILURE() << c.error;
    } catch (const EDVIReaderException& e) {
      EXPECT_STREQ(e.what(), c.error);
    }
    EXPECT_TRUE(p.GetData().empty()) << c.error;
  }
}

TEST(VDIPacket, StuffAndUnstuffAndLogText) {
  EXPECT_EQ(TVDIDataPacket::Stuff({0x10, 0x00, 0x10}), (B{0x10, 0x10, 0x00, 0x10, 0x10}));
  // A single DLE stays as it is.
  EXPECT_EQ(TVDIDataPacket::Unstuff({0x10, 0x10, 0x00, 0x10, 0x41}), (B{0x10, 0x00, 0x10, 0x41}));
  TVDIDataPacket p;
  p.SetData({0x02, 0x03, 0x04, 0x05, 0x10, 0x15, 0x17, 0x41, 0xE8});
  EXPECT_EQ(p.DataAsText(), "STX ETX EOT ENQ DLE NAK ETB $41 $E8 ");
}

}  // namespace
