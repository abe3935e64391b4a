/*
 * Builds the preferences dialog in code and moves settings between the settings file and its
 * controls. The constructor creates the controls, reads a TPrefValues into loaded_, shows it
 * through SetValues and then applies the enabling rules, an order that matters because SetValues
 * dereferences pointers that BuildPages fills. On closing, done() collects the controls through
 * Values and writes the result once. loaded_ stays as read for the life of the dialog, so Values
 * can fall back on it wherever a control could not show the stored value. The small widgets at the
 * top give radio groups, folders and colours a plain get and set interface, and the command at the
 * end opens a new dialog for each use.
 */
#include "shell/ui/PrefForm.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "document/DM.h"
#include "frame/FormTranslator.h"
#include "frame/ui/ApplicationMenu.h"
#include "frame/ui/MainActions.h"
#include "shell/ui/MainForm.h"
#include "frame/ui/QtText.h"
#include "frame/ui/Ribbon.h"

namespace {

// Captions are keyed by their French text in the form's table.
QString PrefT(const char* french) { return Q(FormText("PrefForm", french, french)); }

// The order of the items matters: a caption's position here becomes its radio button id, and that
// id is the number loaded from and written to the settings.
QStringList PrefItems(std::initializer_list<const char*> items) {
  QStringList list;
  for (const char* i : items) list << PrefT(i);
  return list;
}

// The spin box starts without a parent and gets one when a layout adds it. The range also bounds
// what setValue can show, which is why Values compares against the same minimum and maximum before
// it trusts the number on screen.
QSpinBox* PrefSpin(int min, int max, int step = 1) {
  auto* s = new QSpinBox;
  s->setRange(min, max);
  s->setSingleStep(step);
  return s;
}

QCheckBox* PrefCheck(const char* french) { return new QCheckBox(PrefT(french)); }

// A page that scrolls when its controls are taller than the fixed client area.
QVBoxLayout* PrefPage(QTabWidget* pages, const char* title) {
  auto* scroll = new QScrollArea;
  // The inner widget is handed to the scroll area while its layout is still empty. Being
  // resizable, it follows the layout as the caller adds controls afterwards, and scroll bars
  // appear once the content no longer fits.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* inner = new QWidget;
  auto* layout = new QVBoxLayout(inner);
  scroll->setWidget(inner);
  pages->addTab(scroll, PrefT(title));
  return layout;
}

// Colours are stored $00BBGGRR.
QColor PrefQColor(std::uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

}  // namespace

// Each button's id is its position in items, so ItemIndex and SetItemIndex need no table of their
// own. The columns argument is a divisor below and must be at least 1.
TPrefRadioGroup::TPrefRadioGroup(const QString& caption, const QStringList& items, int columns, QWidget* parent)
    : QGroupBox(caption, parent), group_(new QButtonGroup(this)) {
  auto* grid = new QGridLayout(this);
  for (int i = 0; i < items.size(); ++i) {
    auto* b = new QRadioButton(items[i]);
    group_->addButton(b, i);
    // Fills row by row. With 3 columns, item 4 lands in row 1, column 1.
    grid->addWidget(b, i / columns, i % columns);
  }
  // idClicked comes from user clicks and not from setChecked, so loading values through
  // SetItemIndex does not emit Clicked.
  connect(group_, &QButtonGroup::idClicked, this, [this] { emit Clicked(); });
}

// checkedId gives -1 when no button is checked, the state SetItemIndex leaves for an index without
// a button.
int TPrefRadioGroup::ItemIndex() const { return group_->checkedId(); }
int TPrefRadioGroup::Count() const { return int(group_->buttons().size()); }

// An index that matches no button, such as -1 or one past the last item, clears the whole group
// instead of being ignored. ItemIndex then reports -1, which Values takes as the sign to keep the
// stored number.
void TPrefRadioGroup::SetItemIndex(int index) {
  if (QAbstractButton* b = group_->button(index)) {
    b->setChecked(true);
    return;
  }
  // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted while all
  // the buttons are cleared and then restored.
  group_->setExclusive(false);
  for (QAbstractButton* b : group_->buttons()) b->setChecked(false);
  group_->setExclusive(true);
}

TPrefFolderEdit::TPrefFolderEdit(QWidget* parent) : QWidget(parent), edit_(new QLineEdit), button_(new QPushButton("...")) {
  auto* row = new QHBoxLayout(this);
  // The row sits inside a form layout, and without its own margins the edit lines up with the
  // plain line edits of the same form.
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(edit_, 1);
  row->addWidget(button_);
  button_->setToolTip(PrefT("Select Directory"));
  button_->setFixedWidth(28);
  connect(button_, &QPushButton::clicked, this, [this] {
    QString chosen = QFileDialog::getExistingDirectory(this, PrefT("Select Directory"), edit_->text());
    // A cancelled folder dialog returns an empty string, and the path already in the edit must
    // survive that.
    if (!chosen.isEmpty()) edit_->setText(chosen);
  });
}

QString TPrefFolderEdit::Text() const { return edit_->text(); }
void TPrefFolderEdit::SetText(const QString& text) { edit_->setText(text); }

TPrefColourBox::TPrefColourBox(QWidget* parent) : QPushButton(parent) {
  setFixedWidth(56);
  connect(this, &QPushButton::clicked, this, [this] {
    QColor c = QColorDialog::getColor(PrefQColor(colour_), this);
    // A cancelled colour dialog returns an invalid colour and changes nothing. Otherwise red goes
    // into the low byte and blue into the third: red 0x12, green 0x34, blue 0x56 become
    // 0x00563412. The top byte ends up zero, so choosing a colour also replaces a system colour
    // with a plain one.
    if (c.isValid()) SetColour(std::uint32_t(c.red()) | std::uint32_t(c.green()) << 8 | std::uint32_t(c.blue()) << 16);
  });
}

// Keeps the full 32-bit value, top byte included, so Colour returns exactly what was set even when
// no swatch can be drawn. Text and style sheet are both set on every call, because a box can
// change from a named system colour to a swatch and must lose its old look.
void TPrefColourBox::SetColour(std::uint32_t colour) {
  colour_ = colour;
  // System colours ($80xxxxxx) have no swatch; their name says what they are.
  setText((colour & 0xFF000000u) ? Q(ColourToText(colour)) : QString());
  // PrefQColor turns the stored byte order round before name() formats it: 0x000000FF is red and
  // gives #ff0000.
  setStyleSheet((colour & 0xFF000000u) ? QString() : QString("background-color: %1").arg(PrefQColor(colour).name()));
}

// Takes its own copies of the file name and folders but only a reference to the running settings
// and a bare pointer to the fabric. The file is read here, before the dialog is shown, so the
// controls are filled by the time exec runs.
TPrefForm::TPrefForm(QWidget* parent, std::string settingsFileName, TSettingsFolders folders, TDMSettings& running,
                     TFabricDocument* fabric)
    : QDialog(parent), fileName_(std::move(settingsFileName)), folders_(std::move(folders)), running_(running),
      fabric_(fabric) {
  setObjectName("PrefForm");
  setWindowTitle(PrefT("Préférences"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  // The size is fixed, and longer pages rely on the scroll area that PrefPage puts around them.
  setFixedSize(571, 335);
  BuildPages();
  // Step list A.
  pages_->setCurrentIndex(0);
  // loaded_ is assigned before the controls are filled and is not updated afterwards. It is the
  // baseline that Values compares against when the dialog closes.
  loaded_ = ReadPreferences(OpenFile(), running_);
  // Setting values from code does not fire the clicked signals the handlers are connected to, so
  // the handlers have to be called by hand after this.
  SetValues(loaded_);
  // The enabling rules, from the loaded values rather than the design.
  if (loaded_.OptimizedDpi) OptimizedDPICBClick();
  if (loaded_.WithoutComboBox) EditTypeCBClick();
  // Method 0 needs no call, since BuildPages already leaves the yarn boxes disabled and the
  // resolution boxes enabled. Calling it anyway would enable the resolution boxes again after
  // OptimizedDPICBClick had disabled them. A stored index without a button also comes through here
  // and is treated like the old method.
  if (loaded_.Method != 0) SimulationMethodeRGClick();
}

// Makes a new TSettingsFile from the stored name and folders at each call. Loading, the save
// button and closing each work on their own object and share no file state.
TSettingsFile TPrefForm::OpenFile() const { return TSettingsFile(fileName_, folders_); }

// Creates the controls and stores them in the public members. Most are made without a parent and
// are adopted when a layout takes them, so the Qt object tree owns them and the member pointers
// must not be deleted. The tables of captions and names here share their index order with the
// tables in SetValues and Values.
void TPrefForm::BuildPages() {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  pages_ = new QTabWidget;
  pages_->setUsesScrollButtons(true);
  outer->addWidget(pages_);

  // "Général"
  {
    QVBoxLayout* page = PrefPage(pages_, "Général");
    auto* group = new QGroupBox(PrefT("Général"));
    auto* form = new QFormLayout(group);
    // Position ties captions, names and the general[] tables of SetValues and Values together:
    // index 2 is the production folder in all of them. Reordering one table alone would load or
    // save a path under the wrong setting.
    const char* captions[] = {"Dossier de référence", "Dossier Fil", "Dossier de fichiers de production",
                              "Dossier des mise en pages", "Dossier des mises en pages multi-tissus"};
    const char* names[] = {"DEMain", "DEYarns", "DEProd", "DEImp", "DEMultiFabric"};
    for (int i = 0; i < 5; ++i) {
      GeneralFolders[i] = new TPrefFolderEdit(group);
      GeneralFolders[i]->setObjectName(names[i]);
      form->addRow(PrefT(captions[i]), GeneralFolders[i]);
    }
    IgnoreFolderEdit = new QLineEdit;
    IgnoreFolderEdit->setObjectName("IgnoreFolderEdit");
    form->addRow(PrefT("Dossier réseau à ignorer"), IgnoreFolderEdit);
    page->addWidget(group);
    page->addStretch();
  }
  // "Champs supplémentaires"
  {
    QVBoxLayout* page = PrefPage(pages_, "Champs supplémentaires");
    auto* grid = new QGridLayout;
    for (int i = 0; i < PrefFieldCount; ++i) {
      Text[i] = new QLineEdit;
      Text[i]->setObjectName(QString("Text%1").arg(i + 1));
      // Fields run down in columns of five, each taking a label column and an edit column. Text[6]
      // goes to row 1, with its label in column 2 and its edit in column 3. Object names and
      // labels count from 1, so this one is Text7.
      grid->addWidget(new QLabel(QString("Text %1").arg(i + 1)), i % 5, (i / 5) * 2);
      grid->addWidget(Text[i], i % 5, (i / 5) * 2 + 1);
    }
    page->addLayout(grid);
    SaveBtn = new QPushButton(PrefT("Sauver"));
    SaveBtn->setObjectName("SaveBtn");
    connect(SaveBtn, &QPushButton::clicked, this, &TPrefForm::SaveBtnClick);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(SaveBtn);
    page->addLayout(row);
    page->addStretch();
  }
  // "Mode de travail"
  {
    QVBoxLayout* page = PrefPage(pages_, "Mode de travail");
    LisiereRG = new TPrefRadioGroup(PrefT("Lisieres"), PrefItems({"Ourdissage Independant", "Ourdissage principal"}), 3, nullptr);
    FilRG = new TPrefRadioGroup(PrefT("Ourdissage :1er fil"), PrefItems({"A gauche", "A droite"}), 2, nullptr);
    CartonRG = new TPrefRadioGroup(PrefT("Carton :Premier cadre"), PrefItems({"A gauche", "A droite"}), 2, nullptr);
    cadreRG = new TPrefRadioGroup(PrefT("Rentrage : Premier cadre"), PrefItems({"En bas", "En haut"}), 2, nullptr);
    CadreColorweaveCB = PrefCheck("Import Colorweave inversé");
    ShowWeaveRepeatCB = new TPrefRadioGroup(PrefT("Afficher le rapport d'armure"), PrefItems({"Oui", "Non"}), 2, nullptr);
    // The list names its element type because the controls have different classes, and a bare
    // braced list could not deduce a common one.
    for (QWidget* w : std::initializer_list<QWidget*>{LisiereRG, FilRG, CartonRG, cadreRG, CadreColorweaveCB, ShowWeaveRepeatCB})
      page->addWidget(w);
    auto* lines = new QGroupBox(PrefT("Lignes de repérage"));
    auto* row = new QHBoxLayout(lines);
    LigneEdit = PrefSpin(2, 100);
    row->addWidget(LigneEdit);
    row->addWidget(new QLabel(PrefT("unités")));
    row->addStretch();
    page->addWidget(lines);
    page->addStretch();
  }
  // "Variante"
  {
    QVBoxLayout* page = PrefPage(pages_, "Variante");
    FilColorCB = PrefCheck("Afficher les listes déroulantes en couleur pour les fils");
    // Hidden, but still loaded by SetValues and read by Values, so the stored setting survives
    // each time the dialog writes the file.
    FilColorCB->setVisible(false);
    EditTypeCB = PrefCheck("Sans Liste déroulante");
    SameVarCB = PrefCheck("Nom de Variante Chaine et Trame identiques");
    shinycb = PrefCheck("Fils artificiels plus brillants (Rondeur)");
    for (QWidget* w : std::initializer_list<QWidget*>{FilColorCB, EditTypeCB, SameVarCB, shinycb}) page->addWidget(w);
    // Connected to clicked rather than toggled, so the handler runs for the user's clicks and not
    // while SetValues fills the page.
    connect(EditTypeCB, &QCheckBox::clicked, this, &TPrefForm::EditTypeCBClick);
    page->addStretch();
  }
  // "Verification"
  {
    QVBoxLayout* page = PrefPage(pages_, "Verification");
    const std::pair<const char*, const char*> checks[] = {
        {"Multiplicité entre la carton et le tramage", "Alerter si le tramage et la carton ne sont pas multiples"},
        {"Fils non utilisés", "Alerter si un fil de variante n'est pas utilisé"},
        {"Multiplicité entre le piquage et l'ourdissage", "Alerter si l'ourdissage n'est pas multiple du piquage au peigne"},
        {"Nombre de fils de chaine", "Alerter en cas de fils impairs"},
        {"Recherche de cadres non utilisés", "Alerter si un cadre n'est pas utilisé"},
        {"Multiplicité entre le piquage et les lisières",
         "Alerter si le nombre de fils de lisières n'est pas multiple du piquage au peigne"}};
    // Holds the addresses of the member pointers so that the loop can fill them in. The order must
    // match checks[]: entry 3, the odd thread count, goes to ImpairCB.
    QCheckBox** boxes[] = {&MultipleCB, &YarnUsedCB, &MultipleOurdCB, &ImpairCB, &ShaftnotUsedCB, &MultipleLisCB};
    for (int i = 0; i < 6; ++i) {
      auto* group = new QGroupBox(PrefT(checks[i].first));
      auto* l = new QVBoxLayout(group);
      *boxes[i] = PrefCheck(checks[i].second);
      l->addWidget(*boxes[i]);
      page->addWidget(group);
    }
    page->addStretch();
  }
  // "Jacquard"
  {
    QVBoxLayout* page = PrefPage(pages_, "Jacquard");
    auto* row = new QHBoxLayout;
    WeftLimitEdit = PrefSpin(1, 16);
    row->addWidget(new QLabel(PrefT("Limiter le nombre de trames à : ")));
    row->addWidget(WeftLimitEdit);
    row->addStretch();
    page->addLayout(row);
    auto* hooks = new QGroupBox(PrefT("Couleur des crochets"));
    auto* grid = new QGridLayout(hooks);
    // Nine captions, indexed up to PrefHookColourCount, so a larger count needs more entries here.
    // Their order is that of HookColours in the stored values.
    const char* labels[] = {"Non utilisés :", "Lisières :", "Distributeurs :", "Régulateur :", "Dessin :",
                            "Fonctions :", "Bordeur Gauche :", "Bordeur Droite :", "Franges :"};
    for (int i = 0; i < PrefHookColourCount; ++i) {
      HookColourBoxes[i] = new TPrefColourBox(hooks);
      // Three colours to a row, each using a label column and a box column. Index 4 gives row 1,
      // columns 2 and 3.
      grid->addWidget(new QLabel(PrefT(labels[i])), i / 3, (i % 3) * 2);
      grid->addWidget(HookColourBoxes[i], i / 3, (i % 3) * 2 + 1);
    }
    page->addWidget(hooks);
    plainWeavingCB = PrefCheck("Forcer le Plain Weaving pour metier dornier");
    page->addWidget(plainWeavingCB);
    ShadedRG = new TPrefRadioGroup(PrefT("Géneration des ombrés - privilegier ..."),
                                   PrefItems({"Le maximum de nuances", "Le lissage du dessin"}), 1, nullptr);
    page->addWidget(ShadedRG);
    page->addStretch();
  }
  // "Pluggins"
  {
    QVBoxLayout* page = PrefPage(pages_, "Pluggins");
    auto* group = new QGroupBox(PrefT("Pluggin code Harnais"));
    auto* form = new QFormLayout(group);
    CodeHarnaisEdit = new TPrefFolderEdit(group);
    CodeHarnaisEdit->setObjectName("CodeHarnaisEdit");
    form->addRow(PrefT("Dossier des fichiers Harnais"), CodeHarnaisEdit);
    page->addWidget(group);
    ActiveWindowsCB = PrefCheck("Afficher le nombre de fênetres visibles en permanence");
    cbLookup = PrefCheck("Activer la correction automatique dans les champs texte");
    page->addWidget(ActiveWindowsCB);
    page->addWidget(cbLookup);
    page->addStretch();
  }
  // "Simulation"
  {
    QVBoxLayout* page = PrefPage(pages_, "Simulation");
    page->addWidget(new QLabel(PrefT("Gestion de la mémoire")));
    auto* cores = new QHBoxLayout;
    CoreCB = new QComboBox;
    // The setting stores the position in this list, not the processor count: position 0 is
    // automatic and position 3 shows "4". Inserting an entry would change the meaning of numbers
    // already stored.
    CoreCB->addItems({PrefT("Automatique"), "1", "2", "4", "8"});
    cores->addWidget(new QLabel(PrefT("Nombre de processeurs")));
    cores->addWidget(CoreCB);
    cores->addStretch();
    page->addLayout(cores);
    auto* hair = new QHBoxLayout;
    RaizedCB = PrefCheck("Grattage multidirectionnel");
    RandomRaisingEdit = PrefSpin(0, 180);
    hair->addWidget(RaizedCB);
    hair->addWidget(new QLabel(PrefT("Orientation des poils") + " +/-"));
    hair->addWidget(RandomRaisingEdit);
    hair->addWidget(new QLabel("Deg"));
    hair->addStretch();
    page->addLayout(hair);
    RubanCB = PrefCheck("Mode Ruban");
    CrantageCB = PrefCheck("Activer le crantage par défaut");
    page->addWidget(RubanCB);
    page->addWidget(CrantageCB);
    auto* exports = new QGroupBox(PrefT("Exportation de simulation"));
    auto* ef = new QFormLayout(exports);
    MappingEdit = PrefSpin(1, 10);
    ef->addRow(PrefT("Coefficient de qualité pour le mapping :"), MappingEdit);
    page->addWidget(exports);
    auto* res = new QGroupBox(PrefT("Définition utilisée pour les simulations"));
    auto* rf = new QFormLayout(res);
    YarnSizeEdit = PrefSpin(3, 30);
    YarnVariationEdit = PrefSpin(100, 2000, 50);
    // These two start disabled to match method 0. The constructor relies on this state when it
    // skips the handler for that method.
    YarnSizeEdit->setEnabled(false);
    YarnVariationEdit->setEnabled(false);
    SimulationMethodeRG = new TPrefRadioGroup(PrefT("Méthode"), PrefItems({"Nouvelle", "Ancienne"}), 2, nullptr);
    DisplayResolutionEdit = PrefSpin(36, 2400, 50);
    PrinterResolutionEdit = PrefSpin(36, 2400, 50);
    OptimizedDPICB = PrefCheck("Optimizée");
    rf->addRow(PrefT("Taille de fils (pixels)"), YarnSizeEdit);
    rf->addRow(PrefT("Ecart maxi tolérable (%)"), YarnVariationEdit);
    rf->addRow(SimulationMethodeRG);
    rf->addRow(PrefT("Résolution Ecran (DPI)"), DisplayResolutionEdit);
    rf->addRow(PrefT("Résolution Imprimante (DPI)"), PrinterResolutionEdit);
    rf->addRow(OptimizedDPICB);
    page->addWidget(res);
    connect(OptimizedDPICB, &QCheckBox::clicked, this, &TPrefForm::OptimizedDPICBClick);
    // This handler and the one for OptimizedDPICB both set the enabled state of the two resolution
    // boxes, so a change to either has to take the other into account.
    connect(SimulationMethodeRG, &TPrefRadioGroup::Clicked, this, &TPrefForm::SimulationMethodeRGClick);
    PreciseDensityCB = PrefCheck("Précis lors de différentes densités");
    YarnFMCB = PrefCheck("Optimiser la mémoire pour les fils");
    CompressYarnCB = PrefCheck("Compresser les fils en mémoire");
    UseFileMappingCB = PrefCheck("Utiliser le disque dur");
    MemoryLimitCb = PrefCheck("Sécuriser le bloc mémoire");
    for (QWidget* w : std::initializer_list<QWidget*>{PreciseDensityCB, YarnFMCB, CompressYarnCB, UseFileMappingCB, MemoryLimitCb})
      page->addWidget(w);
    auto* limit = new QHBoxLayout;
    MemoryLimitEdit = PrefSpin(100, 8000);
    limit->addWidget(new QLabel(PrefT("Limite")));
    limit->addWidget(MemoryLimitEdit);
    limit->addStretch();
    page->addLayout(limit);
    page->addStretch();
  }
  // "Eponge"
  {
    QVBoxLayout* page = PrefPage(pages_, "Eponge");
    auto* group = new QGroupBox(PrefT("Dessin de la boucle"));
    auto* form = new QFormLayout(group);
    ReliefBoucleEdit = PrefSpin(0, 255);
    form->addRow(PrefT("Relief :"), ReliefBoucleEdit);
    page->addWidget(group);
    page->addStretch();
  }
  // "Impression"
  {
    QVBoxLayout* page = PrefPage(pages_, "Impression");
    auto* row = new QHBoxLayout;
    // A QSpinBox stops at 99 by default, so the wide range has to be given explicitly. A negative
    // stored number would show as 0, and Values would still write back the original if the box is
    // left alone.
    FRCacheEdit = PrefSpin(0, 1 << 30, 20);  // no bounds of its own
    row->addWidget(new QLabel(PrefT("Mémoire de mise en cache (Mo) :")));
    row->addWidget(FRCacheEdit);
    row->addStretch();
    page->addLayout(row);
    percentCB = PrefCheck("Arrondir les pourcentage de composition");
    color2D = PrefCheck("Ignorer la couleur des fils pour les impressions 2D");
    antimoirrageCB = PrefCheck("Impression avec anti-moirrage");
    ZQSpoolCB = PrefCheck("Utiliser ZQ-Spool");
    PermanentMemoryCheckCB = PrefCheck("Contrôle de la mémoire permanent");
    ServerCB = PrefCheck("UTILISER LE SERVEUR D'IMPRESSION Vexa");
    CompoEcrueCB = PrefCheck("Calculer la composition écrue");
    for (QWidget* w : std::initializer_list<QWidget*>{percentCB, color2D, antimoirrageCB, ZQSpoolCB,
                                                       PermanentMemoryCheckCB, ServerCB, CompoEcrueCB})
      page->addWidget(w);
    page->addStretch();
  }
  // "Dossier Jacquard"
  {
    QVBoxLayout* page = PrefPage(pages_, "Dossier Jacquard");
    auto* group = new QGroupBox(PrefT("Jacquard"));
    auto* form = new QFormLayout(group);
    const char* captions[] = {"Images", "Mise En carte", "Lisage", "Colletage"};
    const char* names[] = {"DEImage", "DEMEC", "DELisage", "DEColletage"};
    // The same index order is used by the jacquard[] tables in SetValues and Values.
    for (int i = 0; i < 4; ++i) {
      JacquardFolders[i] = new TPrefFolderEdit(group);
      JacquardFolders[i]->setObjectName(names[i]);
      form->addRow(PrefT(captions[i]), JacquardFolders[i]);
    }
    page->addWidget(group);
    page->addStretch();
  }
  // "Unités de mesure"
  {
    QVBoxLayout* page = PrefPage(pages_, "Unités de mesure");
    // The group's index is the index into Units, and the item order is the stored number. That
    // order is particular to each group: 0 means gram in group 3 but kilogram in group 4, so item
    // lists cannot be swapped or shared between them.
    UnitGroups[0] = new TPrefRadioGroup(PrefT("Densités"), PrefItems({"Au Cm", "Au mm", "Au pouce"}), 3, nullptr);
    UnitGroups[1] = new TPrefRadioGroup(
        PrefT("Largeur"), PrefItems({"En Cm", "En mm", "En metre", "En pouce", "En yard", "En pied"}), 6, nullptr);
    UnitGroups[2] = new TPrefRadioGroup(PrefT("Longueur"), PrefItems({"En metre", "En Yard", "End pied"}), 3, nullptr);
    UnitGroups[3] = new TPrefRadioGroup(PrefT("Poids métrique"),
                                        PrefItems({"En gramme", "En kilogramme", "En pound", "En ounce"}), 4, nullptr);
    UnitGroups[4] = new TPrefRadioGroup(PrefT("Consommation matière"),
                                        PrefItems({"En kilogramme", "En gramme", "En pound", "En ounce"}), 4, nullptr);
    // Walks all PrefUnitCount entries, so raising that count requires another group to be created
    // above, or a null pointer would reach the layout.
    for (auto* g : UnitGroups) page->addWidget(g);
    page->addStretch();
  }
}

// Only shows the values: it neither changes loaded_ nor runs the enabling handlers, so a caller
// that needs the enabled states refreshed must call those itself. Spin boxes silently bound what
// they are given, for example a YarnSize of 50 shows as 30, and radio groups show nothing for an
// unknown index. Values undoes both effects.
void TPrefForm::SetValues(const TPrefValues& v) {
  for (int i = 0; i < PrefFieldCount; ++i) Text[i]->setText(Q(v.Fields[i]));
  const std::string* general[] = {&v.MainFolder, &v.YarnFolder, &v.ProductionFolder, &v.PrinterFolder,
                                  &v.MultiFabricFolder};
  for (int i = 0; i < 5; ++i) GeneralFolders[i]->SetText(Q(*general[i]));
  IgnoreFolderEdit->setText(Q(v.IgnoreFolder));
  LisiereRG->SetItemIndex(v.Selvedges);
  FilRG->SetItemIndex(v.FirstEnd);
  CartonRG->SetItemIndex(v.PegPlanShaft);
  cadreRG->SetItemIndex(v.DraftingShaft);
  CadreColorweaveCB->setChecked(v.ColorweaveInverted);
  ShowWeaveRepeatCB->SetItemIndex(v.ShowWeaveRepeat);
  LigneEdit->setValue(v.SeparationLines);
  FilColorCB->setChecked(v.ColourComboBox);
  EditTypeCB->setChecked(v.WithoutComboBox);
  SameVarCB->setChecked(v.SameName);
  shinycb->setChecked(v.Shiny);
  MultipleCB->setChecked(v.CheckMultiple);
  YarnUsedCB->setChecked(v.CheckYarnUsed);
  MultipleOurdCB->setChecked(v.CheckMultipleThreading);
  ImpairCB->setChecked(v.CheckOdd);
  ShaftnotUsedCB->setChecked(v.CheckShaftNotUsed);
  MultipleLisCB->setChecked(v.CheckMultipleSelvedges);
  WeftLimitEdit->setValue(v.MaxWeft);
  for (int i = 0; i < PrefHookColourCount; ++i) HookColourBoxes[i]->SetColour(v.HookColours[i]);
  plainWeavingCB->setChecked(v.PlainWeavingDornier);
  ShadedRG->SetItemIndex(v.ShadedMethod);
  CodeHarnaisEdit->SetText(Q(v.HarnessFolder));
  ActiveWindowsCB->setChecked(v.ShowWindowCount);
  cbLookup->setChecked(v.Lookup);
  // A position outside the list clears the selection. With a stored 7 the combo box holds -1, and
  // Values then returns the 7 unchanged.
  CoreCB->setCurrentIndex(v.CoreItem >= 0 && v.CoreItem < CoreCB->count() ? v.CoreItem : -1);
  RaizedCB->setChecked(v.NewRaising);
  RandomRaisingEdit->setValue(v.HairAngle);
  RubanCB->setChecked(v.NeedleLoom);
  CrantageCB->setChecked(v.Scissor);
  MappingEdit->setValue(v.Mapping);
  YarnSizeEdit->setValue(v.YarnSize);
  YarnVariationEdit->setValue(v.YarnVariation);
  SimulationMethodeRG->SetItemIndex(v.Method);
  DisplayResolutionEdit->setValue(v.DisplayResolution);
  PrinterResolutionEdit->setValue(v.PrinterResolution);
  OptimizedDPICB->setChecked(v.OptimizedDpi);
  PreciseDensityCB->setChecked(v.PreciseDensities);
  YarnFMCB->setChecked(v.YarnFileMapping);
  CompressYarnCB->setChecked(v.CompressYarn);
  UseFileMappingCB->setChecked(v.UseFileMapping);
  MemoryLimitCb->setChecked(v.SecureMemoryStack);
  MemoryLimitEdit->setValue(v.MemoryLimit);
  ReliefBoucleEdit->setValue(v.PileRelief);
  FRCacheEdit->setValue(v.CacheMemory);
  percentCB->setChecked(v.RoundNumber);
  color2D->setChecked(v.Ignore2D);
  antimoirrageCB->setChecked(v.ResamplePrint);
  ZQSpoolCB->setChecked(v.UseSpool);
  PermanentMemoryCheckCB->setChecked(v.AlwaysCheckMemory);
  ServerCB->setChecked(v.PrintingServer);
  CompoEcrueCB->setChecked(v.RawComposition);
  const std::string* jacquard[] = {&v.PictureFolder, &v.MecFolder, &v.LisageFolder, &v.ColletageFolder};
  for (int i = 0; i < 4; ++i) JacquardFolders[i]->SetText(Q(*jacquard[i]));
  for (int i = 0; i < PrefUnitCount; ++i) UnitGroups[i]->SetItemIndex(v.Units[i]);
}

// Reads the controls back into a copy of loaded_, so a member without a control keeps what was
// read from the file. Disabled and hidden controls are read like the others, which means that
// disabling a box never drops its setting. Nothing is written here; done() passes the result on.
TPrefValues TPrefForm::Values() const {
  TPrefValues v = loaded_;
  auto text = [](const QString& s) { return s.toStdString(); };
  // A stored index no item shows stays as it was.
  auto item = [](int shown, int stored) { return shown >= 0 ? shown : stored; };
  // A number the spin box had to bound is kept while the user leaves it alone.
  auto number = [](const QSpinBox* box, int stored) {
    // Repeats the bounding the box applied when it was loaded. A stored MaxWeft of 40 in a box
    // limited to 1 to 16 shows 16; if the box still says 16, clamp gives 16 too and 40 is
    // returned. If the user sets 12, the two differ and 12 is returned.
    return box->value() == std::clamp(stored, box->minimum(), box->maximum()) ? stored : box->value();
  };
  for (int i = 0; i < PrefFieldCount; ++i) v.Fields[i] = text(Text[i]->text());
  std::string* general[] = {&v.MainFolder, &v.YarnFolder, &v.ProductionFolder, &v.PrinterFolder, &v.MultiFabricFolder};
  for (int i = 0; i < 5; ++i) *general[i] = text(GeneralFolders[i]->Text());
  v.IgnoreFolder = text(IgnoreFolderEdit->text());
  v.Selvedges = item(LisiereRG->ItemIndex(), loaded_.Selvedges);
  v.FirstEnd = item(FilRG->ItemIndex(), loaded_.FirstEnd);
  v.PegPlanShaft = item(CartonRG->ItemIndex(), loaded_.PegPlanShaft);
  v.DraftingShaft = item(cadreRG->ItemIndex(), loaded_.DraftingShaft);
  v.ColorweaveInverted = CadreColorweaveCB->isChecked();
  v.ShowWeaveRepeat = item(ShowWeaveRepeatCB->ItemIndex(), loaded_.ShowWeaveRepeat);
  v.SeparationLines = number(LigneEdit, loaded_.SeparationLines);
  v.ColourComboBox = FilColorCB->isChecked();
  v.WithoutComboBox = EditTypeCB->isChecked();
  v.SameName = SameVarCB->isChecked();
  v.Shiny = shinycb->isChecked();
  v.CheckMultiple = MultipleCB->isChecked();
  v.CheckYarnUsed = YarnUsedCB->isChecked();
  v.CheckMultipleThreading = MultipleOurdCB->isChecked();
  v.CheckOdd = ImpairCB->isChecked();
  v.CheckShaftNotUsed = ShaftnotUsedCB->isChecked();
  v.CheckMultipleSelvedges = MultipleLisCB->isChecked();
  v.MaxWeft = number(WeftLimitEdit, loaded_.MaxWeft);
  // No fallback is needed, because the colour box keeps the whole stored number, system colours
  // included.
  for (int i = 0; i < PrefHookColourCount; ++i) v.HookColours[i] = HookColourBoxes[i]->Colour();
  v.PlainWeavingDornier = plainWeavingCB->isChecked();
  v.ShadedMethod = item(ShadedRG->ItemIndex(), loaded_.ShadedMethod);
  v.HarnessFolder = text(CodeHarnaisEdit->Text());
  v.ShowWindowCount = ActiveWindowsCB->isChecked();
  v.Lookup = cbLookup->isChecked();
  // The combo box reports -1 for no selection, just as the radio groups do, so the same fallback
  // applies.
  v.CoreItem = item(CoreCB->currentIndex(), loaded_.CoreItem);
  v.NewRaising = RaizedCB->isChecked();
  v.HairAngle = number(RandomRaisingEdit, loaded_.HairAngle);
  v.NeedleLoom = RubanCB->isChecked();
  v.Scissor = CrantageCB->isChecked();
  v.Mapping = number(MappingEdit, loaded_.Mapping);
  v.YarnSize = number(YarnSizeEdit, loaded_.YarnSize);
  v.YarnVariation = number(YarnVariationEdit, loaded_.YarnVariation);
  v.Method = item(SimulationMethodeRG->ItemIndex(), loaded_.Method);
  v.DisplayResolution = number(DisplayResolutionEdit, loaded_.DisplayResolution);
  v.PrinterResolution = number(PrinterResolutionEdit, loaded_.PrinterResolution);
  v.OptimizedDpi = OptimizedDPICB->isChecked();
  v.PreciseDensities = PreciseDensityCB->isChecked();
  v.YarnFileMapping = YarnFMCB->isChecked();
  v.CompressYarn = CompressYarnCB->isChecked();
  v.UseFileMapping = UseFileMappingCB->isChecked();
  v.SecureMemoryStack = MemoryLimitCb->isChecked();
  v.MemoryLimit = number(MemoryLimitEdit, loaded_.MemoryLimit);
  v.PileRelief = number(ReliefBoucleEdit, loaded_.PileRelief);
  v.CacheMemory = number(FRCacheEdit, loaded_.CacheMemory);
  v.RoundNumber = percentCB->isChecked();
  v.Ignore2D = color2D->isChecked();
  v.ResamplePrint = antimoirrageCB->isChecked();
  v.UseSpool = ZQSpoolCB->isChecked();
  v.AlwaysCheckMemory = PermanentMemoryCheckCB->isChecked();
  v.PrintingServer = ServerCB->isChecked();
  v.RawComposition = CompoEcrueCB->isChecked();
  std::string* jacquard[] = {&v.PictureFolder, &v.MecFolder, &v.LisageFolder, &v.ColletageFolder};
  for (int i = 0; i < 4; ++i) *jacquard[i] = text(JacquardFolders[i]->Text());
  for (int i = 0; i < PrefUnitCount; ++i) v.Units[i] = item(UnitGroups[i]->ItemIndex(), loaded_.Units[i]);
  return v;
}

// Changes only whether the box can be clicked; its tick stays and is still saved.
void TPrefForm::EditTypeCBClick() { FilColorCB->setEnabled(!EditTypeCB->isChecked()); }

// Sets both boxes outright without looking at the chosen method. The numbers in them are kept and
// still saved while the boxes are disabled.
void TPrefForm::OptimizedDPICBClick() {
  DisplayResolutionEdit->setEnabled(!OptimizedDPICB->isChecked());
  PrinterResolutionEdit->setEnabled(!OptimizedDPICB->isChecked());
}

// Swaps the two pairs of boxes: yarn size and variation belong to the old method, the resolutions
// to the new one. With no button checked ItemIndex is -1, which counts as the old method.
void TPrefForm::SimulationMethodeRGClick() {
  const bool newMethod = SimulationMethodeRG->ItemIndex() == 0;
  YarnSizeEdit->setEnabled(!newMethod);
  YarnVariationEdit->setEnabled(!newMethod);
  DisplayResolutionEdit->setEnabled(newMethod);
  PrinterResolutionEdit->setEnabled(newMethod);
}

// Passes on just the free text fields, as they stand in the edits, and leaves the dialog open.
// loaded_ and closed_ are untouched, so closing later still performs the full write, these fields
// included.
void TPrefForm::SaveBtnClick() {
  std::array<std::string, PrefFieldCount> fields;
  for (int i = 0; i < PrefFieldCount; ++i) fields[i] = Text[i]->text().toStdString();
  TSettingsFile file = OpenFile();
  SavePreferenceFields(fields, file);
}

// The result code plays no part in saving, so a rejected dialog is written just like an accepted
// one. Saving comes before QDialog::done, which hides the dialog and ends exec, so the settings
// are already handled when the caller continues.
void TPrefForm::done(int result) {
  // Every way out saves, once (Escape and the frame's close both end here).
  if (!closed_) {
    // Set before the write starts, so another call to done() arriving meanwhile cannot begin a
    // second one. The flag is not reset, so one form object serves for one opening.
    closed_ = true;
    TSettingsFile file = OpenFile();
    // The context is gathered at closing time, not when the dialog opens. A null fabric_ is passed
    // on as it is.
    TPrefCloseContext context{CurrentMachineFacts(), fabric_, PrintServerRedirectionInstaller()};
    WritePreferences(Values(), file, running_, context);
  }
  QDialog::done(result);
}

// The handler captures form and dm by reference, so both must outlive the attached command.
void AttachPreferencesCommand(TMainForm& form, TDM& dm) {
  form.Actions().Attach("ActPref", [&form, &dm](QAction*) {
    // Either the ribbon or its menu may be null; in both cases the hide is skipped and the dialog
    // still opens.
    if (TApplicationMenu* menu = form.Ribbon() ? form.Ribbon()->ApplicationMenu() : nullptr) menu->hide();
    // A fresh form at each opening, freed when it closes.
    TPrefForm pref(&form, form.Folders().SettingsFileName(), form.Folders(), dm.Settings, &dm.Doc());
    // Blocks until the dialog closes. The return value can be ignored because done() has already
    // saved, and the form, a local object, is then destroyed and removes itself from its parent.
    pref.exec();
  });
}
