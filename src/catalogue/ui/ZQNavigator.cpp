/*
 * Turns clicks and keys on a row of small drawn buttons into calls on a data set, and keeps the
 * buttons' enabling in step with it. A mouse click and the space key both end in BtnClick, which
 * acts on the data set and then calls UpdateButtons; a watcher on the data set leads to
 * UpdateButtons too. The buttons refuse keyboard focus: the frame holds it, and focused_ says
 * which button the keys address. Pictures, names, hints, visibility and buttons share the index
 * order of TNavigateBtn, so a change to that order must be made in all of them.
 */
#include "catalogue/ui/ZQNavigator.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QToolButton>
#include <algorithm>

#include "document/DataSet.h"
#include "frame/ui/QtText.h"
#include "platform/Translation.h"
#include "platform/UserInterface.h"

namespace {

// Used for the object names and for the keys of the translated hints: index 1 gives the button
// "ZQn_PRIOR" and the key "ZQn_PRIOR.Hint".
const char* const GlyphNames[NavButtonCount] = {"FIRST", "PRIOR",  "NEXT", "LAST",   "INSERT",
                                                "DELETE", "EDIT", "POST", "CANCEL", "REFRESH"};

// The buttons' pictures, drawn rather than loaded.
QIcon Glyph(int index) {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor ink(0, 0, 96);
  p.setPen(QPen(ink, 1.5));
  p.setBrush(ink);
  // x is the left edge of a triangle 5 wide and 10 high: triangle(true, 6) has its corners at (11,
  // 3), (6, 8) and (11, 13), so its tip points left.
  auto triangle = [&](bool left, double x) {
    QPainterPath path;
    path.moveTo(left ? x + 5 : x, 3);
    path.lineTo(left ? x : x + 5, 8);
    path.lineTo(left ? x + 5 : x, 13);
    path.closeSubpath();
    p.drawPath(path);
  };
  switch (index) {
    case nbFirst: p.drawLine(QPointF(4, 3), QPointF(4, 13)); triangle(true, 6); break;
    case nbPrior: triangle(true, 5); break;
    case nbNext: triangle(false, 6); break;
    case nbLast: triangle(false, 5); p.drawLine(QPointF(12, 3), QPointF(12, 13)); break;
    case nbInsert: p.drawLine(QPointF(8, 3), QPointF(8, 13)); p.drawLine(QPointF(3, 8), QPointF(13, 8)); break;
    case nbDelete: p.drawLine(QPointF(3, 8), QPointF(13, 8)); break;
    case nbEdit: p.drawLine(QPointF(4, 12), QPointF(12, 4)); p.drawLine(QPointF(3, 13), QPointF(5, 13)); break;
    case nbPost: p.setPen(QPen(QColor(0, 128, 0), 2)); p.drawPolyline(QPolygonF({{3, 8}, {7, 12}, {13, 4}})); break;
    case nbCancel:
      p.setPen(QPen(QColor(160, 0, 0), 2));
      p.drawLine(QPointF(4, 4), QPointF(12, 12));
      p.drawLine(QPointF(12, 4), QPointF(4, 12));
      break;
    default:
      p.setBrush(Qt::NoBrush);
      // Angles count in sixteenths of a degree: the arc starts at 30 degrees and runs 300, leaving
      // a 60 degree gap on the right, with the arrow head by its upper end.
      p.drawArc(QRectF(3, 3, 10, 10), 30 * 16, 300 * 16);
      p.setBrush(ink);
      p.drawPolygon(QPolygonF({{11, 1}, {14, 5}, {10, 6}}));
      break;
  }
  return QIcon(pm);
}

}  // namespace

std::vector<int> NavigatorButtonWidths(int width, int n) {
  n = std::max(n, 1);
  const int w = width / n, r = width - n * w;
  std::vector<int> widths(std::size_t(n), w);
  // Spreads the r spare pixels with a running remainder that starts at half of n. For 241 pixels
  // and 10 buttons w is 24 and r is 1: t falls from 5 to -1 at index 5, so the sixth button gets
  // 25. For a width of 0 or more the sum is exactly the width.
  int t = n / 2;
  for (int i = 0; i < n; ++i) {
    t -= r;
    if (t < 0) {
      t += n;
      ++widths[std::size_t(i)];
    }
  }
  return widths;
}

const std::array<QString, NavButtonCount>& TZQNavigator::DefaultHints() {
  static const std::array<QString, NavButtonCount> hints = {
      QString::fromUtf8("Premier enregistrement"),   QString::fromUtf8("Enregistrement précédent"),
      QString::fromUtf8("Enregistrement suivant"),   QString::fromUtf8("Dernier enregistrement"),
      QString::fromUtf8("Insérer enregistrement"),   QString::fromUtf8("Supprimer l'enregistrement"),
      QString::fromUtf8("Modifier l'enregistrement"), QString::fromUtf8("Valider modifications"),
      QString::fromUtf8("Annuler les modifications"), QString::fromUtf8("Rafraîchir les données")};
  return hints;
}

TZQNavigator::TZQNavigator(QWidget* parent) : QFrame(parent) {
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::TabFocus);
  // The bar is not shown yet, so Qt holds the resize event back until it is; LayoutButtons does
  // not run here, before the buttons exist.
  resize(241, 25);
  for (int i = 0; i < NavButtonCount; ++i) {
    auto* b = new QToolButton(this);
    b->setObjectName(QString("ZQn_") + GlyphNames[i]);
    b->setAutoRaise(true);
    b->setIcon(Glyph(i));
    b->setFocusPolicy(Qt::NoFocus);
    // Holding one of these down repeats its click after 400 ms and then every 100 ms, and each
    // repeat runs the whole of BtnClick.
    if (i == nbPrior || i == nbNext) {
      b->setAutoRepeat(true);
      b->setAutoRepeatDelay(400);
      b->setAutoRepeatInterval(100);
    }
    b->installEventFilter(this);
    connect(b, &QToolButton::clicked, this, [this, i] { BtnClick(i); });
    buttons_[std::size_t(i)] = b;
    visible_[std::size_t(i)] = true;
  }
  // The default hints follow the language; a form's own hints stay as it set them.
  languageListener_ = TTranslationStore::Instance().AttachTranslator([this](int) { ApplyHints(); });
  UpdateButtons();
}

TZQNavigator::~TZQNavigator() {
  TTranslationStore::Instance().DetachTranslator(languageListener_);
  // The data set is not owned: it must still exist here, unless SetDataSet(nullptr) has let go of
  // it before.
  if (table_) table_->RemoveWatcher(watcher_);
}

void TZQNavigator::SetDataSet(TDataSet* table) {
  // The watcher's number belongs to the old data set, so it is removed there before table_
  // changes. A null table leaves no watcher and every button disabled.
  if (table_) table_->RemoveWatcher(watcher_);
  table_ = table;
  watcher_ = table ? table->AddWatcher([this](TDataSet&) { UpdateButtons(); }) : 0;
  UpdateButtons();
}

void TZQNavigator::SetVisibleButtons(std::vector<TNavigateBtn> buttons) {
  visible_.fill(false);
  for (auto b : buttons) visible_[std::size_t(b)] = true;
  LayoutButtons();
}

int TZQNavigator::VisibleCount() const { return int(std::count(visible_.begin(), visible_.end(), true)); }

void TZQNavigator::SetHints(const QStringList& hints) {
  QStringList defaults;
  for (const auto& h : DefaultHints()) defaults << h;
  // A list equal to the built-in texts is stored as empty, so those hints go on following the
  // language instead of being fixed in French.
  hints_ = hints == defaults ? QStringList() : hints;
  ApplyHints();
}

void TZQNavigator::ApplyHints() {
  for (int i = 0; i < NavButtonCount; ++i) {
    QString hint = Q(FormText("ZQNavigator", std::string("ZQn_") + GlyphNames[i] + ".Hint",
                              DefaultHints()[std::size_t(i)].toStdString()));
    if (i < hints_.size() && !hints_[i].isEmpty()) hint = hints_[i];
    buttons_[std::size_t(i)]->setToolTip(hint);
  }
}

QSize TZQNavigator::sizeHint() const { return {std::max(241, VisibleCount() * 20), 25}; }
QSize TZQNavigator::minimumSizeHint() const { return {std::max(1, VisibleCount()) * 20, 18}; }

void TZQNavigator::resizeEvent(QResizeEvent* e) {
  QFrame::resizeEvent(e);
  LayoutButtons();
}

void TZQNavigator::LayoutButtons() {
  const int n = std::max(1, VisibleCount());
  int width = std::max(this->width(), n * 20);
  const int height = std::max(this->height(), 18);
  // 241 pixels with 10 visible buttons become 240, 24 for each. The cut cannot go below the
  // minimum, since n * 20 is itself a multiple of n.
  if (!Aligned && width % n != 0) width -= width % n;
  // On a visible bar this calls resizeEvent, and so this method, again at once. The inner pass
  // finds a size that already fits and does not resize, which ends the recursion.
  if (width != this->width() || height != this->height()) resize(width, height);
  const auto widths = NavigatorButtonWidths(width, n);
  int x = 0, k = 0;
  for (int i = 0; i < NavButtonCount; ++i) {
    auto* b = buttons_[std::size_t(i)];
    if (visible_[std::size_t(i)]) {
      b->setGeometry(x, 0, widths[std::size_t(k)], height);
      x += widths[std::size_t(k++)];
      b->show();
    } else {
      // Hidden buttons are parked just past the right edge. widths[0] exists even when none is
      // visible, as n is at least 1.
      b->setGeometry(width + 1, 0, widths[0], height);
      b->hide();
    }
  }
}

void TZQNavigator::UpdateButtons() {
  const bool active = isEnabled() && table_ && table_->Active();
  if (!active) {
    for (auto* b : buttons_) b->setEnabled(false);
    return;
  }
  // An empty table counts as being at both ends, which turns off all four moves. If it is writable
  // and not being edited, insert, edit and refresh stay on while delete is off.
  const bool bof = table_->IsEmpty() || table_->Bof(), eof = table_->IsEmpty() || table_->Eof();
  const bool canModify = !table_->ReadOnly;
  const bool editing =
      table_->State() == TDataSetState::Edit || table_->State() == TDataSetState::Insert;
  buttons_[nbFirst]->setEnabled(!bof);
  buttons_[nbPrior]->setEnabled(!bof);
  buttons_[nbNext]->setEnabled(!eof);
  buttons_[nbLast]->setEnabled(!eof);
  buttons_[nbDelete]->setEnabled(canModify && !table_->IsEmpty());
  buttons_[nbInsert]->setEnabled(canModify);
  buttons_[nbRefresh]->setEnabled(canModify);
  buttons_[nbEdit]->setEnabled(canModify && !editing);
  buttons_[nbPost]->setEnabled(canModify && editing);
  buttons_[nbCancel]->setEnabled(canModify && editing);
}

void TZQNavigator::BtnClick(int index) {
  if (table_ && table_->Active()) {
    const auto button = TNavigateBtn(index);
    if (BeforeAction) BeforeAction(button);
    switch (button) {
      case nbFirst: table_->First(); break;
      case nbPrior: table_->Prior(); break;
      case nbNext: table_->Next(); break;
      case nbLast: table_->Last(); break;
      case nbInsert: table_->Append(); break;
      case nbDelete:
        // The question is asked only while ConfirmDelete is set; an answer other than Ok leaves
        // the record alone, yet OnClick is still called below.
        if (!ConfirmDelete || UI().Ask("Delete record?", TMsgButtons::OkCancel) == TAnswer::Ok) table_->Delete();
        break;
      case nbEdit: table_->Edit(); break;
      case nbPost: table_->Post(); break;
      case nbCancel: table_->Cancel(); break;
      case nbRefresh: table_->Refresh(); break;
    }
    UpdateButtons();
  }
  // Outside the test above: OnClick is told of the click even without an active data set, when
  // BeforeAction is not called.
  if (OnClick) OnClick(TNavigateBtn(index));
}

bool TZQNavigator::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::MouseButtonPress)
    for (int i = 0; i < NavButtonCount; ++i)
      if (watched == buttons_[std::size_t(i)]) {
        const int old = focused_;
        focused_ = i;
        buttons_[std::size_t(old)]->update();
        // The filter runs before the button handles the press, so focused_ is already the new
        // button when focusInEvent clears its pressed look, and the button's own handling of the
        // press comes after that.
        if (focusPolicy() != Qt::NoFocus && !hasFocus()) setFocus(Qt::MouseFocusReason);
      }
  return QFrame::eventFilter(watched, e);
}

void TZQNavigator::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Left:
      // Hidden buttons are skipped, and with none visible further left focused_ stays as it is:
      // the movement does not wrap round.
      for (int i = focused_ - 1; i >= 0; --i)
        if (visible_[std::size_t(i)]) {
          focused_ = i;
          break;
        }
      update();
      return;
    case Qt::Key_Right:
      for (int i = focused_ + 1; i < NavButtonCount; ++i)
        if (visible_[std::size_t(i)]) {
          focused_ = i;
          break;
        }
      update();
      return;
    case Qt::Key_Space:
      // BtnClick does not look at the enabling itself, so a disabled button has to be stopped
      // here.
      if (buttons_[std::size_t(focused_)]->isEnabled()) BtnClick(focused_);
      return;
    default: QFrame::keyPressEvent(e);
  }
}

void TZQNavigator::focusInEvent(QFocusEvent* e) {
  QFrame::focusInEvent(e);
  buttons_[std::size_t(focused_)]->setDown(false);
  update();
}

void TZQNavigator::focusOutEvent(QFocusEvent* e) {
  QFrame::focusOutEvent(e);
  update();
}

void TZQNavigator::changeEvent(QEvent* e) {
  QFrame::changeEvent(e);
  // The bar's own enabling is part of the test in UpdateButtons, which disables the buttons one by
  // one; they need working out afresh when the bar is enabled again.
  if (e->type() == QEvent::EnabledChange) UpdateButtons();
}
