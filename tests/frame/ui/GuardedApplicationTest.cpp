#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <stdexcept>

#include "platform/UserInterface.h"
#include "frame/ui/GuardedApplication.h"

namespace {

// Throws from its handler on user events, as a paint reading a broken file might.
class TThrowingObject : public QObject {
public:
  int Delivered = 0;
  bool event(QEvent* e) override {
    if (e->type() != QEvent::User) return QObject::event(e);
    ++Delivered;
    if (Delivered == 1) throw std::runtime_error("Cannot read the colour profile");
    return true;
  }
};

}  // namespace

TEST(GuardedApplication, AHandlerThatThrowsIsShownAndTheNextEventArrives) {
  TScopedScriptedUI ui;
  TThrowingObject receiver;
  auto& app = *static_cast<QApplication*>(QCoreApplication::instance());
  QEvent first(QEvent::User), second(QEvent::User);
  EXPECT_FALSE(TGuardedApplication::DeliverGuarded(app, &receiver, &first));
  ASSERT_EQ(ui.Messages.size(), 1u);
  EXPECT_EQ(ui.Messages[0], "Cannot read the colour profile");
  EXPECT_TRUE(TGuardedApplication::DeliverGuarded(app, &receiver, &second));
  EXPECT_EQ(receiver.Delivered, 2);
  EXPECT_EQ(ui.Messages.size(), 1u);
}
