// The one application object of a benchmark program: its benchmarks share it,
// whichever makes it first (Qt allows only one per process).
#pragma once

#include <QApplication>
#include <string>

namespace bench {

inline QApplication& BenchApp(const char* program) {
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return *app;
  static int argc = 1;
  static std::string name = program;
  static char* argv[] = {name.data(), nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Never destroyed: at exit its input devices would go after the Qt
  // statics they unregister from, and the program would crash on its way out.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

}  // namespace bench
