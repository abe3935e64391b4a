/*
 * Shows the warp and weft colourways of the fabric in two grids over one TColourwayModel and runs
 * the editing operations on them. Actions, grid signals and main-window actions end in the same
 * public methods, which change the model or document and then call RefreshGrids so that both grids
 * read it again. While the editor is open the global VarianteForm points to it, the document
 * notifies it as an observer and the hook FillYarnFileCombo leads to it. These three are set in
 * the constructor and taken back in closeEvent, or in the destructor when no close came first.
 * ShowColourwayEditor creates or raises the editor, and AttachColourwayEditorCommands connects the
 * main window to it.
 */
#include "colourtools/ui/VarianteF.h"

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QShowEvent>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>
#include <filesystem>

#include "colourtools/ColourwayFile.h"
#include "colourtools/ui/ColorwayWizardF.h"
#include "colourtools/ui/ColourwayGrid.h"
#include "document/DM.h"
#include "platform/Files.h"
#include "platform/UserInterface.h"
#include "frame/ActionGuard.h"
#include "colourtools/ColourwayCommands.h"
#include "frame/FormTranslator.h"
#include "frame/ui/MainActions.h"
#include "frame/ui/MainWindow.h"
#include "frame/ui/QtText.h"
#include "frame/ui/Ribbon.h"
#include "frame/ui/YarnExplorer.h"
#include "frame/ui/ScreenRoom.h"

QPointer<TVarianteForm> VarianteForm;

namespace {

using enum TColourwaySide;

// One row per action: the object name, which is also the translation key, the French caption and
// the shortcut, empty for none.
struct TEditorAction {
  const char* Name;
  const char* Caption;
  const char* Shortcut;
};
// The editor's own actions; the first eleven are the operations of the
// main window's page, the last four the yarn folder and the page itself.
constexpr TEditorAction EditorActions[] = {
    {"ActNewVar", "Nouvelle Variante", ""},
    {"ActNewCopy", "Nouvelle variante copiant la variante en cours", ""},
    {"AcDeleteVar", "Supprimer Variante", ""},
    {"ActCopyChaine", "&Copier Variante chaine en cours", ""},
    {"ActPasteChaine", "Co&ller dans la variante chaine en cours", ""},
    {"ActCopyTrame", "&Copier Variante trame en cours", ""},
    {"ActPasteTrame", "Co&ller dans la variante trame en cours", ""},
    {"ActXchangeWarpColor", "Echanger 2 coloris Chaine", ""},
    {"ActXChangeWeftColor", "Echanger 2 coloris Trame", ""},
    {"ActExportColorways", "Exporter les variantes", ""},
    {"ActImportColoways", "Importer des variantes Coloristique", ""},
    {"ActRefresh", "Recharger bibliothèque de fils", ""},
    {"ActChangeYarnFolder", "Changer de dossier fil", ""},
    {"ActResetFolder", "Ouvrir répertoire de base", ""},
    {"ActValidFiltre", "Valider filtre", ""},
    {"ActShowPager", "Variante", "F1"},
};

// YarnsWithoutComboBox wins when both settings are on; with neither, the cell editor is the plain
// drop-down list.
TYarnEditorStyle EditorStyle(const TDMSettings& s) {
  if (s.YarnsWithoutComboBox) return TYarnEditorStyle::PlainEdit;
  if (s.YarnColourComboBox) return TYarnEditorStyle::ColourList;
  return TYarnEditorStyle::DropDownList;
}

}  // namespace

// The function lives in a local static, so whoever provides the designer can assign it through the
// reference before an editor exists, and it outlasts each editor.
std::function<void(TColourwaySide, int, int)>& TVarianteForm::OpenVirtualYarnDesigner() {
  static std::function<void(TColourwaySide, int, int)> open;
  return open;
}

// The designer comes up beside the fabric: the main window's maximised
// windows go back to their normal size, all but the simulation.
void TVarianteForm::RestoreMaximisedWindows() {
  // main_ is a QPointer, so this also covers a main window destroyed before the editor.
  if (!main_) return;
  for (QMdiSubWindow* w : main_->DocumentArea()->subWindowList())
    if (w->isMaximized() && !(w->widget() && w->widget()->inherits("TSimulForm"))) w->showNormal();
}

// The order of the steps matters: the tool bar looks its actions up by name, so BuildActions comes
// first, and the translator's callback and FormCreate both use the grids, so these are made before
// them.
TVarianteForm::TVarianteForm(TDM& dm, TMainWindow* mainForm, QWidget* parent)
    : QWidget(parent), dm_(dm), main_(mainForm), model_(dm) {
  setObjectName("VarianteForm");
  // Closing deletes the form, so it must be created with new and not used after close().
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle("Variantes");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  BuildActions();
  auto* bar = new QToolBar(this);
  bar->setObjectName("VarianteToolbar");
  bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  for (auto name : {"ActChangeYarnFolder", "ActResetFolder", "ActValidFiltre"}) bar->addAction(Action(name));
  layout->addWidget(bar);

  splitter_ = new QSplitter(Qt::Vertical, this);
  warp_ = new TColourwayGrid(model_, Warp, yarnNames_, splitter_);
  weft_ = new TColourwayGrid(model_, Weft, yarnNames_, splitter_);
  splitter_->addWidget(warp_);
  splitter_->addWidget(weft_);
  splitter_->setChildrenCollapsible(false);
  layout->addWidget(splitter_, 1);
  for (TColourwayGrid* grid : {warp_, weft_}) {
    // A change in one grid refreshes both, since they show the same model.
    connect(grid, &TColourwayGrid::Changed, this, [this] { RefreshGrids(); });
    connect(grid, &TColourwayGrid::InsertRequested, this, [this](int c) { RunGuarded([&] { InsertColourway(c); }); });
    connect(grid, &TColourwayGrid::MoveRequested, this, [this](int f, int t) { RunGuarded([&] { MoveColourway(f, t); }); });
    // Passed as a function, so the grid gets the state of the ribbon's box at the moment it asks,
    // not the state when the editor opened.
    grid->PreviewOn = [this] { return PreviewChecked(); };
    grid->SlotRightClicked = [this](TColourwaySide side, int c, int s) {
      // Looked up at each right click, so a designer provided after the editor opened is found
      // too; without one the click does nothing.
      auto& open = OpenVirtualYarnDesigner();
      if (!open) return;
      RunGuarded([&] {
        RestoreMaximisedWindows();
        open(side, c, s);
      });
    };
  }
  // A cancelled dialog returns an empty string, which becomes nullopt here, so ChangeYarnFolder
  // can tell it from a chosen folder.
  AskFolder = [this](const std::string& start) -> std::optional<std::string> {
    const QString chosen = QFileDialog::getExistingDirectory(
        this, Q(ColourwayEditorText("FolderTitle", "Ouvrir un dossier fil")), Q(start));
    if (chosen.isEmpty()) return std::nullopt;
    return chosen.toStdString();
  };
  BuildTranslator();
  dm_.AttachObserver(this);
  // The hook captures this, so it must be cleared before the form goes; closeEvent and the
  // destructor both see to that.
  dm_.FillYarnFileCombo = [this] { FillYarnFileCombo(); };
  VarianteForm = this;
  FormCreate();
  resize(900, 520);
}

TVarianteForm::~TVarianteForm() {
  // Repeats what closeEvent does, for a form destroyed without being closed. After a normal close
  // it runs a second time.
  dm_.DetachObserver(this);
  // Deletion after a close is deferred, so a new editor may already be open by now; the test keeps
  // this one from clearing the newer one's pointer and hook.
  if (VarianteForm == this) {
    VarianteForm = nullptr;
    dm_.FillYarnFileCombo = nullptr;
  }
}

// Searches the form's children by object name; null when no action has that name.
QAction* TVarianteForm::Action(const char* name) const { return findChild<QAction*>(name); }

// Null without a main window, so each caller tests the result before triggering it.
QAction* TVarianteForm::MainAction(const char* name) const { return main_ ? main_->Actions().Find(name) : nullptr; }

void TVarianteForm::BuildActions() {
  // Paired with EditorActions by index: entry 7, ActXchangeWarpColor, runs run[7],
  // ExchangeSlots(Warp). A new action has to go in at the same place in both tables.
  const std::function<void()> run[] = {
      [this] { NewColourway(); },       [this] { NewCopy(); },           [this] { DeleteColourway(); },
      [this] { CopyRow(Warp); },        [this] { PasteRow(Warp); },      [this] { CopyRow(Weft); },
      [this] { PasteRow(Weft); },       [this] { ExchangeSlots(Warp); }, [this] { ExchangeSlots(Weft); },
      [this] { ExportColourways(); },   [this] { ImportColourways(); },
      [this] {
        // The main window's reload: the root from the yarn folder, the scan, this list.
        if (QAction* reload = MainAction("ActReloadYarn")) reload->trigger();
        else FillYarnFileCombo();
      },
      [this] { ChangeYarnFolder(); },   [this] { ResetFolder(); },       [this] { ValidFiltre(); },
      [this] { ShowPager(); }};
  // Checks only that the two tables have the same length; two entries swapped in one of them would
  // still compile.
  static_assert(std::size(EditorActions) == std::size(run));
  for (std::size_t i = 0; i < std::size(EditorActions); ++i) {
    auto* a = new QAction(Q(EditorActions[i].Caption), this);
    a->setObjectName(EditorActions[i].Name);
    if (*EditorActions[i].Shortcut) a->setShortcut(QKeySequence(EditorActions[i].Shortcut));
    // The shortcut answers only while the focus is in the editor or one of its children, so F1
    // stays free for other windows. This needs the action added to the form itself, as the next
    // line does.
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(a);
    // The function is copied into the connection because run is a local array that ends with this
    // method.
    connect(a, &QAction::triggered, this, [f = run[i]] { RunGuarded(f); });
  }
}

void TVarianteForm::BuildTranslator() {
  translator_ = std::make_unique<TFormTranslator>("VarianteForm");
  translator_->Add("Caption", "Variantes", [this](const std::string& t) { setWindowTitle(Q(t)); });
  for (const auto& a : EditorActions) {
    // The page action keeps its fixed caption and is not offered for translation.
    if (std::string_view(a.Name) == "ActShowPager") continue;
    QAction* action = Action(a.Name);
    translator_->Add(a.Name, a.Caption, [action](const std::string& t) { action->setText(Q(t)); });
  }
  // The grids' headers are not among the texts registered above, so a change of language refreshes
  // them here.
  translator_->OnChange = [this](int) {
    warp_->Table()->RefreshHeaders();
    weft_->Table()->RefreshHeaders();
  };
  translator_->Attach();
}

// Reads the ribbon's check box afresh on each call; a missing main window, ribbon or box counts as
// unchecked.
bool TVarianteForm::PreviewChecked() const {
  if (!main_ || !main_->Ribbon()) return false;
  auto* box = qobject_cast<QCheckBox*>(main_->Ribbon()->Control("PreviewCB"));
  return box && box->isChecked();
}

// ---- opening, showing, closing ----

void TVarianteForm::FormCreate() {
  FillYarnFileCombo();
  const TYarnEditorStyle style = EditorStyle(dm_.Settings);
  // Both grids get the same cell editor; the style is read from the settings again each time the
  // opening steps run.
  warp_->Delegate()->Style = weft_->Delegate()->Style = style;
  if (main_) {
    auto* explorer = main_->findChild<TYarnExplorer*>("YarnExplorer");
    auto* filter = main_->findChild<QLineEdit*>("TriFilNameEdit");
    // Puts the explorer's current name filter back into the ribbon's filter box, so the box shows
    // the filter in force.
    if (explorer && explorer->Browser() && filter) filter->setText(Q(explorer->Browser()->Filter.NameFilter));
  }
  // The model is opened before the refresh, so the grids show the state that OpenEditor leaves.
  model_.OpenEditor();
  RefreshGrids();
}

// Refills the same list object that was handed to both grids in the constructor, instead of
// replacing it.
void TVarianteForm::FillYarnFileCombo() {
  yarnNames_.clear();
  for (const std::string& name : model_.YarnNames()) yarnNames_ << Q(name);
}

void TVarianteForm::RefreshGrids() {
  for (TColourwayGrid* grid : {warp_, weft_}) {
    const QModelIndex current = grid->currentIndex();
    grid->Table()->Refresh();
    // When the refresh drops the current cell, the nearest one still present takes over. With 5
    // rows and row 4 current, a deletion leaves 4 rows and min(4, 3) selects row 3. An empty table
    // gives -1 and is left without a current cell. Only the row and column numbers of the old
    // index are used, and these stay readable after the table has changed.
    if (current.isValid() && !grid->currentIndex().isValid()) {
      const int row = std::min(current.row(), grid->Table()->rowCount() - 1);
      const int column = std::min(current.column(), grid->Table()->columnCount() - 1);
      if (row >= 0 && column >= 0) grid->setCurrentIndex(grid->Table()->index(row, column));
    }
    grid->viewport()->update();
  }
}

void TVarianteForm::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (main_ && main_->Ribbon()) {
    // The tab must be shown before its page can be made the active one.
    main_->Ribbon()->SetPageTabShown("ColorwayPage", true);
    main_->Ribbon()->SetActivePage("ColorwayPage");
  }
}

void TVarianteForm::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // The warp grid takes half the window when it opens.
  if (!halved_ && isVisible()) {
    // Done once only, so a later resize keeps the division the user has set. Resizes before the
    // form is visible are passed over, as the splitter has no final height yet.
    halved_ = true;
    const int h = splitter_->height();
    // The second part takes the odd pixel: a height of 501 gives 250 and 251.
    splitter_->setSizes({h / 2, h - h / 2});
  }
}

void TVarianteForm::closeEvent(QCloseEvent* e) {
  // A second close event finds closed_ set and skips the clean-up, so the model is closed and the
  // ribbon reset once.
  if (!closed_) {
    closed_ = true;
    yarnNames_.clear();
    // Guarded on its own, so that an error while closing the model does not keep the steps below
    // from running.
    RunGuarded([this] { model_.CloseEditor(); });
    dm_.DetachObserver(this);
    // Cleared now rather than at the deferred deletion: a ShowColourwayEditor call in between must
    // make a new editor, not raise this dying one.
    if (VarianteForm == this) {
      VarianteForm = nullptr;
      dm_.FillYarnFileCombo = nullptr;
    }
    if (main_ && main_->Ribbon()) {
      // The main page becomes active first, so the ribbon is not left on a page whose tab is
      // hidden.
      main_->Ribbon()->SetActivePage("MainPage");
      main_->Ribbon()->SetPageTabShown("ColorwayPage", false);
    }
    // Closed from inside, the frame goes too.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) frame->deleteLater();
  }
  e->accept();
}

// Comes from the document through IFabricObserver and takes the normal way out through closeEvent.
void TVarianteForm::CloseFabricWindows() { close(); }

// The cell named by the arguments is not singled out; both grids are read again whole.
void TVarianteForm::SetColourwayGridCell(bool, int, int, const std::string&) { RefreshGrids(); }

// ---- the page's operations ----

void TVarianteForm::NewColourway() {
  model_.NewColourway();
  RefreshGrids();
}

void TVarianteForm::NewCopy() {
  // An edit under way ends first, so the copy takes what it typed.
  setFocus();
  // The warp grid's current row decides which colourway is copied, also when the user was working
  // in the weft grid.
  model_.CopyColourway(warp_->CurrentColourway());
  RefreshGrids();
}

void TVarianteForm::DeleteColourway() {
  // Takes the focus from an open cell editor, so the edit ends before its row is removed.
  setFocus();
  model_.DeleteColourway(warp_->CurrentColourway());
  RefreshGrids();
}

void TVarianteForm::WarpToWeft() {
  // The source side's grid names the colourway: the warp grid here, the weft grid in WeftToWarp.
  model_.CopySide(Warp, warp_->CurrentColourway());
  RefreshGrids();
}

void TVarianteForm::WeftToWarp() {
  model_.CopySide(Weft, weft_->CurrentColourway());
  RefreshGrids();
}

void TVarianteForm::CopyRow(TColourwaySide side) {
  TColourwayGrid* grid = Grid(side);
  const int c = grid->CurrentColourway();
  // A negative number means that the grid has no current colourway.
  if (c < 0) return;
  // Selects the whole row, so the user sees what is being copied.
  grid->SelectRow(c);
  model_.Copy(side, model_.RowRect(side, c));
}

void TVarianteForm::PasteRow(TColourwaySide side) {
  TColourwayGrid* grid = Grid(side);
  const int c = grid->CurrentColourway();
  // With no current row or nothing copied there is nothing to replace, so the method ends before
  // asking.
  if (c < 0 || !model_.CopiedCells()) return;
  const std::string question =
      (side == Warp ? ColourwayEditorText("IDS_14", "Voulez-vous remplacer la variante chaine n° : ")
                    : ColourwayEditorText("IDS_20", "Voulez-vous remplacer la variante trame n° : ")) +
      std::to_string(c + 1) + " ?";
  // The question counts colourways from 1 while the grid counts from 0: row 2 is announced as 3.
  // Any answer but Yes leaves the row as it was.
  if (UI().Ask(question, TMsgButtons::YesNo, TMsgKind::Confirmation) != TAnswer::Yes) return;
  grid->SelectRow(c);
  model_.Paste(side, 0, c);
  RefreshGrids();
}

void TVarianteForm::ExchangeSlots(TColourwaySide side) {
  model_.AskAndExchangeSlots(side);
  RefreshGrids();
}

void TVarianteForm::ExportColourways() {
  TFileDialogRequest request;
  request.Title = ColourwayEditorText("SaveTitle", "Sauver en fichier variante");
  request.Filter = "Variante|*.zqv";
  request.DefaultExt = "zqv";
  request.Save = true;
  request.ConfirmOverwrite = true;
  // Cancelling the dialog yields no name and nothing is written; overwriting an existing file is
  // confirmed by the dialog itself.
  if (const auto file = UI().AskFileName(request)) SaveColourwayFile(dm_, *file);
}

void TVarianteForm::ImportColourways() {
  TFileDialogRequest request;
  request.Title = ColourwayEditorText("OpenTitle", "Ouvrir un fichier variante");
  request.Filter = "Variante|*.zqv";
  request.DefaultExt = "zqv";
  const auto file = UI().AskFileName(request);
  if (!file) return;
  // Asked after the file is chosen, so a cancelled file dialog never raises the question, and
  // before anything is read into the document.
  if (UI().Ask(ColourwayEditorText("IDS_8", "Effacer toutes les variantes et les remplacer par celles du fichier "
                                            "variante ?"),
               TMsgButtons::YesNo, TMsgKind::Confirmation) != TAnswer::Yes)
    return;
  // The grids are refreshed only when the file was taken over.
  if (OpenColourwayFile(dm_, *file)) RefreshGrids();
}

void TVarianteForm::InsertColourway(int position) {
  if (!model_.InsertColourway(position)) return;
  RefreshGrids();
  // Selected after the refresh, because the table has to hold the new row first.
  warp_->SelectRow(position);
}

void TVarianteForm::MoveColourway(int from, int to) {
  model_.MoveColourway(from, to);
  RefreshGrids();
}

// ---- the yarn folder ----

void TVarianteForm::ChangeYarnFolder() {
  auto& d = dm_.Doc();
  // The document keeps the folder in two parts, a base and a subfolder; the trailing slash allows
  // them to be joined directly for the dialog's start folder.
  const std::string base = IncludeTrailingSlash(d.YarnFolder);
  if (!AskFolder) return;
  const auto chosen = AskFolder(base + d.YarnSubFolder);
  if (!chosen) return;
  // Works on the text of the paths without touching the disk: base "/yarns/" and choice
  // "/yarns/wool/fine" give "wool/fine". With no relative form, as between two Windows drives, the
  // result is empty and the chosen path is stored whole.
  const auto relative = std::filesystem::path(*chosen).lexically_relative(std::filesystem::path(base));
  d.YarnSubFolder = relative.empty() ? *chosen : relative.generic_string();
  // Choosing the base folder itself gives ".", which is stored as an empty subfolder.
  if (d.YarnSubFolder == ".") d.YarnSubFolder.clear();
  // The yarns of the new folder, then the opening steps on them.
  if (QAction* reload = MainAction("ActReloadYarn")) reload->trigger();
  FormCreate();
}

void TVarianteForm::ResetFolder() {
  auto& d = dm_.Doc();
  // Both parts go back to the settings before the main window's action runs; without a main window
  // only the document changes.
  d.YarnFolder = dm_.Settings.DefaultYarnFolder;
  d.YarnSubFolder = dm_.Settings.DefaultYarnSubFolder;
  if (QAction* reset = MainAction("ActResetYarnFolder")) reset->trigger();
}

void TVarianteForm::ValidFiltre() {
  if (QAction* reset = MainAction("ActResetYarnFolder")) reset->trigger();
}

// Brings the ribbon page back after the user has moved to another one; showEvent does the same
// when the editor appears.
void TVarianteForm::ShowPager() {
  if (!main_ || !main_->Ribbon()) return;
  main_->Ribbon()->SetPageTabShown("ColorwayPage", true);
  main_->Ribbon()->SetActivePage("ColorwayPage");
}

// ---- the main window ----

TVarianteForm* ShowColourwayEditor(TMainWindow& form, TDM& dm) {
  if (!VarianteForm) {
    auto* editor = new TVarianteForm(dm, &form);
    // addSubWindow wraps the editor in a frame that becomes its parent widget; closeEvent and the
    // activation below find the frame that way.
    QMdiSubWindow* frame = form.DocumentArea()->addSubWindow(editor);
    frame->setAttribute(Qt::WA_DeleteOnClose);
    ResizeWithinArea(*frame, {900, 520});
    frame->show();
  }
  // The constructor has set VarianteForm, so the pointer is valid here for a new editor as well as
  // for one already open.
  TVarianteForm* editor = VarianteForm;
  if (auto* frame = qobject_cast<QMdiSubWindow*>(editor->parentWidget())) form.DocumentArea()->setActiveSubWindow(frame);
  editor->show();
  editor->raise();
  return editor;
}

// The handlers keep references to form, dm and commands, so all three must live as long as the
// actions can be triggered.
void AttachColourwayEditorCommands(TMainWindow& form, TDM& dm, TColourwayCommands& commands) {
  TMainActions& A = form.Actions();
  A.Attach("ActVar", [&form, &dm](QAction*) { ShowColourwayEditor(form, dm); });
  // Without the editor the first five work on the current colourway, as the commands do.
  A.Attach("ActNewVar", [&commands](QAction*) {
    if (VarianteForm) VarianteForm->NewColourway();
    else commands.NewColourway();
  });
  A.Attach("ActNewVarCopy", [&commands, &dm](QAction*) {
    if (VarianteForm) VarianteForm->NewCopy();
    else commands.CopyColourway(dm.Doc().CurrentColourway);
  });
  A.Attach("ActDeleteVar", [&commands, &dm](QAction*) {
    // The current colourway is read again after a successful deletion, since its number may have
    // changed, and GoTo then makes that one active.
    if (VarianteForm) VarianteForm->DeleteColourway();
    else if (commands.DeleteColourway(dm.Doc().CurrentColourway)) commands.GoTo(dm.Doc().CurrentColourway);
  });
  A.Attach("ActVarCH2TR", [&commands](QAction*) {
    if (VarianteForm) VarianteForm->WarpToWeft();
    else commands.CopyWarpYarnsToWeft();
  });
  A.Attach("ActVarTR2CH", [&commands](QAction*) {
    if (VarianteForm) VarianteForm->WeftToWarp();
    else commands.CopyWeftYarnsToWarp();
  });
  // These six need an editor; each row gives the action, the method and the side it is called
  // with.
  const struct {
    const char* Action;
    void (TVarianteForm::*Run)(TColourwaySide);
    TColourwaySide Side;
  } sided[] = {{"ActCopyVarChaine", &TVarianteForm::CopyRow, Warp},      {"ActPasteVarChaine", &TVarianteForm::PasteRow, Warp},
               {"ActCopyVarTrame", &TVarianteForm::CopyRow, Weft},       {"ActPasteVarTrame", &TVarianteForm::PasteRow, Weft},
               {"ActXchangeWarpColor", &TVarianteForm::ExchangeSlots, Warp},
               {"ActXchangeWeftColor", &TVarianteForm::ExchangeSlots, Weft}};
  for (const auto& s : sided)
    A.Attach(s.Action, [run = s.Run, side = s.Side](QAction*) {
      // The pointer is tested at each trigger, so the action does nothing while no editor is open.
      // data() is needed because a QPointer has no ->* operator.
      if (VarianteForm) (VarianteForm.data()->*run)(side);
    });
  A.Attach("ActExportVar", [](QAction*) {
    if (VarianteForm) VarianteForm->ExportColourways();
  });
  A.Attach("ActOpenVar", [](QAction*) {
    if (VarianteForm) VarianteForm->ImportColourways();
  });
  // Works without the editor, as the wizard takes only the main window and the document.
  A.Attach("ActColorwayWizard", [&form, &dm](QAction*) { ShowColourwayWizard(form, dm); });
  A.AttachUpdate("ActColorwayWizard",
                 [&dm](QAction* a) { a->setEnabled(TColourwayCommands::WizardEnabled(dm.Doc())); });
}
