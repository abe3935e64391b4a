// The ribbon page "Production" edits the machine directly: each control
// stores its value and asks the export dialog, when it is open, to resize or
// repaint its hook grid.
#include "production/ui/JacquardExport.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>
#include <map>

#include "document/DM.h"
#include "imaging/DibImage.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/UserInterface.h"
#include "production/CardBitmapBuilder.h"
#include "production/LoomFileOutput.h"
#include "production/ui/CardFileExport.h"
#include "production/ui/ColletageStaubF.h"
#include "production/ui/FunctionsF.h"
#include "production/ui/HookTableForm.h"
#include "production/ui/MecanicF.h"
#include "production/ui/PuncherExport.h"
#include "settings/SettingsFile.h"
#include "frame/ActionGuard.h"
#include "frame/FormTranslator.h"
#include "production/JacquardMachinePage.h"
#include "shell/RecentFileList.h"
#include "frame/ui/IPEdit.h"
#include "frame/ui/MainActions.h"
#include "frame/ui/MainWindow.h"
#include "frame/ui/Ribbon.h"

namespace {

// The export is a child object of the main window under this name. The constructor sets it and
// JacquardExportOf searches for it, so both have to use this one constant.
constexpr const char* JacquardExportHolderName = "JacquardExportHolder";

// The position is the value of the machine type: these names fill mecaniqueCB in this order, the
// chosen index is stored as Machine.MachineType, and PushToRibbon sets the index back from it. A
// name put in the middle would shift the types after it, and a name too few would leave a null
// pointer at the end.
const char* const MachineTypeNames[MachineTypeCount] = {
    "Stäubli JC6", "Stäubli JC5", "Stäubli JC4", "Stäubli JC3", "Staübli 1933 Puncher",
    "Bonas EP", "Bitmap", "Grosse WEA", "Actrom S01", "Vexa-Weave Card File"};
// Indexed by Machine.LoomConfiguration in the same way through MetierCB, so a new name has to
// stand where its value says.
const char* const LoomConfigurationNames[LoomConfigurationCount] = {
    "Standard", "Dornier", "Sulzer SMIT G6300F", "Picanol", "Ruban (Bonas)", "Somet Thema11/Excel WM",
    "Vamatex Leonardo", "Recommandation Bonas", "Metier Navette", "Sulzer Rueti G6200", "Panter E4X/E5X",
    "TOYOTA JAT600/JAT710", "Fonctions spéciales"};
// PushToRibbon picks the action by position, with HookPaintKind as the index, while a click stores
// the action's Tag. Tag and position have to agree, or a push would mark another kind than the one
// being painted.
const char* const HookKindActions[9] = {"ActCrochetsVides", "ActCrochetsLisieres", "ActCrochetsDistrib",
                                        "ActCrochetsDessin", "ActCrochetsRegulateur", "ActCrochetsfonction",
                                        "ActCrochetsBordeurGauche", "ActCrochetsBordeurDroite", "ActCrochetsFrange"};
// Settings key and default of each kind colour.
const std::pair<const char*, std::uint32_t> HookColourKeys[9] = {
    {"Unused Hook", 0xC0C0C0}, {"Selvedges Hook", 0x008000}, {"Distributor Hook", 0x800080},
    {"Design Hook", 0x00FF00}, {"Regulator Hook", 0xFF0000}, {"Function Hook", 0xFFFF00},
    {"Left Border Hook", 0x808000}, {"Right Border Hook", 0x800000}, {"Fringe Hook", 0x0000FF}};

// Null when the ribbon has no such object or one of another class, since qobject_cast passes null
// through. Callers test the result, so a page without one of the controls merely does without it.
template <class T>
T* RibbonControl(TMainWindow& form, const char* name) {
  return qobject_cast<T*>(form.Ribbon()->Control(name));
}

// Delphi colours hold red in the low byte.
std::uint32_t DelphiToRgb(std::uint32_t c) { return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF); }

}  // namespace

// Looks only among the window's direct children, not in the widgets nested below them. Null until
// the constructor of the export has set the object name.
TJacquardExport* JacquardExportOf(TMainWindow& form) {
  return form.findChild<TJacquardExport*>(JacquardExportHolderName, Qt::FindDirectChildrenOnly);
}

// A second exporter for the same type replaces the first. An empty function may be stored too;
// CardExporter then reports the type as having none.
void TJacquardExport::SetCardExporter(int machineType, TCardExporter exporter) {
  exporters_[machineType] = std::move(exporter);
}

// The pointer leads into the map. Registering other types leaves it valid, because map nodes do
// not move, but registering the same type again changes the function behind it.
const TCardExporter* TJacquardExport::CardExporter(int machineType) const {
  auto it = exporters_.find(machineType);
  return it == exporters_.end() || !it->second ? nullptr : &it->second;
}

// The window becomes the parent and so the owner. The name is set first, so that JacquardExportOf
// finds this object from then on, even while the two Register calls below run inside the
// constructor with nothing but the window in hand.
TJacquardExport::TJacquardExport(TMainWindow& form, TDM& dm) : QObject(&form), Form(form), Dm(dm) {
  setObjectName(JacquardExportHolderName);
  SetCardExporter(mtBitmap, ExportCardBitmap);
  InitHookTable();
  AttachCommands();
  RegisterCardFileExporters(form);
  RegisterPuncherExport(form);
  // Comes after AttachCommands, which fills the combo boxes: an index set on an empty box would be
  // lost.
  PushToRibbon();
  BuildRecentMenu();
}

TJacquardExport::~TJacquardExport() = default;

// Runs once at construction and again whenever OpenMecanicForm makes a new dialog. The new state
// is put together in a copy and moved into Machine near the end, so what is not reset below, such
// as the controller address or the tie-up mode, carries over.
void TJacquardExport::InitHookTable() {
  // The table, its counts and the painting state start anew; the options
  // that the ribbon page carries keep their marks. Machine type and loom
  // configuration go back to their first items.
  TJacquardMachine fresh = Machine;
  // A default-made machine supplies the start values, which keeps the counts and codes defined in
  // one place.
  const TJacquardMachine start;
  fresh.HookCount = start.HookCount;
  fresh.HeadCount = start.HeadCount;
  fresh.HookGridDepth = start.HookGridDepth;
  fresh.HooksInUse = start.HooksInUse;
  // Every hook of a new table weaves the design: a table of unused hooks
  // would write a card that lifts nothing.
  fresh.HookTypes.assign(start.HookTypes.size(), HookDesign);
  fresh.MachineType = mtJC6;
  fresh.LoomConfiguration = lcStandard;
  fresh.LoomModes[lmPicanol] = 0;
  fresh.CardExportFlags[0] = 1;
  fresh.HookPaintKind = 0;
  fresh.SelectedSelvedgeCode = start.SelectedSelvedgeCode;
  fresh.SelectedDistributorCode = start.SelectedDistributorCode;
  fresh.LastPaintedHook = 0;
  fresh.SelvedgeWeaves = {};
  // If any read fails, the nine colours all fall back to the defaults, even those already read, so
  // the two sources never mix. PlainWeavingForDornier then keeps the value copied from Machine.
  // Stored colours have red in the low byte: 0x0000FF becomes 0xFF0000 here.
  try {
    TSettingsFile settings(Form.Folders().SettingsFileName(), Form.Folders());
    for (int k = 0; k < 9; ++k) HookTypeColours[std::size_t(k)] = DelphiToRgb(settings.Colour("Production", HookColourKeys[k].first));
    fresh.PlainWeavingForDornier = settings.TrueFalse(SettingKey::ProductionPlainWeavingForDornier);
  } catch (const std::exception&) {
    // Taken without DelphiToRgb, as the defaults are already 0xRRGGBB.
    for (int k = 0; k < 9; ++k) HookTypeColours[std::size_t(k)] = HookColourKeys[k].second;
  }
  HookTypeColours[254] = 0x000000;
  HookTypeColours[255] = 0xFFFFFF;
  Machine = std::move(fresh);
  // The painting menus show the codes painted from now on.
  for (auto name : {"Lisierepopup", "Distribpopup"})
    if (QMenu* menu = Form.Ribbon()->Menu(name); menu && !menu->actions().isEmpty()) menu->actions().front()->setChecked(true);
}

// The pointer clears itself when the dialog is destroyed, so a later call starts with a new table.
// While the dialog exists, the call only brings it to the front and leaves the edited hooks alone.
TMecanicForm* TJacquardExport::OpenMecanicForm() {
  if (!mecanic_) {
    // The dialog gets its table ready made, so the reset comes before its construction. The ribbon
    // is pushed afterwards because the reset changed counts, machine type and loom configuration
    // behind its controls.
    InitHookTable();
    mecanic_ = new TMecanicForm(*this, &Form);
    PushToRibbon();
    mecanic_->ResizeHookTableForHooks(0);
  }
  mecanic_->show();
  mecanic_->raise();
  mecanic_->activateWindow();
  return mecanic_;
}

// Belongs to the export dialog if there is one, and is then destroyed with it; otherwise to the
// main window. The parent is chosen at creation only, so a dialog opened later does not take the
// form over.
void TJacquardExport::OpenFunctionsForm() {
  if (!functions_) functions_ = new TFunctionsForm(*this, mecanic_ ? static_cast<QWidget*>(mecanic_) : &Form);
  functions_->show();
  functions_->raise();
}

void TJacquardExport::OpenStaubliForm() {
  if (!staubli_) staubli_ = new TColletageStaubliForm(*this, &Form);
  staubli_->show();
  staubli_->raise();
}

// A form given to SetHookTableForm wins over the dialog. That pointer is a plain one and does not
// clear itself, so whoever set it has to set null before the form goes away.
IHookTableForm* TJacquardExport::HookTable() const {
  if (hookTableForm_) return hookTableForm_;
  return mecanic_.data();
}

void TJacquardExport::HookTableChanged() {
  if (IHookTableForm* table = HookTable()) table->PaintHookTable();
  if (staubli_) staubli_->RefreshDrawing();
}

// Hiding the page also moves to MainPage, so that the ribbon does not stay on a page whose tab is
// gone.
void TJacquardExport::ShowProductionPage(bool shown) {
  Form.Ribbon()->SetPageTabShown("JacProdPage", shown);
  Form.Ribbon()->SetActivePage(shown ? "JacProdPage" : "MainPage");
}

void TJacquardExport::AddRecentConfiguration(const std::string& path) {
  Form.RecentHarnessTies().Add(path);
  BuildRecentMenu();
}

void TJacquardExport::BuildRecentMenu() {
  QMenu* menu = Form.Ribbon()->AddMenu("PopupColettage");
  // The menu is rebuilt often but put on the button only once. With MenuButtonPopup the arrow
  // opens the list, while the button itself still runs its own command.
  if (auto* b = RibbonControl<QToolButton>(Form, "ActopenConfigBtn"); b && b->menu() != menu) {
    b->setMenu(menu);
    b->setPopupMode(QToolButton::MenuButtonPopup);
  }
  // Clearing also deletes the old entries, and their connections go with them, so no path is
  // opened twice.
  menu->clear();
  for (const auto& path : Form.RecentHarnessTies().Items()) {
    const QString p = QString::fromStdString(path);
    QAction* a = menu->addAction(QFileInfo(p).fileName());
    a->setToolTip(p);
    // The path is captured by value because the recent list may change while the menu lives.
    // Without an open dialog there is nothing to load into and the click does nothing.
    connect(a, &QAction::triggered, this, [this, path] {
      if (TMecanicForm* f = mecanic_) RunGuarded([&] { f->ReadMachineConfig(path); });
    });
  }
  menu->setEnabled(!menu->isEmpty());
}

// Signal blockers keep the controls set here quiet. The flag covers what they miss: checking one
// radio button unchecks its neighbour, and that neighbour's signals are not blocked.
void TJacquardExport::PushToRibbon() {
  pushing_ = true;
  const TJacquardMachine& m = Machine;
  auto setSpin = [this](const char* name, int v) {
    if (auto* s = RibbonControl<QSpinBox>(Form, name)) {
      QSignalBlocker block(s);
      s->setValue(v);
    }
  };
  setSpin("NBCrochet", m.HookCount);
  setSpin("NBMecaniques", m.HeadCount);
  setSpin("ProfEdit", m.HookGridDepth);
  auto setCombo = [this](const char* name, int v) {
    if (auto* c = RibbonControl<QComboBox>(Form, name)) {
      QSignalBlocker block(c);
      c->setCurrentIndex(v);
    }
  };
  setCombo("mecaniqueCB", m.MachineType);
  setCombo("MetierCB", m.LoomConfiguration);
  const char* modes[] = {"suiviCB", "amalgamecb", "customCB"};
  for (int i = 0; i < 3; ++i)
    if (auto* r = RibbonControl<QRadioButton>(Form, modes[i])) {
      QSignalBlocker block(r);
      // Only the chosen button is set. An exclusive button cannot be unchecked directly; checking
      // another one clears it.
      if (i == m.TieUpMode) r->setChecked(true);
    }
  if (auto* e = RibbonControl<QLineEdit>(Form, "colletageEdit")) {
    QSignalBlocker block(e);
    e->setText(QString::fromStdString(m.CustomTieUpText));
    // Set here as well, because the blocker above keeps customCB from telling its own handler to
    // enable the text.
    e->setEnabled(m.TieUpMode == tuCustom);
  }
  if (auto* e = RibbonControl<TIPEdit>(Form, "IPEdit1")) {
    QSignalBlocker block(e);
    e->SetText(QString::fromStdString(m.ControllerAddress));
  }
  TMainActions& A = Form.Actions();
  auto check = [&A](const char* name, bool on) {
    if (QAction* a = A.Find(name)) a->setChecked(on);
  };
  check("ActOneZone", m.CardExportFlags[0] != 0);
  check("ActMirror", m.CardExportFlags[1] != 0);
  check("ActFlip", m.CardExportFlags[2] != 0);
  check("ActNoFloppy", m.CardExportFlags[3] != 0);
  check(m.FunctionsOnRight ? "ActFonctionADroite" : "ActFonctionAGauche", true);
  check("ActVirtualFunctions", m.VirtualFunctions);
  check("ActJC5Network", m.NetworkExport);
  check("ActLisieresFromRegulateur", m.SelvedgesFromRegulator);
  check("ActCentre", m.CentreDesign);
  // Clamped so that a kind outside 0 to 8 cannot index past the nine names.
  check(HookKindActions[std::clamp(m.HookPaintKind, 0, 8)], true);
  pushing_ = false;
}

// Meant to run once, from the constructor: a second run would add the combo box names again and
// connect each handler twice.
void TJacquardExport::AttachCommands() {
  TMainActions& A = Form.Actions();
  TJacquardMachine& m = Machine;
  // Wraps a command of the export dialog. The dialog is looked up at the click, not here, because
  // none exists yet when the commands are attached.
  auto ifOpen = [this](auto f) {
    return [this, f](QAction*) {
      if (mecanic_) f(*mecanic_);
    };
  };

  for (int k = 0; k < 9; ++k)
    A.Attach(HookKindActions[k], [this](QAction* a) {
      // A click on a checkable action that is already marked would clear it; this keeps one kind
      // marked.
      a->setChecked(true);
      Machine.HookPaintKind = TMainActions::Tag(a);
    });
  if (QMenu* menu = Form.Ribbon()->Menu("Lisierepopup")) {
    if (!menu->actions().isEmpty()) menu->actions().front()->setChecked(true);
    for (QAction* a : menu->actions())
      connect(a, &QAction::triggered, this,
              [this, a] { Machine.SelectedSelvedgeCode = TJacquardMachinePageRules::SelvedgeHookWeave(TMainActions::Tag(a)); });
  }
  if (QMenu* menu = Form.Ribbon()->Menu("Distribpopup")) {
    if (!menu->actions().isEmpty()) menu->actions().front()->setChecked(true);
    for (QAction* a : menu->actions())
      connect(a, &QAction::triggered, this,
              [this, a] { Machine.SelectedDistributorCode = TJacquardMachinePageRules::DistributorHookCode(TMainActions::Tag(a)); });
  }
  if (QMenu* menu = Form.Ribbon()->Menu("Hookpopup"))
    for (QAction* a : menu->actions())
      connect(a, &QAction::triggered, this, [this, a] {
        // Goes through the box rather than Machine, so the box's range applies and its handler
        // stores the count and resizes the grid. Choosing the count already shown changes nothing.
        if (auto* s = RibbonControl<QSpinBox>(Form, "NBCrochet")) s->setValue(TMainActions::Tag(a));
      });
  if (QMenu* menu = Form.Ribbon()->Menu("Mecaniquepopup")) {
    const auto items = menu->actions();
    for (int i = 0; i < items.size(); ++i) {
      // The JC4B items carry Tags 0 to 2, the JC3 items 1 to 6.
      const bool jc4b = i < 3;
      // The place in the menu decides the family, so the three JC4B items have to stay first. Item
      // 3 gets Tag 1 and item 8 gets Tag 6.
      items[i]->setProperty("Tag", jc4b ? i : i - 2);
      connect(items[i], &QAction::triggered, this, [this, jc4b, a = items[i]] {
        if (!ApplyMachinePreset(Machine, jc4b, TMainActions::Tag(a))) return;
        // The push keeps the spin box handlers from running, so the grid has to be resized by hand
        // after it. A refused preset returns earlier and leaves both as they were.
        PushToRibbon();
        if (IHookTableForm* table = HookTable()) table->ResizeHookTableForHooks(0);
      });
    }
  }

  if (auto* s = RibbonControl<QSpinBox>(Form, "NBCrochet")) {
    // Other typed values are refused by the box: 0 would keep the old
    // count, and a larger one would outgrow the table of heads x hooks.
    s->setRange(TJacquardMachinePageRules::MinHookCount, TJacquardMachinePageRules::MaxHookCount);
    // Connected after setRange, which may move the value itself; that change is not an edit and
    // must not reach Machine.
    connect(s, &QSpinBox::valueChanged, this, [this](int v) {
      if (pushing_ || !TJacquardMachinePageRules::HookCountAccepted(v)) return;
      Machine.HookCount = v;
      if (IHookTableForm* table = HookTable()) table->ResizeHookTableForHooks(v);
    });
  }
  if (auto* s = RibbonControl<QSpinBox>(Form, "NBMecaniques")) {
    s->setRange(1, MaxHeadCount);
    connect(s, &QSpinBox::valueChanged, this, [this](int v) {
      if (pushing_) return;
      Machine.HeadCount = v;
      if (IHookTableForm* table = HookTable()) table->ResizeHookTableForHeads(v);
    });
  }
  if (auto* s = RibbonControl<QSpinBox>(Form, "ProfEdit")) {
    s->setRange(1, MaxHookGridDepth);
    connect(s, &QSpinBox::valueChanged, this, [this](int v) {
      if (pushing_) return;
      Machine.HookGridDepth = v;
      if (IHookTableForm* table = HookTable()) table->ResizeHookTableForDepth(v);
    });
  }
  if (auto* c = RibbonControl<QComboBox>(Form, "mecaniqueCB")) {
    // Filled before the connection, since the first item added to an empty box becomes current and
    // would otherwise look like a choice.
    for (auto name : MachineTypeNames) c->addItem(QString::fromUtf8(name));
    connect(c, &QComboBox::currentIndexChanged, this, [this](int v) {
      if (pushing_ || v < 0) return;
      // Stored before the depth box is touched: its handler stores the new depth and resizes the
      // grid, which then already sees the new type.
      Machine.MachineType = v;
      // The Stäubli JC6 and JC5 grids are 16 hooks deep.
      if (TJacquardMachinePageRules::IsStaubliGrid(v))
        if (auto* s = RibbonControl<QSpinBox>(Form, "ProfEdit"))
          s->setValue(TJacquardMachinePageRules::DepthAfterTypeChange(v, s->value()));
    });
  }
  if (auto* c = RibbonControl<QComboBox>(Form, "MetierCB")) {
    for (auto name : LoomConfigurationNames) c->addItem(QString::fromUtf8(name));
    connect(c, &QComboBox::currentIndexChanged, this, [this](int v) {
      if (!pushing_ && v >= 0) Machine.LoomConfiguration = v;
    });
  }
  const char* modes[] = {"suiviCB", "amalgamecb", "customCB"};
  for (int i = 0; i < 3; ++i)
    if (auto* r = RibbonControl<QRadioButton>(Form, modes[i])) {
      if (i == 0) r->setChecked(true);
      // The custom tie-up is kept in configurations; the card weaves it straight.
      // Its text can be edited while a configuration brought it.
      if (i == 2) {
        r->setEnabled(false);
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
          if (auto* e = RibbonControl<QLineEdit>(Form, "colletageEdit")) e->setEnabled(on);
        });
      }
      connect(r, &QRadioButton::toggled, this, [this, i](bool on) {
        // A change of mode sends two signals, one from the button going off and one from the
        // button going on. Only the second may store its index: from 0 to 1, button 0 is ignored
        // and button 1 stores 1.
        if (pushing_ || !on) return;
        Machine.TieUpMode = i;
        HookTableChanged();
      });
    }
  if (auto* e = RibbonControl<QLineEdit>(Form, "colletageEdit")) {
    e->setEnabled(false);
    connect(e, &QLineEdit::textChanged, this, [this](const QString& t) {
      if (!pushing_) Machine.CustomTieUpText = t.toStdString();
    });
  }
  if (auto* e = RibbonControl<TIPEdit>(Form, "IPEdit1")) {
    e->SetText(QString::fromStdString(m.ControllerAddress));
    connect(e, &TIPEdit::TextChanged, this, [this](const QString& t) {
      if (!pushing_) Machine.ControllerAddress = t.toStdString();
    });
  }

  auto flag = [this, &A](const char* name, int index) {
    A.Attach(name, [this, index](QAction* a) { Machine.CardExportFlags[std::size_t(index)] = a->isChecked() ? 1 : 0; });
  };
  flag("ActOneZone", 0);
  flag("ActMirror", 1);
  flag("ActFlip", 2);
  flag("ActNoFloppy", 3);
  auto type = [this] { return Machine.MachineType; };
  // Besides enabling the action, the update copies the mark from Machine, where InitHookTable sets
  // the flag without touching the action.
  A.AttachUpdate("ActOneZone", [this, type](QAction* a) {
    a->setEnabled(TJacquardMachinePageRules::OneZoneEnabled(type()));
    a->setChecked(Machine.CardExportFlags[0] != 0);
  });
  // Only the enabled state follows the type. The flags keep their values while the actions are
  // grey and count again when the type returns.
  for (auto name : {"ActMirror", "ActFlip"})
    A.AttachUpdate(name, [type](QAction* a) { a->setEnabled(type() == mtJC6 || type() == mtJC5 || type() == mtBonasEP); });
  // For the JC5 this choice exists only while the card does not go over the network; for the Bonas
  // EP the network flag plays no part.
  A.AttachUpdate("ActNoFloppy", [this, type](QAction* a) {
    a->setEnabled((type() == mtJC5 && !Machine.NetworkExport) || type() == mtBonasEP);
  });
  A.Attach("ActFonctionAGauche", [this](QAction* a) {
    a->setChecked(true);
    Machine.FunctionsOnRight = false;
  });
  A.Attach("ActFonctionADroite", [this](QAction* a) {
    a->setChecked(true);
    Machine.FunctionsOnRight = true;
  });
  A.Attach("ActVirtualFunctions", [this](QAction* a) { Machine.VirtualFunctions = a->isChecked(); });
  A.Attach("ActLisieresFromRegulateur", [this](QAction* a) { Machine.SelvedgesFromRegulator = a->isChecked(); });
  A.Attach("ActCentre", [this](QAction* a) { Machine.CentreDesign = a->isChecked(); });
  A.Attach("ActJC5Network", [this](QAction* a) { Machine.NetworkExport = a->isChecked(); });
  A.Attach("ActJC6picture", [this](QAction* a) { Machine.JC6Pictures = a->isChecked(); });
  A.Attach("ActJC6AllColorways", [this](QAction* a) { Machine.JC6AllColourways = a->isChecked(); });
  A.AttachUpdate("ActJC5Network", [type](QAction* a) { a->setEnabled(type() == mtJC6 || type() == mtJC5); });
  A.AttachUpdate("ActJC6picture", [type](QAction* a) { a->setEnabled(type() == mtJC6); });
  // Every colourway's picture only means something while pictures go into the card; the mark stays.
  A.AttachUpdate("ActJC6AllColorways", [this, type](QAction* a) { a->setEnabled(type() == mtJC6 && Machine.JC6Pictures); });
  A.Attach("ActShowHookcounted", [this](QAction*) {
    if (IHookTableForm* table = HookTable()) table->RepaintHookGrid();
  });
  A.Attach("ActshowColletagestaubli", [this](QAction*) { OpenStaubliForm(); });
  A.AttachUpdate("ActshowColletagestaubli", [this, type](QAction* a) {
    a->setEnabled(TJacquardMachinePageRules::HarnessPlanEnabled(type(), Machine.HookGridDepth));
  });
  // The loom controller's table comes with its own form; the rule is ready for it.
  A.AttachUpdate("ActControler",
                 [this](QAction* a) { a->setEnabled(TJacquardMachinePageRules::ControllerEnabled(Machine.LoomConfiguration)); });

  A.Attach("ActopenConfig", ifOpen([](TMecanicForm& f) { f.ActLoadConfigExecute(); }));
  for (auto name : {"ActSaveColletage", "ActSaveConfig"})
    A.Attach(name, ifOpen([](TMecanicForm& f) { f.ActSaveConfigExecute(); }));
  A.Attach("ActPrintColletage", ifOpen([](TMecanicForm& f) { f.PrintColletageWithDialog(); }));
  A.Attach("ActExportCard", ifOpen([](TMecanicForm& f) { f.ExportCard(); }));
  // Grey while no dialog exists. The test inside ifOpen still covers a dialog that went away since
  // the last update.
  for (auto name : {"ActopenConfig", "ActSaveColletage", "ActSaveConfig", "ActPrintColletage", "ActExportCard"})
    A.AttachUpdate(name, [this](QAction* a) { a->setEnabled(bool(mecanic_)); });
}

// Cancelling the file question or the preview ends the export with nothing written; the card is
// not even built before a file is chosen.
void ExportCardBitmap(TCardExportContext& c) {
  const std::string file = c.AskFile("", "Windows Bitmap|*.bmp", "bmp");
  if (file.empty()) return;
  TDibImage card;
  c.Builder.BuildCardBitmap(card, false, false);
  if (!c.Preview(card, "BMP")) return;
  std::vector<std::uint8_t> bytes;
  // The bytes are complete before the file is touched, so a picture that cannot be made leaves an
  // existing file as it was.
  if (!card.SaveToBitmap(bytes)) throw EFileError("The card picture could not be made for " + file);
  SaveLoomFile(file, bytes);
}
