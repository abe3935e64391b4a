// The window hides itself (and the gradient form) while the file dialog is
// up; closing only hides it.
#include "dobby/DobImportF.h"

#include <QAction>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QPixmap>
#include <QRadioButton>
#include <QScrollArea>
#include <QToolBar>
#include <QVBoxLayout>

#include "dobby/DegSeqF.h"
#include "dobby/DesignEdit.h"
#include "dobby/DesignF.h"
#include "dobby/DobImport.h"
#include "document/DM.h"
#include "platform/UserInterface.h"
#include "frame/ActionGuard.h"
#include "frame/FormTranslator.h"
#include "frame/ui/IconStore.h"
#include "frame/ui/MainActions.h"
#include "frame/ui/MainWindow.h"
#include "frame/ui/TranslatedControl.h"

QPointer<TDobImportForm> DobImportForm;

namespace {

// The key under which this window's captions are looked up; the file dialog's title is the
// exception and comes from the main form's table.
constexpr const char* DobImportTable = "DobImportForm";

// The result owns its pixels, so the caller can reuse the strip for the other direction. An empty
// strip gives a null image, and the null pixmap made from it clears the label.
QImage StripImage(const TDesignPixels& p) {
  if (p.Width <= 0 || p.Height <= 0) return {};
  QImage image(p.Width, p.Height, QImage::Format_ARGB32);
  for (int y = 0; y < p.Height; ++y)
    std::copy_n(&p.Pixels[std::size_t(y) * std::size_t(p.Width)], p.Width,
                reinterpret_cast<std::uint32_t*>(image.scanLine(y)));
  return image;
}

}  // namespace

TDobImportForm::TDobImportForm(TDM& dm, TMainWindow* mainForm, QWidget* parent)
    : QWidget(parent, Qt::Tool), dm_(dm), main_(mainForm) {
  setObjectName("DobImportForm");
  FollowLanguage(this, DobImportTable, "Caption", "Importation de tissu", "windowTitle");
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QToolBar(this);
  bar->setObjectName("SpTBXToolbar1");
  bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  actOpen_ = bar->addAction(GlyphIcon("open"), QString());
  actOpen_->setObjectName("ActOpen");
  FollowLanguage(actOpen_, DobImportTable, "ActOpen.Caption", "importer un tissu");
  bar->addSeparator();
  auto* group = new QGroupBox(bar);
  group->setObjectName("SeqRG");
  FollowLanguage(group, DobImportTable, "SeqRG.Caption", "Importer séquence", "title");
  auto* groupLayout = new QHBoxLayout(group);
  groupLayout->setContentsMargins(4, 0, 4, 0);
  seqRG_[0] = new QRadioButton(group);
  seqRG_[1] = new QRadioButton(group);
  FollowLanguage(seqRG_[0], DobImportTable, "Warp", "Chaine");
  FollowLanguage(seqRG_[1], DobImportTable, "Weft", "Trame");
  for (auto* r : seqRG_) groupLayout->addWidget(r);
  // Both buttons have the group box as parent, so Qt keeps them exclusive: from here on one is
  // checked, and testing the weft button alone tells the direction.
  seqRG_[0]->setChecked(true);
  bar->addWidget(group);
  actImport_ = bar->addAction(GlyphIcon("import"), QString());
  actImport_->setObjectName("ActImportSequence");
  FollowLanguage(actImport_, DobImportTable, "ActImportSequence.Caption", "Importer");
  FollowLanguage(actImport_, DobImportTable, "ActImportSequence.Hint", "Importer la séquence", "toolTip");
  // Stays disabled until a file has been chosen in the dialog.
  actImport_->setEnabled(false);
  layout->addWidget(bar);

  auto section = [&](const char* key, const char* title, QLabel*& label, QLabel*& strip) {
    auto* box = new QGroupBox(this);
    FollowLanguage(box, DobImportTable, key, title, "title");
    auto* v = new QVBoxLayout(box);
    label = new QLabel(box);
    strip = new QLabel(box);
    strip->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* scroll = new QScrollArea(box);
    scroll->setWidget(strip);
    // The strip keeps its own width of one pixel a thread and scrolls when it is wider than the
    // window.
    scroll->setWidgetResizable(false);
    scroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    scroll->setMinimumHeight(60);
    v->addWidget(label);
    v->addWidget(scroll);
    layout->addWidget(box);
  };
  section("Warp", "Chaine", labelChaine_, imgChaine_);
  section("Weft", "Trame", labelTrame_, imgTrame_);
  labelChaine_->setObjectName("LabelChaine");
  labelTrame_->setObjectName("LabelTrame");
  imgChaine_->setObjectName("ImgViewChaine");
  imgTrame_->setObjectName("ImgViewTrame");
  resize(560, 280);

  connect(actOpen_, &QAction::triggered, this, [this] { RunGuarded([this] { ActOpenExecute(); }); });
  connect(actImport_, &QAction::triggered, this, [this] { RunGuarded([this] { ActImportSequenceExecute(); }); });
}

TDobImportForm::~TDobImportForm() {
  // The comparison leaves the global alone if it already points to another window. Clearing it
  // here makes it null before the base class destructors run.
  if (DobImportForm == this) DobImportForm = nullptr;
}

void TDobImportForm::ActOpenExecute() {
  hide();
  // Stays null unless the gradient form was visible, so a form the user had closed is not brought
  // back. It also turns null if that form is destroyed while the dialog is up.
  QPointer<TDegSeqForm> gradient;
  if (DegSeqForm && DegSeqForm->isVisible()) {
    gradient = DegSeqForm;
    gradient->hide();
  }
  TFileDialogRequest request;
  request.Title = FormText("MainForm", "ODDobby.Title", "Importer un tissu simplifié");
  request.Filter = "Dobby file|*.dob";
  request.DefaultExt = "dob";
  // On cancel the strips and the import action stay as they were, and only the hidden windows come
  // back.
  if (auto path = UI().AskFileName(request)) {
    // A refused file leaves the buffers as they were; they are shown all the same.
    dm_.OpenDobbyFile(*path);
    ShowImportedSequences();
    actImport_->setEnabled(true);
  }
  show();
  if (gradient) gradient->show();
}

void TDobImportForm::ShowImportedSequences() {
  labelChaine_->setText(QString::fromStdString(DobImportLabel(dm_.Dob, false)));
  labelTrame_->setText(QString::fromStdString(DobImportLabel(dm_.Dob, true)));
  TDesignPixels strip;
  DobImportStrip(dm_.Dob, false, strip);
  imgChaine_->setPixmap(QPixmap::fromImage(StripImage(strip)));
  // The scroll area does not resize its widget, so the label must take the new pixmap's size
  // itself; otherwise it would keep the old one and cut off a longer strip.
  imgChaine_->adjustSize();
  DobImportStrip(dm_.Dob, true, strip);
  imgTrame_->setPixmap(QPixmap::fromImage(StripImage(strip)));
  imgTrame_->adjustSize();
}

void TDobImportForm::ActImportSequenceExecute() {
  // The pending sequence is replaced in place before FillLayers runs, so the overlays are built
  // from the new one. Without a design form it is only stored.
  ImportDobSequence(dm_.Dob, seqRG_[1]->isChecked(), DesignLayerSequence());
  if (DesignForm) DesignForm->FillLayers();
}

void TDobImportForm::closeEvent(QCloseEvent* e) {
  if (main_) {
    // The action that shows this window is unchecked, or it would still look switched on after the
    // window is gone.
    if (QAction* a = main_->Actions().Find("ActShowDobOpenForm")) a->setChecked(false);
    // Without a design form or an open document window there is nothing to redraw. Otherwise both
    // sequences are repeated before DrawTissu, which draws from the result.
    if (DesignForm && !main_->DocumentArea()->subWindowList().isEmpty()) {
      dm_.RepeatWarpSequence();
      dm_.RepeatWeftSequence();
      DesignForm->DrawTissu();
    }
  }
  e->accept();
}
