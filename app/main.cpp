// Program entry.
#include <QApplication>
#include <QGuiApplication>
#include <QMainWindow>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  // Without a display Qt would abort deep inside the platform plugin; say why instead.
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if ((!platform || !*platform) && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    std::fprintf(stderr, "vexa-weave: no display found (DISPLAY and WAYLAND_DISPLAY are not set).\n"
                         "Start it from a desktop session, or under Xvfb: xvfb-run vexa-weave\n");
    return 2;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName("Vexa-Weave");
  QMainWindow window;
  window.setWindowTitle("Vexa-Weave");
  window.resize(1024, 700);
  window.show();
  return app.exec();
}
