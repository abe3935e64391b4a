// A designer's walk over every window of the program in each of its six
// languages: every window a command opens is laid out and each caption
// measured in its own font against its control (labels, buttons, group
// titles, tabs, column and row titles, the fixed titles of grids and trees)
// and against its neighbours. Each caption is also set beside the same
// control's in the French walk: one left in French in another language is
// listed too. The walk lists every cut, overlapping or French caption
// before it fails, and keeps pictures of the main windows per language
// under screenshots/lang/.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemDelegate>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTreeView>
#include <QToolButton>
#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "ActionWalk.h"
#include "RoadFixture.h"
#include "document/DM.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Translation.h"
#include "frame/ui/MainActions.h"
#include "reports/ui/ChoixImpF.h"
#include "assistants/ui/BoucleF.h"
#include "assistants/ui/DepavageF.h"
#include "catalogue/ui/CareCodesF.h"
#include "catalogue/ui/FilterDialog.h"
#include "colour/ui/VisuGamutF.h"
#include "colourtools/ui/ADjustF.h"
#include "colourtools/ui/CPickerF.h"
#include "colourtools/ui/CloseColoursFinderF.h"
#include "colourtools/ui/PickerDialogs.h"
#include "colourtools/ui/PickerMeasurePage.h"
#include "dobby/SelectionDialogsF.h"
#include "dobby/TechDialogsF.h"
#include "frame/ui/MessageForm.h"
#include "frame/ui/TrackBarForm.h"
#include "imaging/zview/ui/ZGraphProperties.h"
#include "jacquard/ui/CompoundListF.h"
#include "jacquard/ui/CorrectF.h"
#include "jacquard/ui/PointPaperDialogsF.h"
#include "production/ui/CardPrevF.h"
#include "production/ui/ComPortSetupF.h"
#include "production/ui/FunctionsF.h"
#include "production/ui/ImportCardF.h"
#include "production/ui/JacquardExport.h"
#include "production/ui/MecanicF.h"
#include "production/ui/ColletageStaubF.h"
#include "production/ui/PicanolContF.h"
#include "production/ui/SelectFloppyF.h"
#include "reports/ui/CustPreviewF.h"
#include "reports/ui/ReportExportDialogs.h"
#include "reports/ui/SelImpF.h"
#include "reports/ui/VarSimulF.h"
#include "simulation/ui/VirtualYarnF.h"
#include <QPrinter>
#include <memory>
#include <QListWidget>
#include <QDirIterator>
#include <QRegularExpression>

namespace {

struct TLanguageCase {
  int Number;
  const char* Code;
};
const TLanguageCase SixLanguages[] = {{1, "fr"}, {2, "en"}, {3, "de"}, {5, "es"}, {7, "tr"}, {8, "zh"}};

// One caption wider than its control, or running into another (Has < 0).
struct TCutCaption {
  std::string Window, Control, Text;
  int Needs = 0, Has = 0;
  bool operator<(const TCutCaption& o) const {
    return std::tie(Window, Control, Text) < std::tie(o.Window, o.Control, o.Text);
  }
};

// One caption as the walk saw it, by its window and control.
struct TCaption {
  std::string Window, Control, Text;
  bool operator<(const TCaption& o) const {
    return std::tie(Window, Control, Text) < std::tie(o.Window, o.Control, o.Text);
  }
};

std::string NameOf(const QWidget& w) {
  std::string name = w.metaObject()->className();
  if (!w.objectName().isEmpty()) name += " " + w.objectName().toStdString();
  return name;
}

// The control's place in its window, for the list: its name, else its
// class under the nearest named parent.
std::string ControlName(const QWidget& w) {
  std::string name = NameOf(w);
  if (!w.objectName().isEmpty()) return name;
  for (const QWidget* p = w.parentWidget(); p && !p->isWindow(); p = p->parentWidget())
    if (!p->objectName().isEmpty()) return name + " in " + NameOf(*p);
  return name;
}

int TextWidth(const QFont& font, const QString& text) {
  return QFontMetrics(font).size(Qt::TextShowMnemonic, text).width();
}

// The protected measures of tab bars and headers: their own idea of the
// room a tab or a column title needs.
struct TTabBarMeasure : QTabBar {
  using QTabBar::tabSizeHint;
};
struct THeaderMeasure : QHeaderView {
  using QHeaderView::sectionSizeFromContents;
};

// Tolerance: a pixel of rounding between the measure and the layout.
constexpr int Slack = 1;

// A caption drawn in a cell: one the user does not type (a fixed title) and
// that has words, not only a figure.
bool IsItemCaption(const QModelIndex& i) {
  if (i.flags() & Qt::ItemIsEditable) return false;
  const QString text = i.data(Qt::DisplayRole).toString();
  return std::any_of(text.begin(), text.end(), [](QChar ch) { return ch.isLetter(); });
}

// The room a cell's drawing asks for its text and icon: its delegate's own
// measure, as the view would ask for it.
struct TViewMeasure : QAbstractItemView {
  using QAbstractItemView::initViewItemOption;
};
int ItemNeeds(QAbstractItemView& v, const QModelIndex& i) {
  QStyleOptionViewItem option;
  static_cast<TViewMeasure&>(v).initViewItemOption(&option);
  QAbstractItemDelegate* d = v.itemDelegateForIndex(i);
  return d ? d->sizeHint(option, i).width() : 0;
}

// The fixed titles of a grid (its first row and column) and the rows of a
// tree that stand open, each against its cell.
template <class TCut>
void MeasureItemCaptions(QAbstractItemView& v, const TCut& cut) {
  QAbstractItemModel* m = v.model();
  if (!m) return;
  constexpr int Most = 400;
  const auto measure = [&](const QModelIndex& i) {
    if (!i.isValid() || !IsItemCaption(i)) return;
    const QRect r = v.visualRect(i);
    if (r.width() <= 0 || r.height() <= 0) return;
    cut(i.data(Qt::DisplayRole).toString(), ItemNeeds(v, i), r.width());
  };
  if (auto* t = qobject_cast<QTableView*>(&v)) {
    const int rows = std::min(m->rowCount(), Most), columns = std::min(m->columnCount(), Most);
    for (int col = 0; col < columns; ++col)
      if (!t->isColumnHidden(col) && !t->isRowHidden(0)) measure(m->index(0, col));
    for (int row = 1; row < rows; ++row)
      if (!t->isRowHidden(row) && !t->isColumnHidden(0)) measure(m->index(row, 0));
  } else if (auto* tree = qobject_cast<QTreeView*>(&v)) {
    int seen = 0;
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
      for (int row = 0; row < m->rowCount(parent) && seen < Most; ++row, ++seen) {
        if (tree->isRowHidden(row, parent)) continue;
        const QModelIndex i = m->index(row, 0, parent);
        measure(i);
        if (tree->isExpanded(i)) walk(i);
      }
    };
    if (!tree->isColumnHidden(0)) walk(tree->rootIndex());
  }
}

void MeasureControl(QWidget& c, const std::string& window, std::vector<TCutCaption>& cuts,
                    std::vector<TCaption>& captions) {
  const auto cut = [&](const QString& text, int needs, int has) {
    captions.push_back({window, ControlName(c), text.toStdString()});
    if (needs > has + Slack) cuts.push_back({window, ControlName(c), text.toStdString(), needs, has});
  };
  QStyle* style = c.style();
  if (auto* l = qobject_cast<QLabel*>(&c)) {
    if (l->text().trimmed().isEmpty() || !l->pixmap().isNull()) return;
    if (l->wordWrap()) cut(l->text(), l->heightForWidth(l->width()), l->height());
    else cut(l->text(), l->sizeHint().width(), l->width());
  } else if (auto* b = qobject_cast<QAbstractButton*>(&c)) {
    if (b->text().trimmed().isEmpty()) return;
    QStyleOptionButton o;
    o.initFrom(b);
    o.text = b->text();
    o.icon = b->icon();
    o.iconSize = b->iconSize();
    const int icon = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
    if (qobject_cast<QCheckBox*>(b))
      cut(b->text(), TextWidth(b->font(), b->text()) + icon, style->subElementRect(QStyle::SE_CheckBoxContents, &o, b).width());
    else if (qobject_cast<QRadioButton*>(b))
      cut(b->text(), TextWidth(b->font(), b->text()) + icon,
          style->subElementRect(QStyle::SE_RadioButtonContents, &o, b).width());
    else if (auto* p = qobject_cast<QPushButton*>(b)) {
      const int menu = p->menu() ? style->pixelMetric(QStyle::PM_MenuButtonIndicator, &o, b) : 0;
      cut(b->text(), TextWidth(b->font(), b->text()) + icon + menu,
          style->subElementRect(QStyle::SE_PushButtonContents, &o, b).width());
    } else if (auto* t = qobject_cast<QToolButton*>(b)) {
      if (t->toolButtonStyle() == Qt::ToolButtonIconOnly) return;
      cut(b->text(), t->sizeHint().width(), t->width());
    }
  } else if (auto* g = qobject_cast<QGroupBox*>(&c)) {
    if (g->title().trimmed().isEmpty()) return;
    QStyleOptionGroupBox o;
    o.initFrom(g);
    o.text = g->title();
    o.subControls = QStyle::SC_GroupBoxLabel | (g->isCheckable() ? QStyle::SC_GroupBoxCheckBox : QStyle::SC_None);
    o.lineWidth = 1;
    o.features = g->isFlat() ? QStyleOptionFrame::Flat : QStyleOptionFrame::None;
    o.textAlignment = g->alignment();
    if (g->isCheckable()) o.state |= g->isChecked() ? QStyle::State_On : QStyle::State_Off;
    const QRect label = style->subControlRect(QStyle::CC_GroupBox, &o, QStyle::SC_GroupBoxLabel, g);
    // The title starts after the frame's margin (and the check box); the same margin is wanted at its end.
    cut(g->title(), label.left() + TextWidth(g->font(), g->title()) + (g->isFlat() ? 0 : 4), g->width());
  } else if (auto* bar = qobject_cast<QTabBar*>(&c)) {
    for (int i = 0; i < bar->count(); ++i)
      if (bar->isTabVisible(i) && !bar->tabText(i).isEmpty())
        cut(bar->tabText(i), static_cast<TTabBarMeasure*>(bar)->tabSizeHint(i).width(), bar->tabRect(i).width());
  } else if (auto* h = qobject_cast<QHeaderView*>(&c)) {
    if (!h->model()) return;
    const bool across = h->orientation() == Qt::Horizontal;
    for (int i = 0; i < h->count(); ++i) {
      if (h->isSectionHidden(i) || h->sectionSize(i) <= 0) continue;
      const QString text = h->model()->headerData(i, h->orientation()).toString();
      if (text.trimmed().isEmpty()) continue;
      // A row title has the header's width, a column title its section's.
      cut(text, static_cast<THeaderMeasure*>(h)->sectionSizeFromContents(i).width(), across ? h->sectionSize(i) : h->width());
    }
  } else if (auto* v = qobject_cast<QAbstractItemView*>(&c)) {
    MeasureItemCaptions(*v, cut);
  }
}

void LayOut(QWidget& window) {
  QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  if (QLayout* l = window.layout()) l->activate();
  QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

// Where a label's or a button's words stand in its window.
QRect WordsRect(QWidget& c, QWidget& window) {
  QRect r(c.mapTo(&window, QPoint(0, 0)), c.size());
  auto* l = qobject_cast<QLabel*>(&c);
  if (!l || l->wordWrap()) return r;
  const int words = std::min(r.width(), l->sizeHint().width());
  if (l->alignment() & Qt::AlignRight) r.setLeft(r.right() + 1 - words);
  else if (l->alignment() & Qt::AlignHCenter) r.setLeft(r.left() + (r.width() - words) / 2);
  r.setWidth(words);
  return r;
}

// Captions whose words run into another caption's.
void FindOverlaps(QWidget& window, const std::string& name, const std::vector<QWidget*>& controls,
                  std::vector<TCutCaption>& cuts) {
  std::vector<std::pair<QWidget*, QRect>> captions;
  for (QWidget* c : controls) {
    auto* l = qobject_cast<QLabel*>(c);
    auto* b = qobject_cast<QAbstractButton*>(c);
    if ((l && !l->text().trimmed().isEmpty() && l->pixmap().isNull()) || (b && !b->text().trimmed().isEmpty()))
      captions.emplace_back(c, WordsRect(*c, window));
  }
  for (std::size_t i = 0; i < captions.size(); ++i)
    for (std::size_t j = i + 1; j < captions.size(); ++j) {
      auto [a, ra] = captions[i];
      auto [b, rb] = captions[j];
      if (a->isAncestorOf(b) || b->isAncestorOf(a)) continue;
      const QRect both = ra.intersected(rb);
      if (both.width() > Slack && both.height() > Slack) {
        const auto text = [](QWidget* w) {
          if (auto* l = qobject_cast<QLabel*>(w)) return l->text().toStdString();
          return static_cast<QAbstractButton*>(w)->text().toStdString();
        };
        cuts.push_back({name, ControlName(*a) + " over " + ControlName(*b), text(a) + " / " + text(b), both.width(), -1});
      }
    }
}

// The window's visible controls, and those of each of its tab pages in turn.
void MeasureWindow(QWidget& window, const std::string& name, std::vector<TCutCaption>& cuts,
                   std::vector<TCaption>& captions) {
  LayOut(window);
  if (!window.windowTitle().trimmed().isEmpty()) captions.push_back({name, "window title", window.windowTitle().toStdString()});
  const auto measureVisible = [&] {
    std::vector<QWidget*> controls;
    for (QWidget* c : window.findChildren<QWidget*>())
      if (c->window() == &window && c->isVisibleTo(&window) && c->width() > 0) {
        MeasureControl(*c, name, cuts, captions);
        controls.push_back(c);
      }
    FindOverlaps(window, name, controls, cuts);
  };
  measureVisible();
  for (QTabWidget* tabs : window.findChildren<QTabWidget*>()) {
    if (tabs->window() != &window || !tabs->isVisibleTo(&window)) continue;
    const int current = tabs->currentIndex();
    for (int i = 0; i < tabs->count(); ++i) {
      if (i == current || !tabs->isTabEnabled(i)) continue;
      tabs->setCurrentIndex(i);
      LayOut(window);
      measureVisible();
    }
    tabs->setCurrentIndex(current);
  }
}

// The windows whose pictures are kept per language: by the command that
// opens them, or by their class.
std::string PictureOf(const std::string& action, const QWidget& w) {
  const std::string cls = w.metaObject()->className();
  if (cls == "TMecanicForm") return "jacquard-export";
  if (cls == "TCPickerForm") return "colour-picker";
  if (cls == "TDegradeForm") return "gradients";
  if (cls == "Trandomform") return "designer-assistant";
  if (cls == "TEpongeForm") return "towel-assistant";
  if (cls == "TStatForm") return "lat-statistics";
  if (cls == "TCustPreviewForm" && action == "ActImprimerPreview") return "technical-sheet-preview";
  if (cls == "QMdiSubWindow" && action == "ActTechnique") return "technical-section";
  if (cls == "QMdiSubWindow" && action == "ActShowMiseEnCarte") return "point-paper";
  return {};
}
const char* const Pictures[] = {"main-window",  "technical-section", "point-paper",
                                "colour-picker", "jacquard-export",   "technical-sheet-preview"};

// The words of one language's column in every translation table, in lower
// case: what a caption in that language may share with French.
const std::set<QString>& WordsOfLanguage(int language) {
  static std::map<int, std::set<QString>> words;
  auto [it, fresh] = words.try_emplace(language);
  if (!fresh) return it->second;
  static const QRegularExpression notLetters("[^\\p{L}]+");
  QDirIterator tables(QString::fromStdString(ResourcesFolder() + "lang"), {"*.tsv"}, QDir::Files);
  while (tables.hasNext()) {
    const auto text = ReadFileText(tables.next().toStdString());
    if (!text) continue;
    for (const auto& [key, row] : ParseTranslationTable(*text))
      for (const QString& w : QString::fromStdString(row[std::size_t(language - 1)]).toLower().split(notLetters, Qt::SkipEmptyParts))
        it->second.insert(w);
  }
  return it->second;
}

// A caption that reads as French in the given language: a word with a
// letter only French writes there, or a word of the French tables of three
// letters or more that the language's own tables never use.
bool ReadsAsFrench(const QString& caption, int language) {
  static const QRegularExpression notLetters("[^\\p{L}]+");
  QString french = QString::fromUtf8("àâæçéèêëîïôœùûÿ");
  if (language == 5) french.remove(QString::fromUtf8("é"));
  if (language == 7) french.remove(QRegularExpression(QString::fromUtf8("[çâîû]")));
  const std::set<QString>& frenchWords = WordsOfLanguage(1);
  const std::set<QString>& ownWords = WordsOfLanguage(language);
  // File names are the user's.
  static const QRegularExpression fileNames("[\\w.-]+\\.\\w{2,4}\\b");
  for (const QString& w : QString(caption).remove(fileNames).toLower().split(notLetters, Qt::SkipEmptyParts)) {
    if (ownWords.count(w)) continue;
    if (std::any_of(w.begin(), w.end(), [&](QChar ch) { return french.contains(ch); })) return true;
    if (w.size() >= 3 && frenchWords.count(w)) return true;
  }
  return false;
}

// Captions that stay as they are in every language: texts given word for
// word, proper names and the fields of the report's data.
bool KeptAsTheyAre(const TCaption& c) {
  static const QRegularExpression kept[] = {
      // The main window's count of open windows in its status bar.
      QRegularExpression(QString::fromUtf8("^\\d+ fenêtres visibles$")),
      // The blanket's name of a colourway without one.
      QRegularExpression("^\\[Col \\d+\\]$"),
      // The colour totals of the sequence entry.
      QRegularExpression("^Total  "),
      // The maker's line in the status bar, and the makers' machines.
      QRegularExpression("An Vexa Software"),
      QRegularExpression(QString::fromUtf8("^(Staübli|Stäubli|Picanol|Dornier|Sulzer|Vamatex) ")),
      // The fabric analysis's verdicts, French built into the code.
      QRegularExpression(QString::fromUtf8("^(Moyenne des levées|Ecart d'embuvage) : ")),
  };
  // Report templates name their data fields so.
  if (c.Window == "TReportDesignerForm ReportDesigner" && c.Control == "QTreeWidget DataTree") return true;
  const QString text = QString::fromStdString(c.Text);
  return std::any_of(std::begin(kept), std::end(kept), [&](const QRegularExpression& e) { return e.match(text).hasMatch(); });
}

// The captions of each walk in French, by the walk's name and by window and
// control, which the other languages' walks are held against.
using TCaptionsByControl = std::map<std::pair<std::string, std::string>, std::set<std::string>>;
std::map<std::string, TCaptionsByControl>& FrenchCaptions() {
  static std::map<std::string, TCaptionsByControl> walks;
  return walks;
}

struct SixLanguagesRoad : RoadFixture, ::testing::WithParamInterface<TLanguageCase> {
  void Prepare() override { PrepareWalk(*this); }
  std::set<TCutCaption> cuts;
  std::set<TCaption> captions;
  std::set<std::string> pictured;
  std::string currentAction;
  TLanguageCase language = GetParam();

  void Measure(QWidget& window) {
    std::vector<TCutCaption> found;
    std::vector<TCaption> seen;
    MeasureWindow(window, NameOf(window), found, seen);
    cuts.insert(found.begin(), found.end());
    // Right after a language flag's command the windows speak the flag's language.
    if (TTranslationStore::Instance().Language() == language.Number) captions.insert(seen.begin(), seen.end());
  }
  void Keep(QWidget& w, const std::string& name) {
    if (!pictured.insert(name).second) return;
    const QString folder = QString(WEAVE_SCREENSHOT_DIR "/../lang/") + language.Code;
    QDir().mkpath(folder);
    LayOut(w);
    EXPECT_TRUE(w.grab().save(folder + "/" + QString::fromStdString(name) + ".png")) << name;
  }
  // Measures the window and keeps its picture; the print preview's choice
  // of sheet is answered with the technical sheet, so that its preview opens.
  bool LookAtWindow(QWidget& w) {
    Measure(w);
    if (const std::string picture = PictureOf(currentAction, w); !picture.empty()) Keep(w, picture);
    auto* choice = qobject_cast<TChoixImpForm*>(&w);
    if (!choice || currentAction != "ActImprimerPreview") return false;
    const auto sheets = choice->FileListBox1()->findItems("Fiche technique", Qt::MatchStartsWith);
    if (sheets.isEmpty()) return false;
    choice->FileListBox1()->setCurrentItem(sheets.front());
    choice->OkBtn()->click();
    return true;
  }
  // The walk in the test's language, after the same walk in French when
  // this process has not made it yet.
  static std::string WalkName() {
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    return name.substr(0, name.find('/'));
  }
  void WalkInLanguage(const std::function<void()>& walk) {
    TCaptionsByControl& french = FrenchCaptions()[WalkName()];
    if (GetParam().Number != 1 && french.empty()) {
      language = SixLanguages[0];
      dm.ChangeLanguage(language.Number);
      walk();
      for (const TCaption& c : captions) french[{c.Window, c.Control}].insert(c.Text);
      cuts.clear();
      captions.clear();
      pictured.clear();
    }
    language = GetParam();
    dm.ChangeLanguage(language.Number);
    walk();
    if (language.Number == 1) {
      french.clear();
      for (const TCaption& c : captions) french[{c.Window, c.Control}].insert(c.Text);
    }
  }
  // Every caption that is still the same control's French one and reads as
  // French, listed, then the failure.
  void ReportFrench() {
    if (GetParam().Number == 1) return;
    const TCaptionsByControl& french = FrenchCaptions()[WalkName()];
    std::ostringstream list;
    int count = 0;
    for (const TCaption& c : captions) {
      const auto same = french.find({c.Window, c.Control});
      if (same == french.end() || !same->second.count(c.Text) || KeptAsTheyAre(c) ||
          !ReadsAsFrench(QString::fromStdString(c.Text), GetParam().Number))
        continue;
      ++count;
      list << "  " << c.Window << " | " << c.Control << " | " << GetParam().Code << " | \"" << c.Text << "\"\n";
    }
    EXPECT_EQ(count, 0) << count << " captions still in French:\n" << list.str();
  }
  // Every cut caption, listed, then the failure.
  void ReportCuts() {
    std::ostringstream list;
    for (const auto& c : cuts)
      list << "  " << c.Window << " | " << c.Control << " | " << GetParam().Code << " | \"" << c.Text << "\" "
           << (c.Has < 0 ? "overlap by " + std::to_string(c.Needs) + " px"
                         : "needs " + std::to_string(c.Needs) + " px, has " + std::to_string(c.Has))
           << "\n";
    EXPECT_TRUE(cuts.empty()) << cuts.size() << " cut or overlapping captions:\n" << list.str();
  }
  void OpenFixture(const std::string& path) {
    ui.FileAnswers = {path};
    Run("ActOpen");
    form->Actions().RunUpdates();
  }
};

TEST_P(SixLanguagesRoad, EveryWindowShowsEveryCaptionWhole) {
  WriteWalkFixtures(*this);
  if (HasFatalFailure()) return;
  form->resize(1600, 1000);
  int windows = 0;
  WalkInLanguage([&] {
    windows = 0;
    for (bool jacquard : {false, true}) {
      SCOPED_TRACE(jacquard ? "jacquard" : "dobby");
      const std::string path = Fabric(jacquard ? "fixture-jacquard.zqf" : "fixture-dobby.zqf");
      OpenFixture(path);
      ASSERT_EQ(dm.Doc().JacquardMode, jacquard);
      Measure(*form);
      if (!jacquard) Keep(*form, "main-window");
      TWindowCloser closer([this, &windows](QWidget& w) { return ++windows, LookAtWindow(w); });
      for (QAction* a : form->Actions().All()) {
        const std::string name = a->objectName().toStdString();
        if (dm.Modified() || dm.Doc().FabricFilePath != path || dm.Doc().JacquardMode != jacquard) OpenFixture(path);
        form->Actions().RunUpdates();
        if (!a->isEnabled() || !a->isVisible()) continue;
        // The language flags are commands too: the walk stays in its language.
        if (TTranslationStore::Instance().Language() != language.Number) dm.ChangeLanguage(language.Number);
        currentAction = name;
        a->trigger();
        QApplication::processEvents();
        while (QWidget* w = QApplication::activeModalWidget()) LookAtWindow(*w), w->close();
        while (QWidget* w = QApplication::activePopupWidget()) w->close();
        // The windows that stay: document windows, tool windows, the main
        // window's own panels as the command left them.
        for (QMdiSubWindow* sub : form->DocumentArea()->subWindowList())
          if (sub->isVisible()) ++windows, LookAtWindow(*sub);
        for (QWidget* w : QApplication::topLevelWidgets())
          if (w != form.get() && w->isVisible()) ++windows, LookAtWindow(*w);
        currentAction.clear();
        CloseWalkWindows(*this);
        ASSERT_TRUE(form->isVisible()) << name << " closed the main window";
      }
    }
  });
  if (HasFatalFailure()) return;
  EXPECT_GT(windows, 100);
  for (const char* picture : Pictures) {
    if (std::string(picture) != "colour-picker") {
      EXPECT_TRUE(pictured.count(picture)) << picture << " never showed";
    }
  }
  ReportCuts();
  ReportFrench();
}

// The windows that open from inside other windows (the colour picker from
// the colour box, its own dialogs, the wizards' pages, the sheets' choices),
// which no command opens alone: each is made as its opener makes it.
TEST_P(SixLanguagesRoad, WindowsOpenedFromOtherWindowsShowEveryCaptionWhole) {
  WriteWalkFixtures(*this);
  if (HasFatalFailure()) return;
  OpenFixture(Fabric("fixture-jacquard.zqf"));
  QWidget* owner = form.get();
  QPrinter printer;
  WalkInLanguage([&] {
    auto picker = std::make_unique<TCPickerForm>(owner);
    using TMake = std::function<QWidget*()>;
    const std::vector<TMake> windows = {
        [&] { return picker.get(); },
        [&] { return new TFindColorForm(*picker); },
        [&] { return new TDegradeForm(*picker); },
        [&] { return new TADjustForm(owner); },
        [&] { return new TChoixImpFormColor(dir, owner); },
        [&] { return new TCloseQTXColorsFinderForm(TCloseFinderPaths{}, 0, owner); },
        [&] { return new TDataColorForm(owner); },
        [&] { return new TBarcodeForm(dm, owner); },
        [&] { return new TEntretienForm(dm, owner); },
        [&] { return new TFFilterDialog(owner); },
        [&] { return new TBoucleForm(dm, owner); },
        [&] { return new TDepavageForm(*form, dm, owner); },
        [&] { return new TCardPreviewForm(owner); },
        [&] { return new TComPortSetupForm(TComPortSettings{}, owner); },
        [&] { return new TJC6ImageForm(owner); },
        [&] { return new TPicanolControlerForm(dm, owner); },
        [&] { return new TSelectFloppyForm(owner); },
        [&]() -> QWidget* {
          TJacquardExport* ex = JacquardExportOf(*form);
          return ex ? new TFunctionsForm(*ex, owner) : nullptr;
        },
        [&] { return new TCompoundListForm(dm.Doc(), 4, owner); },
        [&] { return new TCorrectForm(dm, 40, 48, owner); },
        [&] { return new TInsertMECForm(4, owner); },
        [&] { return new TRemoveitemFromMECForm({"1", "2", "3"}, 3, owner); },
        [&] { return new TDobbySelectForm(false, owner); },
        [&] { return new TInsertForm(owner); },
        [&] { return new TInsertDobbyForm(dm, owner); },
        [&] { return new TCustPreviewForm(owner); },
        [&] { return new TExportWizardForm(dm.Tables().ArticleTable, owner); },
        [&] { return new TMailExportForm(TMailMessage{"a@example.org", {"b@example.org"}, "Vexa-Weave", "", {}}, owner); },
        [&] { return new TSelImpForm(dm, printer, owner); },
        [&] { return new TVarSimulForm(dm, owner); },
        [&] { return new TVisuGamutForm(owner); },
        [&] { return new TTrackBarForm(owner); },
        [&] { return new TfrmGraphProperties(owner); },
        [&] { return new TVirtualYarnform(dm, owner); },
        [&]() -> QWidget* {
          return BuildTranslatedMessageForm("?", TMsgDlgType::Confirmation,
                                            {TMsgDlgBtn::Yes, TMsgDlgBtn::No, TMsgDlgBtn::Cancel, TMsgDlgBtn::YesToAll},
                                            language.Number, owner).release();
        },
    };
    for (const TMake& make : windows) {
      QPointer<QWidget> w = make();
      ASSERT_TRUE(w);
      w->setWindowFlag(Qt::Window);
      w->show();
      QApplication::processEvents();
      LookAtWindow(*w);
      w->close();
      if (w && w != picker.get()) delete w.data();
    }
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  });
  EXPECT_TRUE(pictured.count("colour-picker"));
  ReportCuts();
  ReportFrench();
}

INSTANTIATE_TEST_SUITE_P(Languages, SixLanguagesRoad, ::testing::ValuesIn(SixLanguages),
                         [](const auto& info) { return std::string(info.param.Code); });

}  // namespace
