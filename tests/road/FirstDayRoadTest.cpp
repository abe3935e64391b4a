// A designer's first day, through the ribbon only, in French and in Chinese
// and on a large and a small screen: a new dobby fabric from the assistant,
// its weave, drafting and colours changed, the 2D simulation, the 3D view,
// the print preview of the technical sheet, save, close and open again;
// then a jacquard fabric from a picture, its card and its export; then the
// preferences. Every window on the way is kept as a picture and read for
// message keys shown instead of their text; the files the road writes are
// the ones the designer chose, and a fabric saved again after it is opened
// is the file it was opened from.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QTabBar>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "../support/WaitForEvents.h"
#include "RoadFixture.h"
#include "assistants/ui/DobbyWF.h"
#include "assistants/ui/FabricAssistantCommands.h"
#include "assistants/ui/JacquardWF.h"
#include "colour/CMProfile.h"
#include "frame/ui/Ribbon.h"
#include "frame/ui/RibbonGroup.h"
#include "reports/ui/ChoixImpF.h"
#include "view3d/ui/Fabric3DF.h"
#include "view3d/ui/PanelRendu3D.h"

namespace {

struct TRoadCase {
  int Language;
  const char* Code;
  int Width, Height;
};
const TRoadCase Roads[] = {{1, "fr", 1920, 1080}, {1, "fr", 1280, 720}, {8, "zh", 1920, 1080}, {8, "zh", 1280, 720}};

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A fabric file past its two thumbnails: the signature string, two bytes
// and the thumbnail size, then two BMP files, each with its size at byte 2.
std::string FabricPart(const std::string& bytes) {
  std::size_t at = 1 + 13 + 2 + 8;
  for (int picture = 0; picture < 2; ++picture) {
    if (at + 6 > bytes.size() || bytes.compare(at, 2, "BM") != 0) return bytes;
    const auto b = [&](std::size_t i) { return std::uint32_t(std::uint8_t(bytes[at + i])); };
    at += b(2) | b(3) << 8 | b(4) << 16 | b(5) << 24;
  }
  return at <= bytes.size() ? bytes.substr(at) : bytes;
}

std::set<std::string> FilesUnder(const std::string& folder) {
  std::set<std::string> files;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec); !ec && it != std::filesystem::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_regular_file()) files.insert(it->path().lexically_relative(folder).string());
  return files;
}

struct FirstDayRoad : RoadFixture, ::testing::WithParamInterface<TRoadCase> {
  void Prepare() override {
    // As the start-up loads it.
    if (!DisplayProfile) DisplayProfile = OpenCMProfile(WEAVE_BUILD_RESOURCES_DIR "/colour/CMProfileStandard.cmp");
    if (!PrinterProfile) PrinterProfile = DisplayProfile;
    ASSERT_TRUE(DisplayProfile);
  }
  std::string Shot(const std::string& step) const {
    const TRoadCase& c = GetParam();
    return std::string("first-day-") + c.Code + "-" + std::to_string(c.Width) + "-" + step + ".png";
  }
  // Every text the visible windows show that is a message key, not its text.
  std::vector<std::string> RawKeys() const {
    static const QRegularExpression key("IDS_[0-9]+");
    std::vector<std::string> found;
    const auto check = [&](const QWidget& w, const QString& text) {
      if (key.match(text).hasMatch()) found.push_back(std::string(w.metaObject()->className()) + ": " + text.toStdString());
    };
    for (QWidget* w : QApplication::allWidgets()) {
      if (!w->isVisible()) continue;
      if (w->isWindow()) check(*w, w->windowTitle());
      if (auto* l = qobject_cast<QLabel*>(w)) check(*w, l->text());
      if (auto* b = qobject_cast<QAbstractButton*>(w)) check(*w, b->text());
      if (auto* g = qobject_cast<QGroupBox*>(w)) check(*w, g->title());
      if (auto* t = qobject_cast<QTabBar*>(w))
        for (int i = 0; i < t->count(); ++i) check(*w, t->tabText(i));
    }
    return found;
  }
  // A look at what the user sees now: a picture, and no raw keys.
  void Look(QWidget& w, const std::string& step) {
    for (const auto& m : ui.Messages) std::cout << step << " message: " << m << "\n";
    ui.Messages.clear();
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    KeepScreenshot(w, Shot(step));
    EXPECT_EQ(RawKeys(), std::vector<std::string>{}) << step;
  }
  // A ribbon command as the user presses it, then a look at the window.
  void Press(const char* action, const std::string& step) {
    form->Actions().RunUpdates();
    Run(action);
    Look(*form, step);
  }
  // The assistant's "Go", pressed as the user presses it.
  template <class Form>
  void PressGoIn() {
    RoadFixture::PressGoIn<Form>([this](QDialog& d) { Look(d, "assistant"); });
  }
  // The modal window of that class the next command opens, looked at and
  // closed (or handled by act) as soon as it is up.
  void CloseNextModal(const char* className, const std::string& step, std::function<void(QDialog&)> act = {}) {
    auto* timer = new QTimer(form.get());
    QObject::connect(timer, &QTimer::timeout, [this, timer, className, step, act] {
      auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!d || !d->inherits(className)) return;
      timer->deleteLater();
      timer->stop();
      seen.push_back(step);
      Look(*d, step);
      if (act) act(*d);
      else d->reject();
    });
    timer->start(0);
  }
  void TearDown() override {
    FabricAssistantDialogRunner() = [](QDialog& d) { return d.exec(); };
    if (Fabric3DForm()) Fabric3DForm()->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    RoadFixture::TearDown();
  }
  std::vector<std::string> seen;
};

}  // namespace

TEST_P(FirstDayRoad, TheDesignersFirstStepsShowEveryWindowWholeAndWriteOnlyTheChosenFiles) {
  const TRoadCase& c = GetParam();
  dm.ChangeLanguage(c.Language);
  form->resize(c.Width, c.Height);
  // A working folder of the test's own: the tests running beside it share
  // the build's, and what they write there is none of this road's doing.
  const std::string cwd = dir + "working/";
  std::filesystem::create_directories(cwd);
  struct TBackTo {
    std::filesystem::path Folder;
    ~TBackTo() { std::filesystem::current_path(Folder); }
  } backTo{std::filesystem::current_path()};
  std::filesystem::current_path(cwd);
  const std::set<std::string> cwdBefore = FilesUnder(cwd);
  const std::set<std::string> docsBefore = FilesUnder(dir);
  const std::set<std::string> tempBefore = FilesUnder(PrivateTempFolder());
  Look(*form, "start");

  PressGoIn<TDobbyWizardFrom>();
  Press("ActNewDobby", "new-dobby");
  // Every ribbon page: each group on the screen, whole.
  TRibbon& ribbon = *form->Ribbon();
  const QString technical = ribbon.ActivePage();
  for (int page = 0; page < ribbon.PageCount(); ++page) {
    const std::string name = ribbon.PageName(page).toStdString();
    if (!ribbon.PageTabShown(name)) continue;
    ribbon.SetActivePage(name);
    Look(*form, "page-" + name);
    for (TRibbonGroupWidget* g : ribbon.findChildren<TRibbonGroupWidget*>()) {
      if (!g->isVisible()) continue;
      const QRect at(g->mapTo(form.get(), QPoint(0, 0)), g->size());
      EXPECT_LE(at.right(), form->width()) << name << " " << g->objectName().toStdString();
    }
  }
  ribbon.SetActivePage(technical.toStdString());
  Press("ActRentragePointe", "drafting");
  Press("ActShowWeaveLibrary", "weave-library");
  Run("ActShowWeaveLibrary");
  CloseNextModal("TDataForm", "data");
  form->Actions().RunUpdates();
  Run("ActData");
  Press("ActSimuler", "simulation");
  form->Actions().RunUpdates();
  Run("Act3DDetail");
  ASSERT_NE(Fabric3DForm(), nullptr) << "the 3D view opens";
  // Its "Vue 3D" draws the fabric, as the user presses it.
  TFabric3DForm& view = *Fabric3DForm();
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  view.findChild<QAction*>("Act3DView")->trigger();
  if (view.Host()->Frame().isNull()) QApplication::processEvents();
  Look(view, "3d");
  form->Actions().RunUpdates();
  CloseNextModal("TChoixImpForm", "print-choice", [this](QDialog& d) {
    auto& choice = static_cast<TChoixImpForm&>(d);
    const auto sheets = choice.FileListBox1()->findItems("Fiche technique.vrt", Qt::MatchExactly);
    ASSERT_EQ(sheets.size(), 1);
    choice.FileListBox1()->setCurrentItem(sheets[0]);
    choice.OkBtn()->click();
  });
  Run("ActPrintPreviewsmall");
  QWidget* preview = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->inherits("TCustPreviewForm")) preview = w;
  ASSERT_NE(preview, nullptr) << "the preview opens";
  Look(*preview, "print-preview");
  preview->close();
  Look(*form, "after-preview");

  const std::string saved = Fabric("premier.zqf");
  ui.FileAnswers = {saved};
  form->Actions().RunUpdates();
  Run("ActSaveAs");
  ASSERT_TRUE(std::filesystem::exists(saved));
  // Quit and start again: only the quit is asked, a saved fabric has no
  // changes to keep; nor has one that was only opened, simulated and previewed.
  const auto quitAsks = [&] {
    ui.Questions.clear();
    ui.Answers = {TAnswer::Yes};
    form->SkipCloseConfirmation = false;
    form->close();
    std::vector<std::string> asked;
    for (const auto& q : ui.Questions) asked.push_back(q.text);
    Restart();
    form->resize(c.Width, c.Height);
    return asked;
  };
  // The quit's own question, asked first.
  const auto onlyQuit = [](const std::vector<std::string>& asked) { return asked.size() == 1; };
  EXPECT_PRED1(onlyQuit, quitAsks()) << "after the save";
  ui.FileAnswers = {saved};
  Press("ActOpen", "reopened");
  Press("ActSimuler", "reopened-simulation");
  EXPECT_PRED1(onlyQuit, quitAsks()) << "after the fabric is opened and simulated";
  ui.FileAnswers = {saved};
  form->Actions().RunUpdates();
  Run("ActOpen");
  const std::string again = Fabric("premier-again.zqf");
  ui.FileAnswers = {again};
  form->Actions().RunUpdates();
  Run("ActSaveAs");
  // Its pictures too: they are simulated again, from the same fabric.
  const std::string before = Bytes(saved), after = Bytes(again);
  EXPECT_TRUE(FabricPart(after) == FabricPart(before)) << "the fabric saved again after it is opened is the one opened";
  EXPECT_TRUE(after == before) << "the pictures of a fabric saved again after it is opened are the ones opened";

  // A jacquard fabric from a four-colour picture.
  ui.FileAnswers = {FourColourPicture("design.png")};
  PressGoIn<TNewJacForm>();
  Press("ActNewJacquard", "new-jacquard");
  Press("ActGenererCarton", "card");
  Press("ActExportMachineSmall", "export");

  CloseNextModal("TPrefForm", "preferences");
  Run("ActPref");
  EXPECT_EQ(seen, (std::vector<std::string>{"data", "print-choice", "preferences"}));

  // The fabric folder holds the two saves and the note of the yarn folder
  // a fabric was opened with, and no save leaves a temporary file behind.
  std::set<std::string> fabrics;
  for (const auto& f : FilesUnder(dir + "fabrics/"))
    if (!docsBefore.count("fabrics/" + f)) fabrics.insert(f);
  EXPECT_EQ(fabrics, (std::set<std::string>{"folder.txt", "premier.zqf", "premier-again.zqf"}));
  // Nor does the simulation, the preview or the card leave a picture in the
  // temporary folder.
  const std::string ours = std::filesystem::path(dir).parent_path().filename().string() + "/";
  std::set<std::string> leftOver;
  for (const auto& f : FilesUnder(PrivateTempFolder()))
    if (!tempBefore.count(f) && f.rfind(ours, 0) != 0) leftOver.insert(f);
  EXPECT_EQ(leftOver, std::set<std::string>{});
  std::set<std::string> cwdWritten;
  for (const auto& f : FilesUnder(cwd))
    if (!cwdBefore.count(f)) cwdWritten.insert(f);
  EXPECT_EQ(cwdWritten, std::set<std::string>{}) << "nothing lands in the working folder";
}

INSTANTIATE_TEST_SUITE_P(Roads, FirstDayRoad, ::testing::ValuesIn(Roads), [](const auto& info) {
  return std::string(info.param.Code) + "_" + std::to_string(info.param.Width);
});
