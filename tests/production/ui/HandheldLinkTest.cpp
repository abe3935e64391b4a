// The handheld terminal page of the dobby loom export dialog: its buttons
// through the window, against a terminal that the test plays on a
// pseudo-terminal, and the port's setup dialog closed by the test.
#include "production/ui/HandheldLink.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "../ProductionFixture.h"
#include "../SerialPeer.h"
#include "platform/UserInterface.h"
#include "production/PocketStaubli.h"
#include "production/ui/ComPortSetupF.h"
#include "production/ui/MachineF.h"

namespace {

using B = serialpeer::TBytes;
using serialpeer::DLE;
using serialpeer::ENQ;
using serialpeer::EOT;

// Joins a fabric, a scripted interface and a terminal played on a pseudo-terminal. A hook set in
// the constructor points every link the program opens at that terminal.
struct THandheldFixture : ::testing::Test {
  TScopedScriptedUI ui;
  TDM dm{MakeFabric([] {
    TFabricRecipe s;
    // The peg plan has 16 picks and the weft repeat only 12, so a card of the weft repeat has to
    // be cut.
    s.Rows = std::vector<std::string>(16, "10100000");
    s.Weft = std::vector<std::uint8_t>(12, 1);
    s.WeftColours = 2;
    return s;
  }())};
  serialpeer::TPtyPeer peer;
  // Counts the links set up; zero shows that a transfer stopped before it reached the port.
  int links = 0;
  // When true, the link starts with a port that is not the peer's, so the transfer can only work
  // if the port typed into the setup dialog is used.
  bool acceptSetup = false;
  // Long for answers the peer gives, short where it stays silent.
  int wait = TestAnswerWait;
  // How long the link waits for the first bid of the other side, in the same unit as the link's
  // own field.
  int bidWait = 5000;
  THandheldFixture() {
    // The hook reads the waits and the port choice when a link opens, not now, so a test may still
    // change them before it clicks.
    SetHandheldLinkSetup([this](TPocketStaubli& link) {
      ++links;
      link.Port.Settings.Port = acceptSetup ? "/dev/null-not-this" : peer.SlavePath;
      ShortenLinkWaits(link, wait);
      link.FirstBidWait = bidWait;
    });
  }
  // The hook holds a pointer to this fixture and must be gone before the fixture is.
  ~THandheldFixture() override { SetHandheldLinkSetup({}); }
  // Closes the port's setup dialog once it shows: accepted with the peer's
  // port typed in, or cancelled (the transfer goes on either way).
  void CloseSetupDialog() {
    const std::string port = peer.SlavePath;
    const bool accept = acceptSetup;
    // Call this before the click that opens the dialog: the click blocks, and the queued function
    // runs in the dialog's event loop. It serves one dialog only, so two transfers need two calls.
    QTimer::singleShot(0, [port, accept] {
      auto* setup = qobject_cast<TComPortSetupForm*>(QApplication::activeModalWidget());
      ASSERT_NE(setup, nullptr);
      if (!accept) return setup->reject();
      setup->PortBox()->setEditText(QString::fromStdString(port));
      setup->accept();
    });
  }
  // After a transfer both lamps must be out as well as hidden, whether it worked or not.
  void ExpectLampsHidden(TMachineForm& form) {
    for (const char* name : {"ComLed5", "ComLed6"}) {
      auto* lamp = form.findChild<QLabel*>(name);
      ASSERT_NE(lamp, nullptr) << name;
      EXPECT_TRUE(lamp->isHidden()) << name;
      EXPECT_FALSE(TComPortLights::Lit(lamp)) << name;
    }
  }
};

TEST_F(THandheldFixture, SendSendsTheCardOfTheWeftRepeatUnderTheNameGiven) {
  TMachineForm form(dm);
  form.ShowPage(1);
  // 12 picks of a 16-pick peg plan: sent once the user agreed to the cut.
  form.findChild<QRadioButton*>("WeftPatternRG")->setChecked(true);
  // Answers the question whether the card may be cut from 16 picks to 12.
  ui.Answers = {TAnswer::Yes};
  std::vector<B> got;
  const auto peerRun = peer.Run([&got](serialpeer::TPtyPeer& t) { got = serialpeer::AcceptFrames(t); });
  ui.InputAnswers.push_back(std::string("SERGE"));
  CloseSetupDialog();
  form.findChild<QPushButton*>("Staubli1859Btn")->click();
  // The peer fills the list while the click is running; it may be read only after the peer has
  // finished.
  peer.Join();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], (B{0x58, 11, 0, 0, 12, 0, 'S', 'E', 'R', 'G', 'E', ' ', 0}));
  // Four leading bytes and five for each of the 12 picks make 64; an uncut card of 16 picks would
  // give 84.
  EXPECT_EQ(got[1].size(), 4u + 5 * 12);
  EXPECT_EQ(ui.InputCaptions.back(), "Nom de l'armure");
  EXPECT_TRUE(ui.Messages.empty()) << ui.Messages.front();
  EXPECT_EQ(links, 1);
  ExpectLampsHidden(form);
}

TEST_F(THandheldFixture, CancellingTheNamePromptSendsNothing) {
  TMachineForm form(dm);
  // An empty optional is a cancelled prompt, as opposed to an empty name.
  ui.InputAnswers.push_back(std::nullopt);
  form.findChild<QPushButton*>("Staubli1859Btn")->click();
  EXPECT_EQ(links, 0);
  EXPECT_TRUE(peer.Read(50).empty());
}

TEST_F(THandheldFixture, ACardPastTheTerminalsPickCountIsRefusedBeforeTheLinkOpens) {
  // The common multiple of 257 and 256 picks, 65792, does not fit the
  // header's 16-bit pick count.
  TFabricRecipe recipe;
  recipe.Rows = std::vector<std::string>(257, "1000");
  recipe.Weft = std::vector<std::uint8_t>(256, 0);
  auto d = MakeFabric(recipe);
  // Had the link opened, its setup dialog would be closed here.
  QTimer::singleShot(0, [] {
    if (QWidget* w = QApplication::activeModalWidget()) w->close();
  });
  EXPECT_FALSE(SendWeaveToHandheld(nullptr, THandheldLamps{}, *d, "W", false, 4, StaubliStandard, false));
  // Lets the queued closer run now, while nothing is open, so it cannot fire in a later dialog.
  QApplication::processEvents();
  EXPECT_EQ(links, 0);
  ASSERT_EQ(ui.Messages.size(), 1u);
  EXPECT_NE(ui.Messages[0].find("65535"), std::string::npos) << ui.Messages[0];
  EXPECT_TRUE(peer.Read(50).empty());
}

TEST_F(THandheldFixture, ASilentTerminalGivesEachDirectionsMessage) {
  // Both waits are cut because the peer stays silent here and each direction has to run into its
  // time limit.
  wait = TestSilenceWait;
  bidWait = 400;
  TMachineForm form(dm);
  ui.InputAnswers.push_back(std::string("W"));
  CloseSetupDialog();
  form.findChild<QPushButton*>("Staubli1859Btn")->click();
  // The first closer was used up by the sending, so the import needs its own.
  CloseSetupDialog();
  form.findChild<QPushButton*>("ImportStaubli1859Btn")->click();
  EXPECT_EQ(ui.Messages, (std::vector<std::string>{"Probleme lors de l'envoi de l' armure",
                                                   "Probleme lors de la reception de l' armure"}));
  ExpectLampsHidden(form);
}

TEST_F(THandheldFixture, ImportLoadsTheReceivedCardIntoTheFabric) {
  TFabricRecipe recipe;
  recipe.Rows = {"1000", "0100", "0010", "0001", "1100", "0110", "0011", "1001", "1010", "0101"};
  recipe.Weft = {0, 1, 2, 3, 0, 1, 2, 3, 0, 1};
  auto source = MakeFabric(recipe);
  // Used only to cut the card into blocks for the peer to send; its port is not opened.
  TPocketStaubli cutter;
  cutter.BuildPackets(BuildStaubliCard(*source, 10, StaubliStandard, 4), "W");
  const std::vector<B> blocks = cutter.Packets;
  std::vector<B> answers;
  const auto peerRun = peer.Run([&blocks, &answers](serialpeer::TPtyPeer& t) {
    answers.push_back(serialpeer::BidUntilAnswered(t));
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      // The flag marks the last block, so the receiver can tell it from those before it.
      t.Write(serialpeer::Frame(blocks[i], i + 1 == blocks.size()));
      answers.push_back(t.Read(TestAnswerWait));
    }
    t.Write({EOT});
  });
  acceptSetup = true;
  TMachineForm form(dm);
  form.ShowPage(1);
  CloseSetupDialog();
  form.findChild<QPushButton*>("ImportStaubli1859Btn")->click();
  peer.Join();
  EXPECT_TRUE(ui.Messages.empty()) << ui.Messages.front();
  // The acknowledgements alternate: DLE 0 answers the bid, DLE 1 the first block and DLE 0 the
  // second. A lost or repeated block would break the pattern.
  EXPECT_EQ(answers, (std::vector<B>{{DLE, '0'}, {DLE, '1'}, {DLE, '0'}}));
  const auto& d = dm.Doc();
  EXPECT_EQ(d.PegPlanPicks, 10);
  for (int i = 0; i < 10; ++i) {
    // The document stores the opposite of the recipe's text: a '1' there is a 0 in the peg plan.
    for (int s = 0; s < 4; ++s) EXPECT_EQ(d.PegPlan[i][s], recipe.Rows[i][s] == '1' ? 0 : 1) << i << "," << s;
    EXPECT_EQ(d.WeftSequence[i], recipe.Weft[i]) << i;
  }
  ExpectLampsHidden(form);
}

TEST_F(THandheldFixture, DrawsTheHandheldPageForReview) {
  TMachineForm form(dm);
  ForceDirectories(WEAVE_SCREENSHOT_DIR);
  form.resize(820, 420);
  form.ShowPage(1);
  // The list must open with its first entry chosen, so the page has a valid selection before the
  // user touches it.
  EXPECT_EQ(form.findChild<QListWidget*>("LB_1859_2")->currentRow(), 0);
  const QImage picture = form.grab().toImage();
  EXPECT_FALSE(picture.isNull());
  picture.save(QString(WEAVE_SCREENSHOT_DIR "/") + "machine-handheld.png");
}

}  // namespace
