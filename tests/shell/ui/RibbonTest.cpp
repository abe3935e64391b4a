// The ribbon at the window's width: every group of every page stays inside
// the window, shrinking to icons and then to a drop-down as the window narrows.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>

#include "../../support/MainWindowFixture.h"
#include "frame/RibbonLayout.h"
#include "shell/ui/MainForm.h"
#include "frame/ui/Ribbon.h"
#include "frame/ui/RibbonGroup.h"

namespace {

struct RibbonFit : WindowFixture {
  RibbonFit() : WindowFixture({.Folder = "ribbon"}) {}
  void Resize(int width) {
    form->resize(width, 900);
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  }
  // Which groups of the page show outside the window, or only through a scroll bar.
  std::vector<std::string> GroupsOffScreen(std::string_view page) {
    TRibbon* ribbon = form->Ribbon();
    ribbon->SetActivePage(page);
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    std::vector<std::string> off;
    auto* scroll = ribbon->findChild<QScrollArea*>(QString::fromUtf8(page.data(), qsizetype(page.size())));
    for (const auto& pageData : RibbonPages()) {
      if (pageData.Name != page) continue;
      for (const auto& g : pageData.Groups) {
        TRibbonGroupWidget* group = ribbon->Group(g.Name);
        if (!group || group->isHidden()) continue;
        const QRect inWindow(group->mapTo(form.get(), QPoint(0, 0)), group->size());
        const bool shown = group->isVisible() && group->width() > 0 &&
                           (group->Size() == TRibbonGroupSize::DropDown ? group->DropButton()->isVisible() : true);
        if (!shown || !form->rect().contains(inWindow) || (scroll && scroll->horizontalScrollBar()->isVisible()))
          off.emplace_back(g.Name);
      }
    }
    return off;
  }
};

}  // namespace

TEST_F(RibbonFit, EveryGroupOfEveryPageIsInsideTheWindowAtAnyWidth) {
  for (int width : {1920, 1280, 1024, 800}) {
    Resize(width);
    for (const auto& page : RibbonPages())
      EXPECT_EQ(GroupsOffScreen(page.Name), std::vector<std::string>{}) << page.Name << " at " << width;
  }
  // At full width the main page needs no shrinking; narrow, the last group gives way first.
  Resize(1920);
  form->Ribbon()->SetActivePage("MainPage");
  EXPECT_EQ(form->Ribbon()->Group("MainToolbar")->Size(), TRibbonGroupSize::Full);
  Resize(800);
  const TRibbonGroup& last = RibbonPages()[0].Groups.back();
  EXPECT_NE(form->Ribbon()->Group(last.Name)->Size(), TRibbonGroupSize::Full);
  // The export group's link lamps stay in sight: it shrinks to icons, never drops.
  EXPECT_EQ(form->Ribbon()->Group("ExportColletageToolbar")->Size(), TRibbonGroupSize::Icons);
  QDir().mkpath(WEAVE_SCREENSHOT_DIR);
  form->Ribbon()->SetActivePage("JacProdPage");
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  EXPECT_TRUE(form->grab().save(WEAVE_SCREENSHOT_DIR "/ribbon-production-800.png"));
  // Wide again, the production page's groups are whole.
  Resize(1920);
  EXPECT_TRUE(form->grab().save(WEAVE_SCREENSHOT_DIR "/ribbon-production-1920.png"));
  // The controller's address shows its digits and its port whole.
  auto* address = form->Ribbon()->Control("IPEdit1");
  ASSERT_NE(address, nullptr);
  for (auto* field : address->findChildren<QLineEdit*>()) {
    const bool port = field->objectName() == "IPPort";
    EXPECT_GE(field->width(), field->fontMetrics().horizontalAdvance(port ? "00000" : "000"))
        << field->objectName().toStdString();
    EXPECT_LE(field->geometry().right(), address->contentsRect().right())
        << field->objectName().toStdString() << " runs out of the box";
  }
  for (const auto& g : RibbonPages()[2].Groups)
    if (auto* group = form->Ribbon()->Group(g.Name)) {
      EXPECT_NE(group->Size(), TRibbonGroupSize::DropDown) << g.Name;
    }
}

// The widths the fit works with are those the groups take at each size,
// whether the body of a dropped group waits in it or has moved to the
// drop-down window that was opened.
TEST_F(RibbonFit, MeasuredWidthsAreTheWidthsTheGroupsTake) {
  Resize(1024);
  using S = TRibbonGroupSize;
  for (const auto& page : RibbonPages())
    for (const auto& g : page.Groups) {
      TRibbonGroupWidget* group = form->Ribbon()->Group(g.Name);
      ASSERT_NE(group, nullptr) << g.Name;
      const S was = group->Size();
      group->SetSize(S::Full);
      group->Remeasure();
      const int widths[3] = {group->WidthAt(S::Full), group->WidthAt(S::Icons), group->WidthAt(S::DropDown)};
      for (S s : {S::Full, S::Icons, S::DropDown}) {
        group->SetSize(s);
        EXPECT_EQ(group->sizeHint().width(), widths[int(s)]) << g.Name << " " << int(s);
      }
      group->ShowDropWindow();
      EXPECT_TRUE(group->DropWindow()->isVisible()) << g.Name;
      group->DropWindow()->hide();
      EXPECT_EQ(group->sizeHint().width(), widths[int(S::DropDown)]) << g.Name;
      group->Remeasure();
      for (S s : {S::Full, S::Icons, S::DropDown}) EXPECT_EQ(group->WidthAt(s), widths[int(s)]) << g.Name << " " << int(s);
      EXPECT_EQ(group->Size(), S::DropDown);
      group->SetSize(was);
    }
}

TEST_F(RibbonFit, ADroppedGroupShowsItsButtonsBelowAndClosesWhenOneRuns) {
  Resize(640);
  TRibbon* ribbon = form->Ribbon();
  ribbon->SetActivePage("Finishingpage");
  QApplication::processEvents();
  TRibbonGroupWidget* dropped = nullptr;
  for (const auto& page : RibbonPages())
    if (page.Name == "Finishingpage")
      for (const auto& g : page.Groups)
        if (auto* group = ribbon->Group(g.Name); group && group->Size() == TRibbonGroupSize::DropDown) dropped = group;
  ASSERT_NE(dropped, nullptr) << "a 640-pixel window drops a group of the finishing page";
  EXPECT_TRUE(dropped->DropButton()->text().endsWith(QString::fromUtf8("▾")));
  EXPECT_EQ(dropped->DropButton()->toolTip(), dropped->Caption());
  dropped->DropButton()->click();
  QApplication::processEvents();
  ASSERT_TRUE(dropped->DropWindow()->isVisible());
  // The group's own buttons, whole, in the drop-down; the caption under them.
  QList<QToolButton*> buttons;
  for (QToolButton* b : dropped->DropWindow()->findChildren<QToolButton*>())
    if (b->defaultAction()) buttons << b;
  ASSERT_FALSE(buttons.isEmpty());
  EXPECT_TRUE(buttons.front()->isVisible());
  QDir().mkpath(WEAVE_SCREENSHOT_DIR);
  EXPECT_TRUE(dropped->DropWindow()->grab().save(WEAVE_SCREENSHOT_DIR "/ribbon-dropped-group.png"));
  // A command run from it closes it, as a menu closes.
  emit buttons.front()->triggered(buttons.front()->defaultAction());
  EXPECT_FALSE(dropped->DropWindow()->isVisible());
  // Wide again, the group is back in the ribbon.
  Resize(1920);
  EXPECT_NE(dropped->Size(), TRibbonGroupSize::DropDown);
  EXPECT_TRUE(buttons.front()->isVisible());
  EXPECT_FALSE(dropped->DropButton()->isVisible());
}

TEST_F(RibbonFit, EveryGroupStaysInsideTheWindowInEveryLanguage) {
  for (const char* language : {"English", "German", "Spanish", "Turkish", "Chinese", "French"}) {
    Run(language);
    for (int width : {1920, 1024}) {
      Resize(width);
      for (const auto& page : RibbonPages())
        EXPECT_EQ(GroupsOffScreen(page.Name), std::vector<std::string>{}) << page.Name << " at " << width << " in " << language;
    }
  }
}
