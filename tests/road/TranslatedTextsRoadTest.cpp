// A designer who works in French, German or Chinese: the colourway tool
// bar's caption, the titles of the fabric and picture dialogs, the weave
// library's search box and button, the main window's panels and the tool
// windows speak the language chosen, not the French or English the window
// was built with.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <algorithm>
#include <string>

#include "RoadFixture.h"
#include "assistants/ui/AnalyseF.h"
#include "assistants/ui/DepavageF.h"
#include "assistants/ui/DobbyWF.h"
#include "assistants/ui/JacqWizardF.h"
#include "assistants/ui/LattageClavierF.h"
#include "assistants/ui/RentrageF.h"
#include "assistants/ui/JacquardWF.h"
#include "assistants/ui/ScanF.h"
#include "colour/CMProfile.h"
#include "colourtools/ui/CPickerF.h"
#include "dobby/DegSeqF.h"
#include "dobby/SelectionDialogsF.h"
#include "dobby/TechDialogsF.h"
#include "dobby/DobImportF.h"
#include "frame/ui/FineTrackBar.h"
#include "frame/ui/TrackBarForm.h"
#include "jacquard/ui/FlipWeaveF.h"
#include "frame/ui/Ribbon.h"
#include "frame/ui/RibbonGroup.h"
#include "catalogue/ui/MultiFabricF.h"
#include "production/ui/CentrageF.h"
#include "production/ui/ComPortSetupF.h"
#include "production/ui/ClassicF.h"
#include "production/ui/FunctionsF.h"
#include "assistants/ui/EpongeF.h"
#include "assistants/ui/RandomF.h"
#include "assistants/ui/PictureSizeDialogsF.h"
#include "colourtools/ui/ADjustF.h"
#include "production/ui/JacquardExport.h"
#include "assistants/ui/BlanketF.h"
#include "platform/Files.h"
#include "colourtools/ui/PickerDialogs.h"
#include "colourtools/ui/PickerMeasurePage.h"
#include "frame/ui/FormProgress.h"
#include "jacquard/ui/JacquardF.h"
#include <QMenu>

namespace {

// One row is one run of the test. Language is the number handed to dm.ChangeLanguage, Code names
// both the test instance and its screenshot, and the remaining fields are compared character for
// character as UTF-8.
struct TTranslatedTextsCase {
  int Language;
  const char* Code;
  // The trailing space in the table's values belongs to the prefix: the test appends the
  // colourway's name directly, so without it the expected caption would run the two words
  // together.
  const char* Colourway;  // the caption's prefix, before the colourway's name
  const char* SaveFabric;
  const char* OpenFabric;
  const char* OpenPicture;
  const char* WeaveName;
  const char* WeaveSearch;  // the hint of the weave library's search button
};
const TTranslatedTextsCase TranslatedTexts[] = {
    {1, "fr", "Variante ", "Sauver un tissu", "Ouvrir un tissu", "Ouvrir une image", "Nom", "Recherche d'Armures"},
    {3, "de", "Farbstellung ", "Gewebe speichern", "Gewebe öffnen", "Bild öffnen", "Name", "Bindungssuche"},
    {8, "zh", "配色 ", "保存织物", "打开织物", "打开图像", "名称", "组织搜索"},
};

// A road with the colour profiles the colour windows need, which leaves the
// new-fabric assistants to open as they do for the roads after it.
struct ProfiledRoad : RoadFixture {
  // A profile that is already set is kept, so the file is opened only when DisplayProfile is
  // empty. The check comes last because it has to cover both cases.
  void Prepare() override {
    if (!DisplayProfile) DisplayProfile = OpenCMProfile(WEAVE_BUILD_RESOURCES_DIR "/colour/CMProfileStandard.cmp");
    // The printer takes the display's profile when it has none of its own, so this line must
    // follow the opening above.
    if (!PrinterProfile) PrinterProfile = DisplayProfile;
    ASSERT_TRUE(DisplayProfile);
  }
  // The dialog runner is reached through a function rather than held by the fixture, so a
  // replacement would outlast the test. It is set back to a plain exec() here, before the base
  // class tears down.
  void TearDown() override {
    FabricAssistantDialogRunner() = [](QDialog& d) { return d.exec(); };
    RoadFixture::TearDown();
  }
};

// The road comes from the base fixture and GetParam() from WithParamInterface, which is how gtest
// lets an existing fixture take parameters.
struct TranslatedTextsRoad : ProfiledRoad, ::testing::WithParamInterface<TTranslatedTextsCase> {
  // The title of the file dialog the command shows, answered with answer.
  std::string DialogTitle(const char* action, std::optional<std::string> answer = std::nullopt) {
    // The list gathers the dialogs asked so far. Emptying it first makes front() the dialog of
    // this command and not one of an earlier step.
    ui.FileDialogs.clear();
    // The whole list of answers is replaced by a single one, so no answer left over from an
    // earlier step can reach this dialog. Without a second argument the answer is nullopt, and the
    // command gets no file.
    ui.FileAnswers = {answer};
    form->Actions().RunUpdates();
    Run(action);
    // A command that opened no dialog yields a text that matches no expected title, so the
    // comparison fails with a readable message instead of reading the front of an empty list.
    return ui.FileDialogs.empty() ? "no dialog" : ui.FileDialogs.front().Title;
  }
};

}  // namespace

TEST_P(TranslatedTextsRoad, CaptionsDialogsAndSearchBoxSpeakTheChosenLanguage) {
  const TTranslatedTextsCase& c = GetParam();
  // The fixture has already built the main window, so its captions must follow this change, while
  // the assistants and file dialogs below are first opened after it.
  dm.ChangeLanguage(c.Language);
  // The handler for the assistant has to be in place before Run opens it. Its callback changes
  // nothing, so the fabric is made with the values the assistant proposes.
  PressGoIn<TDobbyWizardFrom>([](QDialog&) {});
  form->Actions().RunUpdates();
  Run("ActNewDobby");
  form->Ribbon()->SetActivePage("MainPage");
  // Handling one event can post others, such as a layout after a text change. Several rounds let
  // those settle before the picture is taken and the caption is read.
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  KeepScreenshot(*form, std::string("translated-texts-") + c.Code + "-new-dobby.png");
  // The name is read from the document, so the test does not depend on what a new fabric calls its
  // first colourway. With a name of "A" the French caption would have to be "Variante A (1)".
  const std::string name = dm.Doc().ColourwayWeftNames[0];
  EXPECT_EQ(form->Ribbon()->Group("VarianteToolbar")->Caption().toStdString(), c.Colourway + name + " (1)");

  auto* finder = form->findChild<QLineEdit*>("WeaveNameFinder");
  // findChild gives null when no child has that name and type, and ASSERT leaves the test before
  // the next line would use the pointer.
  ASSERT_NE(finder, nullptr);
  EXPECT_EQ(finder->placeholderText().toStdString(), c.WeaveName);
  auto* search = form->findChild<QToolButton*>("FindArmureBtn");
  ASSERT_NE(search, nullptr);
  EXPECT_EQ(search->toolTip().toStdString(), c.WeaveSearch);

  // Saving is answered with a real path so that the command can run to its end. The opening after
  // it is answered with nothing, since only its title matters.
  const std::string saved = Fabric("langue.zqf");
  EXPECT_EQ(DialogTitle("ActSaveAs", saved), c.SaveFabric);
  EXPECT_EQ(DialogTitle("ActOpen"), c.OpenFabric);

  // This answer is for a file the new-jacquard command may ask for, and it is set directly because
  // Run is called without DialogTitle. The DialogTitle call below then replaces it with an empty
  // answer.
  ui.FileAnswers = {FourColourPicture("design.png")};
  PressGoIn<TNewJacForm>([](QDialog&) {});
  form->Actions().RunUpdates();
  Run("ActNewJacquard");
  EXPECT_EQ(DialogTitle("ActOpenPicture"), c.OpenPicture);
}

// The last argument turns the row's Code into the end of the test's name, for example
// Texts/...SpeakTheChosenLanguage/de. gtest accepts only letters, digits and underscores there,
// and each name must differ, so a new row needs its own plain Code.
INSTANTIATE_TEST_SUITE_P(Texts, TranslatedTextsRoad, ::testing::ValuesIn(TranslatedTexts),
                         [](const auto& info) { return std::string(info.param.Code); });

namespace {

// The file dialogs of the tool windows, each asked in the chosen language.
struct TToolDialogTitlesCase {
  int Language;
  const char* Code;
  const char* OpenBeamSetting;
  const char* SaveBeamSetting;
  // Both windows must show the same wording, so a translation changed for one of them alone fails
  // the test.
  const char* ImportWeave;  // the weave analysis's and the weave-to-point-paper converter's
};
const TToolDialogTitlesCase ToolDialogTitles[] = {
    {3, "de", "Baumanordnung öffnen", "Baumanordnung speichern", "Bindung öffnen"},
    {8, "zh", "打开经轴排列", "保存经轴排列", "打开组织"},
};

struct ToolDialogTitlesRoad : RoadFixture, ::testing::WithParamInterface<TToolDialogTitlesCase> {
  // The title of the dialog that window's action asks, answered with nothing.
  std::string DialogTitle(QWidget& window, const char* action) {
    // The search runs among the window's own children, at any depth. This matters because action
    // names such as ActOpen also exist in the main window, where they stand for another command.
    auto* a = window.findChild<QAction*>(action);
    // A missing action is reported through the returned text, because gtest's ASSERT macros cannot
    // be used in a function that returns a value. The comparison in the test then prints the name
    // that was not found.
    if (!a) return std::string("no action ") + action;
    ui.FileDialogs.clear();
    ui.FileAnswers = {std::nullopt};
    // The title is read straight after trigger(), so the action has to ask for its file before it
    // returns. A dialog put off to a later event would be reported as "no dialog".
    a->trigger();
    return ui.FileDialogs.empty() ? "no dialog" : ui.FileDialogs.front().Title;
  }
};

}  // namespace

TEST_P(ToolDialogTitlesRoad, ToolWindowsAskTheirFilesInTheChosenLanguage) {
  const TToolDialogTitlesCase& c = GetParam();
  // The language is set before any of the windows is built, so this test covers windows opened in
  // the language, not windows that are open while it changes.
  dm.ChangeLanguage(c.Language);

  // The window is a local with the main window as its Qt parent. It is destroyed at the end of the
  // test, while the parent still stands, and removes itself from the parent's children, so it is
  // not deleted twice.
  Tclassicform classic(dm, form.get());
  EXPECT_EQ(DialogTitle(classic, "ActOpen"), c.OpenBeamSetting);
  EXPECT_EQ(DialogTitle(classic, "ActSave"), c.SaveBeamSetting);

  TAnalyseForm analyse(dm, form.get());
  EXPECT_EQ(DialogTitle(analyse, "ActImport"), c.ImportWeave);

  TDepavageForm converter(*form, dm, form.get());
  EXPECT_EQ(DialogTitle(converter, "ActOpenCard"), c.ImportWeave);
}

INSTANTIATE_TEST_SUITE_P(Titles, ToolDialogTitlesRoad, ::testing::ValuesIn(ToolDialogTitles),
                         [](const auto& info) { return std::string(info.param.Code); });

namespace {

// Texts of the main window's panels and of the windows opened from it that
// stayed French in every language: where each is, the property that shows
// it, and the German and Chinese a user sees.
struct TPanelTextCase {
  // Window is a key that the test's windowOf function turns into an object, not a Qt object name.
  // Control is the object name looked up inside that window.
  const char* Window;
  const char* Control;
  // The name of a Qt property, read by its text at run time. The compiler cannot check it: a
  // misspelt one reads as an empty string and shows up as a failed comparison.
  const char* Property;
  const char* German;
  const char* Chinese;
};
// Names like CancelBtn are used by more than one window, so a row is identified by its window and
// control together. Rows whose Control is the window's own object name check the window itself,
// mostly its title. A new window key also needs a line in the test's windowOf.
const TPanelTextCase PanelTexts[] = {
    {"main", "appButton", "toolTip", "Gewebe hier öffnen oder speichern\nAlle Dateibefehle finden Sie in diesem Menü.",
     "在此打开或保存织物\n所有文件命令都在此菜单中。"},
    {"main", "HTB", "toolTip", "Farbton", "色调"},
    {"main", "titreCB", "text", "Kriterium aktivieren", "启用条件"},
    {"main", "FindBtn", "text", "Aktualisieren", "刷新"},
    {"main", "ZQn_FIRST", "toolTip", "Erster Datensatz", "第一条记录"},
    {"main", "ZQn_REFRESH", "toolTip", "Daten aktualisieren", "刷新数据"},
    {"fine adjustment", "TrackBarForm", "windowTitle", "Feineinstellung", "精细调整"},
    {"colour picker", "Lib_Ajouter", "text", "Hinzufügen", "添加"},
    {"colour picker", "Lib_Tri Tonal", "toolTip", "Nach Farbton sortieren", "按色调排序"},
    {"fabric import", "DobImportForm", "windowTitle", "Gewebeimport", "导入织物"},
    {"fabric import", "SeqRG", "title", "Folge importieren", "导入序列"},
    {"fabric import", "ActImportSequence", "toolTip", "Folge importieren", "导入序列"},
    {"weave analysis", "AnalyseForm", "windowTitle", "Bindungsanalyse", "组织分析"},
    {"weave analysis", "ActFillTwill", "text", "Köper", "斜纹"},
    {"weave analysis", "ActFillTwill", "toolTip", "Automatisch mit Köper füllen", "自动斜纹填充"},
    {"weave analysis", "ActDeselect", "toolTip", "Auswahl aufheben", "取消选择"},
    {"fabric scan", "ActConvert", "text", "In Gewebe umwandeln", "转换为织物"},
    {"fabric scan", "symtrame", "text", "Schusssymmetrie", "纬纱对称"},
    {"weave editor", "FlipWeaveForm", "windowTitle", "Bindung spiegeln / drehen / umkehren", "组织翻转/旋转/反转"},
    {"weave editor", "ActRotate90", "toolTip", "Um 90° im Uhrzeigersinn drehen", "顺时针旋转 90°"},
    {"weave editor", "ActUseThisWeave", "toolTip", "Diese Bindung in das aktuelle Gewebe übernehmen (Schaftmaschine)",
     "将此组织用于当前织物（多臂）"},
    {"jacquard assistant", "JacqWizardForm2", "windowTitle", "Jacquard-Assistent", "提花向导"},
    {"jacquard assistant", "ActResetChaine", "toolTip", "Kettfolgen zurücksetzen", "重置经纱序列"},
    {"jacquard assistant", "ApplyBtn", "text", "Anwenden", "应用"},
    {"warp centring", "ActautoCenter", "text", "Automatisch zentrieren", "自动居中"},
    {"warp centring", "Checkrentrage", "text", "Einzug mit der Schärung verschieben", "穿综随整经移动"},
    {"multi-fabric printing", "ActGroup", "text", "Nach Gewebe gruppieren", "按织物分组"},
    {"multi-fabric printing", "MultiFabricForm", "windowTitle", "Druck mehrerer Gewebe", "多织物打印"},
    {"colour picker", "SearchButton", "toolTip", "Nächste Farbe in der Bibliothek suchen", "在库中查找最接近的颜色"},
    {"drafting library", "NavFirst", "toolTip", "Erster Einzug", "第一个穿综"},
    {"drafting library", "UseRentrageBtn", "text", "Verwenden", "使用"},
    {"lattage keyboard", "CancelBtn", "text", "Abbrechen", "取消"},
    {"lattage keyboard", "ActRepeat", "toolTip", "Auswahl X-mal wiederholen", "将选区重复 X 次"},
    {"serial port", "ComPortSetupForm", "windowTitle", "Einstellungen der seriellen Schnittstelle", "串口设置"},
    {"manual selection", "DobbySelectForm", "windowTitle", "Manuelle Auswahl", "手动选择"},
    {"manual selection", "RG", "title", "Auswahlart", "选择类型"},
    {"numeric peg plan", "PegPlanForm", "windowTitle", "Numerisches Schaftprogramm", "数字纹板图"},
    {"gradients", "ComputeBtn", "toolTip", "Nächster Vorschlag", "下一个方案"},
    {"gradients", "MethodeRG", "title", "Methode", "方法"},
    {"classic warping grid", "ActevaluerMultiple", "text", "Mit Vielfachen auswerten", "按倍数评估"},
    {"classic warping grid", "Fit2PageCB", "text", "an Seite anpassen", "适合页面"},
    {"loom functions", "FunctionsForm", "windowTitle", "Sonderfunktionen bearbeiten", "编辑特殊功能"},
    {"loom functions", "ActClear", "text", "Alles löschen", "全部清除"},
    {"overprint size", "SurimpDimForm", "windowTitle", "Größe des Überdruckbilds", "叠印图像尺寸"},
    {"overprint size", "ResetWarp", "text", "Zurücksetzen", "重置"},
    {"colour adjustment", "ADjustForm", "windowTitle", "Farbanpassung", "颜色调整"},
    {"colour adjustment", "CalibBtn", "toolTip", "Spektralfotometer kalibrieren", "校准分光光度计"},
    {"towel", "SeSkinButton5", "text", "Erzeugen", "生成"},
    {"towel", "CloseBtn", "text", "Schließen", "关闭"},
    {"designer assistant", "FixedCB", "text", "Genaue Anzahl", "精确数量"},
    {"designer assistant", "RightBtn", "toolTip", "Nächster Vorschlag", "下一个方案"},
};

// Each text of the table as the user sees it in language (3 or 8).
template <std::size_t N, class TWindowOf>
void ExpectPanelTexts(const TPanelTextCase (&texts)[N], int language, const TWindowOf& windowOf) {
  // The table is taken by reference to an array, so its length is deduced and rows can be added
  // without touching a count.
  for (const auto& c : texts) {
    QObject* window = windowOf(std::string(c.Window));
    // findChild looks only below the object it is called on, so a row about the window itself,
    // such as AnalyseForm's windowTitle, needs the comparison of names first. windowOf must not
    // return null, as the result is used at once.
    QObject* control = window->objectName() == c.Control ? window : window->findChild<QObject*>(c.Control);
    // ASSERT returns from this helper only: the rows after a missing control are skipped, but the
    // calling test goes on. A wrong text is an EXPECT, so the remaining rows are still compared.
    ASSERT_NE(control, nullptr) << c.Window << " " << c.Control;
    // Any language other than 3 is compared with the Chinese column, so a third language needs a
    // new column and a change here.
    EXPECT_EQ(control->property(c.Property).toString().toStdString(), language == 3 ? c.German : c.Chinese)
        << c.Window << " " << c.Control << " " << c.Property << " in " << language;
  }
}

struct PanelTextsRoad : RoadFixture {
  // The language is set back here rather than at the end of the test body, because gtest runs
  // TearDown even when an ASSERT has left the body early.
  void TearDown() override {
    dm.ChangeLanguage(1);
    RoadFixture::TearDown();
  }
};

}  // namespace

// The windows are locals of the loop, so each pass builds them anew in its language. The main
// window lives through both passes and has to change from French to German and then from German to
// Chinese.
TEST_F(PanelTextsRoad, PanelsAndTheWindowsOpenedFromThemSpeakTheChosenLanguage) {
  for (int language : {3, 8}) {
    // The main window was built in French; the language changes as a user
    // changes it, and the other windows open in it.
    dm.ChangeLanguage(language);
    TCPickerForm picker(form.get());
    TDobImportForm import(dm, form.get(), form.get());
    TTrackBarForm fine(form.get());
    TAnalyseForm analysis(dm, form.get());
    TScanForm scan(dm, form.get());
    TFlipWeaveForm editor(dm, nullptr, form.get());
    TJacqWizardForm2 assistant(dm, form.get());
    // This window, the grid and the loom functions are made on the heap and deleted by hand
    // further down. The QPointer turns null when its window goes, and if an ASSERT leaves the test
    // first, the parent window still owns them.
    QPointer<QWidget> centring = new Tcentrageform(dm, form.get());
    TMultiFabricForm fabrics(dm, form.get());
    TRentrageForm draftings(dm, form.get());
    TLattageClavierForm lattage(dm, form.get());
    TComPortSetupForm serial(TComPortSettings{}, form.get());
    TDobbySelectForm selection(false, form.get());
    TPegPlanForm pegPlan(dm, form.get());
    TDegSeqForm gradients(dm, form.get(), form.get());
    QPointer<QWidget> grid = new Tclassicform(dm, form.get());
    TJacquardExport* jacquardExport = JacquardExportOf(*form);
    // The export object is dereferenced on the next line to build the loom functions window, so
    // the test stops here if the main window has none.
    ASSERT_NE(jacquardExport, nullptr);
    QPointer<QWidget> functions = new TFunctionsForm(*jacquardExport, form.get());
    // It is declared before the dialog built on it, and locals are destroyed in reverse order, so
    // it outlasts the dialog.
    TOverPrintSize overprint;
    TSurimpDimForm overprintSize(overprint, dm.Doc().ColourLetters, dm.Doc().WarpColours, dm.Doc().WeftColours,
                                 form.get());
    TADjustForm adjustment(form.get());
    TEpongeForm towel(dm, [] {}, form.get());
    Trandomform designer(dm, [] { return true; }, form.get());
    // Turns the table's window keys into the objects of this pass. It captures by reference and
    // reads the QPointers when called, so it must be used before the windows made on the heap are
    // deleted.
    const auto windowOf = [&](const std::string& name) -> QObject* {
      if (name == "weave analysis") return &analysis;
      if (name == "fabric scan") return &scan;
      if (name == "weave editor") return &editor;
      if (name == "jacquard assistant") return &assistant;
      if (name == "warp centring") return centring.data();
      if (name == "multi-fabric printing") return &fabrics;
      if (name == "drafting library") return &draftings;
      if (name == "lattage keyboard") return &lattage;
      if (name == "serial port") return &serial;
      if (name == "manual selection") return &selection;
      if (name == "numeric peg plan") return &pegPlan;
      if (name == "gradients") return &gradients;
      if (name == "classic warping grid") return grid.data();
      if (name == "loom functions") return functions.data();
      if (name == "overprint size") return &overprintSize;
      if (name == "colour adjustment") return &adjustment;
      if (name == "towel") return &towel;
      if (name == "designer assistant") return &designer;
      if (name == "colour picker") return &picker;
      if (name == "fabric import") return &import;
      if (name == "fine adjustment") return &fine;
      // "main" has no line of its own and ends here, as does any unknown key. A misspelt key
      // therefore searches the main window and usually shows up as a control that was not found.
      return form.get();
    };
    ExpectPanelTexts(PanelTexts, language, windowOf);
    // The fine adjustment's button beside each of the ribbon's slide bars.
    auto* bar = form->findChild<TFineTrackBar*>("STB");
    ASSERT_NE(bar, nullptr);
    // The button has no name to search by, so the first tool button inside the slide bar is taken.
    auto* button = bar->findChild<QToolButton*>();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->toolTip().toStdString(), language == 3 ? "Feineinstellung" : "精细调整");
    auto* tabs = editor.findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    // Tabs are counted from zero, so this is the second page. Tab texts are not properties of a
    // child object, which is why they are checked here and not in the table.
    EXPECT_EQ(tabs->tabText(1).toStdString(), language == 3 ? "Mehrlagig" : "多层");
    const auto parity = serial.findChildren<QComboBox*>();
    ASSERT_FALSE(parity.isEmpty());
    const QString odd = language == 3 ? "Ungerade" : "奇校验";
    // The combo box is not looked up by name, so it is enough that one of the window's boxes holds
    // the entry. findText compares the whole text by default and gives -1 when it is absent.
    EXPECT_TRUE(std::any_of(parity.begin(), parity.end(), [&](QComboBox* b) { return b->findText(odd) >= 0; }));
    delete centring.data();
    // The table's row labels, a word and a number each.
    auto* rows = functions->findChild<QTableWidget*>("Grid");
    ASSERT_NE(rows, nullptr);
    // Rows are counted from zero, and the number in a label counts within its own word: row 3
    // reads 3, but row 51 reads 16. Checking one row of each kind covers both the word and its
    // number.
    EXPECT_EQ(rows->verticalHeaderItem(3)->text().toStdString(), language == 3 ? "Schusswähler 3" : "选纬器 3");
    EXPECT_EQ(rows->verticalHeaderItem(51)->text().toStdString(), language == 3 ? "Florhöhe 16" : "毛圈高度 16");
    // The texts are read from hidden windows. Showing them is needed only for the screenshots,
    // which are kept for Chinese alone.
    if (language == 8) {
      functions->show();
      KeepScreenshot(*functions, "translated-texts-zh-loom-functions.png");
      overprintSize.show();
      KeepScreenshot(overprintSize, "translated-texts-zh-overprint-size.png");
      adjustment.show();
      KeepScreenshot(adjustment, "translated-texts-zh-colour-adjustment.png");
      towel.show();
      KeepScreenshot(towel, "translated-texts-zh-towel.png");
      designer.show();
      KeepScreenshot(designer, "translated-texts-zh-designer-assistant.png");
    }
    // The row labels and the screenshot above still needed this window, so it can go only now. The
    // rows pointer is not valid after this line.
    delete functions.data();
    delete grid.data();
    // The colour lists' items, a word, a number and a letter each.
    auto* warps = overprintSize.findChild<QListWidget*>("WarpLB");
    ASSERT_NE(warps, nullptr);
    // Only the start is compared, as the letter after the dash depends on the fabric's colours.
    EXPECT_TRUE(warps->item(0)->text().startsWith(language == 3 ? "Kette 1 - " : "经纱 1 - ")) << warps->item(0)->text().toStdString();
    // The German pass ends here; its local windows are destroyed as usual before the Chinese pass
    // builds new ones.
    if (language != 8) continue;
    // The third page is chosen before the window is shown, so the screenshot has the page wanted
    // from the start.
    if (auto* pages = picker.findChild<QTabWidget*>()) pages->setCurrentIndex(2);
    picker.show();
    KeepScreenshot(picker, "translated-texts-zh-colour-library.png");
    import.show();
    KeepScreenshot(import, "translated-texts-zh-fabric-import.png");
    editor.show();
    KeepScreenshot(editor, "translated-texts-zh-weave-editor.png");
  }
}

namespace {

// Menus and tool bars built once, in French, before the user changes the
// language: where each text is, and the German and Chinese it then shows.
const TPanelTextCase BuiltOnceTexts[] = {
    {"blanket", "ActCheckAll", "text", "Alle markieren", "全部勾选"},
    {"blanket", "ActUncheckAll", "toolTip", "Alle abwählen", "全部取消"},
    {"blanket", "BlanketForm", "windowTitle", "Farbstellungstabelle", "配色表"},
    {"blanket names", "ActDefaultName", "text", "Standardnamen", "默认名称"},
    {"colour search", "ActCheckAll", "text", "Alle markieren", "全部勾选"},
    {"colour search", "ActUncheckAll", "text", "Alle abwählen", "全部取消"},
    {"colour search", "FindColorForm", "windowTitle", "Farbsuche", "颜色搜索"},
    {"colour search", "UseDeltaEThresholdCB", "text", "Suche auf die Schwelle begrenzen", "按阈值限制搜索"},
    {"colour search", "GamutCB", "text", "Farben außerhalb des Farbraums ausblenden", "隐藏色域外的颜色"},
    {"colour search", "FindBtn", "text", "&Suchen", "搜索(&S)"},
    {"colour search", "CancelBtn", "text", "&Abbrechen", "取消(&C)"},
    {"colour search", "PrintBtn", "text", "&Drucken", "打印(&P)"},
    {"gradients", "DegradeForm", "windowTitle", "Verläufe", "渐变"},
    {"gradients", "ChangingValuesGB", "title", "Veränderliche Werte (1 bis 2)", "变化的值（1 至 2）"},
    {"gradients", "DispersiteLabel", "text", "Streuungskoeffizient", "离散系数"},
    {"gradients", "ActCancel", "text", "&Abbrechen", "取消(&C)"},
    {"colour sheets", "ChoixImpFormColor", "windowTitle", "Zu druckende Blätter", "打印单据"},
    {"colour sheets", "StandardBtn", "text", "Standard", "标准"},
    {"colour measure", "DataColorForm", "windowTitle", "Messung mit dem DataColor SF600", "使用 DataColor SF600 测量"},
    {"colour measure", "CancelButton", "text", "Abbrechen", "取消"},
    {"progress", "Bitbtn_Cancel", "text", "Abbrechen", "取消"},
};

struct BuiltOnceTextsRoad : ProfiledRoad {
  // The steps run from the derived class down: first the language, then the dialog runner in
  // ProfiledRoad, and last the road itself.
  void TearDown() override {
    dm.ChangeLanguage(1);
    ProfiledRoad::TearDown();
  }
};

}  // namespace

// In contrast to the panels test, these windows are built once, before the loop, and stay alive
// through both changes. A text that is set only in a constructor would stay French and fail in the
// first pass.
TEST_F(BuiltOnceTextsRoad, MenusAndToolBarsBuiltBeforeAChangeOfLanguageFollowIt) {
  // The fabric is made first, because the blanket windows below are built on the document.
  PressGoIn<TDobbyWizardFrom>([](QDialog&) {});
  form->Actions().RunUpdates();
  Run("ActNewDobby");
  TBlanketForm blanket(dm, form.get());
  TBlanketNameForm names(dm, form.get());
  TCPickerForm picker(form.get());
  // This window and the gradients are built on the picker, so they are declared after it and
  // destroyed before it.
  TFindColorForm search(picker);
  TDegradeForm gradients(picker);
  TChoixImpFormColor sheets(dir, form.get());
  TDataColorForm measure(form.get());
  TFormProgress progress(form.get());
  for (int language : {3, 8}) {
    dm.ChangeLanguage(language);
    const auto windowOf = [&](const std::string& name) -> QObject* {
      if (name == "blanket") return &blanket;
      if (name == "blanket names") return &names;
      if (name == "gradients") return &gradients;
      if (name == "colour sheets") return &sheets;
      if (name == "colour measure") return &measure;
      if (name == "progress") return &progress;
      // Here the fallback is the colour search, which has no line of its own; unlike in the panels
      // test, an unknown key does not lead to the main window.
      return &search;
    };
    ExpectPanelTexts(BuiltOnceTexts, language, windowOf);
    // The production page's hook menus, a word and a number each.
    QMenu* selvedges = form->Ribbon()->Menu("Lisierepopup");
    QMenu* distributors = form->Ribbon()->Menu("Distribpopup");
    ASSERT_TRUE(selvedges && distributors);
    // Actions are counted from zero while their labels start at one, so position 7 reads 8 and
    // position 15 reads 16. Looking far down the menu shows that the number is joined to the
    // translated word for later entries too.
    EXPECT_EQ(selvedges->actions().at(7)->text().toStdString(), language == 3 ? "Bindung 8" : "组织 8");
    EXPECT_EQ(distributors->actions().at(15)->text().toStdString(), language == 3 ? "Verteiler 16" : "分配器 16");
    // The printer profiles, named by their file or unassigned.
    for (int i = 0; i < 6; ++i) {
      // The action names count from 1 and the settings from 0: i = 0 pairs ActionProfile1 with the
      // first file, and i = 5 pairs ActionProfile6 with the sixth.
      QAction* profile = form->Actions().Find("ActionProfile" + std::to_string(i + 1));
      ASSERT_NE(profile, nullptr);
      const std::string& file = dm.Settings.PrinterProfileFiles[std::size_t(i)];
      const std::string unassigned = language == 3 ? "Nicht zugeordnet" : "未分配";
      // The expected text is built from the settings, so the check holds whether or not a profile
      // is assigned. In German an empty entry must read "Datei: Nicht zugeordnet", and a file must
      // appear without its folder. The Chinese prefix has a full-width colon followed by a plain
      // space.
      EXPECT_EQ(profile->text().toStdString(), (language == 3 ? "Datei: " : "文件： ") + (file.empty() ? unassigned : ExtractFileName(file)));
      EXPECT_EQ(profile->toolTip(), profile->text());
    }
    if (language == 8) {
      blanket.show();
      KeepScreenshot(blanket, "translated-texts-zh-blanket.png");
      search.show();
      KeepScreenshot(search, "translated-texts-zh-colour-search.png");
      gradients.show();
      KeepScreenshot(gradients, "translated-texts-zh-gradients.png");
    }
  }
}

namespace {

// The jacquard window's card and floats tool bars, and its selvedge menu.
const TPanelTextCase JacquardTexts[] = {
    {"floats", "FloatsToolbar", "windowTitle", "Flottungen", "浮长"},
    {"floats", "ActNextFloat", "text", "Nächste Flottung", "下一个浮长"},
    {"floats", "ActAutocorrectfloat", "toolTip", "Automatische Flottungskorrektur", "浮长自动修正"},
    {"floats", "ElementsGroup", "title", "Zu berücksichtigende Elemente", "考虑的元素"},
    {"floats", "WeftGroup", "title", "Schüsse", "纬纱"},
    {"floats", "HauteurLabel", "text", "Höhe", "高度"},
    {"jacquard", "ActFindFloat", "toolTip", "Flottungssuche", "查找浮长"},
    {"jacquard", "ActShowLisieres", "toolTip", "Webkanten anzeigen", "显示布边"},
    {"jacquard", "ActInvertWeaveLisiere", "text", "Bindung umkehren", "反转组织"},
};

}  // namespace

TEST_F(BuiltOnceTextsRoad, JacquardToolBarsAndSelvedgeMenuFollowAChangeOfLanguage) {
  // The picture and the handler for the assistant are both set before the command runs, since the
  // command can ask for them before Run returns.
  ui.FileAnswers = {FourColourPicture("design.png")};
  PressGoIn<TNewJacForm>([](QDialog&) {});
  form->Actions().RunUpdates();
  Run("ActNewJacquard");
  // The actions are updated again now that a jacquard fabric exists, before the command that may
  // have to open its window.
  form->Actions().RunUpdates();
  // The window may already be open after the new fabric. The command is run only when it is not,
  // and the check after it stops the test if there is still no window to search.
  if (!JacquardForm) Run("ActShowMiseEnCarte");
  ASSERT_NE(JacquardForm.data(), nullptr);
  // The bar is looked up once, before the language changes, so both passes check the same object
  // and not one rebuilt in the new language.
  QWidget* floats = JacquardForm->findChild<QWidget*>("FloatsToolbar");
  ASSERT_NE(floats, nullptr);
  for (int language : {3, 8}) {
    dm.ChangeLanguage(language);
    // For "floats" the bar itself is returned, so the row for its windowTitle matches the object
    // directly and the other rows search only inside it. Other keys search the whole jacquard
    // window.
    ExpectPanelTexts(JacquardTexts, language, [&](const std::string& name) -> QObject* {
      return name == "floats" ? static_cast<QObject*>(floats) : JacquardForm.data();
    });
    if (language == 8) {
      // The bar may be hidden at this point. Its texts do not depend on that, but the screenshot
      // needs it shown.
      floats->show();
      KeepScreenshot(*floats, "translated-texts-zh-floats.png");
    }
  }
}
