// The card reader entry of the card import: the port's setup dialog, the
// lamps, and a card read from a reader that the test plays on a pseudo-terminal.
#include "production/ui/SerialCardLink.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QTimer>

#include "../SerialPeer.h"
#include "imaging/ZDataBitMap.h"
#include "production/S19x3Staubli.h"
#include "production/ui/ComPortSetupF.h"

namespace {

using B = serialpeer::TBytes;

// The script answers as the reader would; the request it received is kept in script.Request and
// compared at the end.
TEST(SerialCardLink, ReadsACardThroughTheChosenPortAndDarkensTheLamps) {
  serialpeer::TPtyPeer peer;
  serialpeer::TReaderScript script;
  B b1{'0', 168}, b2{'@', 168};
  // Each block is grown to 170 bytes: its first character, the count 168 and 168 bytes of data,
  // all 0x00 in the first and all 0xFF in the second.
  b1.resize(170, 0);
  b2.resize(170, 0xFF);
  script.Blocks = {b1, b2};
  const auto peerRun = peer.Run([&script](serialpeer::TPtyPeer& p) { serialpeer::PlayReader(p, script); });
  SetSerialCardLinkSetup([](TS19x3Staubli& link) {
    ShortenLinkWaits(link);
    link.LongWait = serialpeer::LoadedMachineWait;
  });
  QLabel conn, rx, tx;
  bool connLit = false;
  const std::string port = peer.SlavePath;
  // Has to be queued first, since ReceiveCardFromReader stays in the port dialog until it is
  // accepted.
  QTimer::singleShot(0, [&port] {
    auto* setup = qobject_cast<TComPortSetupForm*>(QApplication::activeModalWidget());
    ASSERT_NE(setup, nullptr);
    setup->PortBox()->setEditText(QString::fromStdString(port));
    setup->accept();
  });
  std::vector<int> counts;
  TZDataBitMap card;
  int picks = 0;
  const int result = ReceiveCardFromReader(nullptr, {&conn, &rx, &tx}, card, picks, [&](int n) {
    counts.push_back(n);
    // Keeps a single sighting of the lit lamp, because it is dark again by the time the call
    // returns.
    connLit = connLit || TComPortLights::Lit(&conn);
  });
  peer.Join();
  // Cleared before the first ASSERT, so a failure cannot leave the callback to later tests.
  SetSerialCardLinkSetup({});
  ASSERT_EQ(result, 0);
  EXPECT_EQ(picks, 2);
  EXPECT_EQ(counts, (std::vector<int>{1, 2}));
  EXPECT_EQ(script.Request, (B{0x53, 0x03, 0, 0, 0}));
  EXPECT_EQ(card.Width(), 1344);
  // The first pick received lands in the bottom row: the block of zeros is row 1 and the block of
  // 0xFF row 0.
  EXPECT_EQ(card.Rows()[0][0], 0xFF);
  EXPECT_EQ(card.Rows()[1][0], 0x00);
  EXPECT_TRUE(connLit);
  for (QLabel* l : {&conn, &rx, &tx}) EXPECT_FALSE(TComPortLights::Lit(l));
}

}  // namespace
