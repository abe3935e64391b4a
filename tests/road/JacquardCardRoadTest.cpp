// A new designer's jacquard road through the whole window: a four-colour
// picture becomes a jacquard fabric, each colour gets a weave from the
// lisage grid's menu, F5 makes the card and the Production page writes it
// for a Stäubli JC5. The written card is read back byte by byte from the
// JC5 layout and compared with the weaves worked out here.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include "RoadFixture.h"
#include "assistants/ui/FabricAssistantCommands.h"
#include "assistants/ui/JacquardWF.h"
#include "imaging/ZDataBitMap.h"
#include "document/DM.h"
#include "jacquard/LisageGrid.h"
#include "jacquard/ui/FlipWeaveF.h"
#include "jacquard/ui/JacquardF.h"
#include "jacquard/ui/LisageGridView.h"
#include "production/ui/ColletageStaubF.h"
#include "production/ui/FunctionsF.h"
#include "production/ui/JacquardExport.h"
#include "production/ui/MecanicF.h"
#include "frame/ui/Ribbon.h"
#include "frame/ui/RibbonGroup.h"

namespace {

constexpr int Side = 240;
// The picture's four colours and the weave the road gives each: Masse
// lifts the end on every pick, Fond never.
const QRgb Red = qRgb(220, 30, 30), Green = qRgb(30, 160, 60), Blue = qRgb(30, 60, 200), Ivory = qRgb(240, 230, 200);
const std::map<QRgb, bool> LiftedBy = {{Red, true}, {Green, false}, {Blue, true}, {Ivory, false}};

// What a JC5 file holds, read from its layout: big-endian numbers after the
// two first words, zones, then the pick rows with each byte's bits reversed.
struct TReadJC5 {
  std::int32_t Picks = 0, FirstPick = 0, Part = 0, Parts = 0;
  std::vector<std::pair<std::int32_t, std::string>> Zones;  // hooks, label
  std::vector<std::vector<bool>> Lifted;                    // [pick][column]
};

TReadJC5 ReadJC5(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  TReadJC5 r;
  std::size_t at = 0;
  auto be32 = [&] {
    EXPECT_LE(at + 4, b.size());
    if (at + 4 > b.size()) return std::int32_t(0);
    const std::uint32_t v = std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 | b[at + 3];
    at += 4;
    return std::int32_t(v);
  };
  if (b.size() < 8) {
    ADD_FAILURE() << path << " holds " << b.size() << " bytes";
    return r;
  }
  EXPECT_EQ(b[0], 0x81);
  EXPECT_EQ(b[1], 0xFE);
  EXPECT_EQ(b[2], 0x01);
  EXPECT_EQ(b[3], 0x01);
  at = 4;
  EXPECT_EQ(be32(), 4) << "records";
  EXPECT_EQ(be32(), 1);
  const std::int32_t nameLength = be32();
  at += std::size_t(std::max(nameLength, 0));
  EXPECT_EQ(be32(), 2);
  EXPECT_EQ(be32(), 4);
  r.Picks = be32();
  EXPECT_EQ(be32(), 3);
  EXPECT_EQ(be32(), 4);
  const std::int32_t parts = be32();
  r.Part = parts >> 16;
  r.Parts = parts & 0xFFFF;
  EXPECT_EQ(be32(), 4);
  EXPECT_EQ(be32(), 4);
  r.FirstPick = be32();
  const std::int32_t zones = be32();
  int width = 0;
  for (int z = 0; z < zones && at < b.size(); ++z) {
    EXPECT_EQ(be32(), 100);
    const std::int32_t length = be32();
    EXPECT_EQ(be32(), 1);
    const std::int32_t hooks = be32();
    const std::size_t label = std::size_t(std::max(length - 9, 0));
    if (at + label + 1 > b.size()) break;
    r.Zones.push_back({hooks, std::string(b.begin() + std::ptrdiff_t(at), b.begin() + std::ptrdiff_t(at + label))});
    EXPECT_EQ(b[at + label], 0);
    at += label + 1;
    width += (hooks + 7) / 8 * 8;
  }
  const std::size_t rowBytes = std::size_t(width / 8);
  EXPECT_EQ(b.size() - at, rowBytes * std::size_t(std::max(r.Picks, 0))) << "pick rows";
  for (std::int32_t p = 0; p < r.Picks && at + rowBytes <= b.size(); ++p, at += rowBytes) {
    std::vector<bool> row(static_cast<std::size_t>(width));
    for (int c = 0; c < width; ++c) row[std::size_t(c)] = (b[at + std::size_t(c / 8)] >> (c % 8)) & 1;
    r.Lifted.push_back(std::move(row));
  }
  return r;
}

struct JacquardCardRoad : RoadFixture {
  QImage picture;
  std::string pictureFile;

  void Prepare() override {
    dm.Settings.ProductionFolder = dir;
    // Four colour fields in bands and blocks, so that every colour meets every other.
    picture = QImage(Side, Side, QImage::Format_Indexed8);
    picture.setColorTable({Red, Green, Blue, Ivory});
    for (int y = 0; y < Side; ++y)
      for (int x = 0; x < Side; ++x) picture.setPixel(x, y, uint((x / 30 + (y / 20) * 3 + (x * y) % 7 / 6) % 4));
    pictureFile = dir + "four-colours.png";
    ASSERT_TRUE(picture.save(QString::fromStdString(pictureFile)));
  }
  void TearDown() override {
    FabricAssistantDialogRunner() = [](QDialog& d) { return d.exec(); };
    if (auto* ex = JacquardExportOf(*form); ex && ex->MecanicForm()) ex->MecanicForm()->close();
    QApplication::processEvents();
    RoadFixture::TearDown();
  }

  // "Nouveau jacquard": the assistant's "Go", then the picture.
  void NewJacquardFromPicture() {
    ui.FileAnswers = {pictureFile};
    FabricAssistantDialogRunner() = [this](QDialog& d) {
      auto* f = dynamic_cast<TNewJacForm*>(&d);
      EXPECT_NE(f, nullptr);
      if (!f) return int(QDialog::Rejected);
      KeepScreenshot(*f, "jacquard-card-1-assistant.png");
      f->GoBtn->click();
      return d.result();
    };
    Run("ActNewJacquard");
    ASSERT_TRUE(dm.Doc().JacquardMode);
    ASSERT_TRUE(dm.Doc().DesignImage);
    ASSERT_EQ(dm.Doc().DesignImage->Width(), Side);
    ASSERT_EQ(dm.Doc().DesignImage->Height(), Side);
  }
  // The point-paper window, its lisage grid, and each colour's weave from the grid's menu.
  TJacquardFrom& GiveEachColourItsWeave() {
    form->Actions().RunUpdates();
    if (!JacquardForm) Run("ActShowMiseEnCarte");
    EXPECT_NE(JacquardForm.data(), nullptr);
    TJacquardFrom& f = *JacquardForm;
    const TPalArray palette = dm.Doc().DesignImage->GetPalette();
    const TLisageGridLayout& layout = f.Grid1()->Model().Layout();
    for (int c = 0; c < int(LiftedBy.size()); ++c) {
      const TPalEntry e = palette[std::size_t(c)];
      const auto weave = LiftedBy.find(qRgb(e.Red, e.Green, e.Blue));
      EXPECT_NE(weave, LiftedBy.end()) << "design colour " << c;
      if (weave == LiftedBy.end()) continue;
      f.SetPopupCell(3, layout.RowOfLat(c, 0));
      f.LisageAction(weave->second ? "ActArmureMasse" : "ActArmureFond")->trigger();
    }
    QApplication::processEvents();
    return f;
  }
  // Production, the machine type, then "Envoyer"; the preview is accepted
  // and every question answered with the given answers.
  void ExportJC5(const std::string& file) {
    form->Actions().RunUpdates();
    Run("ActExportMachineSmall");
    TJacquardExport* ex = JacquardExportOf(*form);
    ASSERT_NE(ex, nullptr);
    ASSERT_NE(ex->MecanicForm(), nullptr);
    auto* type = qobject_cast<QComboBox*>(form->Ribbon()->Control("mecaniqueCB"));
    ASSERT_NE(type, nullptr);
    type->setCurrentIndex(type->findText(QString::fromUtf8("Stäubli JC5")));
    ASSERT_EQ(ex->Machine.MachineType, int(mtJC5));
    KeepScreenshot(*form, "jacquard-card-4-production.png");
    ui.FileAnswers = {file};
    previews = 0;
    awaitingPreview = true;
    AcceptNextPreview();
    form->Actions().RunUpdates();
    Run("ActExportCard");
    awaitingPreview = false;
  }
  // Waits for the preview while the export runs, and accepts it.
  void AcceptNextPreview() {
    QTimer::singleShot(0, [this] {
      if (!awaitingPreview) return;
      if (auto* w = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        awaitingPreview = false;
        ++previews;
        KeepScreenshot(*w, previewShot);
        w->accept();
      } else {
        AcceptNextPreview();
      }
    });
  }
  bool awaitingPreview = false;
  std::string previewShot = "jacquard-card-5-preview.png";
  // Lifted at hook h and pick p (from the bottom) by the picture's colours:
  // a straight tie-up repeats the design's ends over the hooks.
  bool Expected(int hook, int pick) const {
    const int end = hook % Side;
    return LiftedBy.at(picture.pixel(end, Side - 1 - pick) | 0xFF000000);
  }
  int previews = 0;
};

TEST_F(JacquardCardRoad, FourColourPictureToJC5CardWovenFromTheColoursWeaves) {
  NewJacquardFromPicture();
  TJacquardFrom& f = GiveEachColourItsWeave();
  KeepScreenshot(f, "jacquard-card-2-lisage.png");
  // F5, as the user presses it; "Valider" is on the Jacquard page beside it.
  form->Ribbon()->SetActivePage("MECPage");
  form->Actions().RunUpdates();
  Run("ActGenererCarton");
  form->Actions().RunUpdates();
  ASSERT_NE(form->Ribbon()->Group("ConvJacToolbar6"), nullptr);
  EXPECT_TRUE(form->Ribbon()->Group("ConvJacToolbar6")->isVisible()) << "Générer and Valider on the Jacquard page";
  KeepScreenshot(*form, "jacquard-card-3-jacquard-page.png");

  // No "Valider": the export makes the card the fabric weaves.
  const std::string file = dir + "road.jc5";
  ExportJC5(file);
  EXPECT_EQ(previews, 1);
  ASSERT_TRUE(std::filesystem::exists(file)) << "messages: " << (ui.Messages.empty() ? "" : ui.Messages.back());
  KeepArtifact(file, "jacquard-card.jc5");
  const TReadJC5 card = ReadJC5(file);
  EXPECT_EQ(card.Picks, Side);
  EXPECT_EQ(card.Part, 1);
  EXPECT_EQ(card.Parts, 1);
  EXPECT_EQ(card.FirstPick, 1);
  ASSERT_EQ(card.Zones.size(), 1u);
  EXPECT_EQ(card.Zones[0].first, 1344);
  EXPECT_EQ(card.Zones[0].second, "Design (1344 hooks) )");
  ASSERT_EQ(card.Lifted.size(), std::size_t(Side));
  int wrong = 0, lifted = 0;
  for (int p = 0; p < Side; ++p)
    for (int h = 0; h < 1344; ++h) {
      const bool is = card.Lifted[std::size_t(p)][std::size_t(h)];
      lifted += is;
      if (is != Expected(h, p) && ++wrong <= 5) ADD_FAILURE() << "hook " << h + 1 << ", pick " << p + 1;
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(lifted, 0);
}

TEST_F(JacquardCardRoad, ACardThatLiftsNoHookIsWrittenOnlyWhenTheUserSaysSo) {
  NewJacquardFromPicture();
  TJacquardFrom& f = GiveEachColourItsWeave();
  // Every colour on "Armure Fond": the card lifts nothing.
  const TLisageGridLayout& layout = f.Grid1()->Model().Layout();
  for (int c = 0; c < 4; ++c) {
    f.SetPopupCell(3, layout.RowOfLat(c, 0));
    f.LisageAction("ActArmureFond")->trigger();
  }
  const std::string file = dir + "empty.jc5";
  previewShot = "jacquard-card-5-preview-empty.png";
  ui.Questions.clear();
  ui.Answers = {TAnswer::No};
  ExportJC5(file);
  ASSERT_FALSE(ui.Questions.empty()) << "the empty card is not written without asking";
  EXPECT_EQ(previews, 0) << "No stops before the preview";
  EXPECT_FALSE(std::filesystem::exists(file));

  // Yes writes it as it is.
  ui.Questions.clear();
  ui.Answers = {TAnswer::Yes};
  ExportJC5(file);
  EXPECT_EQ(ui.Questions.size(), 1u);
  EXPECT_EQ(previews, 1);
  ASSERT_TRUE(std::filesystem::exists(file));
  KeepArtifact(file, "jacquard-card-empty.jc5");
  const TReadJC5 card = ReadJC5(file);
  EXPECT_EQ(card.Picks, Side);
}

// On a new install the weave library window lists the basic weaves, under
// their names in the user's language, with the editor's size fields in
// sight; a twill given to a colour by its name weaves that colour in the card.
TEST_F(JacquardCardRoad, ANewLibraryHoldsTheBasicWeavesAndATwillFromItWeavesItsColour) {
  // The first start in a new data folder makes the library.
  std::filesystem::create_directories(dir + "db");
  ASSERT_TRUE(dm.OpenDatabase(dir + "db"));
  QStringList names;
  bool sizesShown = false;
  QTimer::singleShot(0, [&] {
    auto* editor = qobject_cast<TFlipWeaveForm*>(QApplication::activeModalWidget());
    ASSERT_NE(editor, nullptr);
    QApplication::processEvents();
    if (auto* box = editor->findChild<QComboBox*>("WeaveNameEdit"))
      for (int i = 0; i < box->count(); ++i) names << box->itemText(i);
    auto* ends = editor->findChild<QSpinBox*>("NBCadresEdit");
    auto* picks = editor->findChild<QSpinBox*>("NBDuitesEdit");
    sizesShown = ends && picks && ends->isVisible() && picks->isVisible();
    KeepScreenshot(*editor, "jacquard-card-6-weave-library.png");
    editor->reject();
  });
  Run("ActWeaveLibrary");
  for (const char* name : {"Toile", "Natté 2/2", "Reps chaîne 2/2", "Reps trame 2/2", "Sergé 2/1 Z", "Sergé 2/1 S",
                           "Sergé 4/4 Z", "Sergé 4/4 S", "Satin trame 5", "Satin trame 8", "Satin trame 10",
                           "Satin trame 12", "Satin chaîne 16"})
    EXPECT_TRUE(names.contains(QString::fromUtf8(name))) << name;
  EXPECT_TRUE(sizesShown) << "the weave editor's size fields";

  NewJacquardFromPicture();
  TJacquardFrom& f = GiveEachColourItsWeave();
  // Red takes the library's 2/2 Z twill instead of Masse.
  const TPalArray palette = dm.Doc().DesignImage->GetPalette();
  int red = 0;
  while (red < 4 && qRgb(palette[std::size_t(red)].Red, palette[std::size_t(red)].Green, palette[std::size_t(red)].Blue) != Red)
    ++red;
  ASSERT_LT(red, 4);
  f.FillWeaveNameList();
  f.SetPopupCell(3, f.Grid1()->Model().Layout().RowOfLat(red, 0));
  ASSERT_TRUE(f.AssignCellWeaveByName("Sergé 2/2 Z"));
  const std::string file = dir + "twill.jc5";
  previewShot = "jacquard-card-5-preview-twill.png";
  ExportJC5(file);
  ASSERT_TRUE(std::filesystem::exists(file));
  KeepArtifact(file, "jacquard-card-twill.jc5");
  const TReadJC5 card = ReadJC5(file);
  ASSERT_EQ(card.Lifted.size(), std::size_t(Side));
  int wrong = 0;
  for (int p = 0; p < Side; ++p)
    for (int h = 0; h < 1344; ++h) {
      const int end = h % Side;
      const QRgb colour = picture.pixel(end, Side - 1 - p) | 0xFF000000;
      // A 2/2 Z twill raises the end on two picks out of four, one end further each pick up.
      const bool expected = colour == Red ? ((end - p) % 4 + 4) % 4 < 2 : LiftedBy.at(colour);
      if (card.Lifted[std::size_t(p)][std::size_t(h)] != expected && ++wrong <= 5)
        ADD_FAILURE() << "hook " << h + 1 << ", pick " << p + 1;
    }
  EXPECT_EQ(wrong, 0);
}

}  // namespace
