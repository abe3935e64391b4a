// The road of a mill laying out its own sheets: "Personnaliser" of the print
// commands opens the report designer on the kind of template the two
// switches choose, and the colour picker's "Personnaliser" on its library
// sheet; the data sets are back to the single-fabric set afterwards.
#include <QAction>
#include <QTreeWidget>

#include "RoadFixture.h"
#include "colourtools/ui/ColourSheetPrint.h"
#include "colourtools/ui/PickerDialogs.h"
#include "platform/Files.h"
#include "reports/ui/ReportDesignerCommands.h"
#include "settings/SettingsFolders.h"

namespace {

// The two template folders differ, so the folder offered by the designer's open dialog tells which
// kind of template was chosen.
struct CustomisePrintingRoad : RoadFixture {
  std::string Sheets, MultiSheets;
  void Prepare() override {
    Sheets = dir + "sheets/";
    MultiSheets = dir + "multi/";
    dm.Settings.PrinterFolder = Sheets;
    dm.Settings.MultiFabricFolder = MultiSheets;
  }
  // The hook is global and the tests' lambdas capture their locals by reference, so it must be
  // cleared before another test can open a designer.
  ~CustomisePrintingRoad() override { ReportDesignerShown = nullptr; }

  static QStringList Tops(QTreeWidget* tree) {
    QStringList tops;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) tops << tree->topLevelItem(i)->text(0);
    return tops;
  }
};

}  // namespace

TEST_F(CustomisePrintingRoad, EachKindOpensTheDesignerOnItsDataAndFolder) {
  int shown = 0;
  QStringList data;
  TReportDataSetStates during;
  // Runs while the designer is up, the only time the switched data sets can be observed; the
  // results are copied out for the checks after the command.
  ReportDesignerShown = [&](TReportDesignerForm& designer) {
    ++shown;
    data = Tops(designer.DataTree());
    during = ReportDataSetStates();
    // An empty answer cancels the open dialog, whose folder is still recorded for the checks
    // below.
    ui.FileAnswers = {std::nullopt};
    designer.Action("ActOpen")->trigger();
    KeepScreenshot(designer, shown == 1 ? "designer-normal.png" : "designer-multi.png");
  };
  ASSERT_TRUE(Act("ActCustomizeNormal")->isChecked());
  Run("ActCustomizePrinting");
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(data, (QStringList{"Article", "Warp", "Weft", "Weaving Functions"}));
  EXPECT_FALSE(during.MultiFabric);
  ASSERT_FALSE(ui.FileDialogs.empty());
  EXPECT_EQ(ui.FileDialogs.back().Folder, Sheets);
  // Prepare only sets the path, so this shows the folder has been created by now.
  EXPECT_TRUE(DirectoryExists(Sheets));

  Run("ActCustomizeMultiFabric");
  EXPECT_TRUE(Act("ActCustomizeMultiFabric")->isChecked());
  EXPECT_FALSE(Act("ActCustomizeNormal")->isChecked());
  Run("ActCustomizePrinting");
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(data, (QStringList{"MultiFabric", "Weaving Functions"}));
  // The states are compared whole: the fourth flag being on is not enough, the first three must be
  // off as well.
  EXPECT_EQ(during, (TReportDataSetStates{false, false, false, true}));
  EXPECT_EQ(ui.FileDialogs.back().Folder, MultiSheets);
  EXPECT_EQ(ReportDataSetStates(), TReportDataSetStates{}) << "only the several-fabrics set is disabled afterwards";
}

TEST_F(CustomisePrintingRoad, ThePickersPersonnaliserOpensTheLibrarySheet) {
  std::string file;
  QStringList data;
  ReportDesignerShown = [&](TReportDesignerForm& designer) {
    // File name and data are copied out here so that they can be checked once the call has
    // returned.
    file = designer.FileName();
    data = Tops(designer.DataTree());
    KeepScreenshot(designer, "designer-colour-library.png");
  };
  CustomiseLibrarySheet(form.get());
  const std::string folder = TChoixImpFormColor::TemplateFolder(DocumentsFolder());
  // The expected path is built from the documents folder with the program's own helpers, so the
  // test follows a change in their naming.
  EXPECT_EQ(file, CustomLibrarySheetFile(folder));
  EXPECT_TRUE(FileExists(file));
  EXPECT_EQ(data, QStringList{"ColorXDataset"}) << "the sheet's own data, no weaving functions";
}
