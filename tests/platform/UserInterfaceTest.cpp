#include <gtest/gtest.h>

#include "platform/BackgroundJob.h"
#include "platform/UserInterface.h"
#include "platform/WorkWhileWaiting.h"

namespace {

// A worker's messages wait for the thread that owns the interface, which
// shows them in turn; that thread's own messages go straight to it.
TEST(UserInterface, MessagesOfAWorkerAreKeptForItsCallerToShow) {
  TScopedScriptedUI ui;
  TKeptMessages kept;
  TBackgroundJob job;
  job.Start([&] {
    TThreadUserInterface here(kept);
    UI().ShowMessage("first", TMsgKind::Error);
    UI().ShowMessage("second");
    EXPECT_EQ(UI().Ask("?", TMsgButtons::YesNo), TAnswer::No);
  });
  job.Wait();
  UI().ShowMessage("caller");
  EXPECT_EQ(ui.Messages, std::vector<std::string>{"caller"});
  ASSERT_EQ(kept.Messages.size(), 2u);
  EXPECT_EQ(kept.Messages[0].Kind, TMsgKind::Error);
  kept.ShowKept();
  EXPECT_EQ(ui.Messages, (std::vector<std::string>{"caller", "first", "second"}));
  EXPECT_TRUE(kept.Messages.empty());
  EXPECT_TRUE(ui.Questions.empty());
  {
    TThreadUserInterface here(kept);
    UI().ShowMessage("kept");
  }
  UI().ShowMessage("shown");
  EXPECT_EQ(ui.Messages.back(), "shown");
  EXPECT_EQ(kept.Messages.size(), 1u);
}

// Work that ends before the first event pass still gets a tick after it, so
// the progress a tick reports reaches its end.
TEST(UserInterface, TheLastTickOfWorkWhileWaitingSeesTheWorkDone) {
  TScopedScriptedUI ui;
  std::atomic<bool> ended{false};
  int ticks = 0;
  bool lastSawEnd = false;
  const int result = RunWhileProcessingEvents<int>(
      [&] {
        ended = true;
        return 7;
      },
      [&] {
        ++ticks;
        lastSawEnd = ended.load();
      });
  EXPECT_EQ(result, 7);
  EXPECT_GE(ticks, 1);
  EXPECT_TRUE(lastSawEnd);
}

}  // namespace
