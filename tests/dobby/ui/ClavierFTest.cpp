// The sequence entry form through its widgets.
#include "dobby/ClavierF.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>

#include "document/DM.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Translation.h"
#include "platform/UserInterface.h"

namespace {

using D = TSequenceDirection;

// Members are built in the order written and destroyed in reverse: doc is a reference into *dm, so
// dm has to stand before it, and ui outlives the module.
struct ClavierFTest : ::testing::Test {
  TScopedScriptedUI ui;
  std::unique_ptr<TDM> dm = std::make_unique<TDM>(std::make_unique<TFabricDocument>(7));
  TFabricDocument& doc = dm->Doc();
  void SetUp() override {
    // The entry state is reached through a function and not through a form, so it outlives each
    // test. Without this reset the marks left by one test could reach the next.
    SequenceEntryState() = {};
    // A new GUID for each test keeps settings written by one form from being read by another test.
    dm->Settings.SettingsFolder = PrivateTempFolder() + "clavier-" + NewGuidText() + "/";
    ForceDirectories(dm->Settings.SettingsFolder);
    doc.WarpFinishedDensity = doc.WeftFinishedDensity = 20;
    // The arrays are filled to their end and not just over the repeat, because tests also read
    // threads past it. Warp alternates A and B, weft is all A.
    for (int i = 0; i < MaxSequenceEntries; ++i) {
      doc.WarpSequence[i] = std::uint8_t(i % 2);
      doc.WeftSequence[i] = 0;
    }
    doc.WarpRepeat = 2;
    doc.WeftRepeat = 1;
  }
};

}  // namespace

TEST_F(ClavierFTest, OpensWithTheTextsOfTheFabric) {
  TClavier form(*dm);
  // Each run is a count and a letter, entry 0 being A. A warp repeat of 2 over 0, 1 reads 1A1B; a
  // weft repeat of 1 reads 1A.
  EXPECT_EQ(form.Memo(D::Warp)->toPlainText(), "1A1B");
  EXPECT_EQ(form.Memo(D::Weft)->toPlainText(), "1A");
  EXPECT_EQ(form.windowTitle(), QString::fromUtf8("Séquence d' Ourdissage et de Tramage"));
  EXPECT_EQ(doc.WarpRepeat, 2) << "opening previews nothing";
}

TEST_F(ClavierFTest, CaptionsSpeakTheLanguageOfTheMoment) {
  // The destructor puts language 1 back even when an ASSERT leaves the test early. Declared before
  // the form, the guard is destroyed after it.
  struct TLanguageGuard {
    ~TLanguageGuard() { TTranslationStore::Instance().SetLanguage(1); }
  } guard;
  TTranslationStore::Instance().SetLanguage(3);
  TClavier form(*dm);
  auto* warp = form.findChild<QGroupBox*>("WarpGroup");
  ASSERT_NE(warp, nullptr);
  // The lambda reads the widgets again at each call, so the same seven captions can be compared
  // before and after the switch.
  const auto texts = [&] {
    return form.windowTitle().toStdString() + "|" + warp->title().toStdString() +
           "|" + form.Command("TBItem2")->text().toStdString() + "|" +
           form.Command("ActMultiplyWeft")->toolTip().toStdString() + "|" +
           form.LivePreview(D::Weft)->text().toStdString() + "|" + form.UnitButton(0)->text().toStdString() + "|" +
           form.findChild<QPushButton*>("cancelbtn")->text().toStdString();
  };
  EXPECT_EQ(texts(),
            "Kett- und Schussmuster|Kettmuster|Kettmuster = Schussmuster|Schussmuster multiplizieren|Live-Vorschau|"
            "Fäden|Abbrechen");
  // Nothing is called on the form between the switch and the next reading: the open form has to
  // retranslate itself.
  TTranslationStore::Instance().SetLanguage(1);
  EXPECT_EQ(texts(),
            "Séquence d' Ourdissage et de Tramage|Ourdissage|Séquence Chaine =  Séquence Trame|"
            "Multiplier la séquence trame|Aperçu temps réel|Fils|Annuler")
      << "back in French while open";
}

// Every command of both sections shows at the size the form opens at, none
// behind the tool bars' "»", in each shipped language.
TEST_F(ClavierFTest, EveryCommandShowsAtTheSizeTheFormOpensAt) {
  struct TLanguageGuard {
    ~TLanguageGuard() { TTranslationStore::Instance().SetLanguage(1); }
  } guard;
  const char* commands[] = {"Getwarpsequence", "setwarpsequence", "TBItem1",        "warp2weft",
                            "ActMultiplyWarp", "OpenChaineBtn",   "SaveChaineBtn",  "Getweftsequence",
                            "Setweftsequence", "TBItem2",         "Weft2warp",      "ActMultiplyWeft",
                            "OpenTrameBtn",    "SaveTrameBtn"};
  for (int language : {1, 2, 3, 5, 7, 8}) {
    SCOPED_TRACE(language);
    TTranslationStore::Instance().SetLanguage(language);
    // A new form for each language, since the size under test is the one it takes on opening with
    // those captions.
    TClavier form(*dm);
    form.show();
    QApplication::processEvents();
    for (const char* name : commands) {
      QAction* a = form.Command(name);
      ASSERT_NE(a, nullptr) << name;
      // The command may sit in any of the bars, so all are searched; null after the loop means
      // that no bar holds it.
      QWidget* shown = nullptr;
      for (auto* bar : form.findChildren<QToolBar*>())
        if (bar->actions().contains(a)) shown = bar->widgetForAction(a);
      ASSERT_NE(shown, nullptr) << name;
      EXPECT_TRUE(shown->isVisible()) << name << " hidden at " << form.width() << " pixels";
    }
    // This is the object name Qt itself gives to a tool bar's overflow button, which shows only
    // when some actions do not fit.
    for (auto* bar : form.findChildren<QToolBar*>())
      for (auto* more : bar->findChildren<QToolButton*>("qt_toolbar_ext_button")) EXPECT_FALSE(more->isVisible());
  }
}

TEST_F(ClavierFTest, CancelAfterLivePreviewRestoresTheFabric) {
  // A copy, since the live preview below writes into the document's own sequence.
  const auto warp = doc.WarpSequence;
  {
    TClavier form(*dm);
    // Setting the text is enough to start the preview: 3 + 2 threads give a repeat of 5, and C is
    // stored as 2.
    form.Memo(D::Warp)->setPlainText("3C2D");
    EXPECT_EQ(doc.WarpRepeat, 5);
    EXPECT_EQ(doc.WarpSequence[0], 2);
    form.reject();
  }
  EXPECT_TRUE(doc.WarpSequence == warp);
  EXPECT_EQ(doc.WarpRepeat, 2);
}

TEST_F(ClavierFTest, SymmetryUnderLivePreviewMirrorsOnce) {
  TClavier form(*dm);
  form.Symmetry(D::Warp)->setChecked(true);
  form.Memo(D::Warp)->setPlainText("1A1B1C");
  // Three threads mirrored make A B C C B A, six in all. A second mirroring on OK would make
  // twelve.
  EXPECT_EQ(doc.WarpRepeat, 6);
  EXPECT_EQ(form.Memo(D::Warp)->toPlainText(), "1A1B1C") << "the memo keeps what was typed";
  form.okbtnClick();
  EXPECT_EQ(doc.WarpRepeat, 6) << "OK mirrors the typed text once";
  // Index 6 is the first thread after the repeat of six, so it starts again at A.
  EXPECT_EQ(doc.WarpSequence[6], 0);
}

TEST_F(ClavierFTest, ConversionsAndMultiplyWriteTheOtherMemo) {
  TClavier form(*dm);
  form.Memo(D::Warp)->setPlainText("3A5B");
  form.MultipleBox(D::Weft)->setChecked(true);
  // With the multiple at 4 each count goes up to the next multiple: 3 becomes 4 and 5 becomes 8.
  form.MultipleEdit(D::Weft)->setValue(4);
  form.warp2weftClick();
  EXPECT_EQ(form.Memo(D::Weft)->toPlainText(), "4A8B");
  // The @ run has no place in the warp text and is dropped, while the runs around it keep their
  // counts.
  form.Memo(D::Weft)->setPlainText("2A1@3B");
  form.TBItem2Click();
  EXPECT_EQ(form.Memo(D::Warp)->toPlainText(), "2A3B");
  form.Memo(D::Warp)->setPlainText("3A2B");
  // 3 x 1.5 = 4.5 gives 4 and not 5; 2 x 1.5 gives exactly 3.
  form.MultiplyText(D::Warp, "1.5");
  EXPECT_EQ(form.Memo(D::Warp)->toPlainText(), "4A3B");
  form.MultiplyText(D::Warp, "deux");
  ASSERT_FALSE(ui.Messages.empty());
  EXPECT_EQ(ui.Messages.back(), "Mauvaise valeur entrée !");
}

TEST_F(ClavierFTest, ReadingErrorsShowTheirMessageAndKeepTheFabric) {
  TClavier form(*dm);
  form.Memo(D::Warp)->setPlainText("60000A");
  ASSERT_FALSE(ui.Messages.empty());
  // Looks for the limit alone, so the rest of the message can be reworded without breaking the
  // test.
  EXPECT_NE(ui.Messages.back().find("50000"), std::string::npos);
  EXPECT_EQ(doc.WarpRepeat, 2);
}

TEST_F(ClavierFTest, ReopeningAfterOkShowsTheTextAsTyped) {
  {
    TClavier form(*dm);
    // Lower case, spaces and a group: the text must come back character for character, not
    // rewritten as plain runs.
    form.Memo(D::Warp)->setPlainText("2( 1a 1B )");
    form.okbtnClick();
  }
  TClavier again(*dm);
  EXPECT_EQ(again.Memo(D::Warp)->toPlainText(), "2( 1a 1B )");
  EXPECT_EQ(doc.WarpSequence[7], 1);
}

TEST_F(ClavierFTest, SelectedTextMarksItsEnds) {
  TClavier form(*dm);
  form.Memo(D::Warp)->setPlainText("3A2B4C");
  QTextCursor c = form.Memo(D::Warp)->textCursor();
  // Characters 2 and 3 of the text are the run 2B. The three A take threads 0 to 2, so B covers 3
  // and 4: the first mark is 3 and the stop mark, one past the last, is 5.
  c.setPosition(2);
  c.setPosition(4, QTextCursor::KeepAnchor);
  form.Memo(D::Warp)->setTextCursor(c);
  // Setting the cursor from code sends no mouse event, so the handler is called directly.
  form.MemoMouseUp(D::Warp);
  EXPECT_EQ(SequenceEntryState().KeyboardSelWarpFirst, 3);
  EXPECT_EQ(SequenceEntryState().KeyboardSelWarpStop, 5);
  form.reject();
  // Leaving the form drops the mark; -1 stands for no selection.
  EXPECT_EQ(SequenceEntryState().KeyboardSelWarpFirst, -1);
}

TEST_F(ClavierFTest, OkOnATextWhoseGroupsDoNotPairSaysWhereAndKeepsTheForm) {
  const auto warp = doc.WarpSequence;
  TClavier form(*dm);
  form.Memo(D::Warp)->setPlainText("3Z (2A");
  // Typing may already have reported the bad text through the preview. Clearing here makes the
  // count below that of OK alone.
  ui.Messages.clear();
  form.okbtnClick();
  ASSERT_EQ(ui.Messages.size(), 1u);
  // The open bracket is the fourth character: the message counts from 1, the cursor position below
  // from 0.
  EXPECT_NE(ui.Messages[0].find("position 4"), std::string::npos) << ui.Messages[0];
  EXPECT_EQ(form.Memo(D::Warp)->textCursor().position(), 3) << "the cursor at the open group";
  EXPECT_NE(form.result(), QDialog::Accepted);
  form.reject();
  EXPECT_TRUE(doc.WarpSequence == warp);
  EXPECT_EQ(doc.WarpRepeat, 2);
}
