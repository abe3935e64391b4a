/*
 * Exercises the report designer through the widgets a user touches: mouse and key events on the
 * canvas, editors in the inspector, the data tree, the palette and the actions. The helpers turn
 * report units into pixels for the simulated mouse and read words with their positions back from a
 * PDF, so the first test can compare a print before and after an edit of the layout. The tests
 * work on a TDesignerCase, which keeps its own copy of the technical sheet. Edits made in the
 * inspector are followed by processEvents before their result is read.
 */
#include "reports/ui/ReportDesignerF.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <regex>

#include "../../support/ScreenRun.h"
#include "ReportUiFixture.h"
#include "platform/Files.h"
#include "platform/Translation.h"
#include "reports/ui/ReportDesignerCommands.h"

namespace {

// One word of `pdftotext -bbox`, in points from the page's top left.
struct TWord {
  // Y grows downwards, so Y1 is the top edge and a larger Y1 stands lower on the page.
  double X1, Y1, X2, Y2;
  std::string Text;
};

// Has pdftotext write page 1 to its standard output and picks the words out with a pattern, in the
// order of the output. Output without a word element gives an empty list.
std::vector<TWord> FirstPageWords(const std::string& pdf) {
  const std::string xml = RunTool("pdftotext -bbox -f 1 -l 1 " + ShellQuoted(pdf) + " -");
  // The last group takes the text up to the next tag as it is written, so character entities stay
  // escaped.
  static const std::regex word(R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re");
  std::vector<TWord> words;
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), word); it != std::sregex_iterator(); ++it)
    words.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4]), (*it)[5]});
  return words;
}

// The result points into the vector passed in, which must outlive it. It is the first match whose
// top lies below belowY, or null; the default of -1 admits a word at the very top of the page.
const TWord* Find(const std::vector<TWord>& words, const std::string& text, double belowY = -1) {
  for (const auto& w : words)
    if (w.Text == text && w.Y1 > belowY) return &w;
  return nullptr;
}

// The path ends in a slash, so a file name can be appended directly. A folder that already exists
// is no error.
std::string Artifacts() {
  const std::string folder = std::string(WEAVE_ARTIFACT_DIR) + "/reports/";
  std::filesystem::create_directories(folder);
  return folder;
}

// Pending events run first, so that outstanding layout and paint work is in the picture.
void Screenshot(QWidget& w, const char* name) {
  QApplication::processEvents();
  std::filesystem::create_directories(WEAVE_SCREENSHOT_DIR);
  EXPECT_TRUE(w.grab().save(QString(WEAVE_SCREENSHOT_DIR) + "/" + name));
}

// sendEvent calls the handler directly, so its effect is there on return. The buttons argument is
// what is held after the event, which is why a release passes NoButton.
void Mouse(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButtons buttons = Qt::LeftButton) {
  QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

// Both ends go through ToPixels, so callers give distances in report units whatever the scale of
// the canvas. The move stops halfway once, giving the canvas a move in progress before the final
// position.
void Drag(TDesignCanvas* canvas, QPointF fromUnits, QPointF byUnits) {
  const QPointF from = canvas->ToPixels(fromUnits.x(), fromUnits.y());
  const QPointF to = canvas->ToPixels(fromUnits.x() + byUnits.x(), fromUnits.y() + byUnits.y());
  Mouse(canvas, QEvent::MouseButtonPress, from);
  Mouse(canvas, QEvent::MouseMove, (from + to) / 2);
  Mouse(canvas, QEvent::MouseMove, to);
  Mouse(canvas, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

void Click(TDesignCanvas* canvas, double x, double y) {
  const QPointF at = canvas->ToPixels(x, y);
  Mouse(canvas, QEvent::MouseButtonPress, at);
  Mouse(canvas, QEvent::MouseButtonRelease, at, Qt::NoButton);
}

// A child matches by its shown caption or by the key stored under UserRole, so "care" finds the
// palette entry whatever caption it shows. Null when no group with that caption has such a child.
QTreeWidgetItem* TreeItem(QTreeWidget* tree, const QString& top, const QString& child) {
  for (int i = 0; i < tree->topLevelItemCount(); ++i) {
    QTreeWidgetItem* t = tree->topLevelItem(i);
    if (t->text(0) != top) continue;
    for (int j = 0; j < t->childCount(); ++j)
      if (t->child(j)->text(0) == child || t->child(j)->data(0, Qt::UserRole).toString() == child) return t->child(j);
  }
  return nullptr;
}

// The order of the members matters: Sheet is built from Sheets, and Sheets from the base's Folder.
struct TDesignerCase : TReportUiCase {
  std::string Sheets = Folder + "sheets/";
  std::string Sheet = Sheets + "Fiche technique.vrt";
  TReportCommands Commands{Dm, nullptr};
  TDesignerCase() {
    std::filesystem::create_directories(Sheets);
    // The tests save over this copy, so the sheet in the resources folder stays unchanged.
    std::filesystem::copy_file(std::string(WEAVE_RESOURCES_DIR) + "/reports/Fiche technique.vrt", Sheet);
    Dm.Settings.PrinterFolder = Sheets;
  }
  // The sheet of the first colourway as a PDF, through the print run.
  std::string RunToPdf(const std::string& templateFile, const std::string& pdf) {
    // Stands in for the dialog that asks for the sheet. The path is captured by value because the
    // function stays in FrontEnd after this method has returned.
    FrontEnd.Chooser = [templateFile](TReportRun&) {
      return std::optional<TSheetChoice>(TSheetChoice{templateFile, {true, false, false, false}});
    };
    Run.RunFabricReport(ReportPreview);
    EXPECT_NE(FrontEnd.Preview(), nullptr) << (Ui.Messages.empty() ? "" : Ui.Messages.back());
    // EXPECT_NE does not leave the method, so this return keeps the lines below from using a null
    // preview. The caller then gets an empty path.
    if (!FrontEnd.Preview()) return {};
    EXPECT_TRUE(WriteReportPdf(FrontEnd.Preview()->Report(), pdf));
    // Closed and the events run, so that a second print run does not meet the preview of the
    // first.
    FrontEnd.Preview()->close();
    QApplication::processEvents();
    return pdf;
  }
};

}  // namespace

TEST(ReportDesignerForm, ALayoutMadeWithTheMouseIsWhatTheNextPrintFollows) {
  // The positions are read with pdftotext, so the test depends on the Poppler tools.
  REQUIRE_POPPLER();
  TDesignerCase f;
  // Printed before the designer opens the file, because Save later writes over the same sheet.
  const auto before = FirstPageWords(f.RunToPdf(f.Sheet, Artifacts() + "designer-before.pdf"));

  TReportDesignerForm form(FabricReportDesignerSetup(f.Dm, f.Commands, TReportDesignKind::Normal));
  form.show();
  EXPECT_TRUE(form.FileName().empty()) << "the designer starts on a new template";
  f.Ui.FileAnswers = {f.Sheet};
  form.Action("ActOpen")->trigger();
  ASSERT_EQ(f.Ui.FileDialogs.size(), 1u);
  EXPECT_EQ(f.Ui.FileDialogs[0].Folder, f.Sheets) << "Open starts in the printer folder";
  ASSERT_EQ(form.FileName(), f.Sheet);
  QApplication::processEvents();
  Screenshot(form, "report-designer-technical-sheet.png");

  // The title moves 40 units right and 8 down with the mouse.
  TReportDesigner& d = form.Designer();
  TDesignCanvas* canvas = form.Canvas();
  // The press lands 14 units below the top of the first band, inside the title.
  Drag(canvas, {300, d.BandTop(0) + 14}, {40, 8});
  ASSERT_EQ(d.Selection().size(), 1u);
  EXPECT_EQ(d.Object(d.Selection().front()).Text, "Fiche technique");
  // The title stood at 0, 0, so its new position equals the distance dragged.
  EXPECT_EQ(d.Object(d.Selection().front()).Get("x"), "40");
  EXPECT_EQ(d.Object(d.Selection().front()).Get("y"), "8");

  // Its text is typed in the inspector and taken when the editor is left.
  auto* text = form.Inspector()->findChild<QPlainTextEdit*>("Prop_#text");
  ASSERT_NE(text, nullptr);
  text->setPlainText("Fiche technique maison");
  QFocusEvent out(QEvent::FocusOut);
  QApplication::sendEvent(text, &out);
  // The edit is taken from the event queue, not while the focus event is being handled, so the
  // object has its new text only after this call.
  QApplication::processEvents();
  EXPECT_EQ(d.Object(d.Selection().front()).Text, "Fiche technique maison");

  // A data field from the tree at the place clicked in the master band.
  Click(canvas, 400, d.BandTop(1) + 340);
  EXPECT_EQ(form.CurrentBand(), 1);
  QTreeWidgetItem* name = TreeItem(form.DataTree(), "Article", "Name");
  ASSERT_NE(name, nullptr);
  // The signal is emitted directly, which spares finding the item's rectangle in the tree.
  emit form.DataTree()->itemDoubleClicked(name, 0);
  ASSERT_EQ(d.Selection().size(), 1u);
  EXPECT_EQ(d.Object(d.Selection().front()).Text, "[Article.\"Name\"]");

  // A care-labelling object from the palette, with its notice.
  QTreeWidgetItem* care = TreeItem(form.Palette(), "CAD Objects", "care");
  ASSERT_NE(care, nullptr);
  // A click in the palette only arms the kind. The next click on the canvas places the object
  // there and disarms the kind again.
  emit form.Palette()->itemClicked(care, 0);
  EXPECT_EQ(form.ArmedKind(), "care");
  // Cleared so that the count below covers the notice alone.
  f.Ui.Messages.clear();
  Click(canvas, 600, d.BandTop(1) + 336);
  ASSERT_EQ(f.Ui.Messages.size(), 1u);
  EXPECT_NE(f.Ui.Messages[0].find("PROPRIÉTÉ DE GINETEX"), std::string::npos) << f.Ui.Messages[0];
  ASSERT_EQ(d.Selection().size(), 1u);
  EXPECT_EQ(d.Object(d.Selection().front()).Element, "care");
  EXPECT_TRUE(form.ArmedKind().empty());
  Screenshot(form, "report-designer-edited.png");

  form.Action("ActSave")->trigger();
  EXPECT_FALSE(d.Modified());
  EXPECT_EQ(f.Ui.FileDialogs.size(), 1u) << "Save writes the open file without asking";
  form.close();

  const auto after = FirstPageWords(f.RunToPdf(f.Sheet, Artifacts() + "designer-after.pdf"));
  // The new title, centred 40 units (30 points) further right and 6 points lower.
  const TWord *oldFiche = Find(before, "Fiche"), *oldTechnique = Find(before, "technique");
  const TWord *fiche = Find(after, "Fiche"), *maison = Find(after, "maison");
  ASSERT_TRUE(oldFiche && oldTechnique && fiche && maison);
  // The new text is longer, so its left edge alone would not show the shift. The middle between
  // the left of the first word and the right of the last moves by the shift only: 40 units at 0.75
  // point are 30 points.
  EXPECT_NEAR((fiche->X1 + maison->X2) / 2, (oldFiche->X1 + oldTechnique->X2) / 2 + 30, 1.5);
  EXPECT_NEAR(fiche->Y1, oldFiche->Y1 + 6, 1);
  // The field prints the fabric's name where it was dropped: 32 units above
  // the "Rentrage" caption that stands at 372 in the band.
  const TWord* caption = Find(after, "Rentrage", fiche->Y1 + 300);
  ASSERT_NE(caption, nullptr);
  bool found = false;
  // The click was at 340 and the caption stands at 372, so the word must start 32 * 0.75 = 24
  // points above the caption. Across, 28.35 + 402 * 0.75 gives 329.85 points. Both may be off by
  // less than 2 points.
  for (const auto& w : after)
    if (w.Text == "Demo" && std::abs(w.Y1 - (caption->Y1 - 32 * 0.75)) < 2 && std::abs(w.X1 - (28.35 + 402 * 0.75)) < 2)
      found = true;
  EXPECT_TRUE(found) << "no Demo at the field's place";
}

TEST(ReportDesignerForm, ASavedTemplateLoadsAgainObjectByObject) {
  TDesignerCase f;
  TReportDesignerForm form(FabricReportDesignerSetup(f.Dm, f.Commands, TReportDesignKind::Normal));
  ASSERT_TRUE(form.OpenFile(f.Sheet));
  // A copy by value, so the nudge below leaves it as the state to compare with.
  const TDesignTemplate shipped = form.Designer().Template();
  form.Designer().SelectAll();
  // All objects move, so the comparison after loading covers a changed position in each of them.
  form.Designer().Nudge(1, 1, false, false);
  const std::string copy = f.Sheets + "Copie.vrt";
  f.Ui.FileAnswers = {copy};
  form.Action("ActSaveAs")->trigger();
  ASSERT_EQ(form.FileName(), copy);
  // The first check shows that the file holds what the designer shows, the second that the
  // comparison can tell the nudged layout from the shipped one.
  EXPECT_EQ(TDesignTemplate::Load(copy), form.Designer().Template());
  EXPECT_NE(TDesignTemplate::Load(copy), shipped);
  // One undo takes back the nudge of the whole selection, and Save As has not emptied the undo
  // history.
  form.Action("ActUndo")->trigger();
  EXPECT_EQ(form.Designer().Template(), shipped);
}

TEST(ReportDesignerForm, ATemplateItCannotRepresentIsRefusedAndLeftAsItWas) {
  TDesignerCase f;
  TReportDesignerForm form(FabricReportDesignerSetup(f.Dm, f.Commands, TReportDesignKind::Normal));
  ASSERT_TRUE(form.OpenFile(f.Sheet));
  const TDesignTemplate open = form.Designer().Template();
  const std::string odd = f.Sheets + "Commentaire.vrt";
  // The XML comment inside the band is what the designer cannot represent. The message has to name
  // it.
  const std::string text =
      "<report version=\"1\"><page name=\"P\"><band kind=\"PageHeader\" name=\"H\" height=\"30\">"
      "<!-- the mill's note --><memo w=\"100\" h=\"18\">A</memo></band></page></report>";
  ASSERT_TRUE(WriteFileAtomic(odd, std::string_view(text)));
  f.Ui.Messages.clear();
  // A refused file must change nothing: the open template, the file name of the form and the text
  // on disk are compared with their state before the call.
  EXPECT_FALSE(form.OpenFile(odd));
  ASSERT_EQ(f.Ui.Messages.size(), 1u);
  EXPECT_NE(f.Ui.Messages[0].find("comment"), std::string::npos) << f.Ui.Messages[0];
  EXPECT_EQ(form.Designer().Template(), open);
  EXPECT_EQ(form.FileName(), f.Sheet);
  EXPECT_EQ(ReadFileText(odd), text);
}

TEST(ReportDesignerForm, PreviewRunsTheLayoutOnTheOpenFabricInsideTheDesigner) {
  TDesignerCase f;
  // Held by a pointer so that the test can destroy the designer while its preview is open. The
  // reference below is valid only until that reset.
  auto owned = std::make_unique<TReportDesignerForm>(FabricReportDesignerSetup(f.Dm, f.Commands, TReportDesignKind::Normal));
  TReportDesignerForm& form = *owned;
  form.show();
  ASSERT_TRUE(form.OpenFile(f.Sheet));
  // EditProperty takes no object, it works on the selection, so the title is selected first.
  form.Designer().Select({{0, 0}});
  form.EditProperty("#text", "Essai d'aperçu");
  form.Action("ActPreview")->trigger();
  TCustPreviewForm* preview = f.Commands.FrontEnd.Preview();
  ASSERT_NE(preview, nullptr) << (f.Ui.Messages.empty() ? "" : f.Ui.Messages.back());
  EXPECT_EQ(preview->parentWidget(), &form) << "the preview takes input over the modal designer";
  EXPECT_EQ(preview->Report().Pages.size(), 1u) << "the current colourway only";
  EXPECT_EQ(ReadFileText(f.Sheet)->find("Essai"), std::string::npos) << "the preview saves nothing";
  preview->close();
  QApplication::processEvents();
  EXPECT_EQ(f.Commands.FrontEnd.Preview(), nullptr);
  // A preview still open when the designer ends gives the tables back with it.
  form.Action("ActPreview")->trigger();
  ASSERT_NE(f.Commands.FrontEnd.Preview(), nullptr);
  // The tables stay filled as long as the preview is open, which makes the check after the reset
  // meaningful.
  EXPECT_FALSE(f.TablesEmpty());
  owned.reset();
  EXPECT_EQ(f.Commands.FrontEnd.Preview(), nullptr);
  EXPECT_TRUE(f.TablesEmpty());
}

TEST(ReportDesignerForm, ListsTheRunsDataAndTheWeavingFunctionsWithTheirDeclarations) {
  TDesignerCase f;
  TReportDesignerForm normal(FabricReportDesignerSetup(f.Dm, f.Commands, TReportDesignKind::Normal));
  QTreeWidget* tree = normal.DataTree();
  QStringList tops;
  // The captions are gathered in order, so an extra, missing or moved group fails the comparison.
  for (int i = 0; i < tree->topLevelItemCount(); ++i) tops << tree->topLevelItem(i)->text(0);
  EXPECT_EQ(tops, (QStringList{"Article", "Warp", "Weft", "Weaving Functions"}));
  QTreeWidgetItem* reed = TreeItem(tree, "Weaving Functions", "GetReedOccupation");
  ASSERT_NE(reed, nullptr);
  // Column 1 holds the declaration; the description is in the tooltip of column 0.
  EXPECT_EQ(reed->text(1), "function GetReedOccupation(AirGap:extended): extended");
  EXPECT_EQ(TreeItem(tree, "Weaving Functions", "GetArticleWeavability")->toolTip(0), "Return Fabric Weavability");

  TReportDesignerForm multi(FabricReportDesignerSetup(f.Dm, f.Commands, TReportDesignKind::MultiFabric));
  EXPECT_EQ(multi.DataTree()->topLevelItem(0)->text(0), "MultiFabric");
  // A performance code shows its own notice.
  f.Ui.Messages.clear();
  // Inserted by a direct call, without palette or mouse, so the notice belongs to the insertion
  // itself.
  multi.InsertObject("performancecode", 0, {});
  ASSERT_EQ(f.Ui.Messages.size(), 1u);
  EXPECT_NE(f.Ui.Messages[0].find("PREMIERE VISION"), std::string::npos);
}

TEST(ReportDesignerForm, TheInspectorEditsWhatTheEngineReads) {
  TDesignerCase f;
  TReportDesignerForm form(FabricReportDesignerSetup(f.Dm, f.Commands, TReportDesignKind::Normal));
  form.show();
  ASSERT_TRUE(form.OpenFile(f.Sheet));
  // The reference is used again after the edits. They change properties only and add or remove no
  // object, so it still names this field.
  const TDesignRef ref = form.InsertDataField("Article", "Name", 1, 400, 340);
  // Editors are found by "Prop_" and the property key. Here #field and #format both end up inside
  // the text of the object, while bold and align are attributes of their own.
  auto* field = form.Inspector()->findChild<QComboBox*>("Prop_#field");
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->currentText(), "Article.Name");
  field->setCurrentText("Article.RawWidth");
  QApplication::processEvents();
  // Each editor is looked up after the previous edit's events have run, so no pointer is kept
  // across a refresh of the inspector.
  auto* format = form.Inspector()->findChild<QLineEdit*>("Prop_#format");
  ASSERT_NE(format, nullptr);
  format->setText("2");
  // setText does not emit editingFinished as leaving the field or pressing Enter would, so the
  // test emits it.
  emit format->editingFinished();
  QApplication::processEvents();
  auto* bold = form.Inspector()->findChild<QCheckBox*>("Prop_bold");
  ASSERT_NE(bold, nullptr);
  bold->setChecked(true);
  QApplication::processEvents();
  auto* align = form.Inspector()->findChild<QComboBox*>("Prop_align");
  ASSERT_NE(align, nullptr);
  EXPECT_EQ(align->currentText(), "Gauche") << "the choice in the language";
  align->setCurrentText("Droite");
  QApplication::processEvents();
  const TDesignNode& o = form.Designer().Object(ref);
  // The field choice gives the name in quotes and the format follows the colon.
  EXPECT_EQ(o.Text, "[Article.\"RawWidth\":2]");
  EXPECT_TRUE(o.Flag("bold"));
  EXPECT_EQ(o.Get("align"), "right");
  // Each edit is one step back.
  form.Action("ActUndo")->trigger();
  // The undo removes the attribute instead of writing "left". The editor showed "Gauche" while the
  // object had no align at all.
  EXPECT_FALSE(form.Designer().Object(ref).Has("align"));
}

TEST(ReportDesignerForm, TheInspectorNamesThePropertiesInTheLanguageAndKeepsTheTemplatesKeys) {
  // The translation store is shared by the whole process, so the language has to be put back even
  // when an ASSERT leaves the test early. Declared first, the guard is destroyed last, after the
  // form.
  struct TLanguageGuard {
    ~TLanguageGuard() { TTranslationStore::Instance().SetLanguage(1); }
  } guard;
  // Set before the form is built, so its captions are made in German from the start.
  TTranslationStore::Instance().SetLanguage(3);
  TDesignerCase f;
  TReportDesignerForm form(FabricReportDesignerSetup(f.Dm, f.Commands, TReportDesignKind::Normal));
  form.show();
  ASSERT_TRUE(form.OpenFile(f.Sheet));
  auto* layout = qobject_cast<QFormLayout*>(form.Inspector()->findChild<QFormLayout*>());
  ASSERT_NE(layout, nullptr);
  // Finds the caption standing beside the editor of a key. A missing editor or label comes back as
  // text, so a failed comparison says which of the two is absent.
  const auto caption = [&](const char* key) -> std::string {
    auto* editor = form.Inspector()->findChild<QWidget*>(QString("Prop_") + key);
    if (!editor) return "no editor";
    auto* label = qobject_cast<QLabel*>(layout->labelForField(editor));
    return label ? label->text().toStdString() : "no label";
  };
  const auto title = [&] { return form.Inspector()->findChild<QLabel*>("InspectorTitle")->text().toStdString(); };

  const TDesignRef memo = form.InsertDataField("Article", "Name", 1, 400, 340);
  EXPECT_EQ(title(), "Text");
  const struct {
    const char* key;
    const char* german;
  } memoRows[] = {{"name", "Name"},       {"x", "Links"},          {"#field", "Datenfeld"}, {"#format", "Format"},
                  {"size", "Schriftgröße"}, {"color", "Schriftfarbe"}, {"valign", "Vertikale Ausrichtung"},
                  {"wordwrap", "Zeilenumbruch"}};
  for (const auto& row : memoRows) EXPECT_EQ(caption(row.key), row.german) << row.key;
  // The edit still goes to the template's own key.
  auto* bold = form.Inspector()->findChild<QCheckBox*>("Prop_bold");
  ASSERT_NE(bold, nullptr);
  EXPECT_EQ(caption("bold"), "Fett");
  bold->setChecked(true);
  QApplication::processEvents();
  EXPECT_TRUE(form.Designer().Object(memo).Flag("bold"));

  form.InsertObject("line", 1, {10, 10, 100, 0});
  EXPECT_EQ(caption("color"), "Linienfarbe") << "a line's colour is not a font's";
  EXPECT_EQ(caption("width"), "Linienbreite");
  form.InsertObject("heddlestext", 1, {10, 30, 100, 50});
  EXPECT_EQ(title(), "Litzenliste");
  form.InsertObject("drafting", 1, {10, 90, 100, 50});
  EXPECT_EQ(title(), "Einzug");
  EXPECT_EQ(caption("printselvedges"), "Webkanten drucken");

  // With nothing selected the inspector shows the current band, and the page's properties under
  // keys that start with "page:".
  form.Designer().Select({});
  form.SetCurrentBand(1);
  // The selection was changed on the designer directly, so the form is told to bring its inspector
  // up to date.
  form.Refresh();
  EXPECT_EQ(caption("link"), "Verknüpfungsfeld");
  EXPECT_EQ(caption("newpage"), "Neue Seite beginnen");
  EXPECT_EQ(caption("page:left"), "Linker Rand (mm)");
}

TEST(ReportDesignerForm, FollowsAChangeOfLanguageWhileOpenAndShowsTheChoicesInIt) {
  struct TLanguageGuard {
    ~TLanguageGuard() { TTranslationStore::Instance().SetLanguage(1); }
  } guard;
  TDesignerCase f;
  TReportDesignerForm form(FabricReportDesignerSetup(f.Dm, f.Commands, TReportDesignKind::Normal));
  form.show();
  ASSERT_TRUE(form.OpenFile(f.Sheet));
  const TDesignRef memo = form.InsertDataField("Article", "Name", 1, 400, 340);
  // Looked up anew on each call, because a change of language may replace the editors.
  const auto align = [&] { return form.Inspector()->findChild<QComboBox*>("Prop_align"); };
  const auto items = [&](QComboBox* c) {
    std::vector<std::string> t;
    for (int i = 0; i < c->count(); ++i) t.push_back(c->itemText(i).toStdString());
    return t;
  };
  TTranslationStore::Instance().SetLanguage(3);
  // No events are run after SetLanguage: the open form has to follow within that call.
  ASSERT_NE(align(), nullptr);
  EXPECT_EQ(items(align()), (std::vector<std::string>{"Links", "Mitte", "Rechts", "Blocksatz"}));
  EXPECT_EQ(form.Action("ActUndo")->text().toStdString(), "Rückgängig");
  align()->setCurrentText("Rechts");
  QApplication::processEvents();
  EXPECT_EQ(form.Designer().Object(memo).Get("align"), "right") << "the template keeps its key";

  TTranslationStore::Instance().SetLanguage(8);
  // The choice made under its German caption is still selected and now shows its Chinese one.
  EXPECT_EQ(align()->currentText().toStdString(), "右");
  EXPECT_EQ(items(align()), (std::vector<std::string>{"左", "居中", "右", "两端对齐"}));
  EXPECT_EQ(form.Action("ActUndo")->text().toStdString(), "撤销");
  align()->setCurrentText("居中");
  QApplication::processEvents();
  EXPECT_EQ(form.Designer().Object(memo).Get("align"), "centre");
}

TEST(ReportDesignerForm, ATextTypedGoesToItsObjectWhenTheClickThatEndsItSelectsAnother) {
  TDesignerCase f;
  TReportDesignerForm form(FabricReportDesignerSetup(f.Dm, f.Commands, TReportDesignKind::Normal));
  form.show();
  ASSERT_TRUE(form.OpenFile(f.Sheet));
  TReportDesigner& d = form.Designer();
  d.Select({{0, 0}});
  form.Refresh();
  auto* text = form.Inspector()->findChild<QPlainTextEdit*>("Prop_#text");
  ASSERT_NE(text, nullptr);
  // The object selected here is the title. Its edit must reach it even though the selection
  // changes before the event queue runs.
  text->setPlainText("Titre");
  QFocusEvent out(QEvent::FocusOut);
  QApplication::sendEvent(text, &out);
  // The click on another object comes before the edit is taken.
  Click(form.Canvas(), 10, d.BandTop(1) + 40);
  QApplication::processEvents();
  EXPECT_EQ(d.Object({0, 0}).Text, "Titre");
  ASSERT_EQ(d.Selection().size(), 1u);
  EXPECT_EQ(d.Object(d.Selection().front()).Text, "Armure");
  // The arrow keys move what is selected now.
  QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
  QApplication::sendEvent(form.Canvas(), &right);
  EXPECT_EQ(d.Object(d.Selection().front()).Get("x"), "1");
  // With Shift and Ctrl held the same key changes the width instead of the position.
  QKeyEvent wider(QEvent::KeyPress, Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier);
  QApplication::sendEvent(form.Canvas(), &wider);
  EXPECT_EQ(d.Object(d.Selection().front()).Get("w"), "134");
}

TEST(ReportDesignerForm, TheSeveralFabricsPreviewWaitsForTheOpenFabricToBeSaved) {
  TDesignerCase f;
  TReportDesignerForm form(FabricReportDesignerSetup(f.Dm, f.Commands, TReportDesignKind::MultiFabric));
  f.Ui.Messages.clear();
  // The fabric of this case has not been saved, so the command ends in one message and no preview
  // opens.
  form.Action("ActPreview")->trigger();
  ASSERT_EQ(f.Ui.Messages.size(), 1u);
  // Either the French or the English wording will do.
  EXPECT_TRUE(f.Ui.Messages[0].find("enregistré") != std::string::npos || f.Ui.Messages[0].find("saved") != std::string::npos)
      << f.Ui.Messages[0];
  EXPECT_EQ(f.Commands.FrontEnd.Preview(), nullptr);
}

// The designer, laid out for 1280 x 860, opens within a screen of 1280 x 720.
TEST(ReportDesignerForm, OpensWithinASmallScreen) {
  // Where the small screen is not to be had, the test ends here without checking anything.
  if (!OnScreenOf(1280, 720)) return;
  TDesignerCase f;
  TReportDesignerForm form(FabricReportDesignerSetup(f.Dm, f.Commands, TReportDesignKind::Normal));
  form.show();
  QApplication::processEvents();
  EXPECT_TRUE(FitsWithTitleBar(form)) << form.frameGeometry().x() << "," << form.frameGeometry().y() << " " << form.width() << " x " << form.height();
  form.close();
}
