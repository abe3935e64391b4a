/*
 * Links the search toggle, the floating panel and the mark overlay to the form, through hooks that
 * AttachFloatSearch fills in. Switching the toggle on shows the panel and builds the marks for the
 * cells in view from the panel's limits and checked colours. A change in the panel or a redrawn
 * card builds them again while the toggle stays on. Closing the panel switches the toggle off,
 * which takes the marks away.
 */
#include "jacquard/ui/FloatSearchTool.h"

#include <QAction>
#include <QSlider>
#include <QToolBar>
#include <QEvent>
#include <QWidget>

#include "document/DM.h"
#include "dobby/DrawDown.h"
#include "jacquard/ui/FloatsPanel.h"
#include "jacquard/ui/JacquardF.h"
#include "frame/FormTranslator.h"
#include "frame/ui/IconStore.h"
#include "frame/ui/QtText.h"
#include "frame/ui/TranslatedControl.h"

TFloatSearchTool::TFloatSearchTool(TDM& dm, QWidget* form) : QObject(form), dm_(dm) {
  findFloat_ = new QAction(GlyphIcon("search"), QString(), this);
  findFloat_->setObjectName("ActFindFloat");
  FollowLanguage(findFloat_, "FloatsToolbar", "ActFindFloat", "Recherche de flottés");
  FollowLanguage(findFloat_, "FloatsToolbar", "ActFindFloat", "Recherche de flottés", "toolTip");
  findFloat_->setCheckable(true);
  connect(findFloat_, &QAction::toggled, this, [this](bool on) { ActFindFloatToggled(on); });

  panel_ = new TFloatsPanel(dm, form);
  panel_->setWindowFlags(Qt::Tool);
  panel_->resize(320, 420);
  panel_->move(600, 400);
  panel_->hide();
  panel_->installEventFilter(this);
  panel_->MarksChanged = [this] { MarksChanged(); };
  panel_->ShowFloat = [this](const TFloatPos& pos) {
    const TFloatCard card(dm_.Doc());
    if (!card.HoldsData() || !MoveCardView) return;
    const TCardViewWindow view = ViewWindow ? ViewWindow() : TCardViewWindow{};
    MoveCardView(CentreOnFloat(pos, card.Height(), view.Columns, view.Rows));
  };
  panel_->CardCorrected = [this] {
    if (RedrawCard) RedrawCard();
  };
  UpdateActions();
}

TFloatSearchTool::~TFloatSearchTool() {
  // The form owns the panel and may have destroyed it already, in which case the QPointer is null.
  if (panel_) panel_->removeEventFilter(this);
}

TFloatsPanel* TFloatSearchTool::Panel() const { return panel_; }

void TFloatSearchTool::UpdateActions() {
  findFloat_->setEnabled(TFloatCard(dm_.Doc()).HoldsData());
  if (panel_) panel_->UpdateActions();
}

void TFloatSearchTool::ActFindFloatToggled(bool on) {
  // Showing comes first: the panel fills its colour lists in its show event, and DrawFloatMarks
  // reads the checks from those lists.
  if (panel_) panel_->setVisible(on);
  RemoveMarks();
  if (on) DrawFloatMarks();
  Repaint();
}

bool TFloatSearchTool::eventFilter(QObject* watched, QEvent* event) {
  // The user closed the floating panel: the search goes off with its marks.
  if (watched == panel_ && event->type() == QEvent::Close) findFloat_->setChecked(false);
  // Unchecking fires toggled, which hides the panel and removes the marks; the event itself is
  // passed on, so the close still goes ahead.
  return QObject::eventFilter(watched, event);
}

void TFloatSearchTool::MarksChanged() {
  // Remembered before the marks go, so that a repaint also follows when they vanish; with the
  // search off and nothing shown, none is asked for.
  const bool shown = overlay_.Shown();
  RemoveMarks();
  if (findFloat_->isChecked()) DrawFloatMarks();
  if (shown || overlay_.Shown()) Repaint();
}

void TFloatSearchTool::CardDrawn() {
  if (findFloat_->isChecked()) DrawFloatMarks();
}

void TFloatSearchTool::DrawFloatMarks() {
  if (!panel_) return;
  const TCardViewWindow view = ViewWindow ? ViewWindow() : TCardViewWindow{};
  overlay_.Draw(TFloatCard(dm_.Doc()), panel_->Filter(), view.E0, view.P0, view.Columns, view.Rows, panel_->Hauteur(),
                panel_->Largeur());
}

void TFloatSearchTool::RemoveMarks() { overlay_.Clear(); }

void TFloatSearchTool::Paint(QPainter& p, int scale) const { overlay_.Paint(p, scale, Opacity ? Opacity() : 128); }

void TFloatSearchTool::Repaint() {
  if (RepaintCard) RepaintCard();
}

TFloatSearchTool* AttachFloatSearch(TJacquardFrom& form, TDM& dm) {
  auto* tool = new TFloatSearchTool(dm, &form);
  QToolBar* bar = form.CardToolBar();
  const QList<QAction*> actions = bar->actions();
  const qsizetype at = actions.indexOf(form.ActMoveWeave());
  // insertAction places the toggle before the action it is given, hence the one after
  // ActMoveWeave; when that is last or absent (indexOf gives -1), the toggle goes to the end.
  if (at >= 0 && at + 1 < actions.size())
    bar->insertAction(actions[at + 1], tool->ActFindFloat());
  else
    bar->addAction(tool->ActFindFloat());
  QPointer<TJacquardFrom> f(&form);
  tool->ViewWindow = [f] {
    if (!f || !f->ZArmure()) return TCardViewWindow{};
    return TCardViewWindow{f->ZRentrage()->Position(), f->ZCarton()->Position(), f->ZArmure()->Column(), f->ZArmure()->Row()};
  };
  tool->RepaintCard = [f] {
    if (f && f->ZArmure()) f->ZArmure()->Changed();
  };
  tool->MoveCardView = [f](const TCardViewOffsets& o) {
    TDrawDown* v = f ? f->ZArmure() : nullptr;
    if (!v) return;
    v->SetOffsetX(o.X);
    v->SetOffsetY(o.Y);
    // The strips follow the card as after a scroll.
    int ox = v->OffsetX(), oy = v->OffsetY();
    if (v->OnOffsetChange) v->OnOffsetChange(v, ox, oy);
  };
  tool->RedrawCard = [f] {
    if (f) f->RefreshCartonViews();
  };
  tool->Opacity = [f] { return f && f->BlendTB() ? f->BlendTB()->value() : 128; };
  form.SetCartonOverlay([tool](TDrawDown* v, QPainter& p) { tool->Paint(p, v->Scale()); });
  form.OnCartonViewDrawn = [tool] {
    // The redraw may follow a card gaining or losing its data, so the enabled states are refreshed
    // along with the marks.
    tool->UpdateActions();
    tool->CardDrawn();
  };
  return tool;
}
