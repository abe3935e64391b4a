/*
 * Gathers the choices for turning the open design into a terry fabric and hands them to
 * GenerateTerry(). TntFormShow() fits the palette strip and the face table to the design's colours
 * each time the form is shown or the loop count changes, keeping choices already made. The strip
 * writes straight into the form's FlatColours, while the faces live in the table as displayed
 * words. Choices() turns those words back into values by their place in FaceTexts(), so the words
 * must follow a change of language.
 */
#include "assistants/ui/EpongeF.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <memory>
#include <vector>
#include <algorithm>

#include "document/DM.h"
#include "document/formats/RasterParts.h"
#include "imaging/ZDataBitMap.h"
#include "frame/FormTranslator.h"
#include "frame/ui/TranslatedControl.h"

// QPointer turns null by itself when the form is deleted, so a test for null is enough before use.
QPointer<TEpongeForm> EpongeForm;

namespace {

QString EpongeText(const char* key, const char* french) {
  return QString::fromStdString(FormText("EpongeForm", key, french));
}

QColor EpongeColour(const TPalEntry& e) { return QColor(e.Red, e.Green, e.Blue); }

// The base weave at 10 x 10 pixels a cell.
QPixmap EpongeWeavePixmap(int index) {
  const TTerryBaseWeave& b = TerryBaseWeave(index);
  const TPalArray palette = TerryBaseWeavePalette();
  // The new image is uninitialised; the loops below cover it completely, one 10-pixel square per
  // cell, with row 0 of the weave at the top.
  QImage image(TerryBaseWeaveWidth * 10, b.Picks * 10, QImage::Format_RGB32);
  QPainter p(&image);
  for (int y = 0; y < b.Picks; ++y)
    for (int x = 0; x < TerryBaseWeaveWidth; ++x)
      p.fillRect(x * 10, y * 10, 10, 10, EpongeColour(palette[b.Rows[std::size_t(y)][std::size_t(x)]]));
  return QPixmap::fromImage(image);
}

// The four choices as an editable drop-down list.
class TEpongeFaceDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // A new box is filled for each edit, so its words are those of the current language.
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
    auto* box = new QComboBox(parent);
    box->addItems(TEpongeForm::FaceTexts());
    return box;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    auto* box = static_cast<QComboBox*>(editor);
    // findText() returns -1 for a text not in the list, which then selects the first face.
    box->setCurrentIndex(std::max(0, box->findText(index.data().toString())));
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    // The word itself is stored, not its index; Choices() and the language callback look it up in
    // the list again.
    model->setData(index, static_cast<QComboBox*>(editor)->currentText());
  }
};

// A group and its items under the keys "<key>" and "<key>.<item>".
QGroupBox* EpongeRadioGroup(QWidget* parent, const std::string& key, const char* title, QButtonGroup*& group,
                            const std::vector<const char*>& items, QBoxLayout* layout) {
  auto* box = Following(new QGroupBox(parent), "EpongeForm", key, title, "title");
  // setLayout() takes over the layout, so the caller passes a newly made one that belongs to no
  // other widget.
  layout->setParent(nullptr);
  box->setLayout(layout);
  group = new QButtonGroup(box);
  for (int i = 0; i < int(items.size()); ++i) {
    auto* r = Following(new QRadioButton(box), "EpongeForm", key + "." + std::to_string(i), items[std::size_t(i)]);
    // The id is the item's position in the list. The form's code reads checkedId() as the choice,
    // so reordering the items changes what is generated.
    group->addButton(r, i);
    layout->addWidget(r);
  }
  // An exclusive group keeps one button checked once one has been, so checkedId() gives a real
  // index from the start.
  group->button(0)->setChecked(true);
  return box;
}

}  // namespace

// The strip keeps a reference to the caller's flags and stores no copy, so the array must live as
// long as the strip is used.
TEpongePaletteStrip::TEpongePaletteStrip(std::array<bool, 256>& flags, QWidget* parent) : QWidget(parent), flags_(flags) {
  setObjectName("ZPalette");
  setFixedHeight(44);
}

void TEpongePaletteStrip::SetPalette(const TPalArray& palette) {
  palette_ = palette;
  // The flags array has 256 entries, and the paint and click code index it by colour, so the
  // palette may not be longer.
  if (palette_.size() > 256) palette_.resize(256);
  // There are 2 pixels of margin on each side: 16 colours give 16 * 40 + 4 = 644 pixels. The flags
  // are left alone, so a flag belongs to a colour number and survives a new palette.
  setFixedWidth(int(palette_.size()) * 40 + 4);
  update();
}

void TEpongePaletteStrip::ClickColumn(int x) {
  if (x < 0 || x >= ColourCount()) return;
  flags_[std::size_t(x)] = !flags_[std::size_t(x)];
  update();
}

void TEpongePaletteStrip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // palette() is the widget's own Qt palette, used for the background; palette_ with the
  // underscore holds the design's colours.
  p.fillRect(rect(), palette().window());
  for (int j = 0; j < ColourCount(); ++j) {
    const QRect cell(2 + j * 40, 2, 40, height() - 4);
    p.fillRect(cell, EpongeColour(palette_[std::size_t(j)]));
    if (!flags_[std::size_t(j)]) continue;
    // XOR with white inverts the colour beneath, so a red cell gets a cyan cross and a black one a
    // white cross. The normal mode must come back before the next cell, or its fill would be XORed
    // too.
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.setPen(QPen(Qt::white, 2));
    p.drawLine(cell.topLeft(), cell.bottomRight());
    p.drawLine(cell.topRight(), cell.bottomLeft());
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  }
}

void TEpongePaletteStrip::mousePressEvent(QMouseEvent* e) {
  const int x = int(e->position().x()) - 2;
  // The sign is tested before dividing because -1 / 40 is 0 in C++, which would turn a click in
  // the left margin into a click on the first colour. Window x 41 gives 39 / 40 = 0, and x 42
  // gives column 1.
  if (x >= 0) ClickColumn(x / 40);
}

TEpongeForm::TEpongeForm(TDM& dm, std::function<void()> switchTowelMode, QWidget* parent)
    : QDialog(parent), dm_(dm), switchTowelMode_(std::move(switchTowelMode)) {
  setObjectName("EpongeForm");
  FollowLanguage(this, "EpongeForm", "Caption", "Assistant Eponge", "windowTitle");
  auto* box = new QVBoxLayout(this);

  auto* top = new QHBoxLayout;
  auto* arm = EpongeRadioGroup(this, "ArmRG", "Armure de base", ArmRG, {"Reps 2/1", "Cannelé 2/2", "Armure sur 8 duites"},
                               new QVBoxLayout);
  auto* weaves = new QHBoxLayout;
  for (int i = 0; i < 3; ++i) {
    Z[std::size_t(i)] = new QLabel(this);
    Z[std::size_t(i)]->setObjectName(QString("Z%1").arg(i));
    Z[std::size_t(i)]->setPixmap(EpongeWeavePixmap(i));
    Z[std::size_t(i)]->setAlignment(Qt::AlignTop);
    weaves->addWidget(Z[std::size_t(i)]);
  }
  static_cast<QVBoxLayout*>(arm->layout())->addLayout(weaves);
  top->addWidget(arm);

  auto* side = new QVBoxLayout;
  side->addWidget(EpongeRadioGroup(this, "JacTypeRG", "Type de jacquard", JacTypeRG, {"1 Boucle", "2 Boucles"},
                                   new QHBoxLayout));
  side->addWidget(EpongeRadioGroup(this, "FirstYarnRG", "Premier fil", FirstYarnRG, {"Fond", "Boucle"}, new QHBoxLayout));
  auto* numbers = new QGridLayout;
  nblatedit = new QSpinBox(this);
  nblatedit->setObjectName("nblatedit");
  nblatedit->setRange(1, MaxJacquardLayers);
  nblatedit->setValue(1);
  seqMax = new QSpinBox(this);
  seqMax->setObjectName("seqMax");
  seqMax->setRange(0, 99);
  // Agrees with what ArmRGClick() sets for the first weave, which is checked at the start without
  // a click.
  seqMax->setValue(3);
  numbers->addWidget(Following(new QLabel(this), "EpongeForm", "LayersLabel", "nombre de lats à utiliser"), 0, 0);
  numbers->addWidget(nblatedit, 0, 1);
  numbers->addWidget(Following(new QLabel(this), "EpongeForm", "SeqMaxLabel", "Sequence trame maximum"), 1, 0);
  numbers->addWidget(seqMax, 1, 1);
  side->addLayout(numbers);
  side->addStretch();
  top->addLayout(side);
  box->addLayout(top);

  auto* flat = Following(new QGroupBox(this), "EpongeForm", "FlatGroup", "Coloris de galon", "title");
  auto* flatBox = new QHBoxLayout(flat);
  ZPalette = new TEpongePaletteStrip(FlatColours, flat);
  flatBox->addWidget(ZPalette);
  flatBox->addStretch();
  box->addWidget(flat);

  Grid1 = new QTableWidget(0, 2, this);
  Grid1->setObjectName("Grid1");
  Grid1->verticalHeader()->hide();
  // setItemDelegate() does not take ownership, so the grid is made the delegate's parent in order
  // to free it.
  Grid1->setItemDelegate(new TEpongeFaceDelegate(Grid1));
  Grid1->setEditTriggers(QAbstractItemView::AllEditTriggers);
  box->addWidget(Grid1, 1);

  auto* buttons = new QHBoxLayout;
  auto* generate = Following(new QPushButton(this), "EpongeForm", "GenerateBtn", "Génerer");
  generate->setObjectName("SeSkinButton5");
  auto* close = Following(new QPushButton(this), "EpongeForm", "CloseBtn", "Fermer");
  close->setObjectName("CloseBtn");
  buttons->addStretch();
  buttons->addWidget(generate);
  buttons->addWidget(close);
  box->addLayout(buttons);

  // idClicked comes from a user's click, not from setChecked(). Code that changes a radio button
  // itself has to call the matching handler.
  connect(ArmRG, &QButtonGroup::idClicked, this, [this](int) { ArmRGClick(); });
  connect(JacTypeRG, &QButtonGroup::idClicked, this, [this](int) { JacTypeRGClick(); });
  connect(generate, &QPushButton::clicked, this, [this] { SeSkinButton5Click(); });
  connect(close, &QPushButton::clicked, this, &QDialog::accept);

  // The faces are kept as words: a change of language rewords the chosen
  // ones, which would otherwise read as the first face in the new words.
  // (The words last shown live apart: the store calls copies of its listeners.)
  auto shownFaces = std::make_shared<QStringList>(FaceTexts());
  // A word is looked up in the old list and replaced by the one at the same place in the new list:
  // the second old word becomes the second new word. Text found in neither place is left alone.
  FollowLanguageBy(Grid1, "EpongeForm", "IDS_2", "Endroit", [this, shownFaces](const QString&) {
    QStringList& shown = *shownFaces;
    const QStringList now = FaceTexts();
    for (int r = 0; r < Grid1->rowCount(); ++r)
      for (int c = 1; c < Grid1->columnCount(); ++c)
        if (QTableWidgetItem* item = Grid1->item(r, c); item && shown.indexOf(item->text()) >= 0)
          item->setText(now[shown.indexOf(item->text())]);
    for (int c = 1; c < Grid1->columnCount(); ++c)
      if (QTableWidgetItem* title = Grid1->horizontalHeaderItem(c))
        title->setText(c == 1 ? EpongeText("IDS_0", "Pile 1") : EpongeText("IDS_1", "Pile 2"));
    // The old words may be replaced only after the loops, which still need them to recognise the
    // cells.
    shown = now;
  });

  const auto& design = dm_.Doc().DesignImage;
  // The design is dereferenced only once RasterHoldsData() has accepted it; otherwise an empty
  // palette gives a strip without cells.
  ZPalette->SetPalette(RasterHoldsData(design.get()) ? design->GetPalette() : TPalArray{});
  resize(640, 560);
}

TEpongeForm::~TEpongeForm() = default;

QStringList TEpongeForm::FaceTexts() {
  return {EpongeText("IDS_2", "Endroit"), EpongeText("IDS_3", "Envers"), EpongeText("IDS_4", "Alterné"),
          EpongeText("IDS_5", "Sans")};
}

void TEpongeForm::showEvent(QShowEvent* e) {
  TntFormShow();
  QDialog::showEvent(e);
}

void TEpongeForm::TntFormShow() {
  // The design may have changed since the form was made: the strip follows it.
  const auto& design = dm_.Doc().DesignImage;
  const TPalArray palette = RasterHoldsData(design.get()) ? design->GetPalette() : TPalArray{};
  if (int(palette.size()) != ZPalette->ColourCount()) ZPalette->SetPalette(palette);
  // One loop (id 0) gives two columns, the colour number and one pile; two loops (id 1) give
  // three.
  const int columns = JacTypeRG->checkedId() + 2;
  // Shrinking the table deletes the items cut off. Going from two loops to one and back therefore
  // resets the second pile to the first face, and a shorter palette loses its extra rows likewise.
  Grid1->setColumnCount(columns);
  QStringList headers{""};
  headers << EpongeText("IDS_0", "Pile 1");
  if (columns > 2) headers << EpongeText("IDS_1", "Pile 2");
  Grid1->setHorizontalHeaderLabels(headers);
  Grid1->setRowCount(int(palette.size()));
  const QString first = FaceTexts().front();
  for (int r = 0; r < int(palette.size()); ++r) {
    auto* label = new QTableWidgetItem(QString::number(r + 1));
    // Enabled but not editable, so the face list never opens on the colour number.
    label->setFlags(Qt::ItemIsEnabled);
    label->setBackground(EpongeColour(palette[std::size_t(r)]));
    const QColor c = EpongeColour(palette[std::size_t(r)]);
    // Lightness runs from 0 to 255; the darker half gets white text to stay readable on its own
    // colour.
    label->setForeground(c.lightness() < 128 ? Qt::white : Qt::black);
    Grid1->setItem(r, 0, label);
    for (int c2 = 1; c2 < columns; ++c2) {
      QTableWidgetItem* item = Grid1->item(r, c2);
      if (!item) Grid1->setItem(r, c2, item = new QTableWidgetItem);
      // Only new or blank cells get the first face, so choices already made survive another
      // showing of the form.
      if (item->text().isEmpty()) item->setText(first);
    }
  }
}

void TEpongeForm::JacTypeRGClick() { TntFormShow(); }

// The first weave sets 3, the two others 4, replacing whatever was typed in the field.
void TEpongeForm::ArmRGClick() { seqMax->setValue(ArmRG->checkedId() == 0 ? 3 : 4); }

TTerryChoices TEpongeForm::Choices() const {
  TTerryChoices c;
  c.BaseWeave = std::max(0, ArmRG->checkedId());
  c.PileWarps = JacTypeRG->checkedId() + 1;
  c.FirstYarn = std::max(0, FirstYarnRG->checkedId());
  c.Lats = nblatedit->value();
  c.FlatColours = FlatColours;
  const QStringList texts = FaceTexts();
  // Must stay in the same order as FaceTexts(), since the position of the word selects the value
  // here.
  const TPileFace faces[] = {TPileFace::Front, TPileFace::Back, TPileFace::BothSides, TPileFace::None};
  // Both piles start as Front, so the second has a defined value when the table has only one pile
  // column.
  c.Faces.assign(std::size_t(Grid1->rowCount()), {TPileFace::Front, TPileFace::Front});
  for (int r = 0; r < Grid1->rowCount(); ++r)
    for (int k = 1; k < std::min(3, Grid1->columnCount()); ++k) {
      const QTableWidgetItem* item = Grid1->item(r, k);
      const int i = item ? int(texts.indexOf(item->text())) : 0;
      // Column 1 is pile 0. The third word in row 5, column 2 gives i = 2 and stores BothSides in
      // Faces[5][1]. A missing cell or an unknown word counts as Front.
      c.Faces[std::size_t(r)][std::size_t(k - 1)] = faces[i < 0 ? 0 : i];
    }
  return c;
}

void TEpongeForm::SeSkinButton5Click() {
  // Without design data the button does nothing. Otherwise the choices are read at this moment,
  // and the form stays open afterwards.
  if (!RasterHoldsData(dm_.Doc().DesignImage.get())) return;
  GenerateTerry(dm_, Choices(), switchTowelMode_);
}
