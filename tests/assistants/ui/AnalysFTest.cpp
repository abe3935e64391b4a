// The fabric statistics opened by the main window's command, offscreen.
#include "assistants/ui/AnalysF.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <filesystem>

#include "../../support/MainWindowFixture.h"
#include "assistants/ui/AnalysisCommands.h"
#include "imaging/zview/ui/ZImageBox.h"
#include "jacquard/ui/BarChart.h"

namespace {

struct AnalysForm_ : WindowFixture {
  AnalysForm_() : WindowFixture(TMainWindowOptions{"analys"}) {}
  void Attach() override { AttachAnalysisCommands(*form, dm); }
  // A plain weave over 8 picks on 40 ends of two warp colours, one end in four of colour B.
  void PlainFabric() {
    auto& d = dm.Doc();
    d.JacquardMode = false;
    d.TotalEnds = 40;
    d.ShaftCount = 2;
    d.DraftingRepeat = 2;
    d.Drafting[0] = 0;
    d.Drafting[1] = 1;
    dm.RepeatDrafting();
    d.PegPlanPicks = 8;
    d.PegPlan.assign(8, std::vector<std::uint8_t>(2, 1));
    for (int p = 0; p < 8; ++p) d.PegPlan[std::size_t(p)][std::size_t(p % 2)] = 0;
    d.WarpRepeat = 4;
    for (int e = 0; e < 4; ++e) d.WarpSequence[e] = e == 3 ? 1 : 0;
    dm.RepeatWarpSequence();
    d.WarpColourCount = 2;
  }
};

TEST_F(AnalysForm_, TheCommandShowsLiftsAndCrossingsOfThePlainFabricModally) {
  PlainFabric();
  bool seen = false;
  QTimer::singleShot(0, [&] {
    auto* f = qobject_cast<TAnalysForm*>(QApplication::activeModalWidget());
    ASSERT_NE(f, nullptr);
    seen = true;
    EXPECT_EQ(f->windowTitle().toStdString(), "Analyse du tissu");
    EXPECT_EQ(f->FloatLabel().text().toStdString(), "Moyenne des levées : 50 %");
    EXPECT_TRUE(f->FloatLabel().styleSheet().contains("blue"));
    EXPECT_EQ(f->CroisementLabel().text().toStdString(),
              "Ecart d'embuvage : 0 % | Min : 8 Croisements <-> Max : 8 Croisements");
    // One bar per end across the whole width, rising 100 rows.
    ASSERT_NE(f->FlottesView().GetBitmap(), nullptr);
    EXPECT_EQ(f->FlottesView().GetBitmap()->Width(), 40);
    EXPECT_EQ(f->FlottesView().GetBitmap()->Height(), 100);
    // One slice per warp colour, the average per end.
    ASSERT_EQ(f->Chart1().Bars().size(), 2u);
    EXPECT_EQ(f->Chart1().Bars()[0].Label.toStdString(), "Fil 1");
    EXPECT_EQ(f->Chart1().Bars()[1].Value, 50);
    EXPECT_EQ(f->Chart1().ShareText(0).toStdString(), "50 % Total");
    EXPECT_EQ(f->Chart2().Bars()[0].Value, 8);
    EXPECT_EQ(f->Chart2().Title().toStdString(), "Répartition des croisements par fil");
    // The mouse over a bar names its end in the main window's status bar.
    TZImageBox& v = f->FlottesView();
    const QPoint p(int(v.Image().Izc().BitmapToParentX(6.5)), int(v.Image().Izc().BitmapToParentY(90.5)));
    QMouseEvent move(QEvent::MouseMove, QPointF(p), QPointF(v.viewport()->mapToGlobal(p)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(v.viewport(), &move);
    EXPECT_EQ(form->StatusPanel(1)->text().toStdString(), "Fil : 7");
    // The two views scroll together.
    f->resize(300, 300);
    QApplication::processEvents();
    v.verticalScrollBar()->setValue(v.verticalScrollBar()->maximum());
    EXPECT_EQ(f->EmbuvageView().verticalScrollBar()->value(), v.verticalScrollBar()->value());
    f->resize(900, 560);
    std::filesystem::create_directories(WEAVE_SCREENSHOT_DIR);
    for (int tab : {0, 1}) {
      f->Tabs().setCurrentIndex(tab);
      QApplication::processEvents();
      f->grab().save(QString(WEAVE_SCREENSHOT_DIR) + (tab ? "/fabric-stats-crossings.png" : "/fabric-stats-lifts.png"));
    }
    f->reject();
  });
  Run("ActStat");
  EXPECT_TRUE(seen);
}

}  // namespace
