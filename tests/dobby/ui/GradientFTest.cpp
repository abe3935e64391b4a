// The dithered gradient form: its defaults and OK on a stretch of the weft.
#include "dobby/GradientF.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <filesystem>

#include "document/DM.h"
#include "imaging/ZDataBitMap.h"
#include "platform/UserInterface.h"

// The form works directly on the data module's weft, and clicking OK writes the dithered mix of
// colours A and B over entries 0 to 9. A second click with a reversed range must only raise a
// message and leave the repeat alone.
TEST(GradientForm, OkLaysTheGradientAndStaysOpen) {
  TScopedScriptedUI ui;
  TDM dm(std::make_unique<TFabricDocument>(7));
  auto& d = dm.Doc();
  d.WeftRepeat = 4;
  // Everything starts as colour 2, read as C below, so any entry the gradient did not write stands
  // out: the eleventh letter of the expected string is that C.
  for (int i = 0; i < MaxSequenceEntries; ++i) d.WeftSequence[std::size_t(i)] = 2;
  TGradientForm form(dm);
  EXPECT_TRUE(form.SeqTypeRG(1)->isChecked()) << "the weft first";
  EXPECT_EQ(form.FromCB()->currentText().toStdString(), "A");
  EXPECT_EQ(form.ToCB()->currentText().toStdString(), "B");
  EXPECT_EQ(form.FromSE()->maximum(), MaxSequenceEntries);
  form.ToSE()->setValue(10);
  form.show();
  form.findChild<QPushButton*>("OkBtn")->click();
  std::string picks;
  for (int i = 0; i < 11; ++i) picks += char('A' + d.WeftSequence[std::size_t(i)]);
  EXPECT_EQ(picks, "AAABABABABC");
  EXPECT_EQ(d.WeftRepeat, 11);
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(form.Ramp().Width(), 10);
  std::filesystem::create_directories(WEAVE_SCREENSHOT_DIR);
  EXPECT_TRUE(form.grab().save(WEAVE_SCREENSHOT_DIR "/gradient.png"));

  // The last thread is still 10, so the range now runs from 12 back to 10.
  form.FromSE()->setValue(12);
  form.findChild<QPushButton*>("OkBtn")->click();
  EXPECT_EQ(ui.Messages.size(), 1u) << "the last thread before the first";
  EXPECT_EQ(d.WeftRepeat, 11);
}
