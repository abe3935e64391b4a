/*
 * Drives the dialog that picks a report sheet and the colourways to print, reading back its two
 * lists, its OK button and its result. The run's ReportTemplateFile goes both ways: it must be set
 * before the form is built, since construction preselects the matching sheet or clears the path,
 * and OK writes the chosen path back.
 */
#include "reports/ui/ChoixImpF.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>

#include "ReportUiFixture.h"
#include "frame/FormTranslator.h"

namespace {

struct TChoiceCase : TReportUiCase {
  std::string Sheets = Folder + "sheets/";
  TChoiceCase() {
    ForceDirectories(Sheets);
    Dm.Settings.PrinterFolder = Sheets;
    WriteFileAtomic(Sheets + "Fiche.vrt", std::string("<report version=\"1\"><page/></report>"));
  }
  // The comparison is exact, case included. A missing sheet gives -1, which is also the list's
  // current row when it has none.
  int Row(TChoixImpForm& d, const char* name) {
    for (int i = 0; i < d.FileListBox1()->count(); ++i)
      if (d.FileListBox1()->item(i)->text() == name) return i;
    return -1;
  }
};

}  // namespace

TEST(ChoixImpForm, LastTemplateIsSelectedIgnoringCaseAndOnlyTheCurrentColourwayIsChecked) {
  TChoiceCase f;
  // Neither the folder nor the case matches the file on disk: the lookup goes by file name alone,
  // and OK then stores the full path under Sheets.
  f.Run.ReportTemplateFile = "/elsewhere/FICHE.VRT";
  TChoixImpForm d(f.Dm, f.Run);
  EXPECT_GE(f.Row(d, "Fiche technique.vrt"), 0) << "the shipped sheets are listed too";
  EXPECT_EQ(d.FileListBox1()->currentRow(), f.Row(d, "Fiche.vrt"));
  EXPECT_TRUE(d.OkBtn()->isEnabled());
  EXPECT_EQ(d.CheckedColourways(), (std::vector<bool>{false, false, true, false}));
  EXPECT_EQ(d.VARCBList()->item(0)->text().toStdString(), FormText("ChoixImpForm", "IDS_0", "Var : ") + "Coloris 0");
  d.OkBtn()->click();
  EXPECT_EQ(f.Run.ReportTemplateFile, f.Sheets + "Fiche.vrt");
  EXPECT_EQ(d.result(), QDialog::Accepted);
}

TEST(ChoixImpForm, RenamedLastTemplateIsForgottenAndOkWaitsForAChoice) {
  TChoiceCase f;
  f.Run.ReportTemplateFile = f.Sheets + "Old.vrt";
  TChoixImpForm d(f.Dm, f.Run);
  // Sheets holds no Old.vrt, so building the form has already emptied the path.
  EXPECT_TRUE(f.Run.ReportTemplateFile.empty());
  EXPECT_TRUE(d.FileListBox1()->selectedItems().isEmpty());
  EXPECT_FALSE(d.OkBtn()->isEnabled());
  d.FileListBox1()->setCurrentRow(f.Row(d, "Fiche coloris.vrt"));
  EXPECT_TRUE(d.OkBtn()->isEnabled());
  d.findChild<QPushButton*>("TousBtn")->click();
  EXPECT_EQ(d.CheckedColourways(), (std::vector<bool>(4, true)));
  d.findChild<QPushButton*>("AucunBtn")->click();
  EXPECT_EQ(d.CheckedColourways(), (std::vector<bool>(4, false)));
}

TEST(ChoixImpForm, AColourwayWithoutANameIsListedByItsNumber) {
  TChoiceCase f;
  f.Dm.Doc().ColourwayWeftNames[1].clear();
  TChoixImpForm d(f.Dm, f.Run);
  const std::string prefix = FormText("ChoixImpForm", "IDS_0", "Var : ");
  // The number shown is the index plus one, so index 1 reads "2".
  EXPECT_EQ(d.VARCBList()->item(1)->text().toStdString(), prefix + "2");
  EXPECT_EQ(d.VARCBList()->item(0)->text().toStdString(), prefix + "Coloris 0");
}
