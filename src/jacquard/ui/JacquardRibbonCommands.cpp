/*
 * Ties the jacquard controls of the main window's ribbon to the document held by TDM and to the
 * point-paper window, if one is open. The constructor wires each group of controls in turn, then
 * loads the document's state into them and runs the action updates once. After that, user input
 * goes from an action or spin box into the document, and from there to the observers or the lisage
 * grid. Changes made elsewhere come back through the observer call and the update handlers, which
 * both end in FollowDocument. That method writes to the spin boxes with their signals blocked, so
 * that showing a value does not count as editing it.
 */
#include "jacquard/ui/JacquardRibbonCommands.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>
#include <QStylePainter>
#include <QToolButton>
#include <array>
#include <random>

#include "dobby/TechDobbyCommands.h"
#include "dobby/TechDobbyF.h"
#include "dobby/TechSection.h"
#include "document/DM.h"
#include "jacquard/ui/PointPaperWindow.h"
#include "jacquard/ui/WeaveTileList.h"
#include "platform/UserInterface.h"
#include "frame/ActionGuard.h"
#include "frame/FormTranslator.h"
#include "jacquard/JacquardDesignRules.h"
#include "frame/ui/FineTrackBar.h"
#include "frame/ui/MainActions.h"
#include "frame/ui/MainWindow.h"
#include "frame/ui/Ribbon.h"
#include "frame/ui/WhisperSplitter.h"

namespace {

// JacquardRibbonOf finds the attached object by this name, so the constructor has to set it.
constexpr const char* JacquardRibbonName = "JacquardRibbonCommands";
// The position in this array is the kind number stored in the document. ChooseKind takes the same
// number from the action's tag, so the order here and the tags must agree.
constexpr const char* KindActions[5] = {"ActDamasse", "ActComplexe", "ActShaded", "Actphoto", "ActColorshade"};
// The kind button carries the action of the chosen kind; the ribbon made it for the first.
constexpr const char* KindButton = "ActDamasseBtn";
// "Conversion" (Générer, Valider) is not among them: the card's steps show with either set.
constexpr const char* LisageToolbars[] = {"ConvJacToolbar1", "ConvJacToolbar2", "ConvJacToolbar3", "ConvJacToolbar4"};
constexpr const char* DrawingToolbars[] = {"MECToolbar2", "MECToolbar3", "MECToolbar4", "MECToolbar5"};
// This bar is also the last of LisageToolbars, so showing that set shows it too until
// UpdateShadingToolbar decides by kind.
constexpr const char* ShadingToolbar = "ConvJacToolbar4";
// Sizes both the combo boxes' items and the colour array; item index 0 is shown as code 1 and
// index 15 as code 16.
constexpr int CodeItemCount = 16;

// A right click puts a characteristics track bar back to 0.
class TRightClickZero : public QObject {
public:
  // The bar is the parent and so deletes the filter with itself.
  TRightClickZero(TFineTrackBar* bar) : QObject(bar), bar_(bar) {}

protected:
  bool eventFilter(QObject*, QEvent* e) override {
    // The type is tested first because the cast to QMouseEvent is valid only for mouse events.
    if (e->type() != QEvent::MouseButtonPress || static_cast<QMouseEvent*>(e)->button() != Qt::RightButton) return false;
    bar_->SetPosition(0);
    // Swallows the press, so the slider does not also react to the right button.
    return true;
  }

private:
  TFineTrackBar* bar_;
};

// The code boxes draw their items themselves: the text, and at the right a
// swatch of the code's drawing colour; nothing while the window that reads
// them is closed.
class TCodeBoxPainter : public QStyledItemDelegate {
public:
  // setItemDelegate does not take ownership, so the box is made the parent to delete the painter.
  // The same object serves as delegate for the drop-down rows and as event filter for the closed
  // box.
  TCodeBoxPainter(QComboBox* box, std::function<bool()> formOpen, const std::array<QColor, CodeItemCount>& colours)
      : QStyledItemDelegate(box), box_(box), formOpen_(std::move(formOpen)), colours_(colours) {
    box->setItemDelegate(this);
    box->installEventFilter(this);
  }

  // Paints a row of the drop-down list; the closed box does not come through here but through
  // eventFilter.
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (!formOpen_()) return;
    const bool selected = option.state & QStyle::State_Selected;
    DrawItem(*p, option.rect, index.row(), option.palette.color(selected ? QPalette::Highlight : QPalette::Base),
             option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
  }

protected:
  // Replaces the painting of the closed box. Returning true keeps the box's own paint handler from
  // drawing over the result; events other than the box's paint go to the base class.
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched != box_ || e->type() != QEvent::Paint) return QStyledItemDelegate::eventFilter(watched, e);
    QStylePainter p(box_);
    QStyleOptionComboBox opt;
    opt.initFrom(box_);
    opt.editable = false;
    opt.frame = true;
    opt.subControls = QStyle::SC_All;
    // The complex control is the frame and the arrow without the text, which is why DrawItem adds
    // the current item afterwards.
    p.drawComplexControl(QStyle::CC_ComboBox, opt);
    if (formOpen_() && box_->currentIndex() >= 0) {
      const QRect field = box_->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, box_);
      DrawItem(p, field, box_->currentIndex(), opt.palette.color(QPalette::Base), opt.palette.color(QPalette::Text));
    }
    return true;
  }

private:
  // Text and swatch share the rectangle without touching: in one spanning x 0 to 99 the text ends
  // at 85 and the swatch starts at 87. An index outside the colour table gets a white swatch.
  void DrawItem(QPainter& p, const QRect& r, int index, const QColor& brush, const QColor& text) const {
    p.fillRect(r, brush);
    p.setPen(text);
    p.drawText(r.adjusted(2, 0, -14, 0), Qt::AlignLeft | Qt::AlignVCenter, box_->itemText(index));
    const QColor swatch = index >= 0 && index < CodeItemCount ? colours_[std::size_t(index)] : QColor(Qt::white);
    p.setPen(Qt::black);
    p.setBrush(swatch);
    p.drawRect(QRect(r.right() - 12, r.top() + 2, 9, 9));
  }

  QComboBox* box_;
  std::function<bool()> formOpen_;
  std::array<QColor, CodeItemCount> colours_;
};

// Gives null when the ribbon has no control of that name or it is of another type, so callers test
// the result. The form's ribbon itself must already exist.
template <class T>
T* Control(TMainWindow& form, const char* name) {
  return qobject_cast<T*>(form.Ribbon()->Control(name));
}

}  // namespace

TJacquardRibbon* JacquardRibbonOf(TMainWindow& form) {
  return form.findChild<TJacquardRibbon*>(JacquardRibbonName, Qt::FindDirectChildrenOnly);
}

// Can be called repeatedly: a second call returns the object already attached, so handlers are not
// connected twice.
TJacquardRibbon* AttachJacquardRibbonCommands(TMainWindow& form, TDM& dm) {
  if (TJacquardRibbon* attached = JacquardRibbonOf(form)) return attached;
  return new TJacquardRibbon(form, dm);
}

// The form owns this object. FollowDocument comes after the Attach calls because the spin boxes
// need their range before they take the document's counts.
TJacquardRibbon::TJacquardRibbon(TMainWindow& form, TDM& dm)
    : QObject(&form), PointPaperWindow(OpenPointPaperWindow),
      TowelSeed([] { return std::uint32_t(std::random_device{}()); }), form_(form), dm_(dm) {
  setObjectName(JacquardRibbonName);
  dm_.AttachObserver(this);
  AttachKinds();
  AttachToolbarSets();
  AttachPanels();
  AttachLattage();
  AttachConversions();
  AttachLayerCounts();
  AttachTrackBars();
  AttachCodeBoxes();
  AttachWeaveTileZoom();
  AttachTowel();
  AttachSpecialWeaveOpeners();
  FollowDocument();
  form_.Actions().RunUpdates();
}

// The document would otherwise keep a pointer to a destroyed observer. This also means that dm has
// to outlive the form's children.
TJacquardRibbon::~TJacquardRibbon() { dm_.DetachObserver(this); }

// Null for a kind outside 0 to 4, which leaves the button and the checks as they are.
QAction* TJacquardRibbon::KindAction(int kind) const {
  return kind >= 0 && kind < 5 ? form_.Actions().Find(KindActions[kind]) : nullptr;
}

void TJacquardRibbon::RestoreJacquardKindAction() {
  QAction* a = KindAction(dm_.Doc().JacquardFabricKind);
  if (!a) return;
  a->setChecked(true);
  if (auto* button = Control<QToolButton>(form_, KindButton); button && button->defaultAction() != a)
    button->setDefaultAction(a);
}

// A spin box with the focus is skipped, so a number being typed is not overwritten. The box limits
// what it shows to its range: a document count of 20 appears as 16 while the document keeps 20.
void TJacquardRibbon::FollowDocument() {
  RestoreJacquardKindAction();
  const auto& d = dm_.Doc();
  for (auto [name, value] : {std::pair{"nbChaineEdit", d.JacquardWarpLayers}, std::pair{"nbTrameEdit", d.JacquardWeftLayers}})
    if (auto* spin = Control<QSpinBox>(form_, name); spin && !spin->hasFocus() && spin->value() != value) {
      // Without the block, valueChanged would reach LayerCountChanged and mark the document as
      // modified merely for being shown.
      QSignalBlocker block(spin);
      spin->setValue(value);
    }
}

// The arguments are ignored because FollowDocument reads the same values from the document;
// whoever notifies must therefore have stored them first.
void TJacquardRibbon::ShowJacquardKind(int, int, int) { FollowDocument(); }

void TJacquardRibbon::UpdateShadingToolbar() {
  QAction* lisage = form_.Actions().Find("ActLisagetoolbar");
  form_.Ribbon()->SetGroupVisible(ShadingToolbar, lisage && lisage->isChecked() &&
                                                      TJacquardDesignRules::ShadingToolbarShown(dm_.Doc().JacquardFabricKind));
}

// Refusal is tested before anything is changed. By then the click may already have moved the check
// mark, so the refused path puts it back from the document's kind.
void TJacquardRibbon::ChooseKind(QAction* a) {
  const int kind = TMainActions::Tag(a);
  if (const char* refusal = JacquardKindRefusal(dm_.Doc(), kind)) {
    RestoreJacquardKindAction();
    UI().ShowMessage(refusal, TMsgKind::Error);
    return;
  }
  a->setChecked(true);
  auto& d = dm_.Doc();
  // Compared before the new kind is stored, so choosing the current kind again does not by itself
  // mark the document as modified.
  if (d.JacquardFabricKind != kind) dm_.SetModified(true);
  d.JacquardFabricKind = kind;
  UpdateShadingToolbar();
  // Both counts go through SetLayerCount, so the spin boxes, the document and an open lisage grid
  // change together.
  if (TJacquardDesignRules::ForcesSingleLayers(kind)) {
    SetLayerCount(true, 1);
    SetLayerCount(false, 1);
  }
  RestoreJacquardKindAction();
  // Comes last so that observers receive the final layer counts, after a possible reduction to 1.
  // This object is among them and refreshes its own controls.
  dm_.NotifyObservers([&d](IFabricObserver& o) { o.ShowJacquardKind(d.JacquardFabricKind, d.JacquardWarpLayers, d.JacquardWeftLayers); });
}

void TJacquardRibbon::AttachKinds() {
  TMainActions& A = form_.Actions();
  for (auto name : KindActions) {
    A.Attach(name, [this](QAction* a) { ChooseKind(a); });
    A.AttachUpdate(name, [this](QAction* a) {
      a->setEnabled(dm_.Doc().JacquardMode);
      a->setChecked(dm_.Doc().JacquardFabricKind == TMainActions::Tag(a));
    });
  }
  // The page follows a kind or a layer count that another window changed.
  A.AttachUpdate("ActMECToolbar", [this](QAction*) { FollowDocument(); });
}

void TJacquardRibbon::AttachToolbarSets() {
  TMainActions& A = form_.Actions();
  auto choose = [this](QAction* a) {
    // Choosing the set that is already shown would otherwise uncheck its action.
    a->setChecked(true);
    const bool lisage = TMainActions::Tag(a) == 1;
    for (auto group : LisageToolbars) form_.Ribbon()->SetGroupVisible(group, lisage);
    for (auto group : DrawingToolbars) form_.Ribbon()->SetGroupVisible(group, !lisage);
    // Must follow the loops, which have just shown or hidden the shading bar with its set whatever
    // the kind.
    UpdateShadingToolbar();
  };
  A.Attach("ActMECToolbar", choose);
  A.Attach("ActLisagetoolbar", choose);
  // The switches the shaded generation reads; the shading bar follows the kind.
  A.AttachUpdate("ActIrregulareffect", [this](QAction* a) {
    a->setEnabled(dm_.Doc().JacquardMode);
    UpdateShadingToolbar();
  });
}

void TJacquardRibbon::AttachPanels() {
  TMainActions& A = form_.Actions();
  A.Attach("ActShowMEC", [this](QAction* a) {
    if (IPointPaperWindow* w = PointPaperWindow())
      if (QWidget* panel = w->DesignPanel()) panel->setVisible(a->isChecked());
  });
  // The window is looked up on each update because it can open and close while the ribbon stays;
  // without a panel the action is disabled.
  A.AttachUpdate("ActShowMEC", [this](QAction* a) {
    IPointPaperWindow* w = PointPaperWindow();
    QWidget* panel = w ? w->DesignPanel() : nullptr;
    a->setEnabled(panel != nullptr);
    // isHidden tells only whether the panel itself was hidden. isVisible would also be false while
    // a parent window is not shown, and would wrongly uncheck the action.
    if (panel) a->setChecked(!panel->isHidden());
  });
  // Builds the execute and update handlers for one splitter, given the window's getter for it. The
  // getter is called anew each time, so no splitter pointer is kept beyond the window's life.
  auto fold = [this](TWhisperSplitter* (IPointPaperWindow::*splitter)() const) {
    return std::pair{[this, splitter](QAction* a) {
                       IPointPaperWindow* w = PointPaperWindow();
                       TWhisperSplitter* s = w ? (w->*splitter)() : nullptr;
                       if (!s) return;
                       if (a->isChecked()) s->Restore();
                       else s->Collapse();
                     },
                     [this, splitter](QAction* a) {
                       IPointPaperWindow* w = PointPaperWindow();
                       TWhisperSplitter* s = w ? (w->*splitter)() : nullptr;
                       a->setEnabled(s != nullptr);
                       if (s) a->setChecked(!s->Folded());
                     }};
  };
  for (auto [name, splitter] : {std::pair{"ActShowLisage", &IPointPaperWindow::LisageSplitter},
                                std::pair{"Actshowfinalweave", &IPointPaperWindow::FinalWeaveSplitter}}) {
    auto [execute, update] = fold(splitter);
    A.Attach(name, execute);
    A.AttachUpdate(name, update);
  }
}

void TJacquardRibbon::AttachLattage() {
  TMainActions& A = form_.Actions();
  A.Attach("ActLattageAuto", [this](QAction*) {
    if (PointPaperWindow()) RunAutomaticLattage(dm_);
  });
  A.AttachUpdate("ActLattageAuto",
                 [this](QAction* a) { a->setEnabled(TJacquardDesignRules::AutomaticLattageEnabled(dm_.Doc())); });
  // The lattage dialogs come with their own forms; the rules are ready for them.
  A.AttachUpdate("ActCustomLattage",
                 [this](QAction* a) { a->setEnabled(TJacquardDesignRules::CustomLattageEnabled(dm_.Doc())); });
  // The rule may give no verdict; the action then keeps the enabled state it had.
  A.AttachUpdate("ActStatLattage", [this](QAction* a) {
    if (auto enabled = TJacquardDesignRules::LattageStatisticsEnabled(dm_.Doc())) a->setEnabled(*enabled);
  });
  A.AttachUpdate("ActDepavage", [this](QAction* a) { a->setEnabled(TJacquardDesignRules::JacquardOnly(dm_.Doc())); });
}

void TJacquardRibbon::AttachConversions() {
  TMainActions& A = form_.Actions();
  // A converted fabric shows in a fresh technical section when one was open.
  auto reopenTechnicalSection = [this] {
    if (!TechDobbyForm) return;
    QWidget* old = TechDobbyForm;
    // The form may sit in a frame window, which then has to close with it.
    if (QWidget* frame = old->parentWidget()) frame->close();
    else old->close();
    // close() does not delete a widget at once, even one set to delete on close, so the pointer is
    // cleared by hand before a new form is asked for.
    TechDobbyForm = nullptr;
    ShowTechDobbyForm(form_, dm_);
  };
  A.Attach("ActJacq2Dobby", [this, reopenTechnicalSection](QAction*) {
    if (ConvertJacquardToDobby(dm_)) reopenTechnicalSection();
  });
  A.AttachUpdate("ActJacq2Dobby", [this](QAction* a) { a->setEnabled(TJacquardDesignRules::JacquardOnly(dm_.Doc())); });
  A.Attach("ActDobby2Jac", [this, reopenTechnicalSection](QAction*) {
    if (ConvertDobbyToJacquard(dm_)) reopenTechnicalSection();
  });
  A.AttachUpdate("ActDobby2Jac", [this](QAction* a) { a->setEnabled(TJacquardDesignRules::DobbyOnly(dm_.Doc())); });
  A.Attach("ActRapportSequenceToWeave", [this](QAction*) { SynchroniseWeaveRepeats(dm_); });
}

// The shared end of both routes, the user's edit and SetLayerCount. The count is stored before the
// grid is rebuilt.
void TJacquardRibbon::LayerCountChanged(bool warp, int count) {
  auto& d = dm_.Doc();
  (warp ? d.JacquardWarpLayers : d.JacquardWeftLayers) = count;
  dm_.SetModified(true);
  // Without a window there is no grid to rebuild; any other failure is shown.
  if (IPointPaperWindow* w = PointPaperWindow()) w->BuildLisageGrid();
}

// The value is read back because the spin box limits it: a request for 20 layers stores 16. The
// blocked signal keeps LayerCountChanged from running twice.
void TJacquardRibbon::SetLayerCount(bool warp, int count) {
  if (auto* spin = Control<QSpinBox>(form_, warp ? "nbChaineEdit" : "nbTrameEdit")) {
    QSignalBlocker block(spin);
    spin->setValue(count);
    count = spin->value();
  }
  LayerCountChanged(warp, count);
}

void TJacquardRibbon::AttachLayerCounts() {
  for (bool warp : {true, false})
    if (auto* spin = Control<QSpinBox>(form_, warp ? "nbChaineEdit" : "nbTrameEdit")) {
      // Set before the connection: raising a box from 0 to 1 emits valueChanged, which would
      // otherwise write 1 into the document at start-up.
      spin->setRange(1, 16);
      connect(spin, &QSpinBox::valueChanged, this, [this, warp](int v) { RunGuarded([&] { LayerCountChanged(warp, v); }); });
    }
}

void TJacquardRibbon::AttachTrackBars() {
  for (auto name : {"HTB", "STB", "LTB", "CTB", "BTB"})
    if (auto* bar = Control<TFineTrackBar>(form_, name)) {
      auto* zero = new TRightClickZero(bar);
      bar->installEventFilter(zero);
      // Mouse presses over the slider go to that child widget first, so it needs the filter as
      // well as the bar.
      bar->Slider()->installEventFilter(zero);
    }
}

void TJacquardRibbon::AttachCodeBoxes() {
  // The codes' colours are the drawing palette's 100 to 115.
  TTechSection section(dm_);
  std::array<QColor, CodeItemCount> colours;
  // The colours are taken once, here, and copied into each painter; later palette changes do not
  // reach the boxes.
  for (int i = 0; i < CodeItemCount; ++i) colours[std::size_t(i)] = QColor::fromRgba(section.DrawingPalette32[std::size_t(100 + i)]);
  // Three boxes depend on the point-paper window and DensiteCB on the technical section; each
  // painter asks its own test at every paint.
  auto pointPaperOpen = [this] { return PointPaperWindow() != nullptr; };
  auto technicalOpen = [] { return !TechDobbyForm.isNull(); };
  const struct {
    const char* name;
    const char* key;
    const char* item;
    std::function<bool()> open;
  } boxes[] = {{"MECHauteurCB", "CodeHeightItem", "Hauteur %1", pointPaperOpen},
               {"MECDensiteCB", "CodeDensityItem", "Densité %1", pointPaperOpen},
               {"MECLisiereCB", "CodeSelvedgeItem", "Lisiere %1", pointPaperOpen},
               {"DensiteCB", "CodeDensityItem", "Densité %1", technicalOpen}};
  // The items follow the language; the codes keep their numbers.
  codeTexts_ = std::make_unique<TFormTranslator>("MainForm");
  for (const auto& b : boxes) {
    auto* box = Control<QComboBox>(form_, b.name);
    if (!box) continue;
    // A box that already has items keeps them and its selection; only their texts are then set by
    // the translator's callback.
    if (box->count() == 0) {
      for (int i = 1; i <= CodeItemCount; ++i) box->addItem(QString::fromUtf8(b.item).arg(i));
      box->setCurrentIndex(0);
    }
    // Changing item texts in place leaves the selected index alone, so a change of language does
    // not change the chosen code.
    codeTexts_->Add(b.key, b.item, [box](const std::string& item) {
      for (int i = 0; i < box->count(); ++i) box->setItemText(i, QString::fromStdString(item).arg(i + 1));
      // Room for the longest text and the swatch beside it.
      box->setMinimumWidth(box->fontMetrics().horizontalAdvance(box->itemText(box->count() - 1)) + 44);
    });
    new TCodeBoxPainter(box, b.open, colours);
  }
  codeTexts_->Attach();
}

void TJacquardRibbon::AttachWeaveTileZoom() {
  auto* zoom = form_.findChild<QSpinBox*>("SpinEdit1");
  if (!zoom) return;
  zoom->setRange(1, 10);
  connect(zoom, &QSpinBox::valueChanged, this, [this](int v) {
    // The tile list is looked up at each change, so it need not exist yet when the zoom is
    // attached.
    if (auto* tiles = form_.findChild<TWeaveTileList*>("PanelWeaveTiles")) tiles->SetZoom(v);
  });
}
