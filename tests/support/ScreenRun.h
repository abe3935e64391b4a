// The offscreen platform's desktop is one screen of 800 x 600; a test that
// needs another runs again in a process of its own on a screen of the size
// it names, and checks there.
#pragma once

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "CommandOutput.h"

// True inside the run on the named screen; otherwise runs the current test
// there, expects it to pass and returns false.
inline bool OnScreenOf(int width, int height) {
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  if (qEnvironmentVariable("WEAVE_SCREEN_RUN").toStdString() == size) return true;
  if (qEnvironmentVariableIsSet("WEAVE_SCREEN_RUN")) return false;
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string name = std::string(test->test_suite_name()) + "." + test->name();
  const std::filesystem::path config =
      std::filesystem::temp_directory_path() / ("weave-screen-" + std::to_string(::getpid()) + "-" + size + ".json");
  std::ofstream(config) << R"({"screens": [{"name": "only", "x": 0, "y": 0, "width": )" << width
                        << R"(, "height": )" << height << R"(, "logicalDpi": 96}]})";
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string out = CommandOutput("WEAVE_SCREEN_RUN=" + size + " QT_QPA_PLATFORM='offscreen:configfile=" +
                                        config.string() + "' '" + self + "' --gtest_filter='" + name + "' 2>&1");
  EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << size << "\n" << out;
  std::filesystem::remove(config);
  return false;
}

// The room the screen leaves for windows.
inline QRect ScreenRoom() { return QGuiApplication::primaryScreen()->availableGeometry(); }

// True where the window's frame lies within that room with a title bar of
// 30 px at its top, which the offscreen platform does not draw.
inline bool FitsWithTitleBar(const QWidget& window) {
  QRect frame = window.frameGeometry();
  frame.setTop(std::min(frame.top(), window.geometry().top() - 30));
  frame.moveTop(window.frameGeometry().top());
  return ScreenRoom().contains(frame);
}
