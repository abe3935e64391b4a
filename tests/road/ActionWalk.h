// What the roads over every command share: the two fixture fabrics they walk
// on, and a closer that answers every window the moment it shows.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QDockWidget>
#include <QImage>
#include <QMdiArea>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "RoadFixture.h"
#include "document/DM.h"

namespace {

// Closes every window the moment it shows: dialogs are rejected (Cancel),
// menus and other modal windows closed; counts what showed. Looked at, when
// asked, once it is up and laid out, before it goes; a look that answers the
// window itself (true) keeps it from being closed.
class TWindowCloser : public QObject {
public:
  explicit TWindowCloser(std::function<bool(QWidget&)> lookAt = nullptr) : lookAt_(std::move(lookAt)) {
    qApp->installEventFilter(this);
  }
  ~TWindowCloser() override { qApp->removeEventFilter(this); }
  int Shown = 0;
  std::vector<std::string> Names;

  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::Show) return false;
    auto* w = qobject_cast<QWidget*>(o);
    if (!w || !w->isWindow()) return false;
    ++Shown;
    Names.push_back(std::string(w->metaObject()->className()) + " " + w->objectName().toStdString());
    QPointer<QWidget> p(w);
    const auto lookAt = [this, p] { return p && lookAt_ && !qobject_cast<QMenu*>(p.data()) && lookAt_(*p); };
    if (auto* d = qobject_cast<QDialog*>(w))
      QTimer::singleShot(0, d, [p, lookAt] {
        if (!lookAt() && p) static_cast<QDialog*>(p.data())->reject();
      });
    else if (qobject_cast<QMenu*>(w) || w->windowModality() != Qt::NonModal)
      QTimer::singleShot(0, w, [p, lookAt] {
        if (!lookAt() && p) p->close();
      });
    return false;
  }

private:
  std::function<bool(QWidget&)> lookAt_;
};

// No update server, and the libraries as the program opens them at start.
inline void PrepareWalk(RoadFixture& f) {
  ASSERT_TRUE(WriteFileAtomic(f.folders.SettingsFolder + "Vexa.ini",
                              std::string_view("[Web Update]\nAddress=http://127.0.0.1:9/update.ini\n"
                                               "Connection Test Address=http://127.0.0.1:9/\n")));
  ForceDirectories(f.dir + "db/");
  ASSERT_TRUE(f.dm.OpenDatabase(f.dir + "db/"));
}

// The two fabrics of the walk: a dobby one whose warp and weft differ, and a
// jacquard one of a four-colour picture.
inline void WriteWalkFixtures(RoadFixture& f) {
  auto& dm = f.dm;
  auto& d = dm.Doc();
  d.WarpRepeat = 3;
  d.WarpSequence[0] = 0, d.WarpSequence[1] = 1, d.WarpSequence[2] = 1;
  d.WeftRepeat = 2;
  d.WeftSequence[0] = 2, d.WeftSequence[1] = 0;
  dm.SetWarpColourCount(2);
  dm.SetWeftColourCount(3);
  dm.RepeatWarpSequence();
  dm.RepeatWeftSequence();
  ASSERT_TRUE(dm.SaveFabricFile(f.Fabric("fixture-dobby.zqf")));
  QImage picture(48, 40, QImage::Format_Indexed8);
  picture.setColorTable({qRgb(220, 30, 30), qRgb(30, 160, 60), qRgb(30, 60, 200), qRgb(240, 230, 200)});
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, uint((x / 12 + y / 10) % 4));
  ASSERT_TRUE(picture.save(QString::fromStdString(f.Fabric("four-colours.png"))));
  dm.DobbyToJacquard();
  ASSERT_TRUE(dm.OpenPictureFileAsDesign(f.Fabric("four-colours.png")));
  ASSERT_TRUE(d.DesignImage);
  ASSERT_TRUE(d.JacquardMode);
  ASSERT_TRUE(dm.SaveFabricFile(f.Fabric("fixture-jacquard.zqf")));
}

// Every window but the main one closed, the document windows too.
inline void CloseWalkWindows(RoadFixture& f) {
  f.form->DocumentArea()->closeAllSubWindows();
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != f.form.get() && w->isVisible() && !qobject_cast<QDockWidget*>(w)) w->close();
  QApplication::processEvents();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
