/*
 * Shows a marker layer's settings, its objects and the nodes of the chosen object in a modeless
 * dialog, and writes each edit to the layer at once. Activating the window copies the layer into a
 * backup and refills the grids from it; edits travel back through ValueChanged or the colour
 * functions, which then repaint the layer. OK therefore only closes, while Cancel assigns the
 * backup to the layer first. The flag updating_ marks changes made by the dialog itself, so that
 * they are not taken for the user's. Form and layer know each other, and whichever goes first
 * tells the other.
 */
#include "imaging/zview/ui/ZGraphProperties.h"

#include <QColorDialog>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

#include "imaging/zview/ZViewHelpers.h"
#include "platform/UserInterface.h"

namespace {

// Item data under this role holds the colour of the cell's frame; a cell without it is painted in
// the normal way.
constexpr int GraphPropsFrameRole = Qt::UserRole + 1;

// TColor keeps red in the lowest byte and blue in the third: $00FF0000 gives red 0, green 0, blue
// 255.
QColor GraphPropsColor(TColor c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }
TColor GraphPropsTColor(const QColor& c) {
  return TColor(c.red()) | (TColor(c.green()) << 8) | (TColor(c.blue()) << 16);
}
// Eight digits padded with zeros: 0xFF becomes "$000000FF".
QString GraphPropsHex(TColor c) { return "$" + QStringLiteral("%1").arg(c, 8, 16, QLatin1Char('0')).toUpper(); }
QString GraphPropsFixed(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return QString::fromLatin1(buf);
}
QString GraphPropsText(const char* english) { return QString::fromStdString(ViewText(english)); }

// Indexed by an object's OType, so the order must follow that enumeration.
const char* const GraphPropsTypeNames[] = {"Point", "Line", "Polygon", "Rectangle", "Vector", "Circle", "Ellipse",
                                           "Ellipse"};
// The position in this list is cast to TPenStyle when the user picks an entry; the marker styles
// below work the same way with TMarkerStyle. Reordering either list would change what a choice
// means.
const char* const GraphPropsPenStyles[] = {"Solid", "Dash", "Dot", "DashDot", "DashDotDot"};
const char* const GraphPropsBools[] = {"False", "True"};
const char* const GraphPropsMarkerStyles[] = {"Cross", "Diagonal Cross", "Circle", "Circle+Cross",
                                              "Circle+Diagonal Cross", "Rectangle", "Rectangle+Cross",
                                              "Rectangle+Diagonal Cross"};
// Key = initial value, as the rows start.
const char* const GraphPropsRows[] = {"Line width=1",        "Line color=$00FF0000", "Line style=Solid",
                                      "Active color=$FF000000", "Show numbers=False", "Show nodes=False",
                                      "Marker style=Cross",  "Marker size=7",        "Smoothness=10",
                                      "Z order=0"};

// Draws a cell's text 2 pixels in and frames the cell in the colour it carries.
class TGraphPropsFrameDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // A framed cell is filled with the base colour and so shows no selection highlight, which leaves
  // its frame colour readable.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QVariant frame = index.data(GraphPropsFrameRole);
    if (!frame.isValid()) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    painter->save();
    painter->fillRect(option.rect, option.palette.base());
    painter->setPen(option.palette.text().color());
    painter->drawText(option.rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, index.data().toString());
    painter->setPen(frame.value<QColor>());
    // drawRect with a one-pixel pen covers one pixel more than its width and height, so a cell of
    // 100 by 20 needs 99 by 19 to keep the right and bottom edges inside.
    painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
    painter->restore();
  }
};

// The real headers are hidden and row 0 carries the captions instead, so data starts at row 1 and
// list item n stands in row n + 1.
QTableWidget* GraphPropsGrid(QWidget* parent, const QStringList& captions) {
  auto* g = new QTableWidget(1, int(captions.size()), parent);
  g->horizontalHeader()->hide();
  g->verticalHeader()->hide();
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  g->setSelectionBehavior(QAbstractItemView::SelectRows);
  g->setSelectionMode(QAbstractItemView::SingleSelection);
  for (int c = 0; c < captions.size(); ++c) {
    auto* item = new QTableWidgetItem(captions[c]);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setBackground(g->palette().button());
    g->setItem(0, c, item);
  }
  return g;
}

// Without the editable flag the cell stays read-only even in the values grid, whose edit triggers
// are on.
QTableWidgetItem* GraphPropsCell(const QString& text) {
  auto* item = new QTableWidgetItem(text);
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  return item;
}

// On text that is not a whole number it reports the error and leaves out as it was; the caller
// then puts the old value back.
bool GraphPropsToInt(const QString& text, int& out) {
  bool ok = false;
  int v = text.trimmed().toInt(&ok);
  if (!ok) {
    UI().ShowMessage("'" + text.toStdString() + "' is not a valid integer value", TMsgKind::Error);
    return false;
  }
  out = v;
  return true;
}

class TGraphPropsHost : public IZMarkerPropertiesHost {
public:
  void ShowProperties(TCustomMarkerLayer& layer) override {
    // A layer has one properties form at a time: an open one is brought to the front rather than a
    // second one made.
    if (auto* open = dynamic_cast<TfrmGraphProperties*>(layer.PropertiesForm())) {
      open->raise();
      open->activateWindow();
      return;
    }
    // The form has no owner to delete it; its WA_DeleteOnClose attribute frees it when it is
    // closed.
    auto* form = new TfrmGraphProperties;
    form->SetSubject(&layer);
    form->show();
  }
};

}  // namespace

TfrmGraphProperties::TfrmGraphProperties(QWidget* parent) : QDialog(parent), backup_(std::make_unique<TZMarkerLayer>()) {
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  setObjectName("frmGraphProperties");
  objects_ = GraphPropsGrid(this, {"N", GraphPropsText("Object"), GraphPropsText("Length"),
                                   GraphPropsText("Smoothness"), GraphPropsText("Angle")});
  objects_->setObjectName("ZStringGrid1");
  // setItemDelegate does not take ownership, so the delegate is given the grid as its parent to be
  // freed with it.
  objects_->setItemDelegate(new TGraphPropsFrameDelegate(objects_));
  nodes_ = GraphPropsGrid(this, {"N", "X", "Y"});
  nodes_->setObjectName("ZStringGrid2");
  values_ = GraphPropsGrid(this, {GraphPropsText("Key"), GraphPropsText("Value"), QString()});
  values_->setObjectName("ValueListEditor1");
  values_->setItemDelegate(new TGraphPropsFrameDelegate(values_));
  // Replaces the whole-row selection set by GraphPropsGrid, so that single values can be chosen
  // and edited.
  values_->setSelectionBehavior(QAbstractItemView::SelectItems);
  values_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
  values_->setRowCount(vrCount);
  values_->setColumnWidth(2, 24);
  values_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);

  updating_ = true;
  for (int row = vrLineWidth; row < vrCount; ++row) {
    // Key and value are translated as one text and then split at the first '=': "Marker size=7"
    // gives the key "Marker size" and the value "7". A translation has to keep the '='.
    QString text = GraphPropsText(GraphPropsRows[row - 1]);
    qsizetype eq = text.indexOf('=');
    values_->setItem(row, 0, GraphPropsCell(text.left(eq)));
    QString value = text.mid(eq + 1);
    auto pick = [&](const char* const* names, int count) {
      auto* combo = new QComboBox(values_);
      for (int i = 0; i < count; ++i) combo->addItem(GraphPropsText(names[i]));
      // The start value is found by its translated text; when no entry matches, the combo box
      // stays on its first one.
      combo->setCurrentText(value);
      values_->setCellWidget(row, 1, combo);
      // Connected after the list is filled, so that choosing the start value raises no change. The
      // row is captured by value because the loop variable is gone when the signal arrives.
      connect(combo, &QComboBox::currentIndexChanged, this, [this, row] { ValueChanged(row); });
    };
    switch (row) {
      case vrLineStyle: pick(GraphPropsPenStyles, 5); break;
      case vrShowNumbers:
      case vrShowNodes: pick(GraphPropsBools, 2); break;
      case vrMarkerStyle: pick(GraphPropsMarkerStyles, 8); break;
      case vrLineColor:
      case vrActiveColor: {
        // The text of a colour is read-only; it is changed only through the button in column 2.
        values_->setItem(row, 1, GraphPropsCell(value));
        auto* button = new QToolButton(values_);
        button->setText("...");
        values_->setCellWidget(row, 2, button);
        connect(button, &QToolButton::clicked, this, [this, row] { EditButtonClick(row); });
        break;
      }
      // A plain item is editable by default, which is what the number rows need.
      default: values_->setItem(row, 1, new QTableWidgetItem(value)); break;
    }
  }
  // The keys' column takes the room its longest key needs in the language.
  const int keys = values_->columnWidth(0);
  values_->resizeColumnToContents(0);
  values_->setColumnWidth(0, std::max(keys, values_->columnWidth(0)));
  updating_ = false;
  // itemChanged also fires when the program sets a text or a frame colour, so ValueChanged has to
  // check updating_.
  connect(values_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (item->column() == 1) ValueChanged(item->row());
  });
  connect(objects_, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
    if (!updating_) SelectObjectRow(row);
  });
  connect(objects_, &QTableWidget::cellDoubleClicked, this, [this] { ChangeObjectColor(); });

  okButton_ = new QPushButton(GraphPropsText("OK"), this);
  cancelButton_ = new QPushButton(GraphPropsText("Cancel"), this);
  colorButton_ = new QPushButton(GraphPropsText("Color"), this);
  colorButton_->setEnabled(false);
  // Nothing is left to apply here, as each edit has already reached the layer.
  connect(okButton_, &QPushButton::clicked, this, &QDialog::close);
  connect(cancelButton_, &QPushButton::clicked, this, [this] { Cancel(); });
  connect(colorButton_, &QPushButton::clicked, this, [this] {
    ChangeObjectColor();
    objects_->viewport()->update();
  });

  auto* grids = new QSplitter(Qt::Vertical, this);
  grids->addWidget(objects_);
  grids->addWidget(nodes_);
  auto* top = new QSplitter(Qt::Horizontal, this);
  top->addWidget(grids);
  top->addWidget(values_);
  auto* panel = new QHBoxLayout;
  panel->addWidget(colorButton_);
  panel->addStretch();
  panel->addWidget(okButton_);
  panel->addWidget(cancelButton_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(top, 1);
  layout->addLayout(panel);
  resize(620, 420);

  // Kept in a member so that the way of asking for a colour can be exchanged. False means
  // cancelled, and c is then unchanged.
  ChooseColor = [this](TColor& c) {
    QColor chosen = QColorDialog::getColor(GraphPropsColor(c), this);
    if (!chosen.isValid()) return false;
    c = GraphPropsTColor(chosen);
    return true;
  };
}

TfrmGraphProperties::~TfrmGraphProperties() {
  // Tells a layer that is still alive that its form is gone, so it does not keep a pointer to it.
  if (subject_) subject_->PropertiesClosed();
}

void TfrmGraphProperties::SetSubject(TCustomMarkerLayer* layer) {
  if (subject_ == layer) return;
  // The old layer is released before the new one takes the form, so that two layers never refer to
  // it through this call.
  if (subject_) subject_->PropertiesClosed();
  subject_ = layer;
  if (subject_) {
    subject_->SetPropertiesForm(this);
    subject_->BuildPopupMenu(nullptr);
  }
}

void TfrmGraphProperties::SubjectDestroyed() {
  // Cleared before closing, because the destructor would otherwise call PropertiesClosed on a
  // layer that is being destroyed.
  subject_ = nullptr;
  close();
}

bool TfrmGraphProperties::event(QEvent* e) {
  // The layer may have changed while another window was in use, so its values are read again at
  // each activation.
  if (e->type() == QEvent::WindowActivate) Activate();
  return QDialog::event(e);
}

void TfrmGraphProperties::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  Activate();
}

void TfrmGraphProperties::Activate() {
  if (!subject_) return;
  // The backup is renewed at each activation, so Cancel returns to the state at the latest one and
  // not to that at opening.
  backup_->Assign(*subject_);
  setWindowTitle(GraphPropsText("Properties: ") + QString::fromStdString(subject_->Caption()));
  FillGrids();
  // Set only after FillGrids, which clears the flag when it ends; otherwise the texts below would
  // be written back to the layer as edits.
  updating_ = true;
  const TMLStateSet state = subject_->MLState();
  SetValueText(vrLineWidth, QString::number(subject_->PenWidth()));
  SetValueText(vrLineColor, GraphPropsHex(subject_->PenColor()));
  // A style past the named ones gives an empty text; findText then returns -1 and the combo box
  // shows no choice. The marker style is treated likewise.
  SetValueText(vrLineStyle, subject_->GetPenStyle() <= psDashDotDot
                                ? GraphPropsText(GraphPropsPenStyles[subject_->GetPenStyle()])
                                : QString());
  SetValueText(vrActiveColor, GraphPropsHex(subject_->GetActiveColor()));
  SetValueText(vrShowNumbers, GraphPropsText(GraphPropsBools[(state & MLBit(mlsShowNumbers)) ? 1 : 0]));
  SetValueText(vrShowNodes, GraphPropsText(GraphPropsBools[(state & MLBit(mlsShowNodes)) ? 1 : 0]));
  SetValueText(vrMarkerStyle, subject_->GetMarkerStyle() < msOwnerDraw
                                  ? GraphPropsText(GraphPropsMarkerStyles[subject_->GetMarkerStyle()])
                                  : QString());
  SetValueText(vrMarkerSize, QString::number(subject_->Size()));
  SetValueText(vrSmoothness, QString::number(subject_->Smooth()));
  SetValueText(vrZOrder, QString::number(subject_->ZOrder()));
  updating_ = false;
  values_->viewport()->update();
}

void TfrmGraphProperties::FillGrids() {
  if (!subject_) return;
  const TZMarkerObjectCollection& list = subject_->Objects();
  // Filling the grid and moving the current cell would otherwise call SelectObjectRow along the
  // way; it is called once, at the end.
  updating_ = true;
  int current = objects_->currentRow();
  objects_->setRowCount(list.Count() + 1);
  for (int r = 1; r <= list.Count(); ++r) {
    const TZMarkerObject* o = list.GetItem(r - 1);
    QString cells[] = {QString::number(r), GraphPropsText(GraphPropsTypeNames[o->OType < otNone ? o->OType : 0]),
                       QString::number(o->GetMarkerCount()), QString::number(o->Smooth()), GraphPropsFixed(o->Angle())};
    for (int c = 0; c < 5; ++c) {
      QTableWidgetItem* item = GraphPropsCell(cells[c]);
      // The frame shows the object's own colour; column 0 carries no frame.
      if (c > 0) item->setData(GraphPropsFrameRole, GraphPropsColor(o->Color()));
      objects_->setItem(r, c, item);
    }
  }
  // Keeps the current row if it still exists. With three objects, row 5 or no row at all becomes
  // row 1; with an empty list the caption row 0 is taken, which empties the nodes grid.
  if (current < 0 || current > list.Count()) current = list.Count() > 0 ? 1 : 0;
  objects_->setCurrentCell(current, 0);
  updating_ = false;
  objects_->resizeColumnsToContents();
  objects_->viewport()->update();
  SelectObjectRow(current);
}

// Choosing a row acts on the layer as well: the object becomes its current one and the view is
// centred on it. The caption row, a row out of range or a missing layer only clears the nodes and
// disables the colour button.
void TfrmGraphProperties::SelectObjectRow(int row) {
  nodes_->setRowCount(1);
  const bool data = subject_ && row >= 1 && row <= subject_->Objects().Count();
  colorButton_->setEnabled(data);
  if (!data) return;
  subject_->SetCurrentObject(row - 1);
  subject_->CenterOnObject(row - 1);
  const TZMarkerObject* o = subject_->Objects().GetItem(row - 1);
  nodes_->setRowCount(o->GetMarkerCount() + 1);
  for (int k = 0; k < o->GetMarkerCount(); ++k) {
    TZDoublePoint p;
    o->GetMarker(k, p);
    nodes_->setItem(k + 1, 0, GraphPropsCell(QString::number(k + 1)));
    nodes_->setItem(k + 1, 1, GraphPropsCell(GraphPropsFixed(p.X)));
    nodes_->setItem(k + 1, 2, GraphPropsCell(GraphPropsFixed(p.Y)));
  }
}

QString TfrmGraphProperties::Value(int row) const {
  // Rows with a fixed choice hold a combo box as cell widget and no item, so the widget is tried
  // first.
  if (auto* combo = qobject_cast<QComboBox*>(values_->cellWidget(row, 1))) return combo->currentText();
  QTableWidgetItem* item = values_->item(row, 1);
  return item ? item->text() : QString();
}

// Does not raise updating_ itself; the caller decides whether the change counts as an edit.
void TfrmGraphProperties::SetValueText(int row, const QString& text) {
  if (auto* combo = qobject_cast<QComboBox*>(values_->cellWidget(row, 1))) {
    int i = combo->findText(text);
    combo->setCurrentIndex(i);
    return;
  }
  if (QTableWidgetItem* item = values_->item(row, 1)) item->setText(text);
  if (row == vrLineColor || row == vrActiveColor) {
    // The frame colour comes from the layer and not from the text, so the layer must have its new
    // colour before this is called.
    TColor c = row == vrLineColor ? (subject_ ? subject_->PenColor() : 0) : (subject_ ? subject_->GetActiveColor() : 0);
    if (QTableWidgetItem* item = values_->item(row, 1)) item->setData(GraphPropsFrameRole, GraphPropsColor(c));
  }
}

// Leaves updating_ alone, so a changed text passes through ValueChanged to the layer as if the
// user had entered it.
void TfrmGraphProperties::SetValue(int row, const QString& text) { SetValueText(row, text); }

void TfrmGraphProperties::ValueChanged(int row) {
  if (updating_ || !subject_) return;
  const QString value = Value(row);
  // An empty text, such as that of a combo box without a choice, leaves the layer as it is.
  if (value.isEmpty()) return;
  auto pickIndex = [this, row] {
    auto* combo = qobject_cast<QComboBox*>(values_->cellWidget(row, 1));
    return combo ? combo->currentIndex() : -1;
  };
  // Raises updating_ while the old number is written, since that write would otherwise enter
  // ValueChanged again.
  auto restore = [this, row](int old) {
    updating_ = true;
    SetValueText(row, QString::number(old));
    updating_ = false;
  };
  int v = 0;
  switch (row) {
    case vrLineWidth:
      if (GraphPropsToInt(value, v)) subject_->SetPenWidth(v);
      else restore(subject_->PenWidth());
      break;
    case vrLineStyle:
      if (int i = pickIndex(); i >= 0) subject_->SetPenStyle(static_cast<TPenStyle>(i));
      break;
    case vrShowNumbers:
    case vrShowNodes: {
      TMLStateSet bit = MLBit(row == vrShowNumbers ? mlsShowNumbers : mlsShowNodes);
      // Index 0 is "False" and clears the bit, 1 is "True" and sets it; the other state bits are
      // kept. Going by index keeps this independent of the language.
      int i = pickIndex();
      if (i == 0) subject_->SetMLState(subject_->MLState() & ~bit);
      else if (i == 1) subject_->SetMLState(subject_->MLState() | bit);
      break;
    }
    case vrMarkerStyle:
      if (int i = pickIndex(); i >= 0) subject_->SetMarkerStyle(static_cast<TMarkerStyle>(i));
      break;
    case vrMarkerSize:
      if (GraphPropsToInt(value, v)) subject_->SetSize(v);
      else restore(subject_->Size());
      break;
    case vrSmoothness:
      if (GraphPropsToInt(value, v)) subject_->SetSmooth(v);
      else restore(subject_->Smooth());
      break;
    case vrZOrder:
      if (GraphPropsToInt(value, v)) subject_->SetZOrder(v);
      else restore(subject_->ZOrder());
      break;
    default: break;
  }
  RepaintHosts();
}

void TfrmGraphProperties::EditButtonClick(int row) {
  if (!subject_ || (row != vrLineColor && row != vrActiveColor)) return;
  TColor c = row == vrLineColor ? subject_->PenColor() : subject_->GetActiveColor();
  if (!ChooseColor || !ChooseColor(c)) return;
  // The layer is set first because SetValueText reads the frame colour back from it.
  if (row == vrLineColor) subject_->SetPenColor(c);
  else subject_->SetActiveColor(c);
  updating_ = true;
  SetValueText(row, GraphPropsHex(c));
  updating_ = false;
  values_->viewport()->update();
}

void TfrmGraphProperties::ChangeObjectColor() {
  if (!subject_) return;
  int row = objects_->currentRow();
  // Row 0 holds the captions, so there is no object to colour there.
  if (row < 1 || row > subject_->Objects().Count()) return;
  TZMarkerObject* o = subject_->Objects().GetItem(row - 1);
  TColor c = o->Color();
  // Choosing the colour the object already has counts as no change and causes no repaint.
  if (!ChooseColor || !ChooseColor(c) || c == o->Color()) return;
  o->SetColor(c);
  for (int col = 1; col < 5; ++col)
    if (QTableWidgetItem* item = objects_->item(row, col)) item->setData(GraphPropsFrameRole, GraphPropsColor(c));
  RepaintHosts();
}

void TfrmGraphProperties::Cancel() {
  if (subject_) {
    // Assigning must not reach the twin.
    TCustomZGraphLayer* other = subject_->Other();
    // The link is taken off only for the assignment and put back straight after, so the pair stays
    // joined once the dialog is closed.
    subject_->SetOther(nullptr);
    subject_->Assign(*backup_);
    subject_->SetOther(other);
    RepaintHosts();
  }
  close();
}

void TfrmGraphProperties::RepaintHosts() {
  if (subject_) TCustomZGraphLayer::InvalidateLayers(subject_);
}

void InstallMarkerProperties() {
  // Static, because the pointer handed over must stay valid after this function returns.
  static TGraphPropsHost host;
  SetMarkerPropertiesHost(&host);
}
