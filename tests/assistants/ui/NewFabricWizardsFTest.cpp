// The new-fabric assistants reached through the main window's new-fabric
// commands, as a user takes them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <filesystem>

#include "assistants/ui/DobbyWF.h"
#include "assistants/ui/FabricAssistantCommands.h"
#include "assistants/ui/JacquardWF.h"
#include "imaging/ZDataBitMap.h"
#include "frame/ui/UnitSpinEdit.h"
#include "platform/Translation.h"
#include "../../support/MainWindowFixture.h"

namespace {

// Attaches only the new-fabric commands to the main window. The dialog runner is global state:
// OnDialog replaces it for a test and TearDown puts the modal one back.
struct NewFabricWindow : WindowFixture {
  NewFabricWindow() : WindowFixture({.Folder = "newfabric"}) {}
  void Attach() override { AttachFabricAssistantCommands(*form, dm); }
  void TearDown() override {
    // The function set by OnDialog holds this fixture's address, so it must be replaced before the
    // fixture is destroyed, or a later assistant would call into a dead object.
    FabricAssistantDialogRunner() = [](QDialog& d) { return d.exec(); };
    WindowFixture::TearDown();
  }
  // The dialog shown, and what the user does in it.
  template <class Form>
  void OnDialog(std::function<int(Form&)> act) {
    // Takes the place of exec(), so no event loop runs and act returns the result that the command
    // sees. A dialog of another type fails the test and counts as rejected, but is still added to
    // shown.
    FabricAssistantDialogRunner() = [this, act](QDialog& d) {
      auto* f = dynamic_cast<Form*>(&d);
      EXPECT_NE(f, nullptr);
      ++shown;
      return f ? act(*f) : int(QDialog::Rejected);
    };
  }
  // The click runs the button's handler before it returns, so the result can be read straight
  // after. If the handler does not accept the dialog, the result stays Rejected.
  static int Go(QDialog& d, QPushButton* go) {
    go->click();
    return d.result();
  }
  static void Screenshot(QWidget& w, const char* name) {
    std::filesystem::create_directories(WEAVE_SCREENSHOT_DIR);
    // The runner does not show the dialog itself, so it is shown here and its pending events are
    // run to settle the layout before the grab.
    w.show();
    QApplication::processEvents();
    w.grab().save(QString(WEAVE_SCREENSHOT_DIR "/") + name);
  }
  // A 6 x 4 picture of three palette colours.
  std::string Picture() {
    QImage image(6, 4, QImage::Format_Indexed8);
    // The colour table must be set before the pixels, as QImage refuses an index that lies outside
    // the table. Pixel (5, 3), for example, gets 8 % 3 = 2, the blue entry.
    image.setColorTable({qRgb(255, 0, 0), qRgb(0, 128, 0), qRgb(0, 0, 255)});
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x) image.setPixel(x, y, uint((x + y) % 3));
    const std::string path = dir + "design.bmp";
    EXPECT_TRUE(image.save(QString::fromStdString(path)));
    return path;
  }
  int shown = 0;
};

TEST_F(NewFabricWindow, TheMaterialListsShowTheLanguageAndTheFabricGetsTheStoredNames) {
  struct TLanguageGuard {
    // The language belongs to a store shared by the whole program. The destructor sets it back to
    // 1 even when a failed ASSERT leaves the test early.
    ~TLanguageGuard() { TTranslationStore::Instance().SetLanguage(1); }
  } guard;
  TTranslationStore::Instance().SetLanguage(3);
  OnDialog<TDobbyWizardFrom>([](TDobbyWizardFrom& f) {
    QComboBox* warp = f.Contexture->MatiereChaineCb;
    EXPECT_EQ(warp->currentText(), "Baumwolle");
    // Joins the column headers and the warp label into one string, so that a single comparison
    // checks both their texts and their order.
    const auto headers = [&] {
      std::string all;
      for (QLabel* h : f.Contexture->Headers) all += h->text().toStdString() + "|";
      return all + f.Contexture->WarpLabel->text().toStdString();
    };
    EXPECT_EQ(headers(), "Dichte|Garnnummer|Fachung|Material|Kette");
    EXPECT_GE(warp->findText("Wolle"), 0);
    EXPECT_LT(warp->findText("Laine"), 0) << "no French name in a German list";
    // Chosen under its German name, this entry must stay selected when the language changes and
    // reach the document as "Soie".
    f.Contexture->MatiereTrameCb->setCurrentText("Seide");
    TTranslationStore::Instance().SetLanguage(8);
    EXPECT_EQ(warp->currentText(), "棉") << "the list follows the language while open";
    EXPECT_EQ(headers(), "密度|支数|股数|原料|经纱");
    EXPECT_EQ(f.Contexture->MatiereTrameCb->currentText(), "蚕丝");
    warp->setCurrentIndex(warp->findText("亚麻"));
    return Go(f, f.GoBtn);
  });
  Run("ActNewDobby");
  ASSERT_EQ(shown, 1);
  int made = 0;
  // Yarns without a name are passed over, so made is counted to keep the loop from succeeding
  // without having compared anything.
  for (const auto& yarn : dm.Doc().WarpYarnParams[0])
    if (!yarn.Materials[0].Name.empty()) {
      EXPECT_EQ(yarn.Materials[0].Name, "Lin");
      ++made;
    }
  EXPECT_GT(made, 0);
  EXPECT_EQ(dm.Doc().WeftYarnParams[0][3].Materials[0].Name, "Soie");
}

TEST_F(NewFabricWindow, NewDobbyGoesThroughTheAssistantAndGivesAStraightDraftOverItsWeave) {
  OnDialog<TDobbyWizardFrom>([](TDobbyWizardFrom& f) {
    EXPECT_EQ(f.windowTitle().toStdString(), "Assistant tissu armuré");
    EXPECT_EQ(f.RGArmureIndex(), 0);
    EXPECT_EQ(f.Weave(), DobbyPresetWeave(0));
    EXPECT_EQ(f.ChaineEdit->Value(), 28);
    EXPECT_EQ(f.Contexture->MatiereChaineCb->currentText(), "Coton");
    // The same index selects the preset, which is why the peg plan is compared with
    // DobbyPresetWeave(2) afterwards.
    f.SetRGArmureIndex(2);
    f.ChaineEdit->SetValue(30);
    f.TrameEdit->SetValue(22);
    f.Contexture->RetorsChaineEdit->setValue(2);
    f.Contexture->TitreTrameCb->setCurrentIndex(2);
    f.Contexture->MatiereTrameCb->setCurrentText("Laine");
    Screenshot(f, "DobbyWizardFrom.png");
    return Go(f, f.GoBtn);
  });
  Run("ActNewDobby");
  ASSERT_EQ(shown, 1);
  auto& d = dm.Doc();
  EXPECT_FALSE(d.JacquardMode);
  EXPECT_EQ(d.ShaftCount, 8);
  EXPECT_EQ(d.PegPlanPicks, 8);
  EXPECT_EQ(d.DraftingRepeat, 8);
  EXPECT_EQ(d.PegPlan, DobbyPresetWeave(2));
  // In a straight draft end i goes on shaft i % 8, so end 7 is on shaft 7 and end 8 is back on
  // shaft 0. Twenty ends cover two full repeats and half of a third.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(d.Drafting[std::size_t(i)], i % 8) << i;
  EXPECT_EQ(d.DentingRepeat, 4);
  EXPECT_EQ(d.WarpRepeat, 1);
  // 150 times the warp density entered: 150 x 30 = 4500. The jacquard test keeps the density of 28
  // and gets 150 x 28 = 4200.
  EXPECT_EQ(d.TotalEnds, 4500);
  EXPECT_EQ(d.WeftDensities[0], 22);
  EXPECT_EQ(d.WarpYarnParams[0][0].Plies, 2);
  EXPECT_EQ(d.WeftYarnParams[0][0].CountUnit, 2);
  EXPECT_EQ(d.WeftYarnParams[0][3].Materials[0].Name, "Laine");
  EXPECT_EQ(form->windowTitle().toStdString(), "Vexa-Weave - Nouveau tissu 1");
  EXPECT_TRUE(Act("ActSave")->isEnabled());
  EXPECT_FALSE(dm.Modified());
  // The new fabric is the undo point.
  d.Drafting[0] = 5;
  // The 5 was written straight into the document without an undo point of its own, so the undo
  // goes back to the fabric as made, with end 0 on shaft 0. The reference d is still used after
  // it.
  dm.UndoEdit();
  EXPECT_EQ(d.Drafting[0], 0);

  // The next dobby fabric starts from these entries, plies included; the jacquard one does not.
  OnDialog<TDobbyWizardFrom>([](TDobbyWizardFrom& f) {
    EXPECT_EQ(f.ChaineEdit->Value(), 30);
    EXPECT_EQ(f.TrameEdit->Value(), 22);
    EXPECT_EQ(f.Contexture->RetorsChaineEdit->value(), 2);
    EXPECT_EQ(f.Contexture->TitreTrameCb->currentIndex(), 2);
    EXPECT_EQ(f.Contexture->MatiereTrameCb->currentText(), "Laine");
    return int(QDialog::Rejected);
  });
  Run("ActNewDobby");
  OnDialog<TNewJacForm>([](TNewJacForm& f) {
    EXPECT_EQ(f.WarpEdit->Value(), 28);
    EXPECT_EQ(f.Contexture->MatiereTrameCb->currentText(), "Coton");
    return int(QDialog::Rejected);
  });
  Run("ActNewJacquard");
  EXPECT_EQ(shown, 3);
}

TEST_F(NewFabricWindow, CancelledAssistantsLeaveTheOpenFabricAsItWas) {
  // A jacquard card, which a dobby assistant must not touch when cancelled.
  auto& d = dm.Doc();
  d.JacquardMode = true;
  d.WeaveMatrix = {{0, 1, 1}, {1, 0, 1}};
  d.TotalEnds = 1234;
  d.WarpYarnFiles[0][0] = "kept.fil";
  d.FabricFileName = "kept.zqf";
  // With the document unmodified, the question about unsaved edits does not come up and the
  // commands go straight to their assistants.
  dm.SetModified(false);
  // A copy, not a reference, so that the comparison would notice a change made in place.
  const TMatrix card = d.WeaveMatrix;
  OnDialog<TDobbyWizardFrom>([](TDobbyWizardFrom& f) {
    // Changes a choice before rejecting, to show that entries made in the dialog do not reach the
    // document until it is accepted.
    f.SetRGArmureIndex(1);
    return int(QDialog::Rejected);
  });
  Run("ActNewDobby");
  OnDialog<TNewJacForm>([](TNewJacForm&) { return int(QDialog::Rejected); });
  Run("ActNewJacquard");
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(d.WeaveMatrix, card);
  EXPECT_TRUE(d.JacquardMode);
  EXPECT_EQ(d.TotalEnds, 1234);
  EXPECT_EQ(d.WarpYarnFiles[0][0], "kept.fil");
  EXPECT_EQ(d.FabricFileName, "kept.zqf");
  // The jacquard assistant asks for a picture file once accepted; when cancelled it must not get
  // that far.
  EXPECT_TRUE(ui.FileDialogs.empty());

  // Unsaved edits are asked about first; Cancel there shows no assistant.
  dm.SetModified(true);
  ui.Answers = {TAnswer::Cancel};
  Run("ActNewDobby");
  EXPECT_EQ(ui.Questions.size(), 1u);
  // The runner still expects a TNewJacForm here, so a dobby assistant appearing after Cancel would
  // fail the cast as well as raise the count.
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(d.WeaveMatrix, card);
}

TEST_F(NewFabricWindow, NewJacquardInTrueColoursAsksForThePictureAndFinishesTheFabric) {
  dm.Settings.DensityUnitFactor = 2.54L;  // densities shown per inch
  const std::string picture = Picture();
  // Queued before the command runs, because the assistant and the picture's file dialog both come
  // up within that one call.
  ui.FileAnswers = {picture};
  OnDialog<TNewJacForm>([](TNewJacForm& f) {
    EXPECT_EQ(f.windowTitle().toStdString(), "Assistant tissu Jacquard");
    // 28 x 2.54 = 71.12. Only the text is converted: SetValue(24) below and the document's
    // densities stay in the stored unit. The locale supplies the decimal separator, so the check
    // holds under any regional setting.
    EXPECT_EQ(f.WarpEdit->text(), QLocale().toString(71.12, 'f', 2));
    EXPECT_EQ(f.JTIndex(), 0);
    f.SetJTIndex(1);
    f.WeftEdit->SetValue(24);
    f.Contexture->TitreChaineCb->setCurrentIndex(1);
    f.Contexture->MatiereChaineCb->setCurrentText("Soie");
    Screenshot(f, "NewJacForm.png");
    return Go(f, f.GoBtn);
  });
  Run("ActNewJacquard");
  ASSERT_EQ(shown, 1);
  ASSERT_EQ(ui.FileDialogs.size(), 1u);
  auto& d = dm.Doc();
  EXPECT_TRUE(d.JacquardMode);
  EXPECT_EQ(d.ShaftCount, 0);
  EXPECT_EQ(d.WeaveMatrix, (TMatrix{{0, 1}, {1, 0}}));
  EXPECT_EQ(d.TotalEnds, 4200);
  EXPECT_EQ(d.WeftDensities[3], 24);
  EXPECT_EQ(d.JacquardWarpLayers, 2);
  EXPECT_EQ(d.JacquardWeftLayers, 3);
  EXPECT_EQ(d.WarpYarnFiles[0][1], "Noir");
  EXPECT_EQ(d.WeftYarnFiles[0][2], "Yellow");
  EXPECT_EQ(d.WarpYarnParams[0][0].CountUnit, 1);
  EXPECT_EQ(d.WarpYarnParams[0][0].Materials[0].Name, "Soie");
  ASSERT_TRUE(d.DesignImage);
  EXPECT_EQ(d.DesignImage->Width(), 6);
  EXPECT_EQ(d.DesignImage->Height(), 4);
  EXPECT_EQ(form->windowTitle().toStdString(), "Vexa-Weave - Nouveau tissu 1");
  EXPECT_TRUE(Act("ActImportColorado")->isEnabled());

  // Reopened, the assistant shows the entries of last time.
  OnDialog<TNewJacForm>([](TNewJacForm& f) {
    // Value() gives the stored 28, although the field still shows the density per inch.
    EXPECT_EQ(f.WarpEdit->Value(), 28);
    EXPECT_EQ(f.WeftEdit->Value(), 24);
    EXPECT_EQ(f.Contexture->TitreChaineCb->currentIndex(), 1);
    EXPECT_EQ(f.Contexture->MatiereChaineCb->currentText(), "Soie");
    return int(QDialog::Rejected);
  });
  Run("ActNewJacquard");
  EXPECT_EQ(shown, 2);
}

}  // namespace
