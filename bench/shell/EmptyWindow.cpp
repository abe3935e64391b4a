// The start-up benchmark's reference: an empty Qt main window, shown
// maximized, the way the program shows its own.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.showMaximized();
  return app.exec();
}
