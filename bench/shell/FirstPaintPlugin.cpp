// A Qt generic plugin the start-up benchmark loads into the program it
// starts (QT_QPA_GENERIC_PLUGINS=firstpaint): once the first main window
// has painted, it writes the monotonic clock and the resident memory to the
// descriptor named by WEAVE_FIRST_PAINT_FD and ends the program. The
// program itself is not changed.
#include <QCoreApplication>
#include <QEvent>
#include <QGenericPlugin>
#include <QMainWindow>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

long StatusKiB(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string k = std::string(key) + ":";
  while (std::getline(status, line))
    if (line.rfind(k, 0) == 0) return std::strtol(line.c_str() + k.size(), nullptr, 10);
  return 0;
}

class TFirstPaintWatch : public QObject {
public:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (done_ || e->type() != QEvent::Paint || !watched->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(watched);
    if (!qobject_cast<QMainWindow*>(w->window()) || !w->window()->isVisible()) return false;
    done_ = true;
    // Reported once the paint has ended and the event loop comes round again.
    QTimer::singleShot(0, [] {
      timespec t{};
      clock_gettime(CLOCK_MONOTONIC, &t);
      char line[128];
      const int n = std::snprintf(line, sizeof line, "%lld %ld %ld\n",
                                  static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec, StatusKiB("VmRSS"),
                                  StatusKiB("VmHWM"));
      if (const char* fd = std::getenv("WEAVE_FIRST_PAINT_FD"); fd && n > 0)
        if (::write(std::atoi(fd), line, std::size_t(n)) < 0) std::perror("first paint report");
      // Ended at once: a program's own shutdown could ask about its
      // document, and only the start is measured.
      ::_exit(0);
    });
    return false;
  }

private:
  bool done_ = false;
};

}  // namespace

class TFirstPaintPlugin : public QGenericPlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "FirstPaintPlugin.json")
public:
  QObject* create(const QString& key, const QString&) override {
    if (key.compare("firstpaint", Qt::CaseInsensitive) != 0 || !QCoreApplication::instance()) return nullptr;
    auto* watch = new TFirstPaintWatch;
    QCoreApplication::instance()->installEventFilter(watch);
    return watch;
  }
};

#include "FirstPaintPlugin.moc"
