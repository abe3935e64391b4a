/*
 * Lets the user set, in a table of sixteen rows, which warp beam carries which thread colour. The
 * constructor fills the table from the document, where beams count from 0, and shows them from 1.
 * Edits and the reset stay in the table cells; OkBtnClick checks them, converts them back and
 * copies them to the document in one go. Cancelling drops the table and leaves the document as it
 * was.
 */
#include "production/ui/DisposeF.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <array>
#include <charconv>

#include "dobby/TechDobbyF.h"
#include "document/DM.h"
#include "platform/UserInterface.h"
#include "production/ui/WarpTexts.h"

namespace {

constexpr int DisposeBeams = 16;

class TDisposeBeamDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
    auto* spin = new QSpinBox(parent);
    spin->setRange(1, DisposeBeams);
    spin->setSingleStep(1);
    return spin;
  }
  // A text that is no number converts to 0, which the spin box raises to its minimum of 1.
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    static_cast<QSpinBox*>(editor)->setValue(index.data().toString().toInt());
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    auto* spin = static_cast<QSpinBox*>(editor);
    // Takes in text still being typed, so that value() matches what the editor shows.
    spin->interpretText();
    model->setData(index, QString::number(spin->value()));
  }
};

}  // namespace

TDisposeForm::TDisposeForm(TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
  setObjectName("DisposeForm");
  setWindowTitle(WarpFormText("DisposeForm", "Caption", "Disposition des Chaines"));
  const TFabricDocument& d = dm.Doc();
  grid_ = new QTableWidget(DisposeBeams, 2, this);
  grid_->setObjectName("EditGrid");
  grid_->verticalHeader()->hide();
  grid_->setHorizontalHeaderLabels({QString(), WarpFormText("DisposeForm", "IDS_0", "Beam")});
  grid_->setItemDelegateForColumn(1, new TDisposeBeamDelegate(grid_));
  const QString thread = WarpFormText("DisposeForm", "IDS_1", "Thread ");
  for (int i = 1; i <= DisposeBeams; ++i) {
    auto* name = new QTableWidgetItem(thread + QString::number(i) + "  (" +
                                      QString::fromStdString(d.ColourLetters[std::size_t(i - 1)]) + ")");
    // Without the editable flag the name column stays read-only, although the table opens its
    // editors on all triggers.
    name->setFlags(Qt::ItemIsEnabled);
    grid_->setItem(i - 1, 0, name);
    // A stored 0 shows as 1 and a stored 15 as 16; OkBtnClick takes the 1 off again.
    auto* beam = new QTableWidgetItem(QString::number(int(d.WarpBeams[std::size_t(i - 1)]) + 1));
    beam->setTextAlignment(Qt::AlignCenter);
    grid_->setItem(i - 1, 1, beam);
  }
  grid_->setColumnWidth(0, 130);
  grid_->setColumnWidth(1, 80);
  grid_->setEditTriggers(QAbstractItemView::AllEditTriggers);

  auto* reset = new QPushButton(WarpFormText("DisposeForm", "AucunBtn", "Initialiser"), this);
  reset->setObjectName("AucunBtn");
  auto* ok = new QPushButton(WarpFormText("DisposeForm", "okbTN", "OK"), this);
  ok->setObjectName("okbTN");
  ok->setDefault(true);
  auto* cancel = new QPushButton(WarpFormText("DisposeForm", "cANCELbTN", "Annuler"), this);
  cancel->setObjectName("cANCELbTN");
  connect(reset, &QPushButton::clicked, this, [this] { AucunBtnClick(); });
  connect(ok, &QPushButton::clicked, this, [this] { OkBtnClick(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(reset);
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* column = new QVBoxLayout(this);
  column->addWidget(grid_, 1);
  column->addLayout(buttons);
  resize(270, 580);
}

// Puts all threads on beam 1 in the table alone; the document waits for OkBtnClick.
void TDisposeForm::AucunBtnClick() {
  for (int r = 0; r < DisposeBeams; ++r) grid_->item(r, 1)->setText("1");
}

bool TDisposeForm::OkBtnClick() {
  // Every cell is read before any beam changes, so a bad cell keeps them all.
  std::array<std::uint8_t, DisposeBeams> beams{};
  for (int r = 0; r < DisposeBeams; ++r) {
    const std::string text = grid_->item(r, 1)->text().trimmed().toStdString();
    int value = 0;
    const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The parse must end exactly at the end of the text: "12a" stops at the "a" and is refused, as
    // are an empty cell, 0 and 17.
    if (ec != std::errc() || p != text.data() + text.size() || value < 1 || value > DisposeBeams) {
      UI().ShowMessage("'" + text + "' is not a valid beam (1 to 16)", TMsgKind::Error);
      return false;
    }
    beams[std::size_t(r)] = std::uint8_t(value - 1);
  }
  std::copy(beams.begin(), beams.end(), dm_.Doc().WarpBeams.begin());
  accept();
  return true;
}

void ShowDisposeForm(TDM& dm, QWidget* parent) {
  {
    // The inner block destroys the dialog before the redraw below.
    TDisposeForm form(dm, parent);
    form.exec();
  }
  // Runs after a cancel too, and is skipped while the pointer is null.
  if (TechDobbyForm) TechDobbyForm->RedrawAll();
}
