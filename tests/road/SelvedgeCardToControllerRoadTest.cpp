// A mill technician's road from the Production page to the controller and
// back: the plain weave of the weave library dropped into the selvedge weave list
// lets a jacquard card with selvedge hooks go out; with "Actif" on the card
// is sent under the name typed in, to a real FTP server on loopback, and the
// card import fetches it back by that name. A Bonas card too wide for one
// floppy is split over three files and imported whole.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "../production/ProductionFixture.h"
#include "../support/DropEvents.h"
#include "../support/LoopbackFtp.h"
#include "RoadFixture.h"
#include "document/DM.h"
#include "imaging/DibImage.h"
#include "jacquard/ui/WeaveTileList.h"
#include "production/CardBitmapBuilder.h"
#include "production/CardFiles.h"
#include "production/ui/ImportCardF.h"
#include "production/ui/JacquardExport.h"
#include "production/ui/MecanicF.h"
#include "settings/SecretStore.h"
#include "frame/ui/Ribbon.h"

namespace {

namespace fs = std::filesystem;

struct SelvedgeCardToControllerRoad : RoadFixture {
  TJacquardExport* ex = nullptr;

  void Prepare() override { dm.Settings.ProductionFolder = dir + "production/"; }
  void TearDown() override {
    if (ex && ex->MecanicForm()) ex->MecanicForm()->close();
    for (auto* w : form ? form->findChildren<TImportCardFrom*>() : QList<TImportCardFrom*>()) w->close();
    QApplication::processEvents();
    RoadFixture::TearDown();
  }

  // A jacquard fabric whose weave lifts end p % 5 on pick p.
  void JacquardFabric(int picks) {
    fs::create_directories(dm.Settings.ProductionFolder);
    commands->Files().NewDobby();
    MakeDiagonalJacquard(dm.Doc(), picks);
    form->Actions().RunUpdates();
    Run("ActExportMachineSmall");
    ex = JacquardExportOf(*form);
    ASSERT_NE(ex, nullptr);
    ASSERT_NE(ex->MecanicForm(), nullptr);
  }
  void ChooseMachine(int type) {
    auto* box = qobject_cast<QComboBox*>(form->Ribbon()->Control("mecaniqueCB"));
    ASSERT_NE(box, nullptr);
    box->setCurrentIndex(type);
    ASSERT_EQ(ex->Machine.MachineType, type);
  }
  // "Envoyer", the preview accepted once it shows.
  void Send(const std::string& previewShot) {
    QTimer::singleShot(0, [this, previewShot] {
      if (auto* w = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        KeepScreenshot(*w, previewShot);
        w->accept();
      }
    });
    form->Actions().RunUpdates();
    Run("ActExportCard");
  }
  // A command as the user gives it: the window's states brought up to date first.
  void Do(const char* name) {
    form->Actions().RunUpdates();
    Run(name);
  }
  TImportCardFrom* OpenCardImport() {
    form->Actions().RunUpdates();
    Run("ActOpenCard");
    QApplication::processEvents();
    auto windows = form->findChildren<TImportCardFrom*>();
    return windows.size() == 1 ? windows[0] : nullptr;
  }
};

TEST_F(SelvedgeCardToControllerRoad, ThePlainWeaveOfTheLibraryOnTheSelvedgeHooksGoesToTheControllerByNameAndComesBack) {
  const std::string python = fixture::FtpPython();
  if (python.empty()) {
    if (std::getenv("CI")) FAIL() << "python3-pyftpdlib is missing";
    GTEST_SKIP() << "python3-pyftpdlib is missing";
  }
  // A new install: the library holds the basic weaves.
  fs::create_directories(dir + "db");
  ASSERT_TRUE(dm.OpenDatabase(dir + "db"));
  JacquardFabric(6);
  TMecanicForm& mecanic = *ex->MecanicForm();

  // The selvedge kind "(B)", painted on the first two hooks of the grid.
  Do("ActCrochetsLisieres");
  mecanic.PaintCell(0, 0, false, false);
  mecanic.PaintCell(0, 1, false, false);
  ASSERT_EQ(ex->Machine.HookTypes[0], 11);
  ASSERT_EQ(ex->Machine.HookTypes[1], 11);

  // Without a selvedge weave the card cannot go.
  ChooseMachine(mtJC5);
  ui.Messages.clear();
  ui.FileAnswers = {dir + "production/refused.jc5"};
  Do("ActExportCard");
  EXPECT_EQ(ui.Messages, std::vector<std::string>{"Please select selvedges weaves before writting datas!"});

  // A tile of the weave library panel dropped on "Armure 1".
  Do("ActShowWeaveLibrary");
  auto* tiles = form->findChild<TWeaveTileList*>("PanelWeaveTiles");
  ASSERT_NE(tiles, nullptr);
  QApplication::processEvents();
  int plain = -1;
  for (int r = 0; r < tiles->count(); ++r)
    if (tiles->item(r)->data(Qt::UserRole).toString() == "Toile") plain = r;
  ASSERT_GE(plain, 0) << "the plain weave of the library";
  std::unique_ptr<QMimeData> mime(tiles->model()->mimeData({tiles->model()->index(plain, 0)}));
  ASSERT_NE(mime, nullptr);
  QTableWidget* weaves = mecanic.SelvedgeWeaveList();
  const QPoint at = weaves->visualItemRect(weaves->item(1, 0)).center();
  EXPECT_TRUE(fixture::DropOn(weaves->viewport(), at, mime.get()).Dropped);
  ASSERT_TRUE(ex->Machine.SelvedgeWeaveLoaded(1));
  KeepScreenshot(mecanic, "selvedge-controller-1-selvedge-weave.png");

  // The controller: a real FTP server on loopback, with its "/users/" folder.
  const std::string root = dir + "controller";
  fs::create_directories(root + "/users");
  const int port = fixture::FtpFreePort();
  fixture::TFtpServerProcess server(python, port, {"-w", "-d", root, "-u", "staubli", "-P", "road-controller"});
  ASSERT_TRUE(server.Started()) << "the FTP server did not start";
  TSecretStore(folders.AppDataProductFolder).Set("Controller FTP password", "road-controller");
  const QString address = QString::fromStdString("127.0.0.1:" + std::to_string(port));
  // The ribbon's address field takes four numbers; this controller listens on a port of its own.
  ex->Machine.ControllerAddress = address.toStdString();
  Do("ActJC5Network");
  ASSERT_TRUE(ex->Machine.NetworkExport);

  // "Actif": the card's name is asked, and the card goes to the controller only.
  ui.Messages.clear();
  ui.FileAnswers.clear();
  ui.FileDialogs.clear();
  ui.InputAnswers = {std::string("SELV1")};
  const TCardBits built = [&] {
    TCardBuilder b(ex->Machine, dm.Doc());
    b.RecomputeHookNumbers();
    b.ResetMixer();
    TDibImage picture;
    b.BuildJC5CardBitmap(picture);
    return CardBitsFromPicture(picture, 1, false);
  }();
  Send("selvedge-controller-2-preview.png");
  EXPECT_EQ(ui.Messages, std::vector<std::string>{"Carton Transféré avec succés !"});
  EXPECT_TRUE(ui.FileDialogs.empty());
  ASSERT_TRUE(fs::exists(root + "/users/SELV1.zc5"));
  KeepArtifact(root + "/users/SELV1.zc5", "selvedge-controller-SELV1.zc5");
  EXPECT_TRUE(fs::is_empty(dm.Settings.ProductionFolder)) << "nothing is written beside the fabric";
  const TJC5Card sent = ReadJC5CardFile(root + "/users/SELV1.zc5");
  EXPECT_EQ(sent.Name, "SELV1");
  EXPECT_EQ(sent.Card, built);
  // The plain weave lifts one of the two selvedge hooks on every pick, each in turn.
  for (int p = 0; p < sent.Card.Picks; ++p) EXPECT_NE(sent.Card.Lifted(p, 0), sent.Card.Lifted(p, 1)) << p;

  // The card import lists the controller's cards and fetches this one by its name.
  TImportCardFrom* import = OpenCardImport();
  ASSERT_NE(import, nullptr);
  import->findChild<QLineEdit*>("IPEdit1")->setText(address);
  import->findChild<QAction*>("ActGetList")->trigger();
  auto* list = import->findChild<QListWidget*>("JC5ListBox");
  const auto found = list->findItems("SELV1.zc5", Qt::MatchExactly);
  ASSERT_EQ(found.size(), 1);
  found[0]->setSelected(true);
  import->findChild<QAction*>("ActOpen")->trigger();
  EXPECT_EQ(import->Card().Card.Picks, 6);
  EXPECT_EQ(import->Card().Card.Columns, 1344);
  for (int p = 0; p < 6; ++p)
    for (int h : {0, 1, 2, 3, 4, 5, 6}) EXPECT_EQ(import->Card().Card.Lifted(p, h), built.Lifted(p, h)) << p << "," << h;
  KeepScreenshot(*import, "selvedge-controller-3-import.png");
}

TEST_F(SelvedgeCardToControllerRoad, ABonasCardOverThreeFloppiesIsImportedWhole) {
  JacquardFabric(8200);
  // 2688 hooks: 336 bytes a row, 4091 picks a floppy.
  auto* hooks = qobject_cast<QSpinBox*>(form->Ribbon()->Control("NBCrochet"));
  ASSERT_NE(hooks, nullptr);
  hooks->setValue(2688);
  ASSERT_EQ(ex->Machine.HooksInUse, 2688);
  ChooseMachine(mtBonasEP);
  const std::string chosen = dm.Settings.ProductionFolder + "X.EP";
  ui.Messages.clear();
  ui.FileAnswers = {chosen};
  Send("selvedge-controller-4-bonas-preview.png");
  EXPECT_EQ(ui.Messages, std::vector<std::string>{"3 Bonas floppy needed to export this card file "});
  for (const char* part : {"X.EP", "X.01", "X.02"}) EXPECT_TRUE(fs::exists(dm.Settings.ProductionFolder + part)) << part;
  KeepArtifact(dm.Settings.ProductionFolder + "X.02", "bonas-split-X.02");

  TImportCardFrom* import = OpenCardImport();
  ASSERT_NE(import, nullptr);
  ui.Messages.clear();
  ui.FileAnswers = {chosen};
  import->findChild<QPushButton*>("ReadFileBTN")->click();
  EXPECT_TRUE(ui.Messages.empty());
  EXPECT_EQ(import->Card().Card.Picks, 8200);
  EXPECT_EQ(import->Card().Card.Columns, 2688);
  EXPECT_TRUE(import->findChild<QLabel*>("Label3")->text().startsWith("2688 ")) << import->findChild<QLabel*>("Label3")->text().toStdString();
  EXPECT_TRUE(import->findChild<QLabel*>("Label3")->text().contains(" 8200 "));
  // Pick p lifts end p % 5, repeated over the hooks, also in the last part.
  for (int p : {0, 4090, 4091, 8181, 8182, 8199})
    for (int h : {0, 1, 2, 5, 2687})
      EXPECT_EQ(import->Card().Card.Lifted(p, h), h % 5 == p % 5) << p << "," << h;
  KeepScreenshot(*import, "selvedge-controller-5-bonas-import.png");
}

}  // namespace
