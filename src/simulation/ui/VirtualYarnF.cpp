/*
 * Runs the window in which one yarn slot of the document is designed as a virtual yarn.
 * OpenVirtualYarnDesigner copies the slot's record into one static work record, notes the slot as
 * target and only then builds or reloads the form, because loading reads both. After that the
 * controls hold the edits: StoreYarnParams writes them back to the work record, and Preview,
 * Simulate and Ok call it before they use that record. Opening a yarn file fills the controls
 * alone, and saving one reads them directly. Ok hands the work record and the target to
 * ApplyVirtualYarnDesign, then closes the window.
 */
#include "simulation/ui/VirtualYarnF.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDragEnterEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "colour/CMProfile.h"
#include "colour/ColorLib.h"
#include "colourtools/ColourAdjust.h"
#include "colourtools/ui/ADjustF.h"
#include "colourtools/ui/CPickerF.h"
#include "document/DM.h"
#include "document/DMServices.h"
#include "document/formats/VirtualYarnPicture.h"
#include "document/formats/VirtualYarnRecord.h"
#include "document/formats/YarnFile.h"
#include "document/formats/YarnPictures.h"
#include "imaging/DibImage.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Translation.h"
#include "platform/UserInterface.h"
#include "colourtools/ColourBoxCommands.h"
#include "colourtools/ui/ColorBox.h"
#include "frame/FormTranslator.h"
#include "frame/ui/MaterialList.h"
#include "frame/ui/MainWindow.h"
#include "simulation/CutEdges.h"
#include "simulation/DistortedYarn.h"
#include "simulation/ui/SimulF.h"

// Becomes null by itself when the form is destroyed, which is how OpenVirtualYarnDesigner knows
// whether to reload an open window or build a new one.
QPointer<TVirtualYarnform> VirtualYarnform;

namespace {

// Fixed size of the form itself, with or without a document area around it.
constexpr int DesignerWidth = 346, DesignerHeight = 534;
// Upper limit of the sub window that frames the form. It leaves 362 - 346 = 16 pixels of width and
// 570 - 534 = 36 of height for the frame and title bar.
constexpr int MaxDesignerWidth = 362, MaxDesignerHeight = 570;
constexpr const char* TableName = "VirtualYarnForm";

// Created on the first call and kept until the program ends, so it outlives the window. Whatever a
// previous design left in it stays until OpenVirtualYarnDesigner resets it.
TParamYarnImage& WorkRecord() {
  static TParamYarnImage record;
  return record;
}

// The slot being designed, kept beside the work record. The two belong together and are set in the
// same call.
TVirtualYarnSlot& Target() {
  static TVirtualYarnSlot slot;
  return slot;
}

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }
QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

// A text of the form's table in the active language.
std::string Text(const char* key, const char* french) { return FormText(TableName, key, french); }

// A message of the table with its one argument.
std::string Message(const char* key, const char* french, const std::string& argument) {
  // The text must hold a %1 mark, since arg replaces the lowest numbered mark. As arg runs once, a
  // file name that itself contains "%1" is inserted as it is.
  return Q(Text(key, french)).arg(Q(argument)).toStdString();
}

// Description and pattern are parted by a bar. The pattern has to agree with the DefaultExt set in
// OpenFile and SaveFile.
std::string FileFilter() { return Text("FileKind", "Fil Virtuel") + "|*.zqy"; }

// The colour goes through the display profile for painting only. The Lab bytes in Slots remain the
// value that is stored and saved.
QColor SlotQColor(const TLabBytes& lab) {
  const TColor c = ProfileLabToColour(DisplayProfile.get(), lab);
  return QColor(RedOf(c), GreenOf(c), BlueOf(c));
}

// The range has to be set before the value, because setValue clamps to the range in force. With
// the default 0 to 99, the twist's starting value of 400 would become 99.
QSpinBox* Spin(QWidget* parent, const char* name, int minimum, int maximum, int value) {
  auto* s = new QSpinBox(parent);
  s->setObjectName(name);
  s->setRange(minimum, maximum);
  s->setValue(value);
  return s;
}

// Range and decimals come before the value, which is clamped and rounded by the settings in force
// when it is set.
QDoubleSpinBox* FloatSpin(QWidget* parent, const char* name, double minimum, double maximum, double value, int decimals) {
  auto* s = new QDoubleSpinBox(parent);
  s->setObjectName(name);
  s->setRange(minimum, maximum);
  s->setDecimals(decimals);
  s->setValue(value);
  return s;
}

QCheckBox* Check(QWidget* parent, const char* name) {
  auto* c = new QCheckBox(parent);
  c->setObjectName(name);
  return c;
}

// The pictures of the two owner-drawn lists: yarn types and twist directions.
QIcon YarnTypeIcon(int type) {
  QPixmap p(24, 16);
  p.fill(Qt::transparent);
  QPainter g(&p);
  if (type == 0) {
    for (int x = -16; x < 24; x += 6) {
      g.setPen(QPen(x % 12 == 0 ? QColor(40, 80, 160) : QColor(200, 60, 40), 3));
      g.drawLine(x, 14, x + 10, 2);
    }
  } else {
    // The fixed seed gives the same speckles every time the icon is drawn.
    std::mt19937 random(3);
    for (int y = 2; y < 14; y += 2)
      for (int x = 0; x < 24; x += 2) g.fillRect(x, y, 2, 2, random() % 2 ? QColor(40, 80, 160) : QColor(230, 230, 230));
  }
  return QIcon(p);
}

QIcon TwistIcon(int direction) {
  QPixmap p(24, 16);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.setPen(QPen(QColor(60, 60, 60), 2));
  // Direction 0 slants down to the right like the middle of an S, 1 down to the left like that of
  // a Z, and any other value draws upright strokes. The numbers are the item indexes of TwistCB.
  for (int x = 2; x < 24; x += 7) {
    if (direction == 0) g.drawLine(x, 2, x + 5, 14);
    else if (direction == 1) g.drawLine(x + 5, 2, x, 14);
    else g.drawLine(x + 2, 2, x + 2, 14);
  }
  return QIcon(p);
}

// The material a cell of the grid stands for: the name files store, kept
// beside the name shown in the language.
std::string StoredMaterialOf(const QModelIndex& index) {
  // A text set without its stored name (typed by hand) is kept as it is.
  const QVariant stored = index.data(Qt::UserRole);
  const std::string shown = index.data().toString().toStdString();
  // The stored name counts only while its translation is still the text on show; once the text has
  // been changed some other way, the text wins. This is why the cells must be retranslated when
  // the language changes: a cell left in the old language would fail this test and its translated
  // name would be saved as the material.
  if (stored.isValid() && ShownMaterial(stored.toString().toStdString()) == index.data().toString())
    return stored.toString().toStdString();
  return shown;
}

// Sets the text and the stored name as a pair. StoredMaterialOf and the language change both rely
// on finding the stored name under Qt::UserRole.
QTableWidgetItem* MaterialItem(const std::string& stored) {
  auto* item = new QTableWidgetItem(ShownMaterial(stored));
  item->setData(Qt::UserRole, Q(stored));
  return item;
}

// The grid's second column edits its material through a list of names.
class TMaterialDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // Column 0 holds the share and keeps the standard editor. The two methods below tell the
    // columns apart by whether the editor is a combo box.
    if (index.column() != 1) return QStyledItemDelegate::createEditor(parent, option, index);
    auto* combo = new QComboBox(parent);
    // Names read from files stay possible even when they are not in the list.
    combo->setEditable(true);
    FillMaterialList(combo);
    return combo;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    // The list is set from the stored name, not the shown text, so the choice doesn't depend on
    // the language in which the cell was filled.
    if (auto* combo = qobject_cast<QComboBox*>(editor)) ShowStoredMaterial(combo, StoredMaterialOf(index));
    else QStyledItemDelegate::setEditorData(editor, index);
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
      const std::string stored = StoredMaterial(combo);
      model->setData(index, ShownMaterial(stored));
      // The role is renewed together with the text. With the old role left in place,
      // StoredMaterialOf would see a mismatch and return the translated text instead of the stored
      // name.
      model->setData(index, Q(stored), Qt::UserRole);
    } else {
      QStyledItemDelegate::setModelData(editor, model, index);
    }
  }
};

// Reads the library index out of a drag: "library:12" gives 12, while "library:x" and data of
// another format give nothing. The number is not compared with the library here, so "library:-1"
// gives -1 and DropLibraryColour has to reject it.
std::optional<int> LibraryDragIndex(const QMimeData* mime) {
  if (!mime || !mime->hasFormat(ColourDragMimeType)) return std::nullopt;
  const QString text = QString::fromLatin1(mime->data(ColourDragMimeType));
  // Only the colour atlas's list: the colour box's own slots are not colours of the library.
  if (!text.startsWith("library:")) return std::nullopt;
  bool ok = false;
  const int index = text.section(':', 1).toInt(&ok);
  return ok ? std::optional<int>(index) : std::nullopt;
}

// The bars count in whole steps from 0. DeformationChange turns the steps into the units of the
// deformation.
QSlider* DeformationBar(QWidget* parent, const char* name, int maximum) {
  auto* s = new QSlider(Qt::Horizontal, parent);
  s->setObjectName(name);
  s->setRange(0, maximum);
  return s;
}

}  // namespace

// Gives other code the very objects the form uses, so a change made through these references is
// seen by the next load, preview or apply.
TParamYarnImage& VirtualYarnWorkRecord() { return WorkRecord(); }
TVirtualYarnSlot& VirtualYarnTarget() { return Target(); }


// ---------------------------------------------------------------------------

TYarnPictureView::TYarnPictureView(double scale, QWidget* parent) : QWidget(parent), scale_(scale) {}

void TYarnPictureView::SetPicture(const TDibImage& picture) {
  // A picture that is invalid or not 32-bit clears the view, which then paints plain white, rather
  // than leaving the previous picture up.
  if (!picture.IsValid() || picture.GetBitCount() != 32) {
    image_ = QImage();
  } else {
    const int w = picture.GetWidth(), h = picture.GetHeight();
    image_ = QImage(w, h, QImage::Format_RGB32);
    // The pixels are copied, so the caller may destroy its picture straight after the call, as
    // Preview does with its local one. Copying row by row makes no assumption about the padding or
    // row order of the two images; each row is w pixels of four bytes.
    for (int y = 0; y < h; ++y) std::memcpy(image_.scanLine(y), picture.GetScanLine(y), std::size_t(w) * 4);
  }
  update();
}

void TYarnPictureView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  if (image_.isNull()) return;
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // The picture is drawn from the top left corner at the fixed scale, whatever the size of the
  // widget. At 0.5 a picture 400 pixels wide takes 200, and what goes past the edge is cut off.
  p.drawImage(QRectF(0, 0, image_.width() * scale_, image_.height() * scale_), image_);
}

// The index counts from 0 and is what both callbacks receive, while the object name counts from 1:
// index 0 is "Panel1".
TYarnColourSwatch::TYarnColourSwatch(int index, QWidget* parent) : QWidget(parent), index_(index), colour_(Qt::white) {
  setAcceptDrops(true);
  setFixedSize(24, 20);
  setObjectName(QString("Panel%1").arg(index + 1));
}

void TYarnColourSwatch::SetColour(const QColor& c) {
  colour_ = c;
  update();
}

void TYarnColourSwatch::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), colour_);
  p.setPen(palette().color(QPalette::Dark));
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TYarnColourSwatch::mouseReleaseEvent(QMouseEvent* e) {
  // A click counts on release and only inside the swatch, so moving off it before letting go
  // cancels the click.
  if (rect().contains(e->position().toPoint()) && Clicked) Clicked(index_);
}

void TYarnColourSwatch::dragEnterEvent(QDragEnterEvent* e) {
  // Qt sends the moves and the drop only to a widget that has accepted the enter event, so a drag
  // with no usable library index is refused here already.
  if (LibraryDragIndex(e->mimeData())) e->acceptProposedAction();
  else e->ignore();
}

void TYarnColourSwatch::dragMoveEvent(QDragMoveEvent* e) {
  if (LibraryDragIndex(e->mimeData())) e->acceptProposedAction();
  else e->ignore();
}

void TYarnColourSwatch::dropEvent(QDropEvent* e) {
  const auto index = LibraryDragIndex(e->mimeData());
  // The data is parsed again because nothing is kept between the drag events.
  if (!index) return e->ignore();
  e->acceptProposedAction();
  if (Dropped) Dropped(index_, *index);
}

// ---------------------------------------------------------------------------

TVirtualYarnform::TVirtualYarnform(TDM& dm, QWidget* parent) : QWidget(parent), dm_(dm) {
  setObjectName("VirtualYarnform");
  translator_ = std::make_unique<TFormTranslator>(TableName);
  translator_->Add("Caption", "Assistant fil virtuel", [this](const std::string& t) { setWindowTitle(Q(t)); });
  // Both dialogs are reached through replaceable members. PickColour and AdjustColour test them
  // before use, so an empty one turns its command off.
  Picker = [this](TLabBytes& lab) { return EditLabColour(lab, this); };
  AdjustDialog = [this] { return AdjustColourFromProof(this); };
  // The controls must exist before the language callback is set and attached, since the callback
  // works on the grid and its header.
  BuildControls();
  // Runs on a change of language. Cells that carry a stored name are translated anew from it;
  // cells without one hold plain text and are left alone. Their stored names don't change, so
  // nothing is lost by switching back and forth.
  translator_->OnChange = [this](int) {
    HeaderFont();
    for (int i = 0; i < GrilleMatiere->rowCount(); ++i)
      if (auto* item = GrilleMatiere->item(i, 1); item && item->data(Qt::UserRole).isValid())
        item->setText(ShownMaterial(item->data(Qt::UserRole).toString().toStdString()));
  };
  translator_->Attach();
  HeaderFont();
  // Comes last because it writes to every group of controls, and reads the work record and target
  // that OpenVirtualYarnDesigner has set by then.
  LoadYarnParams();
}

// Also covers a form destroyed without a close event, for instance along with its parent.
TVirtualYarnform::~TVirtualYarnform() { FreeModels(); }

void TVirtualYarnform::BuildControls() {
  // The window has a fixed size: its controls take the small dialog font.
  QFont small = font();
  small.setPointSizeF(8);
  setFont(small);
  // Each text of the window follows the language while the window is open.
  const auto text = [this](QWidget* w, const char* key, const char* french) {
    // The casts choose the setter by the kind of widget; a widget of another kind would keep its
    // text. The lambda holds the bare pointer for as long as the translator lives, so a widget
    // registered here must not be deleted before the form.
    translator_->Add(key, french, [w](const std::string& t) {
      if (auto* g = qobject_cast<QGroupBox*>(w)) g->setTitle(Q(t));
      else if (auto* l = qobject_cast<QLabel*>(w)) l->setText(Q(t));
      else if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(Q(t));
    });
    return w;
  };
  const auto hint = [this](auto* o, const char* key, const char* french) {
    // A template lambda, because it serves both widgets and actions, which have setToolTip in
    // common but no base class that declares it.
    translator_->Add(key, french, [o](const std::string& t) { o->setToolTip(Q(t)); });
  };
  const auto caption = [this](QAction* a, const char* key, const char* french) {
    translator_->Add(key, french, [a](const std::string& t) { a->setText(Q(t)); });
  };
  const auto label = [&](QWidget* parent, const char* key, const char* french) {
    auto* l = new QLabel(parent);
    // The translation key doubles as the object name, so renaming a key also changes the name the
    // label is found by.
    l->setObjectName(key);
    text(l, key, french);
    return l;
  };
  const auto group = [&](QWidget* parent, const char* key, const char* french) {
    auto* g = new QGroupBox(parent);
    g->setObjectName(key);
    text(g, key, french);
    return g;
  };
  // A spin box with its hint, and a check box with its caption and hint.
  const auto hintedSpin = [&](QWidget* parent, const char* name, int minimum, int maximum, int value, const char* key,
                              const char* french) {
    QSpinBox* s = Spin(parent, name, minimum, maximum, value);
    hint(s, key, french);
    return s;
  };
  const auto check = [&](QWidget* parent, const char* name, const char* french, const char* hintKey,
                         const char* hintFrench) {
    // One name serves as object name and translation key of the caption. A null hintKey leaves the
    // box without a tooltip, as for cbtitle.
    QCheckBox* c = Check(parent, name);
    text(c, name, french);
    if (hintKey) hint(c, hintKey, hintFrench);
    return c;
  };
  const auto tab = [this](QWidget* page, const char* key, const char* french) {
    // The index is captured for later language changes, so the pages must keep the order in which
    // they are added: main 0, aspect 1, effects 2. Code further down also counts on 2 being the
    // effects page.
    const int index = Tabs->addTab(page, QString());
    translator_->Add(key, french, [this, index](const std::string& t) { Tabs->setTabText(index, Q(t)); });
  };
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(4, 2, 4, 4);
  box->setSpacing(2);

  auto* bar = new QToolBar(this);
  bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  ActOpen = bar->addAction(QString());
  ActOpen->setObjectName("ActOpen");
  caption(ActOpen, "ActOpen", "Ouvrir");
  hint(ActOpen, "ActOpen.Hint", "Ouvrir un fil virtuel");
  ActsaveAs = bar->addAction(QString());
  ActsaveAs->setObjectName("ActsaveAs");
  caption(ActsaveAs, "ActsaveAs", "Sauver");
  hint(ActsaveAs, "ActsaveAs.Hint", "Sauver les caractéristiques");
  ActPreview = bar->addAction(QString());
  ActPreview->setObjectName("ActPreview");
  caption(ActPreview, "ActPreview", "Aperçu");
  hint(ActPreview, "ActPreview.Hint", "Aperçu du fil");
  // The deformation runs from the hidden "Effets" page; the action stays off the bar with it.
  ActSimulate = new QAction(this);
  ActSimulate->setObjectName("ActSimulate");
  caption(ActSimulate, "ActSimulate", "Simuler");
  addAction(ActSimulate);
  box->addWidget(bar);

  Tabs = new QTabWidget(this);
  Tabs->setObjectName("SpTBXTabControl1");
  box->addWidget(Tabs);

  // Main characteristics.
  auto* main = new QWidget(Tabs);
  auto* mainBox = new QVBoxLayout(main);
  mainBox->setContentsMargins(3, 3, 3, 3);
  mainBox->setSpacing(2);
  auto* nameGroup = group(main, "NameGroup", "Nom du fil");
  auto* nameBox = new QHBoxLayout(nameGroup);
  nameBox->setContentsMargins(4, 2, 4, 2);
  NameEdit = new QLineEdit(nameGroup);
  NameEdit->setObjectName("NameEdit");
  nameBox->addWidget(NameEdit);
  mainBox->addWidget(nameGroup);

  auto* typeGroup = group(main, "TypeGroup", "Type de fil et composition");
  auto* typeBox = new QGridLayout(typeGroup);
  typeBox->setContentsMargins(4, 2, 4, 2);
  typeBox->setVerticalSpacing(2);
  YarnTypeCB = new QComboBox(typeGroup);
  YarnTypeCB->setObjectName("YarnTypeCB");
  YarnTypeCB->setIconSize(QSize(24, 16));
  // The order of the items is the yarn type stored in the record. They start without text because
  // the translations registered below fill it in.
  YarnTypeCB->addItem(YarnTypeIcon(0), QString());
  YarnTypeCB->addItem(YarnTypeIcon(1), QString());
  for (auto [index, key, french] : {std::tuple{0, "YarnType.Mouline", "Mouliné"}, {1, "YarnType.Chine", "Chiné"}})
    translator_->Add(key, french, [this, index](const std::string& t) { YarnTypeCB->setItemText(index, Q(t)); });
  // The number of materials, which is also the number of rows in the grid below.
  RangeEdit = Spin(typeGroup, "RangeEdit", 1, 10, 1);
  GrilleMatiere = new QTableWidget(1, 2, typeGroup);
  GrilleMatiere->setObjectName("GrilleMatiere");
  // Column 0 is the share and column 1 the material. The delegate, ControlValues and ShowValues
  // use the same fixed numbers.
  translator_->Add("Grid.Share", "Qtité (%)", [this](const std::string& t) {
    GrilleMatiere->setHorizontalHeaderItem(0, new QTableWidgetItem(Q(t)));
  });
  translator_->Add("Grid.Material", "Matiere", [this](const std::string& t) {
    GrilleMatiere->setHorizontalHeaderItem(1, new QTableWidgetItem(Q(t)));
  });
  // The grid doesn't take ownership of a delegate, so it is passed as the parent in order to
  // delete it.
  GrilleMatiere->setItemDelegate(new TMaterialDelegate(GrilleMatiere));
  GrilleMatiere->verticalHeader()->setVisible(false);
  GrilleMatiere->verticalHeader()->setDefaultSectionSize(18);
  GrilleMatiere->horizontalHeader()->setStretchLastSection(true);
  GrilleMatiere->setColumnWidth(0, 70);
  GrilleMatiere->setFixedHeight(64);
  typeBox->addWidget(YarnTypeCB, 0, 0);
  typeBox->addWidget(label(typeGroup, "MaterialsLabel", "Matières"), 0, 1, Qt::AlignRight);
  typeBox->addWidget(RangeEdit, 0, 2);
  typeBox->addWidget(GrilleMatiere, 1, 0, 1, 3);
  mainBox->addWidget(typeGroup);

  auto* twistGroup = group(main, "TwistGroup", "Torsion et épaisseur du fil");
  auto* twistBox = new QGridLayout(twistGroup);
  twistBox->setContentsMargins(4, 2, 4, 2);
  twistBox->setVerticalSpacing(2);
  fil_titre = FloatSpin(twistGroup, "fil_titre", 0, 100000, 24.0, 2);
  TitreCb = new QComboBox(twistGroup);
  TitreCb->setObjectName("TitreCb");
  // The position in this list is what goes into CountUnit, from 0 for Nm to 4 for Ne. Another
  // order would change the meaning of stored yarns.
  TitreCb->addItems({"Nm", "Tex", "DTex", "Den", "Ne"});
  RetorsEdit = Spin(twistGroup, "RetorsEdit", 1, 10, 1);
  fil_torsion = hintedSpin(twistGroup, "fil_torsion", 0, 100000, 400, "Twist.Hint", "Torsion (T/m)");
  TwistCB = new QComboBox(twistGroup);
  TwistCB->setObjectName("TwistCB");
  hint(TwistCB, "TwistDirection.Hint", "Sens de torsion");
  TwistCB->setIconSize(QSize(24, 16));
  // The positions 0, 1 and 2 are stored as the twist direction, and TwistCBChange and
  // YarnTypeCBChange test for 2, the parallel one.
  TwistCB->addItem(TwistIcon(0), "S");
  TwistCB->addItem(TwistIcon(1), "Z");
  TwistCB->addItem(TwistIcon(2), "||");
  fil_densite = FloatSpin(twistGroup, "fil_densite", 0, 1000, 14.0, 2);
  fil_prix = FloatSpin(twistGroup, "fil_prix", 0, 1e9, 6.0, 2);
  // The pointers have different types, so the list has to name QWidget* for the loop to compile.
  for (QWidget* w : std::initializer_list<QWidget*>{fil_titre, RetorsEdit, fil_densite, fil_torsion, fil_prix, TitreCb, TwistCB})
    w->setMaximumWidth(70);
  twistBox->setColumnStretch(0, 1);
  twistBox->addWidget(label(twistGroup, "CountLabel", "Titre du fil"), 0, 0);
  twistBox->addWidget(fil_titre, 0, 1);
  twistBox->addWidget(label(twistGroup, "UnitLabel", "Unité"), 0, 2);
  twistBox->addWidget(TitreCb, 0, 3);
  twistBox->addWidget(label(twistGroup, "PliesLabel", "Retors"), 1, 0);
  twistBox->addWidget(RetorsEdit, 1, 1);
  twistBox->addWidget(fil_torsion, 1, 2);
  twistBox->addWidget(TwistCB, 1, 3);
  twistBox->addWidget(label(twistGroup, "MaterialFactorLabel", "Facteur matière"), 2, 0);
  twistBox->addWidget(fil_densite, 2, 1);
  twistBox->addWidget(label(twistGroup, "PriceLabel", "Prix"), 2, 2);
  twistBox->addWidget(fil_prix, 2, 3);
  mainBox->addWidget(twistGroup);
  mainBox->addStretch();
  tab(main, "MainTab", "Caractéristiques principales");

  // Aspect.
  auto* aspect = new QWidget(Tabs);
  auto* aspectBox = new QVBoxLayout(aspect);
  aspectBox->setContentsMargins(3, 3, 3, 3);
  aspectBox->setSpacing(2);
  auto* reliefBox = new QGridLayout;
  ContrastEdit = hintedSpin(aspect, "ContrastEdit", 0, 100, 25, "ReliefLabel", "Relief");
  RondeurEdit = hintedSpin(aspect, "RondeurEdit", 0, 100, 10, "RoundnessLabel", "Rondeur");
  ActCompressRelief = new QAction(this);
  ActCompressRelief->setObjectName("ActCompressRelief");
  ActCompressRondeur = new QAction(this);
  ActCompressRondeur->setObjectName("ActCompressRondeur");
  // Both actions share one caption and one hint key, but each keeps its own checked state.
  for (QAction* a : {ActCompressRelief, ActCompressRondeur}) {
    a->setCheckable(true);
    caption(a, "ActCompress", "Auto");
    hint(a, "ActCompress.Hint", "Reajustement automatique pour eviter la derive coloristique");
  }
  auto compressButton = [&](QAction* a) {
    auto* b = new QToolButton(aspect);
    b->setDefaultAction(a);
    return b;
  };
  reliefBox->addWidget(label(aspect, "ReliefLabel", "Relief"), 0, 0);
  reliefBox->addWidget(ContrastEdit, 0, 1);
  reliefBox->addWidget(compressButton(ActCompressRelief), 0, 2);
  reliefBox->addWidget(label(aspect, "RoundnessLabel", "Rondeur"), 1, 0);
  reliefBox->addWidget(RondeurEdit, 1, 1);
  reliefBox->addWidget(compressButton(ActCompressRondeur), 1, 2);
  aspectBox->addLayout(reliefBox);
  auto* hairGroup = group(aspect, "HairGroup", "Pilosité et délavage");
  auto* hairBox = new QGridLayout(hairGroup);
  hairBox->setContentsMargins(4, 2, 4, 2);
  PilositeEdit = hintedSpin(hairGroup, "PilositeEdit", 0, 1000, 0, "HairLengthLabel", "Longueur des poils");
  DensPoilEdit = hintedSpin(hairGroup, "DensPoilEdit", 0, 100, 0, "HairDensity.Hint", "Densité de la pilosité");
  DelavableCB = check(hairGroup, "DelavableCB", "Délavable", "DelavableCB.Hint", "Fil délavable");
  PrelavageEdit = hintedSpin(hairGroup, "PrelavageEdit", 0, 100, 0, "Prewash.Hint", "Prélavage");
  hairBox->addWidget(label(hairGroup, "HairLengthLabel", "Longueur des poils"), 0, 0);
  hairBox->addWidget(PilositeEdit, 0, 1);
  hairBox->addWidget(label(hairGroup, "HairDensityLabel", "Densité"), 1, 0);
  hairBox->addWidget(DensPoilEdit, 1, 1);
  hairBox->addWidget(DelavableCB, 2, 0);
  hairBox->addWidget(PrelavageEdit, 2, 1);
  aspectBox->addWidget(hairGroup);
  auto* speckleGroup = group(aspect, "SpeckleGroup", "Chinés");
  auto* speckleBox = new QGridLayout(speckleGroup);
  speckleBox->setContentsMargins(4, 2, 4, 2);
  Edit_TailleCarreau = hintedSpin(speckleGroup, "Edit_TailleCarreau", 1, 20, 4, "Grain.Hint", "Grain du chiné");
  EspacementEdit = hintedSpin(speckleGroup, "EspacementEdit", 0, 100, 0, "Irregularity.Hint", "Irrégularité du chiné");
  FibreOrienteCB =
      check(speckleGroup, "FibreOrienteCB", "Fibres orientées", "FibreOrienteCB.Hint", "Chiné à fibres orientées");
  speckleBox->addWidget(label(speckleGroup, "GrainLabel", "Grain"), 0, 0);
  speckleBox->addWidget(Edit_TailleCarreau, 0, 1);
  speckleBox->addWidget(label(speckleGroup, "IrregularityLabel", "Irrégularité"), 1, 0);
  speckleBox->addWidget(EspacementEdit, 1, 1);
  speckleBox->addWidget(FibreOrienteCB, 2, 0, 1, 2);
  aspectBox->addWidget(speckleGroup);
  aspectBox->addStretch();
  tab(aspect, "AspectTab", "Aspect");

  // Effects: the deformation, on a page the user does not see.
  auto* effects = new QWidget(Tabs);
  auto* effectsBox = new QVBoxLayout(effects);
  auto* deformGroup = group(effects, "DeformGroup", "Déformations");
  auto* deformBox = new QFormLayout(deformGroup);
  TrackBar_AmplitudeHorizontale = DeformationBar(deformGroup, "TrackBar_AmplitudeHorizontale", 100);
  TrackBar_AmplitudeVerticale = DeformationBar(deformGroup, "TrackBar_AmplitudeVerticale", 100);
  // Ends at 50 because DeformationChange divides by 100, which makes the highest variation 0.5.
  TrackBar_VariationVerticale = DeformationBar(deformGroup, "TrackBar_VariationVerticale", 50);
  for (auto [bar, key, french] : {std::tuple{TrackBar_AmplitudeHorizontale, "HorizontalAmplitude", "Amplitude horizontale"},
                                  std::tuple{TrackBar_AmplitudeVerticale, "VerticalAmplitude", "Amplitude verticale"},
                                  std::tuple{TrackBar_VariationVerticale, "VerticalVariation", "Variation verticale"}}) {
    auto* label = new QLabel(deformGroup);
    label->setObjectName(key);
    // Builds the whole label from the caption and the current value, for example "Amplitude
    // horizontale : 40". It is used for a change of language as well as for a move of the bar, so
    // neither part goes stale.
    const auto show = [label, bar, key, french] {
      label->setText(Q(Text("DeformationValue", "%1 : %2")).arg(Q(Text(key, french))).arg(bar->value()));
    };
    translator_->Add(key, french, [show](const std::string&) { show(); });
    connect(bar, &QSlider::valueChanged, label, show);
    connect(bar, &QSlider::valueChanged, this, [this] { DeformationChange(); });
    deformBox->addRow(label, bar);
  }
  effectsBox->addWidget(deformGroup);
  ImgView32_ImageResultat = new TYarnPictureView(1.0, effects);
  ImgView32_ImageResultat->setObjectName("ImgView32_ImageResultat");
  effectsBox->addWidget(ImgView32_ImageResultat, 1);
  tab(effects, "EffectsTab", "Effets");
  // Hiding the page keeps its index and its widgets. The bars are still filled by LoadYarnParams
  // and read by StoreYarnParams, so the deformation in a record survives a visit to the designer.
  Tabs->setTabVisible(2, false);

  // Colours.
  auto* colourGroup = group(this, "ColourGroup", "Répartition des couleurs");
  auto* colourBox = new QGridLayout(colourGroup);
  colourBox->setContentsMargins(3, 2, 3, 2);
  colourBox->setHorizontalSpacing(2);
  colourBox->setVerticalSpacing(1);
  // Builds the ten colour slots, one column each: tick, swatch, share and adjust button. The same
  // k indexes Slots, ColorCB, Panel, TB and ActAdjustColor. The object names differ in their base:
  // sliders count from 0, the others from 1.
  for (int k = 0; k < 10; ++k) {
    auto* cb = new QCheckBox(colourGroup);
    cb->setObjectName(QString("ColorCB%1").arg(k + 1));
    ColorCB[std::size_t(k)] = cb;
    auto* panel = new TYarnColourSwatch(k, colourGroup);
    panel->Dropped = [this](int i, int library) { DropLibraryColour(i, library); };
    panel->Clicked = [this](int i) { PickColour(i); };
    Panel[std::size_t(k)] = panel;
    auto* tb = new QSlider(Qt::Vertical, colourGroup);
    tb->setObjectName(QString("TB%1").arg(k));
    // The share is kept in tenths: position 7 stands for 70%.
    tb->setRange(0, 10);
    tb->setInvertedAppearance(false);
    tb->setFixedHeight(38);
    // Set by hand because a slider that already stands at 0 sends no valueChanged for it.
    tb->setToolTip("0%");
    connect(tb, &QSlider::valueChanged, tb, [tb](int v) { tb->setToolTip(QString("%1%").arg(v * 10)); });
    TB[std::size_t(k)] = tb;
    auto* adjust = new QAction(Q("±"), this);
    adjust->setObjectName(QString("ActAdjustColor%1").arg(k + 1));
    hint(adjust, "ActAdjustColor.Hint", "Ajuster la couleur depuis la sortie papier");
    connect(adjust, &QAction::triggered, this, [this, k] { AdjustColour(k); });
    ActAdjustColor[std::size_t(k)] = adjust;
    auto* adjustButton = new QToolButton(colourGroup);
    adjustButton->setDefaultAction(adjust);
    adjustButton->setFixedSize(24, 16);
    colourBox->addWidget(cb, 0, k, Qt::AlignHCenter);
    colourBox->addWidget(panel, 1, k, Qt::AlignHCenter);
    colourBox->addWidget(tb, 2, k, Qt::AlignHCenter);
    colourBox->addWidget(adjustButton, 3, k, Qt::AlignHCenter);
  }
  box->addWidget(colourGroup);

  YarnPreview = new TYarnPictureView(0.5, this);
  YarnPreview->setObjectName("YarnPreview");
  // Half the rows of the preview picture, to match the view's scale of 0.5.
  YarnPreview->setFixedHeight(YarnPreviewRows / 2);
  box->addWidget(YarnPreview);

  cbtitle = check(this, "cbtitle", "Modifier les fils aux titres identiques", nullptr, nullptr);
  auto* buttons = new QHBoxLayout;
  OkBtn = new QPushButton(this);
  OkBtn->setObjectName("OkBtn");
  text(OkBtn, "OkBtn", "OK");
  CancelBtn = new QPushButton(this);
  CancelBtn->setObjectName("CancelBtn");
  text(CancelBtn, "CancelBtn", "Annuler");
  // The form's 64 pixels, wider where a language's caption needs more.
  for (QPushButton* b : {OkBtn, CancelBtn}) b->setMinimumWidth(64);
  box->addWidget(cbtitle);
  buttons->addStretch();
  buttons->addWidget(OkBtn);
  buttons->addWidget(CancelBtn);
  box->addLayout(buttons);

  // Uses valueChanged, so the grid follows the number of materials even when ShowValues sets it
  // from code.
  connect(RangeEdit, &QSpinBox::valueChanged, this, [this] { RangeEditChange(); });
  // The activated signal comes only from a choice by the user. Indexes set from code, by
  // ShowValues or by the two handlers themselves, therefore don't set off the rules that tie twist
  // and yarn type together.
  connect(TwistCB, &QComboBox::activated, this, [this] { TwistCBChange(); });
  connect(YarnTypeCB, &QComboBox::activated, this, [this] { YarnTypeCBChange(); });
  connect(Tabs, &QTabWidget::currentChanged, this, [this](int index) {
    if (index == 2) Simulate();
  });
  connect(ActOpen, &QAction::triggered, this, [this] { OpenFile(); });
  connect(ActsaveAs, &QAction::triggered, this, [this] { SaveFile(); });
  connect(ActPreview, &QAction::triggered, this, [this] { Preview(); });
  connect(ActSimulate, &QAction::triggered, this, [this] { Simulate(); });
  connect(OkBtn, &QPushButton::clicked, this, [this] { Ok(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { close(); });
}

void TVirtualYarnform::HeaderFont() {
  // Starts from the header's own font, so only the family changes and the size stays.
  QFont fixed = GrilleMatiere->horizontalHeader()->font();
  // Chinese needs a font that has its characters.
  fixed.setFamily(TTranslationStore::Instance().Language() == 8 ? "Noto Sans CJK SC" : "Tahoma");
  GrilleMatiere->horizontalHeader()->setFont(fixed);
}

void TVirtualYarnform::RangeEditChange() {
  const int materials = RangeEdit->value();
  // Taking rows away deletes their cells, so lowering the number and raising it again brings back
  // empty rows. ControlValues reads such a row as a nameless material with a share of 100.
  GrilleMatiere->setRowCount(std::max(materials, 1));
}

void TVirtualYarnform::TwistCBChange() {
  // The parallel direction goes only with yarn type 0, so choosing it switches the type.
  if (TwistCB->currentIndex() == 2) YarnTypeCB->setCurrentIndex(0);
}

void TVirtualYarnform::YarnTypeCBChange() {
  // The same rule from the other side: choosing type 1 while the twist is parallel sets the twist
  // to Z. In both handlers the control just used wins and the other gives way.
  if (YarnTypeCB->currentIndex() == 1 && TwistCB->currentIndex() == 2) TwistCB->setCurrentIndex(1);
}

void TVirtualYarnform::PaintSlot(int index) {
  Panel[std::size_t(index)]->SetColour(SlotQColor(Slots[std::size_t(index)]));
}

// Every new colour, whether picked, dropped or adjusted, passes through here. The slot is written
// before PaintSlot, which reads it, and is ticked so that the colour counts as used. An index
// outside 0 to 9 is ignored.
void TVirtualYarnform::SetSlotColour(int index, const TLabBytes& lab) {
  if (index < 0 || index >= 10) return;
  Slots[std::size_t(index)] = lab;
  PaintSlot(index);
  ColorCB[std::size_t(index)]->setChecked(true);
}

void TVirtualYarnform::PickColour(int index) {
  if (index < 0 || index >= 10 || !Picker) return;
  // The dialog works on a copy, so a refused choice leaves the slot and its tick as they were.
  TLabBytes lab = Slots[std::size_t(index)];
  if (Picker(lab)) SetSlotColour(index, lab);
}

void TVirtualYarnform::AdjustColour(int index) {
  // The tests run in order, so the dialog opens only for a valid slot, and a refusal there changes
  // nothing.
  if (index < 0 || index >= 10 || !AdjustDialog || !AdjustDialog()) return;
  const TLabBytes& s = Slots[std::size_t(index)];
  // Packs L into the lowest byte, a into the next and b into the third: {200, 128, 130} becomes
  // 0x8280C8. The result is unpacked in the same order below, where each cast keeps just the low
  // eight bits.
  const std::uint32_t packed = std::uint32_t(s[0]) | std::uint32_t(s[1]) << 8 | std::uint32_t(s[2]) << 16;
  const std::uint32_t corrected = TCMProfile::ApplyLabCorrection(packed, AdjustLabCorrection);
  SetSlotColour(index, {std::uint8_t(corrected), std::uint8_t(corrected >> 8), std::uint8_t(corrected >> 16)});
}

void TVirtualYarnform::DropLibraryColour(int index, int libraryIndex) {
  const auto& lib = dm_.ColourLibraries;
  // The index comes from the text of a drag and may be negative or past the end, and an entry of
  // the library may be null. Any of these leaves the slot unchanged.
  if (libraryIndex < 0 || std::size_t(libraryIndex) >= lib.size() || !lib[std::size_t(libraryIndex)]) return;
  const TColorLib& c = *lib[std::size_t(libraryIndex)];
  SetSlotColour(index, {std::uint8_t(LabLToByte(c.L)), std::uint8_t(LabABToByte(c.A)), std::uint8_t(LabABToByte(c.B))});
}

// Takes a snapshot of the controls without touching the work record or the document, which lets
// SaveFile use it on its own.
TVirtualYarnValues TVirtualYarnform::ControlValues() const {
  TVirtualYarnValues v;
  v.Name = NameEdit->text().toStdString();
  v.YarnType = YarnTypeCB->currentIndex();
  v.Count = fil_titre->value();
  v.CountUnit = TitreCb->currentIndex();
  v.Plies = RetorsEdit->value();
  v.Twist = fil_torsion->value();
  v.TwistDirection = TwistCB->currentIndex();
  v.Relief = ContrastEdit->value();
  v.Roundness = RondeurEdit->value();
  v.OrientedFibres = FibreOrienteCB->isChecked();
  v.Grain = Edit_TailleCarreau->value();
  v.Irregularity = EspacementEdit->value();
  v.Washable = DelavableCB->isChecked();
  v.PreWash = PrelavageEdit->value();
  v.CompressRelief = ActCompressRelief->isChecked();
  v.CompressRoundness = ActCompressRondeur->isChecked();
  v.Materials.clear();
  for (int i = 0; i < RangeEdit->value(); ++i) {
    // A cell that was never filled has no item, so both pointers can be null.
    const auto* share = GrilleMatiere->item(i, 0);
    const auto* name = GrilleMatiere->item(i, 1);
    bool ok = false;
    // The share is read as a whole number: " 40 " gives 40, but "12.5" and "60%" fail to convert.
    const int percent = share ? share->text().trimmed().toInt(&ok) : 0;
    // An empty or non-numeric share counts as the whole.
    v.Materials.push_back({name ? StoredMaterialOf(GrilleMatiere->model()->index(i, 1)) : std::string(), ok ? percent : 100});
  }
  v.MaterialFactor = fil_densite->value();
  v.Price = fil_prix->value();
  v.HairLength = PilositeEdit->value();
  v.HairDensity = DensPoilEdit->value();
  // The colour and share of an unticked slot are passed on too; only the Used flag sets it apart.
  for (std::size_t k = 0; k < 10; ++k) {
    v.Used[k] = ColorCB[k]->isChecked();
    v.Colours[k] = Slots[k];
    v.Shares[k] = TB[k]->value();
  }
  return v;
}

// Fills the controls from a loaded record or a file. The combo indexes are clamped first, as an
// index outside the list would leave the box with no selection; the spin boxes clamp to their own
// ranges, so a value beyond them changes on display.
void TVirtualYarnform::ShowValues(const TVirtualYarnValues& v) {
  NameEdit->setText(Q(v.Name));
  YarnTypeCB->setCurrentIndex(std::clamp(v.YarnType, 0, 1));
  fil_titre->setValue(double(v.Count));
  TitreCb->setCurrentIndex(std::clamp(v.CountUnit, 0, 4));
  RetorsEdit->setValue(v.Plies);
  fil_torsion->setValue(v.Twist);
  TwistCB->setCurrentIndex(std::clamp(v.TwistDirection, 0, 2));
  ContrastEdit->setValue(v.Relief);
  RondeurEdit->setValue(v.Roundness);
  FibreOrienteCB->setChecked(v.OrientedFibres);
  Edit_TailleCarreau->setValue(v.Grain);
  EspacementEdit->setValue(v.Irregularity);
  DelavableCB->setChecked(v.Washable);
  PrelavageEdit->setValue(v.PreWash);
  ActCompressRelief->setChecked(v.CompressRelief);
  ActCompressRondeur->setChecked(v.CompressRoundness);
  // There is at least one row, so a yarn without materials shows a single default one.
  const int materials = std::clamp(int(v.Materials.size()), 1, VirtualYarnFileMaxMaterials);
  RangeEdit->setValue(materials);
  // Set here as well, because RangeEdit sends its signal only when the value really changes.
  GrilleMatiere->setRowCount(materials);
  for (int i = 0; i < materials; ++i) {
    const TYarnMaterial m = std::size_t(i) < v.Materials.size() ? v.Materials[std::size_t(i)] : TYarnMaterial{};
    // The grid owns its items and deletes the old one when a cell is given a new one.
    GrilleMatiere->setItem(i, 0, new QTableWidgetItem(QString::number(m.Percentage)));
    GrilleMatiere->setItem(i, 1, MaterialItem(m.Name));
  }
  fil_densite->setValue(double(v.MaterialFactor));
  fil_prix->setValue(double(v.Price));
  PilositeEdit->setValue(v.HairLength);
  DensPoilEdit->setValue(v.HairDensity);
  for (std::size_t k = 0; k < 10; ++k) {
    ColorCB[k]->setChecked(v.Used[k]);
    // An unused slot loses only its tick. Its swatch and slider keep what they showed before.
    if (!v.Used[k]) continue;
    Slots[k] = v.Colours[k];
    PaintSlot(int(k));
    TB[k]->setValue(v.Shares[k]);
  }
}

void TVirtualYarnform::LoadYarnParams() {
  auto& d = dm_.Doc();
  const TParamYarnImage& r = WorkRecord();
  const TVirtualYarnSlot& s = Target();
  // A target that is not a valid slot has no name to look up, so an empty one is passed on.
  const std::string stored = ValidVirtualYarnSlot(s) ? SlotYarnName(d, s) : std::string();
  ShowValues(VirtualYarnValuesOf(r, DesignerYarnName(r, stored)));
  // Without the blockers each setValue would call DeformationChange and deform the yarn of an
  // earlier simulation again with half-loaded values. They end with the function.
  const QSignalBlocker a(TrackBar_AmplitudeVerticale), b(TrackBar_VariationVerticale), c(TrackBar_AmplitudeHorizontale);
  TrackBar_AmplitudeVerticale->setValue(r.VerticalAmplitude);
  TrackBar_VariationVerticale->setValue(r.VerticalVariation);
  TrackBar_AmplitudeHorizontale->setValue(r.HorizontalAmplitude);
}

// Brings the work record up to date with the controls, the deformation bars included. The name
// goes to the target slot through StoreVirtualYarnName unless withoutName is set, so Preview
// passes it on as Ok does, while Simulate leaves it out.
void TVirtualYarnform::StoreYarnParams(bool withoutName) {
  TParamYarnImage& r = WorkRecord();
  const TVirtualYarnValues v = ControlValues();
  StoreVirtualYarnValues(v, r);
  r.VerticalAmplitude = TrackBar_AmplitudeVerticale->value();
  r.VerticalVariation = TrackBar_VariationVerticale->value();
  r.HorizontalAmplitude = TrackBar_AmplitudeHorizontale->value();
  if (!withoutName) StoreVirtualYarnName(dm_, Target(), v.Name);
}

void TVirtualYarnform::AddHairs(const TDibImage& source, TDibImage& target, float factor) {
  // Every preview draws new hairs.
  std::mt19937 generator{std::random_device{}()};
  // Scales a 32-bit number to the range 0 to n - 1 by taking the upper half of a 64-bit product:
  // 0x80000000 with n = 10 gives 5. The product needs 64 bits, and n below 1 gives 0 without
  // drawing a number.
  const auto random = [&](int n) { return n < 1 ? 0 : int((std::uint64_t(generator()) * std::uint64_t(n)) >> 32); };
  AddYarnHairs(source, target, factor, PilositeEdit->value(), DensPoilEdit->value(), random);
}

// Stores the controls, rebuilds the picture from the record and shows it. If no picture or
// composition results, the method returns early and the previous preview stays.
void TVirtualYarnform::Preview() {
  StoreYarnParams(false);
  TParamYarnImage& r = WorkRecord();
  RebuildVirtualYarnPreview(r, dm_.YarnContext().ShinyYarns);
  if (!r.Picture32) return;
  auto composition = ComposeYarnPreview(*r.Picture32);
  if (!composition) return;
  TDibImage shown;
  // The hairs are drawn on a copy because AddYarnHairs takes the bare composition as its separate
  // source.
  shown.CloneFrom(*composition);
  if (r.HairLength > 0) AddHairs(*composition, shown, float(YarnHairFactor(r.Nm, r.Density)));
  // Comes after the hairs, so that they get the same screen conversion as the yarn.
  ConvertResultForScreen(shown);
  YarnPreview->SetPicture(shown);
}

void TVirtualYarnform::FreeModels() {
  // Goes first, because it was built with bare pointers to the two yarns below.
  processed_.reset();
  sourceYarn_.reset();
  targetYarn_.reset();
}

// Builds the yarn's picture and sets up the pair of yarns that the deformation works with. A
// failed build returns before FreeModels, so the models and view of the last simulation remain.
void TVirtualYarnform::Simulate() {
  StoreYarnParams(true);
  TParamYarnImage& r = WorkRecord();
  // A copy, so switching the compression off affects this build only.
  TYarnContext context = dm_.YarnContext();
  // The designer keeps its pictures in memory: it shows them at once.
  context.CompressYarnImages = false;
  TColor colour = 0;
  if (!BuildVirtualYarnImages(r, colour, context) || !r.Picture) return;
  r.Picture32 = CopyPicture32(*r.Picture);
  TDibImage bitmap;
  // Cloned so that the screen conversion, the rotation and the alpha change below leave the
  // record's own picture alone.
  bitmap.CloneFrom(*r.Picture32);
  ConvertResultForScreen(bitmap);
  bitmap.Rotate90();
  for (int y = 0; y < bitmap.GetHeight(); ++y) {
    std::uint8_t* row = bitmap.GetScanLine(y);
    // Sets the fourth byte of every pixel, the alpha, to opaque: for x = 2 that is byte 11 of the
    // row.
    for (int x = 0; x < bitmap.GetWidth(); ++x) row[4 * x + 3] = 255;
  }
  FreeModels();
  // The models keep this callback, so it holds the view through a QPointer and does nothing once
  // the widget is gone.
  const TYarnView view = [v = QPointer<TYarnPictureView>(ImgView32_ImageResultat)](const TDibImage& p) {
    if (v) v->SetPicture(p);
  };
  sourceYarn_ = std::make_unique<TDistordedYarn>(bitmap);
  sourceYarn_->ShowIn(view);
  targetYarn_ = std::make_unique<TDistordedYarn>(bitmap);
  processed_ = std::make_unique<TProcessedYarn>(sourceYarn_.get(), view, targetYarn_.get());
  // The new models know nothing of the bars yet, so their present positions are applied at once.
  DeformationChange();
}

void TVirtualYarnform::DeformationChange() {
  // Until a simulation has run there is nothing to deform, and moving a bar only changes its
  // value.
  if (!processed_) return;
  // The waves take the bar's value as it is, the variation is divided by 100 and the amplitude by
  // 10: positions 20, 50 and 35 give 20, 0.5 and 3.5.
  processed_->SetWaves(TrackBar_AmplitudeVerticale->value());
  processed_->SetVariation(TrackBar_VariationVerticale->value() / 100.0);
  processed_->SetAmplitude(TrackBar_AmplitudeHorizontale->value() / 10.0);
  processed_->Process(false);
}

void TVirtualYarnform::Ok() {
  // Has to come before the apply, which reads the work record and not the controls.
  StoreYarnParams(false);
  ApplyVirtualYarnDesign(dm_, WorkRecord(), Target(), cbtitle->isChecked());
  close();
}

// Returns true only when a file was read and shown. Cancelling the dialog returns false without a
// message.
bool TVirtualYarnform::OpenFile() {
  TFileDialogRequest request;
  request.Title = Text("ActOpen.Hint", "Ouvrir un fil virtuel");
  request.Filter = FileFilter();
  request.DefaultExt = "zqy";
  const auto path = UI().AskFileName(request);
  if (!path) return false;
  const auto bytes = ReadFileBytes(*path, 1 << 20);
  if (!bytes) {
    UI().ShowMessage(Message("ReadFailed", "Impossible de lire le fichier %1", *path), TMsgKind::Error);
    return false;
  }
  TVirtualYarnValues values;
  try {
    // The controls are touched only after the whole file has been read, so an exception here
    // leaves the current design on screen.
    values = ReadVirtualYarnFile(*bytes);
  } catch (const ENewerVirtualYarn&) {
    UI().ShowMessage(Text("NewerFile", NewerVirtualYarnMessage), TMsgKind::Error);
    return false;
  } catch (const EWeaveError&) {
    UI().ShowMessage(Message("NotAVirtualYarn", "Le fichier %1 n'est pas un fil virtuel complet, il n'a pas été lu.", *path),
                     TMsgKind::Error);
    return false;
  }
  // Only the controls change. The work record and the slot keep their yarn until Preview, Simulate
  // or Ok stores the new values.
  ShowValues(values);
  return true;
}

bool TVirtualYarnform::SaveFile() {
  TFileDialogRequest request;
  request.Title = Text("SaveTitle", "Sauver le fil virtuel");
  request.Filter = FileFilter();
  request.DefaultExt = "zqy";
  request.Save = true;
  request.ConfirmOverwrite = true;
  const auto path = UI().AskFileName(request);
  if (!path) return false;
  // Takes the values straight from the controls, so edits not yet previewed are in the file, and
  // saving doesn't alter the slot. LastWriteError is read right after the failed write, before
  // anything else can write.
  if (!WriteFileAtomic(*path, WriteVirtualYarnFile(ControlValues()))) {
    UI().ShowMessage(Message("SaveFailed", "Le fil virtuel n'a pas été sauvé, le fichier précédent est intact : %1",
                             LastWriteError()),
                     TMsgKind::Error);
    return false;
  }
  return true;
}

void TVirtualYarnform::closeEvent(QCloseEvent* e) {
  // Frees the models on closing, not only on deletion. The destructor's second call then finds
  // them empty and does nothing.
  FreeModels();
  QWidget::closeEvent(e);
}

void OpenVirtualYarnDesigner(TDM& dm, bool warp, int colourway, int slot, QWidget* parent) {
  const TVirtualYarnSlot target{warp, colourway, slot};
  // An invalid slot returns before anything is changed, so a designer that is already open keeps
  // its record and target.
  if (!ValidVirtualYarnSlot(target)) return;
  TParamYarnImage& work = WorkRecord();
  // Resets the record so that no picture or value of the yarn designed before is left beside the
  // definition copied next.
  work = TParamYarnImage{};
  CopyVirtualYarnDefinition(SlotYarnRecord(dm.Doc(), target), work);
  Target() = target;
  // The designer is a child of the main window that asked, or of the program's one.
  TMainWindow* main = qobject_cast<TMainWindow*>(parent);
  if (!main) main = MainForm;
  QMdiArea* area = main ? main->DocumentArea() : nullptr;
  // Maximized sub windows go back to normal size, because one of them would fill the area the
  // designer is to appear in. Those that hold a TSimulForm stay as they are.
  if (area)
    for (QMdiSubWindow* sub : area->subWindowList())
      if (sub->isMaximized() && !qobject_cast<TSimulForm*>(sub->widget())) sub->showNormal();
  if (VirtualYarnform) {
    // The open window is reused for the new slot, and edits not yet applied to the previous one
    // are replaced.
    VirtualYarnform->LoadYarnParams();
    // Inside a document area the form's parent is its sub window, which must be activated as well.
    // For a free-standing form the cast gives null and the calls below are enough.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(VirtualYarnform->parentWidget())) {
      if (area) area->setActiveSubWindow(sub);
      sub->raise();
    }
    VirtualYarnform->show();
    VirtualYarnform->raise();
    VirtualYarnform->activateWindow();
    return;
  }
  auto* form = new TVirtualYarnform(dm);
  // Nobody deletes the form by hand: closing it does, and that also clears VirtualYarnform.
  form->setAttribute(Qt::WA_DeleteOnClose);
  VirtualYarnform = form;
  if (area) {
    QMdiSubWindow* sub = area->addSubWindow(form, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                                      Qt::WindowCloseButtonHint);
    // The frame is deleted on closing too, otherwise it would stay in the area's list without its
    // form.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // The form's size is fixed before adjustSize, which fits the frame around it.
    form->setFixedSize(DesignerWidth, DesignerHeight);
    sub->setMaximumSize(MaxDesignerWidth, MaxDesignerHeight);
    sub->adjustSize();
    const QRect room = area->viewport()->rect();
    // Centres the window: in a room 1000 wide, a frame of 362 goes to (1000 - 362) / 2 = 319. In a
    // room smaller than the frame the position stops at 0, so the title bar stays within reach.
    sub->move(std::max(0, (room.width() - sub->width()) / 2), std::max(0, (room.height() - sub->height()) / 2));
    sub->show();
  } else {
    // With no document area the form becomes a window of its own, still owned by the parent if
    // there is one. setParent hides a widget, so show has to follow it.
    form->setParent(parent, Qt::Window);
    form->setFixedSize(DesignerWidth, DesignerHeight);
    form->show();
  }
}
