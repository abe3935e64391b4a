/*
 * Lets the user pick design colours and type a replacement sequence of lats for each technical
 * lat, then hands both to the redistribution. The constructor fills the check list and the grid
 * from the document. From then on the widgets themselves hold the input, and Apply reads them
 * afresh at each call. List row i stands for design colour i and grid row t + 1 for lat t, and the
 * painting, the reading and the clearing all count on this.
 */
#include "jacquard/ui/RedistLattageF.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <tuple>

#include "document/DM.h"
#include "imaging/ZDataBitMap.h"
#include "jacquard/JacquardDesign.h"
#include "jacquard/LattageRedistribution.h"
#include "platform/UserInterface.h"
#include "frame/ui/TranslatedControl.h"

namespace {

// Owner-drawn colour items: the dialog's colour, the text in blue, the
// design colour's swatch at the right.
class TRedistColourDelegate : public QStyledItemDelegate {
public:
  TRedistColourDelegate(std::vector<QColor> swatches, QObject* parent)
      : QStyledItemDelegate(parent), swatches_(std::move(swatches)) {}
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem check = option;
    initStyleOption(&check, index);
    const QRect r = option.rect;
    p->save();
    p->fillRect(r, option.palette.window());
    // keep the check box drawn by the style, then our text and swatch
    QStyleOptionViewItem boxOnly = check;
    boxOnly.text.clear();
    boxOnly.backgroundBrush = Qt::NoBrush;
    boxOnly.state &= ~QStyle::State_Selected;
    QStyledItemDelegate::paint(p, boxOnly, index);
    // The text starts 2 pixels in, or 22 when the item has a check box.
    const int textLeft = r.left() + 2 + (check.features & QStyleOptionViewItem::HasCheckIndicator ? 20 : 0);
    p->setPen(Qt::blue);
    p->drawText(QRect(textLeft, r.top() + 2, r.width() - 40, r.height() - 2), Qt::AlignLeft | Qt::AlignTop,
                index.data().toString());
    const int row = index.row();
    // A row without an entry in the swatch list is drawn with its text alone.
    if (row >= 0 && std::size_t(row) < swatches_.size())
      p->fillRect(QRect(QPoint(r.right() - 30, r.top() + 2), QPoint(r.right() - 4, r.bottom() - 2)), swatches_[std::size_t(row)]);
    p->restore();
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    // Leaves 40 pixels more than the style asks for, as room for the swatch, and a height of at
    // least 18.
    return {s.width() + 40, std::max(s.height(), 18)};
  }

private:
  std::vector<QColor> swatches_;
};

// Returns exactly n colours, so that a list row can index them directly. They come from the
// separation palette for fabric kind 4, otherwise from the design picture if there is one.
std::vector<QColor> RedistSwatches(const TFabricDocument& d, int n) {
  std::vector<QColor> out;
  TPalArray palette;
  if (d.JacquardFabricKind == 4) {
    // The entry is filled blue first, while QColor below takes red first.
    for (const auto& q : d.SeparationPalette) palette.push_back(TPalEntry{q.Blue, q.Green, q.Red, 0});
  } else if (d.DesignImage) {
    palette = d.DesignImage->GetPalette();
  }
  for (int i = 0; i < n; ++i) {
    // A palette shorter than n is padded with default entries: with 16 entries and n = 20, rows 16
    // to 19 get the default one.
    const TPalEntry e = std::size_t(i) < palette.size() ? palette[std::size_t(i)] : TPalEntry{};
    out.emplace_back(e.Red, e.Green, e.Blue);
  }
  return out;
}

}  // namespace

// The dialog keeps a reference to the design, which must outlive it.
TRedistLattageForm::TRedistLattageForm(TJacquardDesign& design, QWidget* parent) : QDialog(parent), design_(design) {
  FollowLanguage(this, "RedistLattageForm", "Caption", "Redistribution du lattage", "windowTitle");
  const TFabricDocument& d = design.Doc();
  // The document's count is brought into 0..256, so a negative count gives an empty list.
  const int n = std::clamp(d.DesignColourCount, 0, 256);

  ColorListBox = new QListWidget(this);
  ColorListBox->setObjectName(QStringLiteral("ColorListBox"));
  for (int i = 0; i < n; ++i) {
    // Giving the list to the item's constructor appends the item. Labels count from 1: row 0 reads
    // as colour 1.
    auto* item = new QListWidgetItem(Q(FormText("RedistLattageForm", "ColourItem", "Couleur ")) + QString::number(i + 1), ColorListBox);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  // A view does not take ownership of its delegate, so the list is also made its parent and
  // deletes it.
  ColorListBox->setItemDelegate(new TRedistColourDelegate(RedistSwatches(d, n), ColorListBox));

  // Row 0 serves as the header, which is why the real headers are hidden and lat t sits in row t +
  // 1.
  Grid1 = new QTableWidget(RedistLatCount + 1, 2, this);
  Grid1->setObjectName(QStringLiteral("Grid1"));
  Grid1->horizontalHeader()->hide();
  Grid1->verticalHeader()->hide();
  // Cells made here can't be edited or selected. Only the sequence cells, made without it, accept
  // typing.
  auto fixed = [](const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled);
    return item;
  };
  // The two header cells must exist before the language callbacks below run, because these use
  // item(0, column) without testing it.
  Grid1->setItem(0, 0, fixed(QString()));
  Grid1->setItem(0, 1, fixed(QString()));
  for (auto [column, key, french] : {std::tuple{0, "Grid1.0", "Lat Technique"}, {1, "Grid1.1", "Seq Couleur"}})
    FollowLanguageBy(Grid1, "RedistLattageForm", key, french, [grid = Grid1, column](const QString& t) {
      // The column is widened along with its title, as a translation may be longer than the text
      // it replaces.
      grid->item(0, column)->setText(t);
      grid->resizeColumnToContents(column);
    });
  for (int t = 0; t < RedistLatCount; ++t) {
    const std::string& letter = d.ColourLetters[std::size_t(t)];
    // A lat without a letter of its own is shown by its position: t = 2 gives "C".
    Grid1->setItem(t + 1, 0, fixed(QString::fromStdString(letter.empty() ? std::string(1, char('A' + t)) : letter)));
    Grid1->setItem(t + 1, 1, new QTableWidgetItem(QString()));
  }
  Grid1->resizeColumnsToContents();

  TntSpeedButton1 = Following(new QPushButton(this), "RedistLattageForm", "TntSpeedButton1", "&Valider");
  TntSpeedButton2 = Following(new QPushButton(this), "RedistLattageForm", "TntSpeedButton2", "&Initialiser");
  OkBtn = Following(new QPushButton(this), "MessageForm", "OK", "OK");
  CancelBtn = Following(new QPushButton(this), "MessageForm", "Cancel", "Annuler");
  connect(TntSpeedButton1, &QPushButton::clicked, this, [this] {
    // An exception must not leave a slot and pass through Qt's event loop, so it is shown as a
    // message here. The dialog stays open whether Apply succeeds or not.
    try {
      Apply();
    } catch (const std::exception& e) {
      UI().ShowMessage(e.what(), TMsgKind::Error);
    }
  });
  connect(TntSpeedButton2, &QPushButton::clicked, this, &TRedistLattageForm::ClearTexts);
  connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

  auto* lists = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  left->addWidget(Following(new QLabel(this), "RedistLattageForm", "ColoursLabel", "Couleur de mise en carte"));
  left->addWidget(ColorListBox);
  auto* right = new QVBoxLayout;
  right->addWidget(Following(new QLabel(this), "RedistLattageForm", "GridLabel", "Redistribution"));
  right->addWidget(Grid1);
  lists->addLayout(left);
  lists->addLayout(right);
  auto* buttons = new QHBoxLayout;
  for (auto* b : {TntSpeedButton1, TntSpeedButton2}) buttons->addWidget(b);
  buttons->addStretch();
  for (auto* b : {OkBtn, CancelBtn}) buttons->addWidget(b);
  auto* all = new QVBoxLayout(this);
  all->addLayout(lists);
  all->addLayout(buttons);
  resize(460, 520);
}

// Works in two passes: every text is parsed into local lists first, and the design is changed only
// once all of them are accepted. A text refused at the fifth lat therefore leaves nothing half
// done from the first four. Keep the call that changes the design after the loop.
bool TRedistLattageForm::Apply() {
  std::array<std::vector<std::int32_t>, RedistLatCount> lists{};
  for (int t = 0; t < RedistLatCount; ++t) {
    const QTableWidgetItem* item = Grid1->item(t + 1, 1);
    const std::string text = item ? item->text().toStdString() : std::string();
    // An empty text is no error: the lat's list stays empty and is passed on as such.
    if (text.empty()) continue;
    auto lats = ParseRedistText(text);
    if (!lats) {
      // a line holds at most ten lats; a longer sequence is not cut silently
      UI().ShowMessage("Lat " + std::string(1, char('A' + t)) + " : \"" + text + "\" donne plus de " +
                           std::to_string(MaxJacquardLayers) + " lats",
                       TMsgKind::Error);
      return false;
    }
    lists[std::size_t(t)] = std::move(*lats);
  }
  std::vector<bool> selected(std::size_t(ColorListBox->count()));
  // Entry j tells whether design colour j is ticked, in the order in which the constructor added
  // the items.
  for (int j = 0; j < ColorListBox->count(); ++j) selected[std::size_t(j)] = ColorListBox->item(j)->checkState() == Qt::Checked;
  ApplyLattageRedistribution(design_, lists, selected);
  return true;
}

// Empties the sequence column only. The header row, the lat letters and the ticked colours stay,
// and the design is not touched.
void TRedistLattageForm::ClearTexts() {
  for (int t = 1; t <= RedistLatCount; ++t)
    if (auto* item = Grid1->item(t, 1)) item->setText(QString());
}
