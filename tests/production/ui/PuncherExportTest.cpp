// The card puncher export from the ribbon: the preview, the port's setup
// dialog, the lights, and the card punched by a machine that the test plays
// on a pseudo-terminal.
#include "production/ui/PuncherExport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

#include "../../support/MainWindowFixture.h"
#include "../SerialPeer.h"
#include "imaging/DibImage.h"
#include "platform/Folders.h"
#include "platform/UserInterface.h"
#include "production/CardBitmapBuilder.h"
#include "production/CardFiles.h"
#include "production/S19x3Staubli.h"
#include "production/ui/ColletageStaubF.h"
#include "production/ui/ComPortSetupF.h"
#include "production/ui/FunctionsF.h"
#include "production/ui/MecanicF.h"
#include "production/ui/ProductionCommands.h"
#include "production/ui/SerialCardLink.h"
#include "frame/ui/MainActions.h"
#include "shell/ui/MainForm.h"
#include "frame/ui/Ribbon.h"
#include "frame/ui/RibbonGroup.h"

namespace {

using B = serialpeer::TBytes;

// Fixture for a window set up to punch: SetUp makes the fabric, opens the export form and picks
// the puncher, so a test only queues its dialog answers and triggers ActExportCard. The peer holds
// the far end of the pseudo-terminal whose path is typed into the port dialog.
struct TPuncherExportWindow : WindowFixture {
  TJacquardExport* ex = nullptr;
  serialpeer::TPtyPeer peer;
  // Stays null unless a transfer gets as far as progress 2, so it also proves that the picture was
  // taken while cards were being sent.
  QImage litLamps;
  // Read when the link is set up and not when the callback is registered, so a test can still
  // change it after SetUp, as long as it does so before the trigger.
  int answerWait = TestAnswerWait;

  TPuncherExportWindow() : WindowFixture({"puncher"}) {}
  void Prepare() override { dm.Settings.ProductionFolder = dir; }
  void Attach() override {
    AttachProductionCommands(*form, dm);
    ex = JacquardExportOf(*form);
  }
  void SetUp() override {
    WindowFixture::SetUp();
    commands->Files().NewDobby();
    // A 3 x 3 jacquard card whose pick p lifts end p.
    auto& d = dm.Doc();
    d.JacquardMode = true;
    d.PegPlanPicks = 3;
    d.DraftingRepeat = 3;
    // The matrix starts full of ones and the loop clears its diagonal; a 0 is a lifted end, so
    // pick 0 lifts end 0, pick 1 end 1 and pick 2 end 2.
    ResizeMatrix(d.WeaveMatrix, 3, 3, 1);
    for (int p = 0; p < 3; ++p) d.WeaveMatrix[std::size_t(p)][std::size_t(p)] = 0;
    SetSerialCardLinkSetup([this](TS19x3Staubli& link) {
      ShortenLinkWaits(link, answerWait);
      // Set after ShortenLinkWaits, so these two waits hold whatever that call chose.
      link.InterruptionWait = 300;
      link.LongWait = 300;
      // The handler already on the link is kept and called first, so the window goes on showing
      // its progress while the test adds its snapshot.
      auto shown = link.OnProgress;
      link.OnProgress = [this, shown](TS19x3Staubli& l, int n) {
        shown(l, n);
        if (n == 2) litLamps = Toolbar()->grab().toImage();
      };
    });
    form->Actions().RunUpdates();
    Act("ActExportMachineSmall")->trigger();
    ASSERT_NE(ex->MecanicForm(), nullptr);
    Control<QComboBox>("mecaniqueCB")->setCurrentIndex(mtPuncher);
    form->Actions().RunUpdates();
    QApplication::processEvents();
    // Measured once the puncher is chosen and the pending events are handled; it is the width that
    // the toolbar must come back to after an export.
    toolbarMinimum = Toolbar()->minimumWidth();
  }
  void TearDown() override {
    // The callback captures this fixture, so it is taken out before the fixture goes away;
    // otherwise a later link would call into a dead object.
    SetSerialCardLinkSetup({});
    // ex is still null if the setup stopped before Attach, hence the test on it before the form is
    // asked for.
    if (TMecanicForm* f = ex ? ex->MecanicForm() : nullptr) f->close();
    QApplication::processEvents();
    WindowFixture::TearDown();
  }
  template <class T>
  T* Control(const char* name) { return qobject_cast<T*>(form->Ribbon()->Control(name)); }
  QWidget* Toolbar() { return form->Ribbon()->Group("ExportColletageToolbar"); }
  int toolbarMinimum = 0, toolbarDuring = 0;
  std::vector<QLabel*> Lamps() { return {Control<QLabel>("ComLed1"), Control<QLabel>("ComLed2"), Control<QLabel>("ComLed3")}; }
  bool AnyLampShown() {
    for (QLabel* l : Lamps())
      if (l->isVisible()) return true;
    return false;
  }
  // Answers the modal windows as they come: each answer gets the window.
  void AnswerModals(std::vector<std::function<void(QDialog*)>> answers) {
    auto queue = std::make_shared<std::vector<std::function<void(QDialog*)>>>(std::move(answers));
    // Remembers the window answered last, so a dialog that is still closing at the next tick does
    // not use up the answer meant for its successor.
    auto seen = std::make_shared<QWidget*>(nullptr);
    auto* timer = new QTimer(form.get());
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [queue, seen, timer] {
      auto* w = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!w || w == *seen || queue->empty()) return;
      *seen = w;
      auto answer = queue->front();
      // The answer is taken off the queue before it runs, because it may process events and let
      // the timer fire again.
      queue->erase(queue->begin());
      answer(w);
      if (queue->empty()) timer->deleteLater();
    });
    timer->start();
  }
  std::function<void(QDialog*)> Accept() {
    return [](QDialog* w) { w->accept(); };
  }
  // Types the port and closes the dialog with OK or Cancel. On the way it notes the toolbar's
  // minimum width and checks that the lamps are already visible while the port is being chosen.
  std::function<void(QDialog*)> PortSetup(const std::string& port, bool ok = true) {
    return [this, port, ok](QDialog* w) {
      auto* setup = qobject_cast<TComPortSetupForm*>(w);
      ASSERT_NE(setup, nullptr) << w->objectName().toStdString();
      setup->PortBox()->setEditText(QString::fromStdString(port));
      EXPECT_TRUE(AnyLampShown());
      toolbarDuring = Toolbar()->minimumWidth();
      ForceDirectories(WEAVE_SCREENSHOT_DIR);
      setup->grab().toImage().save(WEAVE_SCREENSHOT_DIR "/puncher-port-setup.png");
      ok ? w->accept() : w->reject();
    };
  }
};

// Only one answer is queued: a rejected preview must end the export, so the names seen hold
// CardPreviewForm and no port dialog. The toolbar's width before and after shows that the lamps
// left no gap.
TEST_F(TPuncherExportWindow, CancelledPreviewSendsNothingAndShowsNoLights) {
  const int width = Toolbar()->sizeHint().width();
  EXPECT_FALSE(AnyLampShown());
  std::vector<QString> shown;
  AnswerModals({[&shown](QDialog* w) {
    shown.push_back(w->objectName());
    w->reject();
  }});
  Act("ActExportCard")->trigger();
  EXPECT_EQ(shown, std::vector<QString>{"CardPreviewForm"});
  ForceDirectories(WEAVE_SCREENSHOT_DIR);
  Toolbar()->grab().toImage().save(WEAVE_SCREENSHOT_DIR "/puncher-toolbar-idle.png");
  EXPECT_TRUE(ui.Messages.empty());
  EXPECT_FALSE(AnyLampShown());
  QApplication::processEvents();
  EXPECT_EQ(Toolbar()->sizeHint().width(), width);
}

TEST_F(TPuncherExportWindow, PunchesTheCardPickByPickThroughTheChosenPort) {
  std::vector<B> blocks;
  const auto peerRun = peer.Run([&blocks](serialpeer::TPtyPeer& p) {
    // Any other opening leaves blocks empty, and the count of three below then fails.
    if (p.Read() != B{serialpeer::ENQ}) return;
    p.Write({serialpeer::DLE, '0'});
    blocks = serialpeer::AcceptFrames(p, [](int, const B&, const B& ack) {
      // The machine's pace: a few milliseconds a block.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      return ack;
    });
  });
  const int width = Toolbar()->sizeHint().width();
  AnswerModals({Accept(), PortSetup(peer.SlavePath)});
  Act("ActExportCard")->trigger();
  // The peer's run fills blocks, so it has to be finished before they are read.
  peer.Join();
  EXPECT_TRUE(ui.Messages.empty()) << ui.Messages.front();
  // Pick 1 first; in each block hook 1 is bit 0 and a lifted hook is 0.
  TDibImage card;
  // The expected card is built afresh from the same machine and fabric, and the bytes that arrived
  // are compared with it.
  TCardBuilder builder(ex->Machine, dm.Doc());
  builder.BuildCardBitmap(card, false, false);
  ASSERT_EQ(blocks.size(), 3u);
  for (int pick = 0; pick < 3; ++pick) {
    const B& b = blocks[std::size_t(pick)];
    // The character '0', the count 168 and then 168 data bytes make 170. At 8 hooks a byte that is
    // room for 1344 hooks.
    ASSERT_EQ(b.size(), 170u);
    EXPECT_EQ(b[0], '0');
    EXPECT_EQ(b[1], 168);
    const std::uint8_t* row = card.GetScanLine(2 - pick);  // pick 1 in the bottom row
    // The bitmap keeps the first hook in the high bit and the block in the low one, so a row byte
    // 0x7F, with only its first hook lifted, must arrive as 0xFE.
    for (int k = 0; k < 168; ++k) ASSERT_EQ(b[std::size_t(k) + 2], ReverseBits(row[k])) << pick << " " << k;
  }
  EXPECT_FALSE(AnyLampShown());
  QApplication::processEvents();
  EXPECT_EQ(Toolbar()->sizeHint().width(), width);
  EXPECT_EQ(form->StatusProgress()->maximum(), 100);
  ASSERT_FALSE(litLamps.isNull());
  litLamps.save(WEAVE_SCREENSHOT_DIR "/puncher-lights-during-transfer.png");
}

// A block carries 168 x 8 = 1344 hooks, so 1400 do not fit. The export must report -1 and put
// nothing on the line, which the empty read from the peer confirms.
TEST_F(TPuncherExportWindow, CardWiderThanThePuncherShowsErrorMinusOne) {
  ex->HookTable()->ResizeHookTableForHooks(1400);
  ASSERT_EQ(ex->Machine.HooksInUse, 1400);
  const int width = Toolbar()->sizeHint().width();
  // The setup dialog cancelled: the export goes on with the port as it was.
  AnswerModals({Accept(), PortSetup(peer.SlavePath, false)});
  Act("ActExportCard")->trigger();
  ASSERT_EQ(ui.Messages.size(), 1u);
  EXPECT_EQ(ui.Messages[0], "Error n° -1 trying to write the card file ");
  EXPECT_FALSE(AnyLampShown());
  QApplication::processEvents();
  EXPECT_EQ(Toolbar()->sizeHint().width(), width);
  EXPECT_EQ(form->StatusProgress()->maximum(), 100);
  EXPECT_TRUE(peer.Read(50).empty());
  // The lamps need room: the minimum width grows by at least 24 while the port dialog is up and
  // falls back afterwards.
  EXPECT_GE(toolbarDuring, toolbarMinimum + 24);
  EXPECT_EQ(Toolbar()->minimumWidth(), toolbarMinimum);
}

// Nobody plays the machine here, so the link's ENQ gets no answer and the wait runs out. Reading
// exactly one ENQ shows that no block was sent to a machine that had not replied.
TEST_F(TPuncherExportWindow, SilentPortEndsWithTheErrorAndDarkLights) {
  answerWait = TestSilenceWait;
  AnswerModals({Accept(), PortSetup(peer.SlavePath)});
  Act("ActExportCard")->trigger();
  ASSERT_EQ(ui.Messages.size(), 1u);
  EXPECT_NE(ui.Messages[0].find("-1"), std::string::npos);
  EXPECT_EQ(peer.Read(50), B{serialpeer::ENQ});
  for (QLabel* l : Lamps()) EXPECT_FALSE(TComPortLights::Lit(l));
}

TEST(ComPortSetupForm, OkAppliesTheChoiceAndCancelKeepsThePort) {
  TComPort port;
  port.Settings.Port = "/dev/ttyUSB7";
  TComPortSetupForm dialog(port.Settings);
  EXPECT_EQ(dialog.PortBox()->currentText(), "/dev/ttyUSB7");
  auto* baud = dialog.findChild<QComboBox*>("BaudCombo");
  ASSERT_NE(baud, nullptr);
  // Only the port name was set above, so this is the default that the dialog found in the
  // settings.
  EXPECT_EQ(baud->currentText(), "9600");
  baud->setCurrentText("1200");
  dialog.PortBox()->setEditText("/dev/ttyS3");
  // Settings() reads the controls, so it gives the edited values while port.Settings is untouched,
  // as the cancelled Execute below relies on.
  const TComPortSettings s = dialog.Settings();
  EXPECT_EQ(s.Port, "/dev/ttyS3");
  EXPECT_EQ(s.BaudRate, 1200);
  EXPECT_EQ(s.DataBits, 8);
  EXPECT_EQ(s.Parity, cpNone);
  EXPECT_EQ(s.StopBits, csOne);
  EXPECT_EQ(s.FlowControl, cfNone);
  QTimer::singleShot(0, [] {
    if (auto* w = qobject_cast<QDialog*>(QApplication::activeModalWidget())) w->reject();
  });
  EXPECT_FALSE(TComPortSetupForm::Execute(port, nullptr));
  EXPECT_EQ(port.Settings.Port, "/dev/ttyUSB7");
}

}  // namespace
