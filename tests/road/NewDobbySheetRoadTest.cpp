// The road of a new dobby fabric to its technical sheet: the new-fabric
// assistant, a drafting and the colour sequences typed at the keyboard, then
// "Imprimer" with the shipped sheet into a PDF file, read back with poppler's
// tools as the mill would read the paper.
#include <QApplication>
#include <QImage>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QListWidget>
#include <cstdlib>
#include <functional>
#include <regex>
#include <set>
#include <sstream>

#include "RoadFixture.h"
#include "../support/CommandOutput.h"
#include "assistants/ui/DobbyWF.h"
#include "assistants/ui/JacquardWF.h"
#include "assistants/ui/RentrageClavierF.h"
#include "dobby/ClavierF.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/UserInterface.h"
#include "reports/CadReportObjects.h"
#include "reports/ReportLanguage.h"
#include "reports/ReportObjects.h"
#include "reports/ReportTemplate.h"
#include "reports/ui/ChoixImpF.h"
#include "reports/ui/ReportCommands.h"
#include "frame/ui/UnitSpinEdit.h"
#include "../support/MissingInCI.h"

namespace {

std::string Quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

bool ToolPresent(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

// One word of `pdftotext -bbox`, in points from the page's top left.
struct TPdfWord {
  double X1, Y1, X2, Y2;
  std::string Text;
};
struct TPdfPage {
  double Width = 0, Height = 0;
  std::vector<TPdfWord> Words;
  std::string Line() const {
    std::string all;
    for (const auto& w : Words) all += w.Text + " ";
    return all;
  }
};

std::string Unescaped(std::string s) {
  for (auto [from, to] : {std::pair{"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}}) {
    for (std::size_t at; (at = s.find(from)) != std::string::npos;) s.replace(at, std::strlen(from), to);
  }
  return s;
}

std::vector<TPdfPage> ReadPdfWords(const std::string& pdf) {
  const std::string xml = CommandOutput("pdftotext -bbox " + Quoted(pdf) + " -");
  std::vector<TPdfPage> pages;
  static const std::regex page(R"re(<page width="([0-9.]+)" height="([0-9.]+)">)re");
  static const std::regex word(R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re");
  std::string rest = xml;
  while (true) {
    std::smatch p, w;
    const bool hasPage = std::regex_search(rest, p, page);
    const bool hasWord = std::regex_search(rest, w, word);
    if (!hasPage && !hasWord) break;
    if (hasPage && (!hasWord || p.position(0) < w.position(0))) {
      pages.push_back({std::stod(p[1]), std::stod(p[2]), {}});
      rest = p.suffix();
    } else {
      if (!pages.empty())
        pages.back().Words.push_back({std::stod(w[1]), std::stod(w[2]), std::stod(w[3]), std::stod(w[4]), Unescaped(w[5])});
      rest = w.suffix();
    }
  }
  return pages;
}

const TPdfWord* FindWord(const TPdfPage& page, const std::string& text, double below = -1) {
  for (const auto& w : page.Words)
    if (w.Text == text && w.Y1 > below) return &w;
  return nullptr;
}

// The words on the line of a label, right of it: the value the sheet prints there.
std::string ValueRightOf(const TPdfPage& page, const TPdfWord& label, double upTo) {
  std::string value;
  for (const auto& w : page.Words)
    if (w.X1 > label.X2 && w.X1 < upTo && std::abs((w.Y1 + w.Y2) / 2 - (label.Y1 + label.Y2) / 2) < 3)
      value += (value.empty() ? "" : " ") + w.Text;
  return value;
}

// Pixels of the page picture (72 dots per inch: one pixel a point) that are not paper.
int InkIn(const QImage& image, double x1, double y1, double x2, double y2) {
  int ink = 0;
  for (int y = std::max(0, int(y1)); y < std::min(image.height(), int(y2)); ++y)
    for (int x = std::max(0, int(x1)); x < std::min(image.width(), int(x2)); ++x)
      if (qGray(image.pixel(x, y)) < 200) ++ink;
  return ink;
}

// A caption of a drawing as the painter lays it down: its words' own width
// from the left, centre or right of its box, in tenths of a millimetre.
struct TDrawnCaption {
  std::string Text;
  double X1, Y1, X2, Y2;
};

std::vector<TDrawnCaption> DrawnCaptions(const TDisplayPage& page) {
  std::vector<TDrawnCaption> captions;
  for (const auto& i : page.Items) {
    if (i.Kind != TDisplayKind::Text || i.Text.empty()) continue;
    const double w = MeasureReportText(i.Text, i.Font) * 10 / ReportUnitsPerMm;
    const double x = i.Align == TTextAlign::Centre ? i.X + (i.W - w) / 2 : i.Align == TTextAlign::Right ? i.X + i.W - w : i.X;
    captions.push_back({i.Text, x, double(i.Y), x + w, double(i.Y + i.H)});
  }
  return captions;
}

// The captions of one drawing block that cross its box or another caption,
// each as a line of the list.
std::vector<std::string> MisplacedCaptions(const TReportObject& block, const TDisplayPage& drawn) {
  // A tenth of a millimetre of rounding between the measure and the placing.
  constexpr double Slack = 1;
  const double x1 = block.Box.X * 10 / ReportUnitsPerMm, y1 = block.Box.Y * 10 / ReportUnitsPerMm;
  const double x2 = x1 + block.Box.W * 10 / ReportUnitsPerMm, y2 = y1 + block.Box.H * 10 / ReportUnitsPerMm;
  const auto captions = DrawnCaptions(drawn);
  std::vector<std::string> found;
  const auto at = [](const TDrawnCaption& c) {
    std::ostringstream s;
    s << "\"" << c.Text << "\" (" << c.X1 << "," << c.Y1 << " - " << c.X2 << "," << c.Y2 << ")";
    return s.str();
  };
  for (std::size_t i = 0; i < captions.size(); ++i) {
    const auto& c = captions[i];
    if (c.X1 < x1 - Slack || c.X2 > x2 + Slack || c.Y1 < y1 - Slack || c.Y2 > y2 + Slack) {
      std::ostringstream s;
      s << block.Kind << " " << block.Name << ": " << at(c) << " runs past its block (" << x1 << "," << y1 << " - " << x2 << ","
        << y2 << ")";
      found.push_back(s.str());
    }
    for (std::size_t j = i + 1; j < captions.size(); ++j) {
      const auto& o = captions[j];
      if (std::min(c.X2, o.X2) - std::max(c.X1, o.X1) > Slack && std::min(c.Y2, o.Y2) - std::max(c.Y1, o.Y1) > Slack)
        found.push_back(block.Kind + " " + block.Name + ": " + at(c) + " runs into " + at(o));
    }
  }
  return found;
}

struct NewDobbySheetRoad : RoadFixture {
  // Runs step on the modal dialog the action opens, then ends it as Cancel
  // does unless the step closed it.
  template <class TDialog>
  void WithDialog(const char* action, std::function<void(TDialog&)> step) {
    bool reached = false;
    QTimer::singleShot(0, [&] {
      auto* d = qobject_cast<TDialog*>(QApplication::activeModalWidget());
      if (!d) {
        if (QWidget* w = QApplication::activeModalWidget()) {
          ADD_FAILURE() << action << " showed " << w->metaObject()->className();
          w->close();
        }
        return;
      }
      reached = true;
      step(*d);
      if (QApplication::activeModalWidget() == d) d->reject();
    });
    form->Actions().RunUpdates();
    Run(action);
    QApplication::processEvents();
    EXPECT_TRUE(reached) << action << " showed no " << TDialog::staticMetaObject.className();
  }
  bool PopplerPresent() {
    for (const char* tool : {"pdftotext", "pdftoppm"})
      if (!ToolPresent(tool)) {
        if (std::getenv("CI")) ADD_FAILURE() << tool << " is missing (poppler-utils)";
        return false;
      }
    return true;
  }

  // A weave of the new-fabric assistant (1: twill 2/2 on 4 shafts, 2: the
  // double twill on 8) at 28 ends/cm, then the drafting and the colour
  // sequences typed at the keyboard.
  void MakeFabric(int weave, const char* drafting, const char* warp, const char* weft, const std::string& shots) {
    WithDialog<TDobbyWizardFrom>("ActNewDobby", [&](TDobbyWizardFrom& w) {
      w.SetRGArmureIndex(weave);
      w.ChaineEdit->SetDisplayValue(28);
      w.TrameEdit->SetDisplayValue(24);
      KeepScreenshot(w, shots + "-new-fabric-assistant.png");
      w.GoBtn->click();
    });
    EXPECT_FALSE(dm.Doc().JacquardMode);
    WithDialog<TRentrageClavierForm>("ActRentrageKeybd", [&](TRentrageClavierForm& f) {
      f.Memo()->setPlainText(drafting);
      KeepScreenshot(f, shots + "-drafting-keyboard.png");
      f.OkButton()->click();
    });
    WithDialog<TClavier>("ActClavier", [&](TClavier& f) {
      f.Memo(TSequenceDirection::Warp)->setPlainText(warp);
      f.Memo(TSequenceDirection::Weft)->setPlainText(weft);
      KeepScreenshot(f, shots + "-sequences-keyboard.png");
      f.okbtnClick();
    });
    KeepScreenshot(*form, shots + "-fabric-in-window.png");
  }

  // "Imprimer" with a shipped sheet, the print dialog answered with a PDF
  // file; the pages read back, each checked to lie on its paper above its
  // footer, and kept as pictures.
  std::vector<TPdfPage> PrintSheet(const char* sheet, const std::string& shots) {
    TReportCommands* commands = FindReportCommands(form.get());
    EXPECT_NE(commands, nullptr);
    if (!commands) return {};
    const std::string pdf = dir + shots + ".pdf";
    int printDialogs = 0;
    commands->FrontEnd.PrinterSetup = [&](QPrinter& printer) {
      ++printDialogs;
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(QString::fromStdString(pdf));
      return true;
    };
    ui.Messages.clear();
    // Each drawing of the sheet drawn once more as it is filled, on a page of
    // its own, and its captions measured against its box and each other.
    std::set<std::string> misplaced;
    const auto fill = commands->Run.BeforePrint;
    commands->Run.BeforePrint = [&](TReportObject& object, TReportContext& context) {
      fill(object, context);
      if (!dynamic_cast<TCadPictureObject*>(&object)) return;
      TDisplayPage drawn;
      object.Draw(context, object.Box, drawn);
      for (auto& m : MisplacedCaptions(object, drawn)) misplaced.insert(std::move(m));
    };
    struct TFillBack {
      TReportCommands& Commands;
      std::function<void(TReportObject&, TReportContext&)> Fill;
      ~TFillBack() { Commands.Run.BeforePrint = Fill; }
    } fillBack{*commands, fill};
    WithDialog<TChoixImpForm>("ActImprimer", [&](TChoixImpForm& d) {
      auto found = d.FileListBox1()->findItems(QString::fromUtf8(sheet), Qt::MatchExactly);
      ASSERT_EQ(found.size(), 1) << sheet;
      d.FileListBox1()->setCurrentItem(found[0]);
      KeepScreenshot(d, shots + "-print-choice.png");
      d.OkBtn()->click();
    });
    EXPECT_EQ(printDialogs, 1);
    std::string list;
    for (const auto& m : misplaced) list += "  " + m + "\n";
    EXPECT_TRUE(misplaced.empty()) << sheet << ": " << misplaced.size() << " captions of its drawings out of place:\n" << list;
    // The fixture loads no colour profiles: the simulation pictures say so, and nothing else may be said.
    for (const auto& m : ui.Messages)
      if (m != LangText("IDS_1248")) ADD_FAILURE() << sheet << ": message: " << m;
    EXPECT_TRUE(FileExists(pdf)) << sheet;
    if (!FileExists(pdf)) return {};
    KeepArtifact(pdf, shots + ".pdf");

    const auto pages = ReadPdfWords(pdf);
    EXPECT_FALSE(pages.empty());
    ExpectCaptionsWhole(sheet, pages);
    ExpectWordsApart(sheet, pages);
    const std::string prefix = WEAVE_SCREENSHOT_DIR "/" + shots + "-page";
    std::filesystem::create_directories(WEAVE_SCREENSHOT_DIR);
    CommandOutput("pdftoppm -png -r 72 " + Quoted(pdf) + " " + Quoted(prefix));
    for (std::size_t p = 0; p < pages.size(); ++p) {
      const TPdfPage& page = pages[p];
      // Everything lies on the page and above the footer, which holds only its
      // own line; the footer is found by the product's name, which it prints in
      // every language (a Chinese word of its line stands higher in its font).
      const TPdfWord* printed = nullptr;
      for (const auto& w : page.Words)
        if (w.Text == "Vexa-Weave" && (!printed || w.Y1 > printed->Y1)) printed = &w;
      EXPECT_NE(printed, nullptr) << sheet << " page " << p + 1 << " has its footer";
      if (!printed) continue;
      const double footerTop = printed->Y1 - 1;
      for (const auto& w : page.Words) {
        EXPECT_TRUE(w.X1 >= 0 && w.Y1 >= 0 && w.X2 <= page.Width && w.Y2 <= page.Height)
            << sheet << " page " << p + 1 << ": \"" << w.Text << "\" at " << w.X1 << "," << w.Y1 << " - " << w.X2 << "," << w.Y2;
        const double middle = (w.Y1 + w.Y2) / 2;
        if (w.Y2 > footerTop && (middle < printed->Y1 || middle > printed->Y2))
          ADD_FAILURE() << sheet << " page " << p + 1 << ": \"" << w.Text << "\" at y " << w.Y1 << " runs into the footer at " << footerTop;
      }
      // The picture of the page: no drawing under the footer's line or in the bottom margin.
      const QImage image = PagePicture(prefix, p + 1);
      EXPECT_FALSE(image.isNull()) << prefix;
      if (image.isNull()) continue;
      int footerInk = InkIn(image, 0, footerTop, image.width(), image.height());
      for (const auto& w : page.Words)
        if (w.Y1 >= footerTop - 2) footerInk -= InkIn(image, w.X1 - 1, w.Y1 - 1, w.X2 + 1, w.Y2 + 1);
      EXPECT_LE(footerInk, 0) << sheet << " page " << p + 1 << ": a drawing runs into the footer";
    }
    return pages;
  }
  // Each caption of the sheet's template, in the sheet's language, is printed
  // whole: a label too long for its box would lose its last words. Compared
  // without blanks and in compatibility form, as the PDF's text may give a
  // Chinese character as its radical.
  void ExpectCaptionsWhole(const char* sheet, const std::vector<TPdfPage>& pages) {
    const auto plain = [](const std::string& t) {
      QString s = QString::fromStdString(t).normalized(QString::NormalizationForm_KC);
      s.remove(QRegularExpression("\\s"));
      return s;
    };
    std::string all;
    for (const auto& page : pages)
      for (const auto& w : page.Words) all += w.Text;
    const QString printed = plain(all);
    std::string file = IncludeTrailingSlash(dm.Settings.PrinterFolder) + sheet;
    if (!FileExists(file)) file = IncludeTrailingSlash(ResourcesFolder()) + "reports/" + sheet;
    TReportTemplate report;
    try {
      report = TReportTemplate::Load(file);
    } catch (const std::exception& e) {
      ADD_FAILURE() << file << ": " << e.what();
      return;
    }
    for (TReportObject* o : report.AllObjects()) {
      auto* memo = dynamic_cast<TReportMemo*>(o);
      if (!memo || memo->Text.empty() || memo->Text.find('[') != std::string::npos) continue;
      const std::string caption = SheetCaptionText(memo->Text);
      EXPECT_TRUE(printed.contains(plain(caption))) << sheet << ": the caption \"" << caption << "\" is not printed whole";
    }
  }
  // No word runs over another on its line: a text clipped at its box still
  // stands whole in the PDF, so a cut word reaches into its neighbour's.
  static void ExpectWordsApart(const char* sheet, const std::vector<TPdfPage>& pages) {
    for (std::size_t p = 0; p < pages.size(); ++p) {
      const auto& words = pages[p].Words;
      for (std::size_t i = 0; i < words.size(); ++i)
        for (std::size_t j = i + 1; j < words.size(); ++j) {
          const TPdfWord &a = words[i], &b = words[j];
          const double high = std::min(a.Y2, b.Y2) - std::max(a.Y1, b.Y1);
          const double wide = std::min(a.X2, b.X2) - std::max(a.X1, b.X1);
          if (high > 0.5 * std::min(a.Y2 - a.Y1, b.Y2 - b.Y1) && wide > 0.5)
            ADD_FAILURE() << sheet << " page " << p + 1 << ": \"" << a.Text << "\" and \"" << b.Text << "\" overlap by "
                          << wide << " pt at " << a.X1 << "," << a.Y1;
        }
    }
  }
  // pdftoppm numbers its pictures with as many digits as the last page needs.
  static QImage PagePicture(const std::string& prefix, std::size_t page) {
    for (const char* format : {"-%zu.png", "-%02zu.png", "-%03zu.png"}) {
      char suffix[32];
      std::snprintf(suffix, sizeof suffix, format, page);
      QImage image(QString::fromStdString(prefix + suffix));
      if (!image.isNull()) return image.convertToFormat(QImage::Format_RGB32);
    }
    return {};
  }
};

}  // namespace

TEST_F(NewDobbySheetRoad, TheSheetOfANewFabricFitsItsPageAndShowsWhatTheFabricIs) {
  if (!PopplerPresent()) WEAVE_SKIP_OR_FAIL_IN_CI("poppler-utils are missing");
  // A pointed drafting over the four shafts; three warp yarns, the weft takes A and C and leaves B unused.
  MakeFabric(1, "1,2,3,4,3,2", "12A4B2C", "8A4C", "sheet");
  EXPECT_EQ(dm.Doc().DraftingRepeat, 6);
  EXPECT_EQ(dm.Doc().WarpRepeat, 18);
  EXPECT_EQ(dm.Doc().WeftRepeat, 12);
  const auto pages = PrintSheet("Fiche technique.vrt", "sheet");
  ASSERT_FALSE(pages.empty());
  std::string all;
  for (const auto& page : pages) all += page.Line() + "\n";

  // The first page: the fields the sheet shows hold the fabric's values.
  const TPdfPage& first = pages[0];
  for (const char* heading : {"Dispositif chaîne", "Dispositif trame"}) {
    const std::string h = heading;
    EXPECT_NE(first.Line().find(h), std::string::npos) << heading << "\n" << first.Line();
  }
  const TPdfWord* armure = FindWord(first, "Armure");
  ASSERT_NE(armure, nullptr);
  EXPECT_EQ(ValueRightOf(first, *armure, armure->X1 + 180), "Serge 2/2");
  const TPdfWord* dessin = FindWord(first, "Dessin");
  ASSERT_NE(dessin, nullptr);
  EXPECT_FALSE(ValueRightOf(first, *dessin, dessin->X1 + 180).empty()) << "Dessin";
  std::string drafting;
  for (const auto& w : first.Words)
    if (w.Text == "Rentrage" && ValueRightOf(first, w, w.X1 + 100).rfind("en", 0) != 0) {
      drafting = ValueRightOf(first, w, w.X1 + 180);
      break;
    }
  EXPECT_EQ(drafting, "1,2,3,4,3,2") << "the drafting names itself";

  // The yarn tables: one row a yarn in use, named by its letter as the
  // sequences name it ("12A4B2C"); the unused weft B is no row.
  std::vector<std::string> rows;
  for (const auto& page : pages)
    for (const auto& number : page.Words) {
      if (number.Text != "N°") continue;
      // The cells under the heading, down to the next table or the footer.
      for (const auto& w : page.Words)
        if (std::abs(w.X1 - number.X1) < 2 && w.Y1 > number.Y2 && w.Text != "N°" && ValueRightOf(page, w, w.X1 + 100) == "White")
          rows.push_back(w.Text + " White");
      break;
    }
  EXPECT_EQ(rows, (std::vector<std::string>{"A White", "B White", "C White", "A White", "C White"}));
  EXPECT_EQ(all.find("Weft B"), std::string::npos) << "the unused weft is listed nowhere";
  EXPECT_NE(all.find("Coloris 1"), std::string::npos) << "colourways count from 1";
  EXPECT_NE(all.find("Article : Nouveau tissu 1"), std::string::npos);
  EXPECT_NE(all.find("Fil de trame"), std::string::npos);

  // The drawings' boxes hold their drawings.
  const QImage page1 = PagePicture(WEAVE_SCREENSHOT_DIR "/sheet-page", 1);
  for (const char* heading : {"Carte", "Mise"}) {
    const TPdfWord* h = FindWord(first, heading);
    ASSERT_NE(h, nullptr) << heading;
    EXPECT_GT(InkIn(page1, h->X1, h->Y2 + 2, h->X1 + 60, h->Y2 + 60), 50) << heading << " box is blank";
  }
}
TEST_F(NewDobbySheetRoad, TheOtherShippedSheetsFitTheirPagesAndNameTheYarnsInUse) {
  if (!PopplerPresent()) WEAVE_SKIP_OR_FAIL_IN_CI("poppler-utils are missing");
  MakeFabric(1, "1,2,3,4,3,2", "12A4B2C", "8A4C", "sheets");
  std::string colourSheet;
  for (const auto& page : PrintSheet("Fiche coloris.vrt", "colourway-sheet")) colourSheet += page.Line();
  for (const char* want : {"Coloris 1", "Chaîne A", "Chaîne B", "Chaîne C", "Trame A", "Trame C"})
    EXPECT_NE(colourSheet.find(want), std::string::npos) << want << "\n" << colourSheet;
  EXPECT_EQ(colourSheet.find("Trame B"), std::string::npos) << "the unused weft";
  std::string layout;
  for (const auto& page : PrintSheet("Disposition générale.vrt", "general-layout")) layout += page.Line();
  EXPECT_NE(layout.find("Article : Nouveau tissu 1 - Coloris 1"), std::string::npos) << layout;
  // Three warp rows and two weft rows, no empty "no pick" row.
  for (const char* want : {"A White", "B White", "C White"}) EXPECT_NE(layout.find(want), std::string::npos) << want;
  EXPECT_EQ(layout.find(LangText("IDS_1163")), std::string::npos) << layout;
  const std::string weftPart = layout.substr(layout.find(LangText("IDS_1164")));
  EXPECT_EQ(weftPart.find("B White"), std::string::npos) << "the unused weft\n" << weftPart;
}

TEST_F(NewDobbySheetRoad, ALargeFabricGoesOnOverTheNextPageInsteadOfIntoTheFooter) {
  if (!PopplerPresent()) WEAVE_SKIP_OR_FAIL_IN_CI("poppler-utils are missing");
  // Eight shafts list eight heddle lines and draw a wide drafting; long sequences.
  MakeFabric(2, "1,2,3,4,5,6,7,8,7,6,5,4,3,2", "6(4A2B3C1D)12E", "5(8A4C2D)3E", "large-sheet");
  EXPECT_EQ(dm.Doc().ShaftCount, 8);
  const auto pages = PrintSheet("Fiche technique.vrt", "large-sheet");
  ASSERT_GE(pages.size(), 2u);
  std::string all;
  for (const auto& page : pages) all += page.Line();
  for (const char* want : {"Dispositif chaîne", "Dispositif trame", "Fil de chaîne", "Fil de trame", "Lame 8"})
    EXPECT_NE(all.find(want), std::string::npos) << want;
  // The warp table begins at the foot of the first page and goes on at the
  // top of the second under its header row again.
  const std::string second = pages[1].Line();
  EXPECT_EQ(second.find("Fil de chaîne"), second.find("N°") + std::string("N° ").size()) << second;
}

// Yarn names as long as the tables hold (40 characters) and wider than
// their cell are printed whole, on their line, in the yarn tables of the
// technical and the colourway sheet.
TEST_F(NewDobbySheetRoad, LongYarnNamesArePrintedWholeInTheYarnTables) {
  if (!PopplerPresent()) WEAVE_SKIP_OR_FAIL_IN_CI("poppler-utils are missing");
  MakeFabric(1, "1,2,3,4,3,2", "12A4B2C", "8A4C", "long-names");
  const std::string warpName = "MOHAIR WOOL MÉLANGÉ WM MW BOUCLÉ MW.fil", weftName = "MOHAIR KID SOIE BOUCLETTE GRIS MOYEN.fil";
  dm.Doc().WarpYarnFiles[0][1] = warpName;
  dm.Doc().WeftYarnFiles[0][0] = weftName;
  const auto plain = [](const std::string& t) {
    std::string s;
    for (char c : t)
      if (c != ' ') s += c;
    return s;
  };
  // The technical sheet: the words of the name column, under its heading
  // ("Fil de chaîne", "Fil de trame") and left of the count's ("Titre").
  std::string column;
  for (const auto& page : PrintSheet("Fiche technique.vrt", "long-names-technical"))
    for (const auto& heading : page.Words) {
      if (heading.Text != "Titre") continue;
      const TPdfWord* fil = nullptr;
      for (const auto& w : page.Words)
        if (w.Text == "Fil" && std::abs(w.Y1 - heading.Y1) < 2 && w.X1 < heading.X1) fil = &w;
      ASSERT_NE(fil, nullptr) << page.Line();
      // Down to the next heading row or the page's end.
      double end = page.Height;
      for (const auto& w : page.Words)
        if (w.Text == "Titre" && w.Y1 > heading.Y2 && w.Y1 < end) end = w.Y1;
      for (const auto& w : page.Words)
        if (w.Y1 > heading.Y2 && w.Y2 < end && w.X1 >= fil->X1 - 1 && w.X2 <= heading.X1 + 1) column += w.Text;
    }
  for (const auto& name : {warpName, weftName}) EXPECT_NE(column.find(plain(name)), std::string::npos) << name << "\n" << column;
  std::string colourSheet;
  for (const auto& page : PrintSheet("Fiche coloris.vrt", "long-names-colourway")) colourSheet += page.Line();
  for (const auto& name : {warpName, weftName})
    EXPECT_NE(plain(colourSheet).find(plain(name)), std::string::npos) << name << "\n" << colourSheet;
}

namespace {

struct TSheetLanguage {
  int Number;
  const char* Code;
};
// The languages the program's flags offer; Italian and Portuguese read in English.
const TSheetLanguage SheetLanguages[] = {{1, "fr"}, {2, "en"}, {3, "de"}, {5, "es"}, {7, "tr"}, {8, "zh"}};

struct NewDobbySheetLanguages : NewDobbySheetRoad, ::testing::WithParamInterface<TSheetLanguage> {};

}  // namespace

// Every shipped dobby sheet in each language: on its pages above the footer,
// every caption of its drawings inside its block and clear of the others.
// The pages are kept as pictures, "<language>-<sheet>-page-<n>.png".
TEST_P(NewDobbySheetLanguages, EveryShippedSheetFitsItsPagesAndEachDrawingHoldsItsCaptions) {
  if (!PopplerPresent()) WEAVE_SKIP_OR_FAIL_IN_CI("poppler-utils are missing");
  const std::string code = GetParam().Code;
  dm.ChangeLanguage(GetParam().Number);
  MakeFabric(1, "1,2,3,4,3,2", "12A4B2C", "8A4C", code + "-sheets");
  // Yarn C on a second beam: the warp pattern totals each beam under its
  // list, and the beam table has two rows.
  dm.Doc().WarpBeams[2] = 1;
  // A yarn with a long name, which its row, patch and cells must hold.
  dm.Doc().WarpYarnFiles[0][1] = "Coton peigné retors deux bouts écru.fil";
  const std::pair<const char*, const char*> sheets[] = {
      {"Fiche technique.vrt", "technical"}, {"Fiche coloris.vrt", "colourway"}, {"Disposition générale.vrt", "general-layout"}};
  for (const auto& [sheet, shots] : sheets) {
    SCOPED_TRACE(sheet);
    EXPECT_FALSE(PrintSheet(sheet, code + "-" + shots).empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, NewDobbySheetLanguages, ::testing::ValuesIn(SheetLanguages),
                         [](const auto& info) { return std::string(info.param.Code); });
