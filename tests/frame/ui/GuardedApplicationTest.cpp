#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/ScopeGuard.h"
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

namespace {

// A French locale built for the test, as a user's desktop would have it; none
// when the system cannot build one.
bool UseFrenchLocale(const std::string& folder) {
  const std::string command = "localedef -i fr_FR -f UTF-8 '" + folder + "/fr_FR.UTF-8' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return false;
  ::setenv("LOCPATH", folder.c_str(), 1);
  return std::setlocale(LC_ALL, "fr_FR.UTF-8") != nullptr;
}

}  // namespace

TEST(GuardedApplication, NumbersKeepTheirPointUnderTheUsersLocale) {
  char folder[] = "/tmp/guarded-locale-XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  const std::string before = std::setlocale(LC_ALL, nullptr);
  auto restore = MakeScopeGuard([&] {
    std::setlocale(LC_ALL, before.c_str());
    ::unsetenv("LOCPATH");
    std::filesystem::remove_all(folder);
  });
  // What QApplication does at its start: the whole C library in the user's locale.
  if (!UseFrenchLocale(folder)) GTEST_SKIP() << "no French locale can be built here";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", 12.5);
  ASSERT_STREQ(text, "12,5") << "the user's locale writes a comma";

  TGuardedApplication::UseMachineNumbers();
  std::snprintf(text, sizeof text, "%.1f", 12.5);
  EXPECT_STREQ(text, "12.5");
  char* end = nullptr;
  EXPECT_EQ(std::strtod("210.5", &end), 210.5);
  EXPECT_EQ(*end, '\0');
  EXPECT_EQ(std::to_string(21.0), "21.000000");
  // Only the numbers: texts keep the user's locale.
  EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "fr_FR.UTF-8");
}
