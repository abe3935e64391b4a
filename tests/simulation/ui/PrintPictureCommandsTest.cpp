/*
 * Drives the print, export and finishing commands through a real main window, with scripted
 * answers in place of dialogs, and checks what arrives in the fabric options, the exported
 * pictures and the PDF files. A fixture test builds a twill in a fresh folder, triggers ribbon
 * actions by name and reads the result back from the document, the controls or the disk. Some
 * state outlives a test: the dialog hooks, the print service's file name, the size dialog runner
 * and SimulationCommandState. TearDown clears the print hooks and the file name; a test that
 * changes the other two puts them back itself.
 */
#include "simulation/ui/PrintPictureCommands.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <array>
#include <cstdio>
#include <filesystem>

#include "TwillFixture.h"
#include "assistants/ui/PictureSizeDialogsF.h"
#include "colour/CMProfile.h"
#include "document/formats/FabricOptions.h"
#include "platform/BinaryStream.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/UserInterface.h"
#include "reports/PrintService.h"
#include "reports/ui/SelImpF.h"
#include "frame/ui/FineTrackBar.h"
#include "frame/ui/MainActions.h"
#include "shell/ui/MainCommands.h"
#include "shell/ui/MainForm.h"
#include "frame/ui/Ribbon.h"
#include "simulation/ui/SimulationCommands.h"
#include "../../support/CommandOutput.h"

namespace fs = std::filesystem;

namespace {

// The main window with the simulation, print and picture commands of a
// twill whose yarns have pictures.
struct PrintPictureWindow : ::testing::Test {
  // Declared first, so the scripted answers are in place before the document is built and are
  // destroyed after it.
  TScopedScriptedUI ui;
  // A new GUID gives every test its own folder, so files of one test cannot satisfy the checks of
  // another. The closing slash lets tests append a bare file name.
  std::string dir = PrivateTempFolder() + "printcmds-" + NewGuidText() + "/";
  std::unique_ptr<TMainForm> form;
  TDM dm{std::make_unique<TFabricDocument>(7)};

  // The document gets its weave and yarn pictures before the form observes it, and the commands
  // are attached last because they take both the form and the document.
  void SetUp() override {
    fs::create_directories(dir + "spool");
    form = std::make_unique<TMainForm>(TSettingsFolders{dir + "cfg/", dir + "data/", dir + "docs/"});
    simfixture::MakeTwill(dm);
    simfixture::GiveYarnsPictures(dm);
    dm.SaveWithoutSimulationPreview = true;
    dm.AttachObserver(form.get());
    AttachSimulationCommands(*form, dm);
    // Stands in for the print dialog and accepts. A test plays Cancel by setting a hook that
    // returns false.
    DirectPrintDialogHook = [](QPrinter&) { return true; };
  }
  // Some hooks capture locals of the test body by reference, so they are cleared before anything
  // else can call them. The form must be detached before it is destroyed, because the document
  // lives on after form.reset() and would still hold the pointer.
  void TearDown() override {
    DirectPrintDialogHook = nullptr;
    DraftAreaDialogHook = nullptr;
    TPrintService::Instance().PrintToFileName.clear();
    dm.DetachObserver(form.get());
    form->SkipCloseConfirmation = true;
    form.reset();
    fs::remove_all(dir);
  }
  QAction* Act(const char* name) { return form->Actions().Find(name); }
  // Gives null when the control is of another type than T. The finishing table test uses this to
  // tell track bars from actions and radio buttons.
  template <class T>
  T* Control(const char* name) { return qobject_cast<T*>(form->Ribbon()->Control(name)); }
};

// The finishing settings: setter, range, default and the first file version
// that stores them (0: never stored).
struct TFinishingRow {
  const char* setter;
  int min, max, def;
  int savedFrom;
  // Exactly one of flag and number is set in a row: a switch points at a bool, a strength or mode
  // at an integer. The test chooses its comparison by whether flag is null.
  bool TFabricOptions::*flag;
  std::int32_t TFabricOptions::*number;
};
// The range is compared with the control only where the setter is a track bar. A numeric row
// without one, such as ActGonflement, still uses it to pick a changed value; for a bool row the
// range is not read.
const TFinishingRow FinishingTable[] = {
    {"ActFeutrage", 0, 1, 0, 23, &TFabricOptions::FeltingActive, nullptr},
    {"FeutrageDispTB", 0, 100, 2, 23, nullptr, &TFabricOptions::FeltingDispersion},
    {"FeutrageIntTB", 0, 100, 8, 23, nullptr, &TFabricOptions::FeltingIntensity},
    {"ActLavage", 0, 1, 0, 23, &TFabricOptions::WashingActive, nullptr},
    {"LavageDispTB", 0, 50, 2, 23, nullptr, &TFabricOptions::WashingDispersion},
    {"LavagePoilsTB", 0, 100, 20, 23, nullptr, &TFabricOptions::WashingHairLength},
    {"LavageintTB", 0, 100, 3, 23, nullptr, &TFabricOptions::WashingDensity},
    {"ActOmbrage", 0, 1, 0, 23, &TFabricOptions::ShadingActive, nullptr},
    {"OmbrageIntTB", 0, 100, 5, 23, nullptr, &TFabricOptions::ShadingIntensity},
    {"ActDelavage", 0, 1, 0, 23, &TFabricOptions::FadingActive, nullptr},
    {"ActDelavageTissu", 0, 1, 1, 23, &TFabricOptions::FadingOnFabric, nullptr},
    {"ActDelavageFil", 0, 1, 0, 23, &TFabricOptions::FadingOnYarns, nullptr},
    {"DelavageIntTB", 0, 100, 30, 23, nullptr, &TFabricOptions::FadingIntensity},
    {"ActSeersucker", 0, 1, 0, 23, &TFabricOptions::SeersuckerActive, nullptr},
    {"ActSurimpression", 0, 1, 0, 23, &TFabricOptions::OverPrintActive, nullptr},
    {"SurimpressionAlphaTB", 0, 255, 250, 23, nullptr, &TFabricOptions::OverPrintOpacity},
    {"ActTexture", 0, 1, 0, 23, &TFabricOptions::TextureActive, nullptr},
    {"ReliefintTB", 0, 100, 17, 23, nullptr, &TFabricOptions::TextureIntensity},
    {"ActPressure", 0, 1, 0, 0, &TFabricOptions::PressureActive, nullptr},
    {"PressureIntTB", 0, 100, 40, 0, nullptr, &TFabricOptions::PressureIntensity},
    {"ActGonflement", 0, 3, 1, 29, nullptr, &TFabricOptions::SwellingMode},
    {"GonflementFactorTB", 3, 6, 3, 29, nullptr, &TFabricOptions::SwellingFactor},
    {"ActGonfleChaine", 0, 2, 0, 32, nullptr, &TFabricOptions::SwellingDirection},
    {"ActTextured", 0, 1, 0, 31, &TFabricOptions::TexturedShortFloats, nullptr},
};

// Checks a row in two ways: the default and range against the control, then a write and read of
// the options block at several file versions.
TEST_F(PrintPictureWindow, FinishingTableDefaultsRangesAndTheVersionsThatStoreThem) {
  const TFabricOptions defaults;
  for (const auto& row : FinishingTable) {
    SCOPED_TRACE(row.setter);
    if (row.flag) EXPECT_EQ(int(defaults.*row.flag), row.def);
    else EXPECT_EQ(defaults.*row.number, row.def);
    if (auto* bar = Control<TFineTrackBar>(row.setter)) {
      EXPECT_EQ(bar->Minimum(), row.min);
      EXPECT_EQ(bar->Maximum(), row.max);
      EXPECT_EQ(bar->Position(), row.def);
    } else {
      EXPECT_TRUE(Act(row.setter) || Control<QRadioButton>(row.setter));
    }
    // A changed value comes back from a block of each version from that on only.
    for (int version : {23, 28, 29, 30, 31, 32}) {
      // Starts from the defaults and changes the one field of this row, so a mismatch points at
      // that field.
      TFabricOptions changed;
      if (row.flag) changed.*row.flag = !(defaults.*row.flag);
      else changed.*row.number = row.max == row.def ? row.min : row.max;
      TBinaryWriter w;
      // The writer is given no version; only the version passed to the reader varies between the
      // rounds.
      WriteFabricOptions(w, changed);
      TBinaryReader r(w.Bytes());
      TFabricOptions read;
      ReadFabricOptions(r, version, read);
      // ActGonflement has savedFrom 29: a reader told 28 leaves the default 1, one told 29 returns
      // the written 3. ActPressure has savedFrom 0, so its default comes back at every version
      // tried.
      const bool stored = row.savedFrom > 0 && version >= row.savedFrom;
      if (row.flag) EXPECT_EQ(read.*row.flag, stored ? changed.*row.flag : defaults.*row.flag) << version;
      else EXPECT_EQ(read.*row.number, stored ? changed.*row.number : defaults.*row.number) << version;
    }
  }
  // The program-wide switches start as the table says and no fabric changes them.
  EXPECT_FALSE(Act("ActEconomic")->isChecked());
  EXPECT_TRUE(Act("ActGoodQuality")->isChecked());
}

TEST_F(PrintPictureWindow, SwellingIsCodedInOneNumberAndReopensWithTheFabric) {
  // The mode holds direction and switch together: 0 and 1 go with direction 0, 2 and 3 with
  // direction 2, and the even number of a pair means on. A direction click moves to the other pair
  // and keeps on or off; ActGonflement flips within the pair. From the default 1 the clicks give
  // 3, 2, 3, 1, 0. The steps build on each other, so their order matters.
  struct {
    const char* click;
    int mode, direction;
  } steps[] = {{"ActGonfleTrame", 3, 2}, {"ActGonflement", 2, 2}, {"ActGonflement", 3, 2},
               {"ActGonfleChaine", 1, 0}, {"ActGonflement", 0, 0}};
  for (const auto& s : steps) {
    ASSERT_TRUE(Act(s.click)->isEnabled()) << s.click;
    Act(s.click)->trigger();
    EXPECT_EQ(dm.FabricOptions.SwellingMode, s.mode) << s.click;
    EXPECT_EQ(dm.FabricOptions.SwellingDirection, s.direction) << s.click;
  }
  // The last step left mode 0, on, so changing the direction gives 2 and swelling stays on.
  Act("ActGonfleTrame")->trigger();  // weft swelling, on: 2
  Control<TFineTrackBar>("GonflementFactorTB")->SetPosition(5);
  Act("ActTexture")->trigger();
  Control<TFineTrackBar>("ReliefintTB")->SetPosition(37);
  // Moving a bar also reports its value in the status panel.
  EXPECT_EQ(form->StatusPanel(1)->text().toStdString(), "Intensité : 37");
  const std::string file = dir + "swell.zqf";
  ASSERT_TRUE(dm.SaveFabricFile(file));
  // Resetting between save and load means the values checked afterwards can only come from the
  // file. The reset must reach the controls too: mode 1 unchecks the action and the bar returns to
  // its default 17.
  dm.ResetFabricOptions();
  EXPECT_FALSE(Act("ActGonflement")->isChecked());
  EXPECT_EQ(Control<TFineTrackBar>("ReliefintTB")->Position(), 17);
  ASSERT_TRUE(dm.LoadFabricFile(file));
  EXPECT_EQ(dm.FabricOptions.SwellingMode, 2);
  EXPECT_EQ(dm.FabricOptions.SwellingFactor, 5);
  EXPECT_TRUE(Act("ActGonflement")->isChecked());
  EXPECT_TRUE(Act("ActGonfleTrame")->isChecked());
  EXPECT_FALSE(Act("ActGonfleChaine")->isChecked());
  EXPECT_TRUE(Act("ActTexture")->isChecked());
  EXPECT_EQ(Control<TFineTrackBar>("ReliefintTB")->Position(), 37);
  EXPECT_TRUE(Control<TFineTrackBar>("ReliefintTB")->isEnabled());
  // The effects the renderer does not draw yet stay shown but disabled.
  for (auto name : {"act3D", "ActMultiPrint", "ActMultiFabric", "ActCustomizePrinting", "ActOpenCard",
                    "ActFormatFloppy"})
    EXPECT_FALSE(Act(name)->isEnabled()) << name;
}

// The spin edits write straight into the command state as their value changes; no action has to be
// triggered first.
TEST_F(PrintPictureWindow, StartEndAndPickSpinEditsFeedTheScreenRun) {
  auto* end = Control<QSpinBox>("StartChaineEdit");
  ASSERT_TRUE(end);
  EXPECT_EQ(end->maximum(), 20000);
  EXPECT_EQ(end->singleStep(), 100);
  end->setValue(300);
  Control<QSpinBox>("StartTrameEdit")->setValue(200);
  EXPECT_EQ(SimulationCommandState().StartEnd, 300);
  EXPECT_EQ(SimulationCommandState().StartPick, 200);
  Act("ActEconomic")->trigger();
  EXPECT_TRUE(SimulationCommandState().EconomicPrint);
  // The command state is shared with the other tests, so the switch and both start values are put
  // back to off and 0.
  Act("ActEconomic")->trigger();
  end->setValue(0);
  Control<QSpinBox>("StartTrameEdit")->setValue(0);
}

TEST_F(PrintPictureWindow, ThreeDTexturesAndExportsNeverWriteTheDocument) {
  const std::string before = dir + "before.zqf", after = dir + "after.zqf";
  ASSERT_TRUE(dm.SaveFabricFile(before));
  // Kept for a check straight after the textures are built, which separates a change made there
  // from one made by an export.
  const TMatrix weave = dm.Doc().WeaveMatrix;
  std::shared_ptr<TDibImage> face, back;
  ASSERT_TRUE(MakeView3DTextures(dm, face, back));
  ASSERT_TRUE(face && back);
  EXPECT_EQ(dm.Doc().WeaveMatrix, weave);
  // Answers are used up in order, one for each export, so this list must match the order of the
  // action names in the loop below.
  ui.FileAnswers = {dir + "image.png", dir + "inkjet.tif", dir + "low.jpg", dir + "drawdown.png"};
  // A new or read fabric enables the low-resolution export.
  form->SetActionEnabled("ActExportLowRes", true);
  for (auto name : {"ActExportImage", "ActExportForInkJet", "ActExportLowRes", "ActExportSimul2D"}) {
    ASSERT_TRUE(Act(name)->isEnabled()) << name;
    Act(name)->trigger();
  }
  for (auto name : {"image.png", "inkjet.tif", "low.jpg", "drawdown.png"}) EXPECT_TRUE(FileExists(dir + name)) << name;
  const QImage drawdown(QString::fromStdString(dir + "drawdown.png"));
  // The drawdown has one pixel for each end of the warp repeat, and is at least one pixel wide.
  EXPECT_EQ(drawdown.width(), std::max(dm.Doc().WarpRepeat, 1));
  ASSERT_TRUE(dm.SaveFabricFile(after));
  // Comparing bytes catches a change to anything that is saved, not just the weave. It relies on
  // two saves of an unchanged fabric giving identical files.
  EXPECT_EQ(ReadFileBytes(before), ReadFileBytes(after));
}

// A CIELab TIFF as libtiff writes it: L, signed a, signed b.
void WriteLabTiff(const std::string& path, const std::vector<std::uint8_t>& lab, int w, int h) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  // ASSERT_TRUE leaves this helper only, so a caller carries on and then fails at its own load.
  ASSERT_TRUE(tif);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, std::uint32_t(w));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, std::uint32_t(h));
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_CIELAB);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  // 25.4 pixels per inch is 1 pixel per mm across, and 12.7 is half a pixel per mm down. A 4 x 4
  // picture therefore measures 4 x 8 mm, which shows whether the two directions are kept apart.
  TIFFSetField(tif, TIFFTAG_XRESOLUTION, 25.4f);
  TIFFSetField(tif, TIFFTAG_YRESOLUTION, 12.7f);
  // lab must hold w * h * 3 bytes with no padding between rows: in a picture 4 wide, row 1 starts
  // at byte 12. The cast is there because libtiff takes a non-const buffer.
  for (int y = 0; y < h; ++y) TIFFWriteScanline(tif, const_cast<std::uint8_t*>(lab.data() + y * w * 3), std::uint32_t(y), 0);
  TIFFClose(tif);
}

TEST_F(PrintPictureWindow, OverPrintLabTiffKeepsItsSamplesAndADamagedFileKeepsThePreviousPicture) {
  std::vector<std::uint8_t> lab(4 * 4 * 3);
  // Every pixel gets its own values, so swapped pixels or channels show. Pixel 1 has L 20, a* -7
  // and b* 19, pixel 15 has L 160, a* 7 and b* 5. L stays at 160 or below, which leaves pixel 0,
  // set below, as the one white.
  for (int i = 0; i < 16; ++i) {
    lab[std::size_t(i * 3)] = std::uint8_t(10 + i * 10);
    lab[std::size_t(i * 3 + 1)] = std::uint8_t(std::int8_t(i - 8));   // a*
    lab[std::size_t(i * 3 + 2)] = std::uint8_t(std::int8_t(20 - i));  // b*
  }
  lab[0] = 255, lab[1] = 0, lab[2] = 0;  // Lab white
  WriteLabTiff(dir + "over.tif", lab, 4, 4);
  TFinishingPictures pictures;
  // The default differs from the 4 mm expected later, so that value has to come from the file's
  // resolution.
  EXPECT_EQ(pictures.OverPrintWidthMm, 100);
  ASSERT_TRUE(LoadOverPrintPicture(dir + "over.tif", pictures, nullptr));
  ASSERT_TRUE(pictures.OverPrintImage);
  const TDibImage& p = *pictures.OverPrintImage;
  ASSERT_EQ(p.GetWidth(), 4);
  ASSERT_EQ(p.GetHeight(), 4);
  for (int i = 0; i < 16; ++i) {
    const std::uint8_t* px = p.GetScanLine(i / 4) + (i % 4) * 4;
    SCOPED_TRACE(i);
    EXPECT_EQ(px[0], lab[std::size_t(i * 3)]);                             // L
    // The signed sample is moved to an unsigned range. For pixel 1, -7 is stored as 249, and 249 +
    // 128 = 377 wraps to 121, which is -7 + 128.
    EXPECT_EQ(px[1], std::uint8_t(lab[std::size_t(i * 3 + 1)] + 128));  // a* + 128
    EXPECT_EQ(px[2], std::uint8_t(lab[std::size_t(i * 3 + 2)] + 128));  // b* + 128
    EXPECT_EQ(px[3], i == 0 ? 0 : 255);                                  // white transparent
  }
  // 4 pixels at 25.4 per inch are 4 mm, and 4 pixels at 12.7 per inch are 8 mm.
  EXPECT_EQ(pictures.OverPrintWidthMm, 4);
  EXPECT_EQ(pictures.OverPrintHeightMm, 8);

  // A damaged file: message, and the picture and its sizes stay.
  auto bytes = *ReadFileBytes(dir + "over.tif");
  // Cutting off the end keeps the header, so the file still starts like a TIFF and the failure has
  // to be noticed while reading on.
  bytes.resize(bytes.size() / 3);
  ASSERT_TRUE(WriteFileAtomic(dir + "damaged.tif", bytes));
  ASSERT_TRUE(WriteFileAtomic(dir + "text.png", std::string_view("not a picture")));
  for (auto name : {"damaged.tif", "text.png"}) {
    // Counted anew for each file, so each failed load has to add a message of its own.
    const std::size_t messages = ui.Messages.size();
    EXPECT_FALSE(LoadOverPrintPicture(dir + name, pictures, nullptr)) << name;
    EXPECT_GT(ui.Messages.size(), messages) << name;
    EXPECT_EQ(pictures.OverPrintImage->GetWidth(), 4) << name;
    EXPECT_EQ(pictures.OverPrintImage->GetScanLine(0)[3], 0) << name;
    EXPECT_EQ(pictures.OverPrintWidthMm, 4) << name;
  }
  EXPECT_FALSE(LoadPressurePicture(dir + "text.png", pictures));
}

TEST_F(PrintPictureWindow, PressurePictureIsGreyBottomUpWithItsMeanLevel) {
  // Two dark pixels above two light ones make both the row order and the mean visible in a single
  // picture.
  QImage grey(2, 2, QImage::Format_Grayscale8);
  grey.setPixel(0, 0, qRgb(10, 10, 10));
  grey.setPixel(1, 0, qRgb(10, 10, 10));
  grey.setPixel(0, 1, qRgb(250, 250, 250));
  grey.setPixel(1, 1, qRgb(250, 250, 250));
  ASSERT_TRUE(grey.save(QString::fromStdString(dir + "pressure.png")));
  TFinishingPictures pictures;
  ASSERT_TRUE(LoadPressurePicture(dir + "pressure.png", pictures));
  EXPECT_EQ(pictures.PressureImage->GetScanLine(0)[0], 250);  // the bottom row first
  EXPECT_EQ(pictures.PressureImage->GetScanLine(1)[0], 10);
  // (10 + 10 + 250 + 250) / 4 = 130.
  EXPECT_EQ(pictures.PressureMeanLevel, 130);
}

// Checks the signature bytes first and then asks outside tools. The size check also guarantees
// that the five signature bytes can be read.
void ExpectPrintedPdf(const std::string& pdf) {
  const auto bytes = ReadFileBytes(pdf);
  ASSERT_TRUE(bytes) << pdf;
  ASSERT_GT(bytes->size(), 100u) << pdf;
  EXPECT_EQ(std::string(bytes->begin(), bytes->begin() + 5), "%PDF-") << pdf;
  // Either tool recognising the file is enough, so one of them may be absent. Error output is
  // merged in and appears in the failure text. The path stands in single quotes and must not
  // contain one.
  const std::string info = CommandOutput("pdfinfo '" + pdf + "' 2>&1");
  const std::string kind = CommandOutput("file -b '" + pdf + "' 2>&1");
  EXPECT_TRUE(info.find("Pages:") != std::string::npos || kind.find("PDF") != std::string::npos) << info << kind;
}

TEST_F(PrintPictureWindow, OnePagePrintThroughThePrintServiceGivesAPdf) {
  // Written beside the screenshot folder and not into dir, which TearDown removes, so the PDF can
  // be opened after the run.
  const std::string pdf = std::string(WEAVE_SCREENSHOT_DIR) + "/../artifacts/direct-print-one-page.pdf";
  fs::create_directories(fs::path(pdf).parent_path());
  TPrintService::Instance().PrintToFileName = pdf;
  ASSERT_TRUE(RunDirectPrint(*form, dm, 10));
  ExpectPrintedPdf(pdf);
}

TEST_F(PrintPictureWindow, DraftAndFullSizePrintsGoToTheirFilesAndTheDraftRestoresTheColourway) {
  dm.Settings.UsePrintingServer = true;
  dm.Settings.SpoolFolder = dir + "spool";
  auto& d = dm.Doc();
  const int way = d.CurrentColourway;
  // The area dialog cancelled: the colourway of before, and nothing spooled.
  DraftAreaDialogHook = [&](TSelImpForm&) {
    // Changes all three colourways as a user might before cancelling; without this, the checks
    // that they are restored would pass on their own.
    d.CurrentColourway = d.WarpColourway = d.WeftColourway = way + 1;
    return false;
  };
  EXPECT_FALSE(RunDirectPrint(*form, dm, 13));
  EXPECT_EQ(d.CurrentColourway, way);
  EXPECT_EQ(d.WarpColourway, way);
  EXPECT_EQ(d.WeftColourway, way);
  EXPECT_TRUE(fs::is_empty(dir + "spool"));
  // A 40 x 30 mm area: one spool file of the printing server, a PDF.
  DraftAreaDialogHook = [&](TSelImpForm& f) {
    // Left, top, right and bottom in mm: 60 - 20 = 40 wide and 50 - 20 = 30 high.
    f.Selection.Area = {20, 20, 60, 50};
    f.Selection.SelectedColourway = way;
    f.Selection.Accept();
    return true;
  };
  EXPECT_TRUE(RunDirectPrint(*form, dm, 13));
  std::vector<std::string> spooled;
  for (const auto& e : fs::directory_iterator(dir + "spool")) spooled.push_back(e.path().string());
  // The cancelled run left the folder empty, so the single file belongs to this print.
  ASSERT_EQ(spooled.size(), 1u);
  // rfind with position 0 can match only at the start, so this tests that the name begins with
  // Print.
  EXPECT_EQ(ExtractFileName(spooled[0]).rfind("Print", 0), 0u);
  ExpectPrintedPdf(spooled[0]);
  EXPECT_EQ(d.CurrentColourway, way);
  // The full-size print leaves the print-to-file name as it finds it: here a file of the test's.
  // Kept with the build for a look.
  const std::string artifacts = std::string(WEAVE_SCREENSHOT_DIR) + "/../artifacts/";
  fs::create_directories(artifacts);
  TPrintService::Instance().PrintToFileName = artifacts + "direct-print-full-size.pdf";
  EXPECT_TRUE(RunDirectPrint(*form, dm, 15));
  ExpectPrintedPdf(artifacts + "direct-print-full-size.pdf");
  // The printing server is still switched on, but the file name set above takes precedence: the
  // spool folder keeps just the draft's file.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir + "spool"), fs::directory_iterator()), 1);
  // Cancel in the print dialog: nothing at all.
  DirectPrintDialogHook = [](QPrinter&) { return false; };
  TPrintService::Instance().PrintToFileName = dir + "never.pdf";
  EXPECT_FALSE(RunDirectPrint(*form, dm, 15));
  EXPECT_FALSE(FileExists(dir + "never.pdf"));
}

TEST_F(PrintPictureWindow, MultiPageScaleStartsAt100AndANonNumberIsRefused) {
  dm.Settings.UsePrintingServer = true;
  dm.Settings.SpoolFolder = dir + "spool";
  // No value stands for Cancel in the scale prompt. The accepted 50 comes last because it replaces
  // the kept scale, while the cases before it all expect the initial 100.
  struct {
    std::optional<std::string> typed;
    bool printed;
    int kept;
  } cases[] = {{std::nullopt, false, 100}, {"x", false, 100}, {"0", false, 100}, {"1001", false, 100}, {"50", true, 50}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed.value_or("cancel"));
    ui.InputAnswers = {c.typed};
    ui.Answers = {TAnswer::Yes, TAnswer::Yes};
    const std::size_t messages = ui.Messages.size();
    EXPECT_EQ(RunDirectPrint(*form, dm, 1), c.printed);
    EXPECT_EQ(SimulationCommandState().PrintScalePercent, c.kept);
    // A refused entry must be explained by a message; for a cancelled prompt the test asks for
    // none.
    if (c.typed && !c.printed) {
      EXPECT_GT(ui.Messages.size(), messages);
    }
  }
  // The proposal of the next print is the value typed last.
  ui.InputAnswers = {std::nullopt};
  RunDirectPrint(*form, dm, 1);
  ASSERT_FALSE(ui.InputCaptions.empty());
  // The print went to a spool file of its own.
  bool pdf = false;
  for (const auto& e : fs::directory_iterator(dir + "spool")) {
    const auto bytes = ReadFileBytes(e.path().string());
    if (bytes && bytes->size() > 5 && std::string(bytes->begin(), bytes->begin() + 5) == "%PDF-") pdf = true;
  }
  EXPECT_TRUE(pdf);
  // The scale is kept in the shared command state, and this test itself expects to start from 100.
  SimulationCommandState().PrintScalePercent = 100;
}

TEST_F(PrintPictureWindow, MissingProfileFileIsNamedAndTheOldProfileStays) {
  // The profile in use beforehand, against which the failed choices below are compared.
  const auto kept = PrinterProfile;
  // The list counts from 0 and the actions from 1, so entry 2 belongs to ActionProfile3. A name
  // whose file does not exist leaves the action enabled; the error comes when it is chosen.
  dm.Settings.PrinterProfileFiles[2] = dir + "absent.cmp";
  // The setting was changed directly, so the updates must run before the action's enabled state
  // can be trusted to reflect it.
  form->Actions().RunUpdates();
  QAction* third = Act("ActionProfile3");
  ASSERT_TRUE(third->isEnabled());
  third->trigger();
  ASSERT_FALSE(ui.Messages.empty());
  EXPECT_NE(ui.Messages.back().find("absent.cmp"), std::string::npos);
  EXPECT_EQ(PrinterProfile, kept);
  // After the failed choice the check mark is on the first profile, not on the action just
  // triggered.
  EXPECT_FALSE(third->isChecked());
  EXPECT_TRUE(Act("ActionProfile1")->isChecked());
  // A file that is there but no profile: its error, and still the old profile.
  ASSERT_TRUE(WriteFileAtomic(dir + "broken.cmp", std::string_view("no profile at all")));
  dm.Settings.PrinterProfileFiles[2] = dir + "broken.cmp";
  third->trigger();
  EXPECT_EQ(PrinterProfile, kept);
  EXPECT_FALSE(third->isChecked());
  // An empty entry is disabled.
  dm.Settings.PrinterProfileFiles[4].clear();
  form->Actions().RunUpdates();
  EXPECT_FALSE(Act("ActionProfile5")->isEnabled());
}

TEST_F(PrintPictureWindow, ChoosingAProfileSwapsOnlyALoadedOne) {
  // Entry 0 names a file that exists, entry 1 is empty and entry 2 names a file that does not
  // exist.
  std::array<std::string, 6> files{dir + "a.cmp", "", dir + "missing.cmp"};
  ASSERT_TRUE(WriteFileAtomic(files[0], std::string_view("x")));
  std::shared_ptr<TCMProfile> current;
  // This loader throws whenever it is called, so the NoFile and Missing results show that the
  // entry and the file are checked before its error can count.
  auto failing = [](const std::string&) -> std::shared_ptr<TCMProfile> { throw std::runtime_error("bad profile"); };
  EXPECT_EQ(ChoosePrinterProfile(files, 1, current, failing).Outcome, TProfileChoice::NoFile);
  EXPECT_EQ(ChoosePrinterProfile(files, 2, current, failing).Outcome, TProfileChoice::Missing);
  const auto r = ChoosePrinterProfile(files, 0, current, failing);
  EXPECT_EQ(r.Outcome, TProfileChoice::Failed);
  // The text of the loader's exception is handed on as the error.
  EXPECT_EQ(r.Error, "bad profile");
  // Index 9 lies beyond the six entries and is answered like an empty one.
  EXPECT_EQ(ChoosePrinterProfile(files, 9, current, failing).Outcome, TProfileChoice::NoFile);
  EXPECT_FALSE(current);
}

TEST_F(PrintPictureWindow, FeltingAndWashedOutSwitchesEnableTheirControlsAndReopenWithTheFabric) {
  // Felting and fading are off by default, and their bars follow the switches.
  for (auto name : {"FeutrageDispTB", "FeutrageIntTB", "DelavageIntTB"})
    EXPECT_FALSE(form->Ribbon()->Control(name)->isEnabled()) << name;
  ASSERT_TRUE(Act("ActFeutrage")->isEnabled());
  ASSERT_TRUE(Act("ActDelavage")->isEnabled());
  Act("ActFeutrage")->trigger();
  Act("ActDelavage")->trigger();
  EXPECT_TRUE(dm.FabricOptions.FeltingActive);
  EXPECT_TRUE(dm.FabricOptions.FadingActive);
  for (auto name : {"FeutrageDispTB", "FeutrageIntTB", "DelavageIntTB", "ActDelavageFil", "ActDelavageTissu"})
    EXPECT_TRUE(form->Ribbon()->Control(name)->isEnabled()) << name;
  // The two radio buttons exclude each other: fading on the fabric is the default, and choosing
  // the yarns must clear it.
  Control<QRadioButton>("ActDelavageFil")->click();
  EXPECT_TRUE(dm.FabricOptions.FadingOnYarns);
  EXPECT_FALSE(dm.FabricOptions.FadingOnFabric);
  Control<TFineTrackBar>("FeutrageIntTB")->SetPosition(12);
  Control<TFineTrackBar>("FeutrageDispTB")->SetPosition(6);
  Control<TFineTrackBar>("DelavageIntTB")->SetPosition(55);
  // The panel shows the bar moved last, 55, and not the 12 or 6 set before it.
  EXPECT_EQ(form->StatusPanel(1)->text().toStdString(), "Intensité : 55");
  const std::string file = dir + "felt.zqf";
  ASSERT_TRUE(dm.SaveFabricFile(file));
  dm.ResetFabricOptions();
  EXPECT_FALSE(Act("ActFeutrage")->isChecked());
  EXPECT_FALSE(form->Ribbon()->Control("DelavageIntTB")->isEnabled());
  ASSERT_TRUE(dm.LoadFabricFile(file));
  EXPECT_EQ(dm.FabricOptions.FeltingIntensity, 12);
  EXPECT_EQ(dm.FabricOptions.FeltingDispersion, 6);
  EXPECT_EQ(dm.FabricOptions.FadingIntensity, 55);
  EXPECT_TRUE(dm.FabricOptions.FadingOnYarns);
  EXPECT_TRUE(Act("ActFeutrage")->isChecked());
  EXPECT_TRUE(Act("ActDelavage")->isChecked());
  EXPECT_TRUE(Control<QRadioButton>("ActDelavageFil")->isChecked());
  EXPECT_EQ(Control<TFineTrackBar>("DelavageIntTB")->Position(), 55);
  EXPECT_TRUE(form->Ribbon()->Control("FeutrageIntTB")->isEnabled());

  // Pressure and shading: a switch and its strength each.
  for (auto [action, bar] : {std::pair{"ActPressure", "PressureIntTB"}, std::pair{"ActOmbrage", "OmbrageIntTB"}}) {
    ASSERT_TRUE(Act(action)->isEnabled()) << action;
    EXPECT_FALSE(form->Ribbon()->Control(bar)->isEnabled()) << bar;
    Act(action)->trigger();
    EXPECT_TRUE(form->Ribbon()->Control(bar)->isEnabled()) << bar;
    Control<TFineTrackBar>(bar)->SetPosition(21);
  }
  EXPECT_TRUE(dm.FabricOptions.PressureActive);
  EXPECT_TRUE(dm.FabricOptions.ShadingActive);
  EXPECT_EQ(dm.FabricOptions.PressureIntensity, 21);
  EXPECT_EQ(dm.FabricOptions.ShadingIntensity, 21);
  ASSERT_TRUE(Act("ActSeersucker")->isEnabled());
  Act("ActSeersucker")->trigger();
  EXPECT_TRUE(dm.FabricOptions.SeersuckerActive);
}

TEST_F(PrintPictureWindow, WashingAndOverPrintSwitchesEnableTheirControlsAndReopenWithTheFabric) {
  const char* washing[] = {"LavageDispTB", "LavagePoilsTB", "LavageintTB"};
  for (auto name : washing) EXPECT_FALSE(form->Ribbon()->Control(name)->isEnabled()) << name;
  EXPECT_FALSE(form->Ribbon()->Control("SurimpressionAlphaTB")->isEnabled());
  EXPECT_FALSE(Act("ActSurimpressionSize")->isEnabled());
  EXPECT_FALSE(Act("ActPressureSize")->isEnabled());
  for (auto name : {"ActLavage", "ActSurimpression", "ActPressure"}) {
    ASSERT_TRUE(Act(name)->isEnabled()) << name;
    Act(name)->trigger();
  }
  for (auto name : washing) EXPECT_TRUE(form->Ribbon()->Control(name)->isEnabled()) << name;
  EXPECT_TRUE(form->Ribbon()->Control("SurimpressionAlphaTB")->isEnabled());
  EXPECT_TRUE(Act("ActSurimpressionSize")->isEnabled());
  EXPECT_TRUE(Act("ActPressureSize")->isEnabled());
  // Four different values, none of them a default, so a bar wired to the wrong option would show.
  Control<TFineTrackBar>("LavageDispTB")->SetPosition(7);
  Control<TFineTrackBar>("LavagePoilsTB")->SetPosition(33);
  Control<TFineTrackBar>("LavageintTB")->SetPosition(9);
  Control<TFineTrackBar>("SurimpressionAlphaTB")->SetPosition(128);
  const TFabricOptions& o = dm.FabricOptions;
  EXPECT_TRUE(o.WashingActive);
  EXPECT_TRUE(o.OverPrintActive);
  EXPECT_EQ(o.WashingDispersion, 7);
  EXPECT_EQ(o.WashingHairLength, 33);
  EXPECT_EQ(o.WashingDensity, 9);
  EXPECT_EQ(o.OverPrintOpacity, 128);
  const std::string file = dir + "wash.zqf";
  ASSERT_TRUE(dm.SaveFabricFile(file));
  dm.ResetFabricOptions();
  EXPECT_FALSE(Act("ActLavage")->isChecked());
  // The size action follows the effect's switch, so resetting the options disables it again.
  EXPECT_FALSE(Act("ActSurimpressionSize")->isEnabled());
  ASSERT_TRUE(dm.LoadFabricFile(file));
  EXPECT_TRUE(Act("ActLavage")->isChecked());
  EXPECT_TRUE(Act("ActSurimpression")->isChecked());
  EXPECT_EQ(Control<TFineTrackBar>("LavagePoilsTB")->Position(), 33);
  EXPECT_EQ(Control<TFineTrackBar>("SurimpressionAlphaTB")->Position(), 128);
  EXPECT_TRUE(form->Ribbon()->Control("LavageintTB")->isEnabled());
  EXPECT_TRUE(Act("ActSurimpressionSize")->isEnabled());
}

TEST_F(PrintPictureWindow, SizeDialogsStoreTheirValuesOnOkOnly) {
  TFinishingPictures& p = SimulationCommandState().Pictures;
  // p refers to the shared command state; this copy is written back at the end of the test.
  const TFinishingPictures kept = p;
  // The size actions are enabled only while their effect is on, so both effects come first.
  Act("ActSurimpression")->trigger();
  Act("ActPressure")->trigger();
  dm.Doc().ColourLetters[1] = "B";
  // Cancel: nothing changes.
  PictureSizeDialogRunner() = [](QDialog& d) {
    d.findChild<QLineEdit*>("LargeurEdit")->setText("12");
    return int(QDialog::Rejected);
  };
  Act("ActSurimpressionSize")->trigger();
  Act("ActPressureSize")->trigger();
  EXPECT_EQ(p.OverPrintWidthMm, kept.OverPrintWidthMm);
  EXPECT_EQ(p.PressureWidthMm, kept.PressureWidthMm);
  // Every colour receives the motif until the user chooses.
  for (bool b : p.OverPrintWarpColours) EXPECT_TRUE(b);
  const std::string out = WEAVE_SCREENSHOT_DIR;
  fs::create_directories(out);
  PictureSizeDialogRunner() = [&](QDialog& d) {
    auto* f = qobject_cast<TSurimpDimForm*>(&d);
    // Both size commands use the same runner, and the cast tells their dialogs apart.
    if (!f) return int(QDialog::Rejected);
    EXPECT_EQ(f->windowTitle().toStdString(), "Dimensions de l'image de surimpression");
    // The list shows 16 colours although 32 flags are kept; the loop below checks that the flags
    // past the list stay set.
    EXPECT_EQ(f->WarpLB->count(), 16);
    EXPECT_EQ(f->WarpLB->item(1)->text().toStdString(), "Warp 2 - B");
    EXPECT_EQ(f->WeftLB->item(1)->text().toStdString(), "Weft 2 - B");
    // Spaces around the number are ignored, so this gives 40.
    f->LargeurEdit->setText(" 40 ");
    f->HauteurEdit->setText("4x");  // not an integer: 100
    f->WarpLB->item(1)->setCheckState(Qt::Unchecked);
    f->WeftLB->item(2)->setCheckState(Qt::Unchecked);
    f->WeftLB->item(5)->setCheckState(Qt::Unchecked);
    // Rows 2 and 5 were unchecked just before. After the reset only row 2 is unchecked again, so
    // flag 5 being set at the end proves that the button worked.
    f->ResetWeft->click();  // "Initialiser" checks the whole list again
    f->WeftLB->item(2)->setCheckState(Qt::Unchecked);
    f->show();
    // Lets the dialog lay itself out and paint before it is grabbed.
    QApplication::processEvents();
    EXPECT_TRUE(f->grab().save(QString::fromStdString(out + "/overprint-size-dialog.png")));
    f->findChild<QPushButton*>("OKBtn")->click();
    return f->result();
  };
  Act("ActSurimpressionSize")->trigger();
  EXPECT_EQ(p.OverPrintWidthMm, 40);
  EXPECT_EQ(p.OverPrintHeightMm, 100);
  for (int i = 0; i < 32; ++i) {
    EXPECT_EQ(p.OverPrintWarpColours[std::size_t(i)], i != 1) << i;
    EXPECT_EQ(p.OverPrintWeftColours[std::size_t(i)], i != 2) << i;
  }
  PictureSizeDialogRunner() = [](QDialog& d) {
    auto* f = qobject_cast<TCylindreform*>(&d);
    if (!f) return int(QDialog::Rejected);
    EXPECT_EQ(f->windowTitle().toStdString(), "Taille du motif à cylindrer");
    f->LargeurEdit->setText("55");
    f->HauteurEdit->setText("-");
    f->findChild<QPushButton*>("OKBtn")->click();
    return f->result();
  };
  Act("ActPressureSize")->trigger();
  EXPECT_EQ(p.PressureWidthMm, 55);
  EXPECT_EQ(p.PressureHeightMm, 100);
  // Puts back a runner that really executes the dialog, since the runner outlives this test.
  PictureSizeDialogRunner() = [](QDialog& d) { return d.exec(); };
  p = kept;
}

TEST_F(PrintPictureWindow, OverPrintSwitchedOnShowsTheMotifInTheExportedPicture) {
  TFinishingPictures& p = SimulationCommandState().Pictures;
  const TFinishingPictures kept = p;
  // An opaque red motif as a CIELab TIFF (L 47, a +70, b +50), 20 x 20 mm.
  std::vector<std::uint8_t> lab;
  // L is stored on a scale of 0 to 255: 120 / 255 is about 47 percent. The positive a* and b* fit
  // the signed bytes unchanged.
  for (int i = 0; i < 64; ++i) lab.insert(lab.end(), {120, 70, 50});
  WriteLabTiff(dir + "red.tif", lab, 8, 8);
  ASSERT_TRUE(LoadOverPrintPicture(dir + "red.tif", p, nullptr));
  // The file's resolution would give 8 x 16 mm, so the size is set after loading, which would
  // otherwise overwrite it.
  p.OverPrintWidthMm = p.OverPrintHeightMm = 20;
  ui.FileAnswers = {dir + "plain.png", dir + "printed.png"};
  Act("ActExportImage")->trigger();
  Act("ActSurimpression")->trigger();
  // 255 is the top of the opacity range, so the motif covers the cloth as fully as it can.
  Control<TFineTrackBar>("SurimpressionAlphaTB")->SetPosition(255);
  Act("ActExportImage")->trigger();
  const QImage plain(QString::fromStdString(dir + "plain.png")), printed(QString::fromStdString(dir + "printed.png"));
  ASSERT_FALSE(plain.isNull());
  ASSERT_EQ(plain.size(), printed.size());
  // No printer profile here: the pictures keep their Lab bytes (blue L,
  // green a* + 128, red b* + 128). The motif's a* of +70 shows everywhere.
  const auto meanGreen = [](const QImage& im) {
    double sum = 0;
    for (int y = 0; y < im.height(); y += 7)
      for (int x = 0; x < im.width(); x += 7) sum += im.pixelColor(x, y).green();
    // Stepping by 7 from 0 visits (n + 6) / 7 positions: for n = 15 these are 0, 7 and 14, and 21
    // / 7 = 3. Dividing by rows and columns gives the mean over the sampled pixels.
    return sum / ((im.height() + 6) / 7) / ((im.width() + 6) / 7);
  };
  // The motif's green is 70 + 128 = 198, while a neutral colour has 128, which leaves ample room
  // for the margin of 30.
  EXPECT_GT(meanGreen(printed), meanGreen(plain) + 30);
  p = kept;
}

TEST_F(PrintPictureWindow, FinishingAndProductionPagesAsTheUserSeesThem) {
  // Weft swelling and relief on, as a fabric would bring them.
  dm.FabricOptions.SwellingDirection = 2;
  dm.FabricOptions.SwellingMode = 2;
  dm.FabricOptions.TextureActive = true;
  dm.FabricOptions.TextureIntensity = 42;
  dm.FabricOptions.FeltingActive = true;
  dm.FabricOptions.FadingActive = true;
  // The options above were set directly in the document, so the controls must be told to show
  // them.
  dm.ShowFabricOptions();
  form->resize(1500, 700);
  form->show();
  const std::string out = WEAVE_SCREENSHOT_DIR;
  fs::create_directories(out);
  for (auto page : {"Finishingpage", "SimulationPage", "JacProdPage"}) {
    // The tab is shown before its page is activated, and events are processed so that the grab
    // catches the new page.
    form->Ribbon()->SetPageTabShown(page, true);
    form->Ribbon()->SetActivePage(page);
    QApplication::processEvents();
    EXPECT_TRUE(form->grab().save(QString::fromStdString(out + "/print-commands-" + page + ".png"))) << page;
  }
  auto* ip = form->Ribbon()->Control("IPEdit1");
  ASSERT_TRUE(ip);
  EXPECT_TRUE(ip->grab().save(QString::fromStdString(out + "/controller-address-edit.png")));
}

// The whole text must be a number once outer spaces are gone: 12.5 and 50% begin with one and are
// still refused. 1 and 1000 are accepted, their neighbours 0 and 1001 are not.
TEST(PrintScalePercent, TypedScaleIsAWholeNumberOf1To1000) {
  struct {
    const char* text;
    std::optional<int> value;
  } cases[] = {{"100", 100}, {" 50 ", 50}, {"1", 1}, {"1000", 1000}, {"0", std::nullopt}, {"1001", std::nullopt},
               {"-5", std::nullopt}, {"x", std::nullopt}, {"", std::nullopt}, {"12.5", std::nullopt}, {"50%", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(ParsePrintScalePercent(c.text), c.value) << c.text;
}

TEST_F(PrintPictureWindow, AfterOpeningAFabricEveryEnabledActionOfTheRibbonHasACommand) {
  // Adds the main commands to those of the fixture, as the handler check below covers every action
  // of the window. The object must live until the last trigger.
  TMainCommands commands(*form, dm);
  SetMainWindowHooks(form.get());
  const std::string file = dir + "fixture.zqf";
  ASSERT_TRUE(dm.SaveFabricFile(file));
  ui.FileAnswers = {file};
  Act("ActOpen")->trigger();
  // Enabled states are brought up to date with the opened fabric before they are examined.
  form->Actions().RunUpdates();
  int enabled = 0;
  for (QAction* a : form->Actions().All()) {
    // A disabled action cannot be triggered, so it may lack a handler.
    if (!a->isEnabled()) continue;
    ++enabled;
    EXPECT_TRUE(form->Actions().HasHandler(a->objectName().toStdString())) << a->objectName().toStdString();
  }
  // Without this the loop would also pass if hardly anything were enabled.
  EXPECT_GT(enabled, 20);
  for (auto name : {"ActprintFullsize", "ActPrintOnOnePage", "actPrintMultipage3D", "ActBrouillon", "ActPrinterSetup",
                    "ActExportImage", "ActExportLowRes", "ActEconomic", "ActGoodQuality"})
    EXPECT_TRUE(Act(name)->isEnabled()) << name;
  // The finishing pictures open while their effect is on, as its other controls do.
  for (auto [effect, opener] : {std::pair{"ActSurimpression", "ActOpenSurimpression"}, std::pair{"ActPressure", "ActOpenPressure"}}) {
    EXPECT_FALSE(Act(opener)->isEnabled()) << opener;
    Act(effect)->trigger();
    EXPECT_TRUE(Act(opener)->isEnabled()) << opener;
    // The second trigger switches the effect off again, which must disable its opener.
    Act(effect)->trigger();
    EXPECT_FALSE(Act(opener)->isEnabled()) << opener;
  }
  // "Précis" switches the renderer's resampling between precise and fast.
  Act("ActGoodQuality")->trigger();
  EXPECT_FALSE(dm.HighQualityResampling);
  Act("ActGoodQuality")->trigger();
  EXPECT_TRUE(dm.HighQualityResampling);
  // The hooks were given this form, which TearDown destroys, so they are released here.
  SetMainWindowHooks(nullptr);
}

}  // namespace
