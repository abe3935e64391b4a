#include "shell/ui/MainForm.h"
#include "shell/WindowPlacement.h"

#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include "jacquard/MECServer.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/UserInterface.h"
#include "frame/ActionGuard.h"
#include "shell/AppVersion.h"
#include "shell/CloseQuery.h"
#include "shell/DesignZoom.h"
#include "shell/DocumentServices.h"
#include "frame/FormTranslator.h"
#include "frame/RibbonLayout.h"
#include "frame/StatusText.h"
#include "settings/SettingsFile.h"
#include "shell/ui/AboutForm.h"
#include "colourtools/ui/ColorBox.h"
#include "frame/ui/YarnExplorer.h"
#include "frame/ui/FineTrackBar.h"
#include "frame/ui/IconStore.h"
#include "frame/ui/MainActions.h"
#include "frame/ui/Ribbon.h"
#include "frame/ui/RibbonGroup.h"
#include "frame/ui/TranslatedControl.h"
#include "frame/ui/TrackBarForm.h"

namespace {

// The second text is the fallback handed to FormText beside the key.
QString MainText(const char* key, const char* formText) {
  return QString::fromStdString(FormText("MainForm", key, formText));
}

// The document area paints a quiet woven ground behind the tool windows.
QBrush Wallpaper() {
  // The tile holds four by four cells of 4 pixels. The twill repeats every four cells, so the
  // copies join without a seam.
  QPixmap tile(16, 16);
  tile.fill(QColor(196, 206, 218));
  QPainter p(&tile);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      if ((x + y) % 4 < 2) p.fillRect(x * 4, y * 4, 4, 4, QColor(186, 197, 210));
  return QBrush(tile);
}

}  // namespace

// The order matters: the ribbon takes the actions, the colour strip and panels look actions up,
// and AttachFrameCommands keeps pointers to the finished panels. Moving a step up would make it
// work with null pointers.
TMainForm::TMainForm(TSettingsFolders folders, QWidget* parent)
    : TMainWindow(parent), folders_(std::move(folders)), noDocument_(std::make_unique<TNoDocument>()) {
  setObjectName("MainForm");
  TBusyCursor busy;
  SkipCloseConfirmation = false;
  DesignZoomPercent = 100;
  // The file's presence is the switch; its contents are not read.
  UnicodeCaptions = FileExists(folders_.SettingsFolder + "unicode.txt");
  resize(1264, 687 + 145);
  setWindowIcon(GlyphIcon("vexa-weave"));

  actions_ = new TMainActions(this);
  ribbon_ = new TRibbon(*actions_, this);
  setMenuWidget(ribbon_);
  BuildMenusOfControls();

  mdi_ = new QMdiArea(this);
  mdi_->setObjectName("DocumentArea");
  // Each window keeps its own state: activating one never maximises it.
  mdi_->setOption(QMdiArea::DontMaximizeSubWindowOnActivation);
  mdi_->setBackground(Wallpaper());
  setCentralWidget(mdi_);

  BuildColourStrip();
  BuildPanels();
  BuildStatusBar();

  // A click may have closed the splash by now, in which case the pointer is null.
  if (AboutForm) AboutForm->UpdateVersionLabel();

  // The recent lists live in the per-user lists file, not in a registry.
  {
    TIniFile lists(folders_.RecentListsFileName());
    recentFiles_.Load(lists);
    recentTies_.Load(lists);
  }
  // Comes after the lists are loaded, as the menu is built from their contents.
  RebuildHistoryMenu();

  ReadStartSettings();
  setWindowTitle(QApplication::applicationName().isEmpty() ? "Vexa-Weave" : QApplication::applicationName());

  // These pages start hidden and are brought back by name through SetRibbonPartVisible.
  for (auto page : {"DesignPage", "TechnicalPage", "ColorwayPage", "MECPage", "JacProdPage"})
    ribbon_->SetPageTabShown(page, false);
  ribbon_->SetActivePage("MainPage");

  AttachFrameCommands();
  // The finishing controls follow their effect's check mark, off at start.
  for (auto name : {"FeutrageDispTB", "FeutrageIntTB", "LavageDispTB", "LavagePoilsTB", "LavageintTB", "DelavageIntTB",
                    "GonflementFactorTB", "SurimpressionAlphaTB", "PressureIntTB", "OmbrageIntTB", "ReliefintTB",
                    "ActDelavageFil", "ActDelavageTissu"})
    if (QWidget* w = ribbon_->Control(name)) w->setEnabled(false);

  BuildTranslators();

  // The timer catches state that changes without any input event, such as work finished in the
  // background; input itself schedules an update sooner through eventFilter.
  idleTimer_ = new QTimer(this);
  idleTimer_->setInterval(250);
  connect(idleTimer_, &QTimer::timeout, this, &TMainForm::ApplicationIdle);
  idleTimer_->start();
  // Installed on the application, so the filter also sees the events of other windows and of
  // dialogs.
  qApp->installEventFilter(this);
}

// The exchange server goes first, because its threads post jobs to this object.
TMainForm::~TMainForm() {
  StopMECServer();
  qApp->removeEventFilter(this);
  formTexts_.reset();
  actionTexts_.reset();
  // Unregisters the hooks only if they are still this window, so that another registered object is
  // left in place.
  if (&MainWindowHooks() == this) SetMainWindowHooks(nullptr);
}

void TMainForm::ReadStartSettings() {
  TSettingsFile settings(folders_.SettingsFileName(), folders_);
  ShowWindowCount = settings.TrueFalse(SettingKey::VerificationsShowNumberOfWindows);
  // Both simulation settings are read only when the action exists.
  if (QAction* crantage = actions_->Find("ActCrantage")) {
    crantage->setChecked(settings.TrueFalse(SettingKey::SimulationScisor));
    NeedleLoomMode = settings.TrueFalse(SettingKey::SimulationNeedleLoom);
    // The two modes exclude each other, and the needle loom wins when both are stored as true.
    if (NeedleLoomMode) crantage->setChecked(false);
  }
}

// Slot 0 is the progress bar; labels fill slots 1 to 6, the numbers that SetStatusText uses.
void TMainForm::BuildStatusBar() {
  QStatusBar* sb = statusBar();
  sb->setObjectName("SB");
  sb->setFixedHeight(21);
  QFont f("Segoe UI");
  f.setPixelSize(12);
  sb->setFont(f);
  statusFont_ = f;
  progress_ = new QProgressBar(sb);
  progress_->setObjectName("SBProgress");
  progress_->setFixedWidth(100);
  progress_->setMaximumHeight(14);
  progress_->setTextVisible(false);
  progress_->setValue(0);
  sb->addWidget(progress_);
  const int widths[7] = {100, 280, 230, 200, 100, 21, 160};
  for (int i = 1; i < 7; ++i) {
    auto* l = new QLabel(sb);
    l->setObjectName(QString("SBPanel%1").arg(i));
    l->setFixedWidth(widths[i]);
    if (i == 3 || i == 4 || i == 6) l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    panels_[std::size_t(i)] = l;
    // Slots 1 to 3 sit on the left, where a temporary status message can cover them. Slots 4 to 6
    // are permanent widgets on the right and stay visible.
    if (i <= 3) sb->addWidget(l);
    else sb->addPermanentWidget(l);
  }
  // Overrides the 21 pixels from the table: the slot takes no room until SetNeedleLoomMark opens
  // it.
  panels_[5]->setFixedWidth(0);
  panels_[6]->setTextFormat(Qt::RichText);
  panels_[6]->setText("<span style='color:white; font-weight:bold; font-style:italic;'>An Vexa Software</span>");
  panels_[6]->setStyleSheet("background: #2b4c74; padding-right: 6px;");
}

void TMainForm::BuildColourStrip() {
  colourStrip_ = new QToolBar("YarnColorToolbar", this);
  colourStrip_->setObjectName("YarnColorToolbar");
  colourStrip_->setMovable(false);
  colourStrip_->setFixedHeight(38);
  colourStrip_->setIconSize(QSize(16, 16));
  colourStrip_->addWidget(new TSelectedPaintbox(colourStrip_));
  auto* box = new TColorBox(colourStrip_);
  // Set as the box paints: only a changed caption lays the ribbon out again.
  box->SetToolbarCaption = [this](const std::string& caption) {
    const QString text = QString::fromStdString(caption);
    // The group may be missing, and an unchanged caption is skipped, because this runs during
    // painting and a new layout each time would cause further painting.
    if (auto* g = ribbon_->Group("VarianteToolbar"); g && g->Caption() != text) g->SetCaption(text);
  };
  colourBox_ = box;
  colourStrip_->addWidget(colourBox_);
  if (QAction* a = actions_->Find("ActCasseTrame")) colourStrip_->addAction(a);
  addToolBar(Qt::TopToolBarArea, colourStrip_);
}

// Creates a hidden panel that floats when shown. The object name is what Panel finds it by. The
// size is set after floating, since a docked panel's size belongs to the window's layout.
QDockWidget* TMainForm::FloatingPanel(const QString& name, const QString& title, QWidget* content, QSize size) {
  auto* dock = new QDockWidget(title, this);
  dock->setObjectName(name);
  dock->setWidget(content);
  addDockWidget(Qt::RightDockWidgetArea, dock);
  dock->setFloating(true);
  dock->resize(size);
  dock->hide();
  return dock;
}

// Creates the tool panels, each hidden at first. Their object names, and those of the fields
// inside, are the keys by which other code finds them, so renaming one breaks its lookup without a
// compile error.
void TMainForm::BuildPanels() {
  // Yarn explorer, docked on the right.
  auto* yarn = new QDockWidget(QString::fromUtf8("Explorateur de fils"), this);
  yarn->setObjectName("YarnToolbar");
  auto* yarnContent = new QWidget(yarn);
  auto* yarnLayout = new QVBoxLayout(yarnContent);
  auto* yarnTools = new QToolBar(yarnContent);
  yarnTools->setIconSize(QSize(16, 16));
  for (auto name : {"ActResetYarnFolder", "ActCloseYarnFolder", "ActDeleteYarnCache"})
    if (QAction* a = actions_->Find(name)) {
      yarnTools->addAction(a);
      // F10 in the panel re-roots it; elsewhere F10 reloads the fabric's yarns.
      a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
      // A shortcut of this context works where the focus is inside a widget that owns the action.
      // Added to the toolbar alone, the key would do nothing while the tree below has the focus.
      yarnContent->addAction(a);
    }
  yarnLayout->addWidget(yarnTools);
  yarnLayout->addWidget(new TYarnExplorer(QString::fromStdString(folders_.AppDataProductFolder), yarnContent), 1);
  yarn->setWidget(yarnContent);
  yarn->setMinimumWidth(184);
  addDockWidget(Qt::RightDockWidgetArea, yarn);
  yarn->hide();

  // Weave library panel, right of the documents.
  auto* weave = new QDockWidget(QString::fromUtf8("Bibliothèque"), this);
  weave->setObjectName("PanelDobbyWeave");
  auto* weaveContent = new QWidget(weave);
  auto* weaveLayout = new QVBoxLayout(weaveContent);
  auto* zoom = new QSpinBox(weaveContent);
  zoom->setObjectName("SpinEdit1");
  zoom->setRange(1, 10);
  weaveLayout->addWidget(zoom);
  auto* finder = new QLineEdit(weaveContent);
  finder->setObjectName("WeaveNameFinder");
  finder->setPlaceholderText("Nom");
  weaveLayout->addWidget(finder);
  weaveLayout->addStretch(1);
  weave->setWidget(weaveContent);
  weave->setMinimumWidth(141);
  addDockWidget(Qt::RightDockWidgetArea, weave);
  weave->hide();

  // Colour atlas, floating.
  auto* atlas = new QWidget(this);
  auto* atlasLayout = new QVBoxLayout(atlas);
  auto* atlasTools = new QToolBar(atlas);
  atlasTools->setIconSize(QSize(16, 16));
  for (auto name : {"ActOpenPalette", "ActfindColor", "ActColorsClose"})
    if (QAction* a = actions_->Find(name)) atlasTools->addAction(a);
  atlasLayout->addWidget(atlasTools);
  atlasLayout->addWidget(new TColorListBox(atlas), 1);
  // The status line: the colour count and the library's file name.
  auto* atlasStatus = new QHBoxLayout;
  auto* count = new QLabel(atlas);
  count->setObjectName("ColorCountTxt");
  auto* file = new QLabel(atlas);
  file->setObjectName("LibraryFilename");
  atlasStatus->addWidget(count);
  atlasStatus->addWidget(file, 1);
  atlasLayout->addLayout(atlasStatus);
  QDockWidget* colors = FloatingPanel("ColorsWindow", "Atlas de couleurs", atlas, QSize(200, 370));
  colors->move(600, 338);
  // Docked left or right; it closes through its own command, which unchecks the panel's action.
  colors->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
  colors->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);

  // Start panel: the usual first commands and the choice to hide it.
  auto* start = new QWidget(this);
  auto* startLayout = new QVBoxLayout(start);
  titleLabel_ = new QLabel(start);
  titleLabel_->setObjectName("LMDLabel1");
  titleLabel_->setAlignment(Qt::AlignCenter);
  QFont tf = titleLabel_->font();
  tf.setBold(true);
  titleLabel_->setFont(tf);
  startLayout->addWidget(titleLabel_);
  // The default action gives each button its text, icon and enabled state and is triggered by a
  // click, so the buttons need no handlers. Names without an action are skipped.
  for (auto name : StartPanelActions())
    if (QAction* a = actions_->Find(name)) {
      auto* b = new QToolButton(start);
      b->setDefaultAction(a);
      b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
      b->setIconSize(QSize(32, 32));
      b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
      b->setAutoRaise(true);
      startLayout->addWidget(b);
    }
  // FormShow loads this box from the settings, and closeEvent passes its state to the close query.
  dontShowAgain_ = new QCheckBox("Masquer la prochaine fois", start);
  dontShowAgain_->setObjectName("DontShowAgainCB");
  startLayout->addWidget(dontShowAgain_);
  QDockWidget* wizard = FloatingPanel("WizardToolbox", QString::fromUtf8("Assistant Vexa-Weave"), start, QSize(206, 400));
  if (QScreen* s = QGuiApplication::primaryScreen()) {
    QRect g = s->availableGeometry();
    // Centred in the area left free by task bars: 1920 by 1040 at the origin puts the panel at
    // (857, 320).
    wizard->move(g.x() + (g.width() - 206) / 2, g.y() + (g.height() - 400) / 2);
  }

  // Yarn filter: four criteria, each with its operator and check box.
  auto* filter = new QWidget(this);
  auto* grid = new QGridLayout(filter);
  // One row per criterion. The count flag selects the operators: rows with it offer comparisons by
  // size as well, the others just equality and "Like".
  const struct {
    const char* label;
    const char* labelKey;
    const char* op;
    const char* edit;
    const char* check;
    bool count;
  } rows[] = {{"Titre :", "TitreLabel.Caption", "optitre", "TitreEdit", "titreCB", true},
              {"Code Mat :", "CodeMatLabel.Caption", "opCodeMat", "CodeMatEdit", "codematCB", false},
              {"Code Coul :", "CodeCoulLabel.Caption", "opCodeCoul", "CodeCoulEdit", "CodeCoulCB", false},
              {"Description :", "DescriptionLabel.Caption", "opDescription", "DescriptionEdit", "DescriptionCB", false}};
  int r = 0;
  for (const auto& row : rows) {
    auto* label = new QLabel(filter);
    FollowLanguage(label, "MainForm", row.labelKey, row.label);
    grid->addWidget(label, r, 0);
    auto* op = new QComboBox(filter);
    op->setObjectName(row.op);
    if (row.count) op->addItems({"=", "<", "=<", ">", ">=", "Like"});
    else op->addItems({"=", "Like"});
    grid->addWidget(op, r, 1);
    auto* edit = new QLineEdit(filter);
    edit->setObjectName(row.edit);
    grid->addWidget(edit, r, 2);
    auto* check = new QCheckBox(filter);
    check->setObjectName(row.check);
    FollowLanguage(check, "MainForm", "CriterionCB.Caption", "Activer le critère");
    grid->addWidget(check, r, 3);
    // After the loop r is 4, the row in which the two buttons go.
    ++r;
  }
  auto* findBtn = new QPushButton(filter);
  findBtn->setObjectName("FindBtn");
  FollowLanguage(findBtn, "MainForm", "FindBtn.Caption", "Actualiser");
  auto* clearBtn = new QPushButton(filter);
  clearBtn->setObjectName("ClearFindBtn");
  FollowLanguage(clearBtn, "MainForm", "ClearFindBtn.Caption", "Enlever");
  grid->addWidget(findBtn, r, 2);
  grid->addWidget(clearBtn, r, 3);
  // The size hint is taken once the grid is full, so the panel fits its contents.
  QDockWidget* filterBox = FloatingPanel("YarnFilterBox", "Tri des fils", filter, filter->sizeHint());
  filterBox->move(300, 300);
}

void TMainForm::BuildMenusOfControls() {
  // Menus of the ribbon's controls; their commands come with the production
  // and design tools, the items carry their Tags already.
  auto fill = [this](const char* name, const QStringList& items, const QList<int>& tags, bool radio, int checked) {
    QMenu* m = ribbon_->AddMenu(name);
    QActionGroup* group = radio ? new QActionGroup(m) : nullptr;
    for (int i = 0; i < items.size(); ++i) {
      QAction* a = m->addAction(items[i]);
      a->setProperty("Tag", tags.value(i));
      // Must come before setChecked, which Qt ignores on an action that isn't checkable.
      a->setCheckable(radio);
      if (group) group->addAction(a);
      if (i == checked) a->setChecked(true);
    }
  };
  // The numbered items follow the language; each keeps its number and Tag.
  auto fillNumbered = [this, &fill](const char* name, const char* key, const char* item, int count, auto tagOf) {
    QStringList items;
    QList<int> tags;
    for (int i = 1; i <= count; ++i) {
      items << QString::fromUtf8(item).arg(i);
      tags << tagOf(i);
    }
    fill(name, items, tags, true, -1);
    QMenu* m = ribbon_->Menu(name);
    const int id = TTranslationStore::Instance().AttachTranslator([m, key = std::string(key), item = std::string(item)](int) {
      const QString text = Q(FormText("MainForm", key, item));
      const auto actions = m->actions();
      // The number is taken from the position in the menu, so such a menu must hold nothing but
      // its numbered items.
      for (int i = 0; i < actions.size(); ++i) actions[i]->setText(text.arg(i + 1));
    });
    // The translator holds a bare pointer to the menu and must be gone before a language change
    // can reach a deleted one.
    QObject::connect(m, &QObject::destroyed, [id] { TTranslationStore::Instance().DetachTranslator(id); });
  };
  // The Tags run 10, 20 up to 80 here, and 0 to 15 for the distributors below, while the texts
  // count from 1 in both.
  fillNumbered("Lisierepopup", "SelvedgeWeaveItem", "Armure %1", 8, [](int i) { return i * 10; });
  fillNumbered("Distribpopup", "DistributorItem", "Distributeur %1", 16, [](int i) { return i - 1; });
  const QList<int> hooks = {72, 96, 192, 640, 896, 1408, 1344, 2688, 3072, 4032, 4096, 5120, 6144, 6720, 8064, 8192, 10240, 12288};
  QStringList hookTexts;
  for (int h : hooks) hookTexts << QString::number(h);
  fill("Hookpopup", hookTexts, hooks, false, -1);
  fill("Mecaniquepopup", {"6144 (JC4B)", "9216 (JC4B)", "12288 (JC4B)", "1344 (JC3)", "2688 (JC3)", "4032 (JC3)",
                          "5376 (JC3)", "6720 (JC3)", "8064 (JC3)"},
       {}, false, -1);
  // Each zoom item's Tag is the percentage it shows, "5%" included.
  QList<int> zooms;
  QStringList zoomTexts;
  int checkedZoom = -1;
  for (const auto& item : DesignZoomItems()) {
    // The size before the append is the index this item is about to get.
    if (item.Tag == DefaultDesignZoomPercent) checkedZoom = int(zooms.size());
    zooms << item.Tag;
    // The text is passed with its length, so it need not end in a zero byte.
    zoomTexts << QString::fromUtf8(item.Text.data(), qsizetype(item.Text.size()));
  }
  fill("PMZoom", zoomTexts, zooms, true, checkedZoom);
  // The technical section's selection tools, under their three labels.
  QMenu* select = ribbon_->AddMenu("SelectPopup");
  const char* tools[15] = {"Effacer le carton", "Inverser", "Remplir en toile", "Remplissage intelligent de Sergé",
                           "Remplissage intelligent de Satin", "Effacer l'armure sur les zones sans casse-trame",
                           "Suppression Verticale", "Suppression Horizontale", "Insertion Verticale",
                           "Insertion Horizontale", "Inserer...", "Répéter le carton", "Répéter le rentrage", "Miroir",
                           "Flip"};
  for (int i = 0; i < 15; ++i) {
    // The labels come before items 0, 6 and 11, giving groups of six, five and four tools.
    // Inserting a tool shifts these limits and the Tags, which are the index plus one.
    if (i == 0) select->addSection("Armure");
    if (i == 6) select->addSection("Suppression / Insertion");
    if (i == 11) select->addSection(QString::fromUtf8("Répétition / Symétrie"));
    QAction* a = select->addAction(QString::fromUtf8(tools[i]));
    a->setProperty("Tag", i + 1);
    a->setEnabled(false);
  }
}

// Attaches the commands that concern the window itself. The panels must exist already, because
// their pointers are captured here and not looked up again at each use.
void TMainForm::AttachFrameCommands() {
  TMainActions& A = *actions_;
  // Goes through closeEvent, so quitting asks the same questions as closing by the frame.
  A.Attach("ActQuit", [this](QAction*) { close(); });

  // Arrangement of the document windows, enabled while there are some.
  A.Attach("WindowCascade1", [this](QAction*) { mdi_->cascadeSubWindows(); });
  // Lines the minimised windows up from the left along the bottom edge, each starting where the
  // previous one ends.
  A.Attach("WindowArrange1", [this](QAction*) {
    int x = 0;
    for (QMdiSubWindow* w : mdi_->subWindowList())
      if (w->isMinimized()) {
        w->move(x, mdi_->viewport()->height() - w->height());
        x += w->width();
      }
  });
  // Shares the area among the windows that aren't minimised: horizontal stacks them at full width,
  // otherwise they stand side by side at full height.
  auto tile = [this](bool horizontal) {
    auto windows = mdi_->subWindowList();
    int n = 0;
    for (auto* w : windows)
      if (!w->isMinimized()) ++n;
    // With every window minimised there is nothing to place, and the divisions below would be by
    // zero.
    if (n == 0) return;
    QRect area = mdi_->viewport()->rect();
    int i = 0;
    for (auto* w : windows) {
      if (w->isMinimized()) continue;
      // A maximised window has to return to its normal state before it can take its share.
      w->showNormal();
      // Multiplying before dividing spreads the rounding: three windows in 500 pixels start at 0,
      // 166 and 333, each 166 high.
      if (horizontal) w->setGeometry(0, area.height() * i / n, area.width(), area.height() / n);
      else w->setGeometry(area.width() * i / n, 0, area.width() / n, area.height());
      ++i;
    }
  };
  A.Attach("WindowTileHorizontal1", [tile](QAction*) { tile(true); });
  A.Attach("WindowTileVertical1", [tile](QAction*) { tile(false); });
  A.Attach("WindowMinimizeAll1", [this](QAction*) {
    for (QMdiSubWindow* w : mdi_->subWindowList()) w->showMinimized();
  });
  for (auto name : {"WindowCascade1", "WindowArrange1", "WindowTileHorizontal1", "WindowTileVertical1", "WindowMinimizeAll1"})
    A.AttachUpdate(name, [this](QAction* a) { a->setEnabled(!mdi_->subWindowList().isEmpty()); });

  // Panels shown while their action is checked.
  auto panelToggle = [this, &A](const char* action, QWidget* panel) {
    A.Attach(action, [panel](QAction* a) { panel->setVisible(a->isChecked()); });
  };
  panelToggle("ActShowColorToolbar", colourStrip_);
  panelToggle("ActShowPalette", Panel("ColorsWindow"));
  panelToggle("ActShowWeaveLibrary", Panel("PanelDobbyWeave"));
  panelToggle("ActShowYarnLibrary", Panel("YarnToolbar"));
  panelToggle("ActShowYarnFilter", Panel("YarnFilterBox"));
  A.Attach("ActColorsClose", [this, &A](QAction*) {
    Panel("ColorsWindow")->hide();
    A.Find("ActShowPalette")->setChecked(false);
  });
  A.Attach("ActCloseYarnFolder", [this, &A](QAction*) {
    Panel("YarnToolbar")->hide();
    A.Find("ActShowYarnLibrary")->setChecked(false);
  });
  // Closing a panel by its frame unchecks its action.
  const std::pair<const char*, const char*> pairs[] = {{"ColorsWindow", "ActShowPalette"},
                                                       {"YarnToolbar", "ActShowYarnLibrary"},
                                                       {"YarnFilterBox", "ActShowYarnFilter"},
                                                       {"PanelDobbyWeave", "ActShowWeaveLibrary"}};
  for (const auto& [panel, action] : pairs) {
    QDockWidget* d = Panel(panel);
    QAction* a = A.Find(action);
    connect(d, &QDockWidget::visibilityChanged, this, [this, d, a](bool) {
      // Qt also sends this signal when a tab is switched, so the panel's real state is read
      // instead of the argument. A minimised panel, or one that vanishes along with the main
      // window, keeps its action checked.
      if (!d->isVisible() && !d->isMinimized() && a->isChecked() && isVisible()) a->setChecked(false);
    });
  }

  connect(ribbon_->Menu("HistoryMenu"), &QMenu::triggered, this, [this](QAction* a) {
    // The full path travels in the action's data, because the text shows just the number and file
    // name.
    QString path = a->data().toString();
    if (!path.isEmpty()) OpenFabricFile(path);
  });
}

QDockWidget* TMainForm::Panel(const QString& name) const { return findChild<QDockWidget*>(name); }

// Gives null for 0, the progress bar's slot, and for numbers beyond 6; callers test for it.
QLabel* TMainForm::StatusPanel(int index) const {
  return index >= 1 && index < 7 ? panels_[std::size_t(index)] : nullptr;
}

// The pointer is borrowed: the document must stay alive until another one, or null, is set here.
void TMainForm::SetDocument(IDocumentServices* document) { document_ = document; }

// Replaces a running server. On failure the reason goes to stderr, the new server is dropped and
// the program goes on without the exchange.
bool TMainForm::StartMECServer(TDM& dm) {
  StopMECServer();
  // Requests come on the server's threads; each is answered on this one.
  auto server = std::make_unique<TMECServer>(
      dm, [this](std::function<void()> job) { QMetaObject::invokeMethod(this, std::move(job), Qt::QueuedConnection); });
  std::string error;
  if (!server->Start(&error)) {
    std::fprintf(stderr, "vexa-weave: the point-paper exchange does not run: %s\n", error.c_str());
    return false;
  }
  // Kept only after a successful start, so a non-null mecServer_ means a server that was started.
  mecServer_ = std::move(server);
  return true;
}

// May be called with no server running, as StartMECServer and the destructor both do.
void TMainForm::StopMECServer() {
  if (mecServer_) mecServer_->Stop();
  mecServer_.reset();
}

// Gives a usable object even without a document, which spares the callers a null test.
IDocumentServices& TMainForm::Document() const { return document_ ? *document_ : *noDocument_; }

// Answers true only if the document was loaded. The result stays false when the unsaved-changes
// question is answered with a refusal or when the guarded work doesn't finish.
bool TMainForm::OpenFabricFile(const QString& path) {
  bool opened = false;
  RunGuarded([&] {
    if (QueryUnsavedChanges && !QueryUnsavedChanges()) return;
    opened = Document().LoadFabricFile(path.toStdString());
  });
  return opened;
}

void TMainForm::RebuildHistoryMenu() {
  QMenu* history = ribbon_->Menu("HistoryMenu");
  // Deletes the old entries, so no pointer to one of them may be kept across a rebuild.
  history->clear();
  int n = 0;
  for (const auto& path : recentFiles_.Items()) {
    QString p = QString::fromStdString(path);
    // The keyboard digit is the count modulo 10: the first entry gets 1, the tenth 0 and the
    // eleventh 1 again. The number is filled in before the file name, so a percent sign in the
    // name isn't taken for a placeholder.
    QAction* a = history->addAction(QString("&%1 %2").arg(++n % 10).arg(QFileInfo(p).fileName()));
    a->setData(p);
    a->setToolTip(p);
  }
  // An empty list greys the menu out.
  history->setEnabled(n > 0);
}

// Answers true when MainWindowPlacement supplied a rectangle for these monitors. Otherwise the
// window fills the primary screen's free area and the answer is false; without a screen nothing is
// moved.
bool TMainForm::PlaceOnScreens() {
  QScreen* primary = QGuiApplication::primaryScreen();
  if (!primary) return false;
  // The primary monitor first, then the others as the desktop lists them.
  std::vector<TScreenRect> monitors;
  const auto add = [&monitors](const QScreen* s) {
    const QRect g = s->geometry();
    monitors.push_back({g.x(), g.y(), g.width(), g.height()});
  };
  add(primary);
  for (const QScreen* s : QGuiApplication::screens())
    if (s != primary) add(s);
  // Asking for the id creates the native window; before that windowHandle is null and the screen
  // couldn't be set.
  winId();
  if (QWindow* w = windowHandle()) w->setScreen(primary);
  if (const auto spanned = MainWindowPlacement(monitors)) {
    setGeometry(spanned->Left, spanned->Top, spanned->Width, spanned->Height);
    return true;
  }
  setGeometry(primary->availableGeometry());
  return false;
}

void TMainForm::UpdateTitleLabel() {
  titleLabel_->setText(QString::fromStdString(TitleVersionText(ProgramVersion())));
  titleLabel_->repaint();
}

void TMainForm::AttachFineAdjustForm() {
  if (!TrackBarForm) return;
  // The bars pop the one form up themselves; each caption reads "<hint>: <pos>".
  for (TFineTrackBar* bar : ribbon_->findChildren<TFineTrackBar*>()) bar->SetPosition(bar->Position());
}

// The check box is loaded before the panel is considered, because its state decides whether the
// panel is shown.
void TMainForm::FormShow() {
  TSettingsFile settings(folders_.SettingsFileName(), folders_);
  dontShowAgain_->setChecked(settings.TrueFalse("StartWizard", "DontShowAgain"));
  UpdateTitleLabel();
  if (!dontShowAgain_->isChecked()) ShowStartPanel();
  AttachFineAdjustForm();
}

void TMainForm::ShowStartPanel() {
  QDockWidget* panel = Panel("WizardToolbox");
  panel->show();
  // The window itself comes up after its show event and would cover the
  // panel: the panel is raised and takes the focus once the window is up.
  QTimer::singleShot(0, panel, [this, panel] {
    // The panel may have been hidden again before the timer fired.
    if (!panel->isVisible()) return;
    // Tells the window system that the panel belongs to the main window, which keeps it above that
    // window.
    if (QWindow* w = panel->windowHandle(); w && windowHandle()) w->setTransientParent(windowHandle());
    panel->raise();
    panel->activateWindow();
  });
}

void TMainForm::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  // Show events also come when the window is shown again later; the start work belongs to the
  // first. The flag is set before the call, so a show event raised during it doesn't start the
  // work twice.
  if (!shownOnce_) {
    shownOnce_ = true;
    RunGuarded([this] { FormShow(); });
  }
}

// Collects the state and callbacks the close query needs and lets it decide. When Run answers
// false the event is ignored and the window stays open.
void TMainForm::closeEvent(QCloseEvent* e) {
  TCloseQuery query;
  query.SkipConfirmation = SkipCloseConfirmation;
  query.ConfirmText = MainText("IDS_205", "VOULEZ-VOUS QUITTER VEXA-WEAVE ?").toStdString();
  query.Folders = folders_;
  query.DontShowAgain = dontShowAgain_->isChecked();
  query.RecentFiles = &recentFiles_;
  query.RecentHarnessTies = &recentTies_;
  query.TempFolder = Document().TempFolder();
  query.QueryUnsavedChanges = QueryUnsavedChanges;
  query.CloseDocumentWindows = [this] {
    auto windows = mdi_->subWindowList();
    // The list is a copy, so closing windows doesn't disturb the loop. It goes from last to first.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) (*it)->close();
  };
  query.FreeToolWindows = [this] {
    for (auto name : {"WizardToolbox", "YarnFilterBox"})
      if (QDockWidget* d = Panel(name)) d->hide();
  };
  if (!query.Run()) {
    e->ignore();
    return;
  }
  // Marks the closing after the query has agreed, so a refused close leaves the window in normal
  // service.
  SetClosing();
  e->accept();
}

// Just watches: each event is passed on unchanged. The listed kinds are input and focus changes,
// after which action states may be out of date.
bool TMainForm::eventFilter(QObject* watched, QEvent* e) {
  switch (e->type()) {
    case QEvent::MouseButtonRelease:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::WindowActivate:
    case QEvent::FocusIn:
      ScheduleIdle();
      break;
    default:
      break;
  }
  return QMainWindow::eventFilter(watched, e);
}

// Merges a burst of events into one run: while a call is pending, further requests return at once.
void TMainForm::ScheduleIdle() {
  if (idlePending_) return;
  idlePending_ = true;
  // A zero timer fires once the pending events are handled: the idle moment.
  QTimer::singleShot(0, this, [this] {
    // Cleared before the work, so an event arriving during the updates can schedule another run.
    idlePending_ = false;
    ApplicationIdle();
  });
}

// Runs after input and four times a second, so whatever is added here, or to the actions' update
// handlers, has to be quick.
void TMainForm::ApplicationIdle() {
  actions_->RunUpdates();
  int windows = int(mdi_->subWindowList().size());
  int weft = Document().WeftColourway();
  // A negative number means there is no weft colourway, and its name isn't asked for then.
  std::string text = MainStatusText(windows, ShowWindowCount, FormText("MainForm", "IDS_818", " fenêtres visibles"), weft,
                                    weft >= 0 ? Document().ColourwayWeftName(weft) : std::string());
  QString q = QString::fromStdString(text);
  // An unchanged text isn't set again, which avoids needless work on each idle run.
  if (panels_[4]->text() != q) panels_[4]->setText(q);
}

// Hooks of the data module.
void TMainForm::SetStatusProgress(int position, int max) {
  // A maximum of 0 would turn the bar into Qt's endless busy display, so it is at least 1. The
  // position is held within the range: 7 of 5 shows as 5.
  progress_->setMaximum(std::max(max, 1));
  progress_->setValue(std::clamp(position, 0, std::max(max, 1)));
}

void TMainForm::SetStatusText(int panel, const std::string& text) {
  if (QLabel* l = StatusPanel(panel)) l->setText(QString::fromStdString(text));
}

void TMainForm::SetNeedleLoomMark(bool shown) {
  // The slot is opened to 21 pixels for the icon and closed to 0 without it, so its neighbours
  // take up the room.
  panels_[5]->setFixedWidth(shown ? 21 : 0);
  panels_[5]->setPixmap(shown ? GlyphIcon("needle-loom").pixmap(16, 16) : QPixmap());
}

void TMainForm::SetSplashProgress(int value) {
  if (AboutForm) AboutForm->SetProgress(value);
}

void TMainForm::AddRecentFile(const std::string& path) {
  // The menu is a copy of the list and has to be rebuilt after each addition.
  recentFiles_.Add(path);
  RebuildHistoryMenu();
}

void TMainForm::SetActionEnabled(std::string_view action, bool enabled) {
  // A name without an action is ignored, here and in the next hooks; ActionChecked answers false
  // for one.
  if (QAction* a = actions_->Find(action)) a->setEnabled(enabled);
}
void TMainForm::SetActionChecked(std::string_view action, bool checked) {
  if (QAction* a = actions_->Find(action)) a->setChecked(checked);
}
void TMainForm::SetActionVisible(std::string_view action, bool visible) {
  if (QAction* a = actions_->Find(action)) a->setVisible(visible);
}
bool TMainForm::ActionChecked(std::string_view action) const {
  QAction* a = actions_->Find(action);
  return a && a->isChecked();
}
// Pages and groups share one set of names. A name that is a page is treated as such, and anything
// else is passed on as a group.
void TMainForm::SetRibbonPartVisible(std::string_view part, bool visible) {
  if (ribbon_->PageIndex(part) >= 0) ribbon_->SetPageTabShown(part, visible);
  else ribbon_->SetGroupVisible(part, visible);
}
void TMainForm::SetRibbonPartCaption(std::string_view part, const std::string& caption) {
  // The name is recorded as having a caption set at run time, even if neither a page nor a group
  // carries it.
  runtimeCaptions_.insert(QString::fromUtf8(part.data(), qsizetype(part.size())));
  if (ribbon_->PageIndex(part) >= 0) ribbon_->SetPageCaption(part, QString::fromStdString(caption));
  else if (auto* g = ribbon_->Group(part)) g->SetCaption(QString::fromStdString(caption));
}
void TMainForm::SetWindowCaption(const std::string& caption) { setWindowTitle(QString::fromStdString(caption)); }
void TMainForm::SetPanelVisible(std::string_view panel, bool visible) {
  // The view is converted with its length, as it need not end in a zero byte.
  if (QDockWidget* d = Panel(QString::fromUtf8(panel.data(), qsizetype(panel.size())))) d->setVisible(visible);
}
void TMainForm::RepaintColourBox() {
  colourBox_->update();
  if (QWidget* selected = colourStrip_->findChild<QWidget*>("SelectedPaintbox")) selected->update();
}
void TMainForm::ExecuteAction(std::string_view action) {
  // Qt ignores the trigger of a disabled action, so the enabling rules hold for this call too.
  if (QAction* a = actions_->Find(action)) a->trigger();
}
// Handlers may run inside this call, so a caller must be ready for its data to change meanwhile.
void TMainForm::ProcessEvents() { QApplication::processEvents(); }

void TMainForm::ColourwayCaptionChanged(const std::string& caption) { SetRibbonPartCaption("VarianteToolbar", caption); }

void TMainForm::ShowColourLibrary(const std::vector<std::string>* names, const std::string& countCaption,
                                  const std::string& fileCaption) {
  // A null list leaves the shown names alone and changes just the two captions, while an empty
  // list clears them.
  if (auto* list = findChild<TColorListBox*>("ColorListBox"); list && names) {
    list->clear();
    for (const auto& name : *names) list->addItem(QString::fromStdString(name));
  }
  if (auto* count = findChild<QLabel*>("ColorCountTxt")) count->setText(QString::fromStdString(countCaption));
  if (auto* file = findChild<QLabel*>("LibraryFilename")) file->setText(QString::fromStdString(fileCaption));
}

// Goes through the action, as a click would, and does nothing when the callback is unset or
// reports no open window.
void TMainForm::RerunSimulation() {
  if (SimulationWindowOpen && SimulationWindowOpen()) ExecuteAction("ActSimuler");
}

void TMainForm::ShowMaximizedDocumentWindow(QWidget* frame) {
  if (!frame) return;
  const QSize area = mdi_->viewport()->size();
  // This is the size the window returns to when it is restored: two thirds of the area, but at
  // least 480 by 360. An area of 1200 by 600 gives 800 by 400, and one of 600 by 450 gives the
  // minimum.
  frame->resize(std::max(area.width() * 2 / 3, 480), std::max(area.height() * 2 / 3, 360));
  frame->showMaximized();
}

void TMainForm::ShowFabricOptions(const TFabricOptions& options) {
  // Passed on to whoever has set the callback; without one the options are dropped, and
  // SetProfileAction works alike.
  if (FabricOptionsShown) FabricOptionsShown(options);
}

void TMainForm::SetProfileAction(int index, const std::string& caption, const std::string& hint, bool enabled) {
  if (ProfileActionSet) ProfileActionSet(index, caption, hint, enabled);
}

void TMainForm::ScanYarnFolder(const std::string& folder) {
  if (auto* explorer = findChild<TYarnExplorer*>("YarnExplorer")) explorer->ScanAtStartup(folder);
}

// Joins the warnings with line breaks into a single message, so the user confirms once. Without
// any text no box appears.
void TMainForm::ShowLoadWarnings(const std::vector<std::string>& messages) {
  std::string text;
  for (const auto& m : messages) text += (text.empty() ? "" : "\n") + m;
  if (!text.empty()) UI().ShowMessage(text, TMsgKind::Warning);
}
