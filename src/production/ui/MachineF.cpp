/*
 * Runs the dialog that exchanges weaves with dobbies, looms, drawing-in machines and warpers, by
 * file or through a handheld terminal. The constructor builds one page per format and lists it in
 * the side bar, whose entries carry the page's index. A button runs its handler under RunGuarded;
 * an export handler asks about the card repeat or the shaft count only if its writer takes them,
 * then hands the document to that writer. The shaft count and repeat choice at the top are shared
 * by the pages. The translator has to exist before the first text is made and is attached after
 * the last.
 */
#include "production/ui/MachineF.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QScrollBar>
#include <algorithm>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <span>

#include "document/DM.h"
#include "platform/Files.h"
#include "platform/UserInterface.h"
#include "production/CciFiles.h"
#include "production/DeltaFile.h"
#include "production/ElmFiles.h"
#include "production/DornierFiles.h"
#include "production/MuloadFiles.h"
#include "production/PatternEditorFile.h"
#include "production/StaubliCard.h"
#include "production/SulzerFiles.h"
#include "production/VamatexPicanolFiles.h"
#include "frame/ActionGuard.h"
#include "frame/FormTranslator.h"

// Static, because the dialog deletes itself on closing: the next one opens in the mode last
// chosen.
bool TMachineForm::SulzerPasMode = false;

namespace {

// Holds the index of the page in the stack. Panels carry none, which is how a click on a panel is
// told from a click on a machine.
constexpr int PageRole = Qt::UserRole;
constexpr int PasModeRole = Qt::UserRole + 1;  // 1 DS format, 2 PAS-2000

// The chosen row, not the text, goes to the readers and writers, so the order of these names is
// part of what they are told.
const char* const StaubliLoomTypes[] = {"Standard", "Tsudakoma Zax", "Tsudakoma Zax Terry", "Nuovo pignone Fast"};
// Here the caption itself is passed to WriteSulzerDSFile, so changing the wording changes what the
// writer receives.
const char* const SulzerLoomTypes[] = {"G6100M", "P7100M", "G6200", "P7200", "G6100", "P7100", "P7100Q"};

// The layout installs itself on the page. PageLayout relies on it, so each page has to be started
// here or be given a box layout of its own.
QWidget* NewPage(const char* name) {
  auto* page = new QWidget;
  page->setObjectName(name);
  new QVBoxLayout(page);
  return page;
}

// Works for vertical and horizontal layouts alike, as the DoTech group needs. The result is used
// untested: a widget without a box layout must not be passed in.
QBoxLayout* PageLayout(QWidget* page) { return qobject_cast<QBoxLayout*>(page->layout()); }


constexpr const char* MachineTable = "MachineForm";
// Kept apart from the visible text, which the translator replaces.
constexpr int PanelKeyRole = Qt::UserRole + 2;

// The buttons' captions, shared by every page; other captions are machine names.
const char* ButtonKey(const QString& caption) {
  if (caption == "Exporter") return "ExportBtn";
  if (caption == "Importer") return "ImportBtn";
  if (caption == "Envoyer") return "SendBtn";
  return nullptr;
}

}  // namespace

TMachineForm::TMachineForm(TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
  setObjectName("MachineForm");
  setAttribute(Qt::WA_DeleteOnClose);
  // Made before any widget with a text, since TextLabel, Texted, AddButton and AddMachinePage all
  // register with it.
  translator_ = std::make_unique<TFormTranslator>(MachineTable);
  translator_->Add("Caption", "Pilotage Machines", [this](const std::string& t) { setWindowTitle(QString::fromStdString(t)); });
  auto* top = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  bar->addWidget(TextLabel("ShaftsLabel", "Nombre de cadres : ", this));
  shafts_ = new QSpinBox;
  shafts_->setObjectName("nbcadresStaubli");
  shafts_->setRange(2, 28);
  // The box holds 2 to 28, so a fabric of 1 shaft shows 2 and one of 32 shows 28.
  // ConfirmShaftCount asks about the second case before a file is written.
  shafts_->setValue(std::clamp(dm_.Doc().ShaftCount, 2, 28));
  bar->addWidget(shafts_);
  bar->addSpacing(16);
  bar->addWidget(TextLabel("CardRepeatLabel", "Rapport du carton : ", this));
  weftPattern_ = Texted("WeftPatternRG", "WeftPattern", new QRadioButton);
  weftPattern_->setObjectName("WeftPatternRG");
  carton_ = Texted("CartonRG", "Carton", new QRadioButton);
  carton_->setObjectName("CartonRG");
  ppdc_ = new QRadioButton("PPDC");
  ppdc_->setObjectName("PPDCRG");
  // The common multiple by default: any shorter card cuts the peg plan or the weft colours.
  ppdc_->setChecked(true);
  // Once in the dialog's layout the three share one parent, which makes them exclusive without a
  // button group.
  for (auto* r : {weftPattern_, carton_, ppdc_}) bar->addWidget(r);
  bar->addStretch();
  top->addLayout(bar);

  auto* body = new QHBoxLayout;
  sideBar_ = new QTreeWidget;
  sideBar_->setObjectName("InspectorBar4");
  sideBar_->setHeaderHidden(true);
  sideBar_->setMaximumWidth(240);
  pages_ = new QStackedWidget;
  body->addWidget(sideBar_);
  body->addWidget(pages_, 1);
  top->addLayout(body, 1);

  // The pages of this program's loom files; pages still to be built
  // (Suzuki warpers) are not listed yet.
  AddMachinePage("Dobbies", {"Staübli 1858 III", "Staübli 1858 IV"}, BuildStaubli1858Page());
  AddMachinePage("Dobbies", {"Staübli 1858 II", "Staübli 1859 II"}, BuildHandheldPage());
  AddMachinePage("Looms", {"Picanol PCS Design"}, BuildPcsPage());
  AddMachinePage("Looms", {"Picanol Pattern Editor"}, BuildPatternEditorPage());
  AddMachinePage("Looms", {"Dornier"}, BuildDornierPage());
  AddMachinePage("Looms", {"Sulzer Pattern File (Smit)"}, BuildSmitPage());
  // One page serves both entries; the mode marked on the entry decides how it behaves.
  sulzerPage_ = AddMachinePage("Looms", {"Sulzer DS Format (Sultex)", "Sulzer PAS-2000 (Sultex)"}, BuildSulzerDSPage());
  AddMachinePage("Looms", {"Vamatex Leonardo Silver"}, BuildLeonardoPage());
  AddMachinePage("Looms", {"Vamatex EditArt Format"}, BuildEditArtPage());
  AddMachinePage("Looms", {"Müload 2"}, BuildMuloadPage());
  AddMachinePage("Looms", {"CCI SL8900"}, BuildCciPages(1));
  AddMachinePage("Looms", {"CCI SF2"}, BuildCciPages(2));
  AddMachinePage("DrawingInMachines", {"Elm Vega-KL", "Elm SuperVega"}, BuildVegaPage());
  AddMachinePage("DrawingInMachines", {"Staübli Delta"}, BuildDeltaPage());
  AddMachinePage("Warpers", {"CCI SW550"}, BuildCciPages(0));
  // Found by the start of the caption, so renaming these entries in the list above would lose
  // their mode. Entries without a mark read as 0 and leave the Sulzer mode alone.
  for (int i = 0; i < sideBar_->topLevelItemCount(); ++i) {
    auto* panel = sideBar_->topLevelItem(i);
    for (int k = 0; k < panel->childCount(); ++k)
      if (panel->child(k)->text(0).startsWith("Sulzer DS")) panel->child(k)->setData(0, PasModeRole, 1);
      else if (panel->child(k)->text(0).startsWith("Sulzer PAS")) panel->child(k)->setData(0, PasModeRole, 2);
  }
  sideBar_->expandAll();
  connect(sideBar_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
    const QVariant page = item->data(0, PageRole);
    if (!page.isValid()) return;
    // The mode is set before the page is shown, so that it appears with the right controls at
    // once.
    if (int mode = item->data(0, PasModeRole).toInt()) SetSulzerPasMode(mode == 2);
    ShowPage(page.toInt());
  });
  // Needs the Sulzer page built, because it switches that page's label, name box and import
  // button.
  SetSulzerPasMode(SulzerPasMode);
  ShowPage(0);
  // Attached only when all pages have registered their texts, and before the list is measured,
  // since a translated panel name may be wider.
  translator_->Attach();
  // The machine names whole: the list is as wide as its longest line.
  sideBar_->resizeColumnToContents(0);
  // Column, both frame edges and room for a scroll bar. A column of 250 with a frame of 1 and a
  // bar of 15 gives 267 for both limits; a column of 180 gives a minimum of 197 and leaves the
  // maximum at 240.
  const int names = sideBar_->columnWidth(0) + 2 * sideBar_->frameWidth() +
                    sideBar_->verticalScrollBar()->sizeHint().width();
  sideBar_->setMinimumWidth(names);
  sideBar_->setMaximumWidth(std::max(240, names));
  resize(760, 420);
}

TMachineForm::~TMachineForm() = default;

// Puts the page on the stack, which owns it from then on, and adds an entry for each caption, all
// leading to the same index. A panel is made at its first use: the second call for Dobbies finds
// the one from the first and adds to it.
int TMachineForm::AddMachinePage(const QString& panel, const QStringList& items, QWidget* page) {
  const int index = pages_->addWidget(page);
  QTreeWidgetItem* group = nullptr;
  for (int i = 0; i < sideBar_->topLevelItemCount() && !group; ++i)
    if (sideBar_->topLevelItem(i)->data(0, PanelKeyRole).toString() == panel) group = sideBar_->topLevelItem(i);
  if (!group) {
    // Panels are found by key, so that they keep their pages in every language.
    group = new QTreeWidgetItem(sideBar_, QStringList{panel});
    group->setData(0, PanelKeyRole, panel);
    translator_->Add("Panel." + panel.toStdString(), panel.toStdString(),
                     [group](const std::string& t) { group->setText(0, QString::fromStdString(t)); });
  }
  for (const auto& caption : items) {
    auto* item = new QTreeWidgetItem(group, QStringList{caption});
    item->setData(0, PageRole, index);
  }
  return index;
}

void TMachineForm::ShowPage(int index) { pages_->setCurrentIndex(index); }
int TMachineForm::CurrentPage() const { return pages_->currentIndex(); }
int TMachineForm::ShaftCount() const { return shafts_->value(); }

// Anything but the first two buttons counts as PPDC, the choice that is also marked at the start.
TCardRepeatChoice TMachineForm::CardRepeatChoice() const {
  if (weftPattern_->isChecked()) return TCardRepeatChoice::WeftPattern;
  if (carton_->isChecked()) return TCardRepeatChoice::Carton;
  return TCardRepeatChoice::PPDC;
}

namespace {

// Each mark ("%1" ...) of a question's text, wherever it stands, as its number.
void PutNumbers(std::string& text, std::span<const std::pair<const char*, std::int64_t>> values) {
  // Searching goes on from the place of the replacement. That ends, because a number contains no
  // mark. Marks are taken to be two characters long, so they may run from %1 to %9 only.
  for (const auto& [mark, value] : values)
    for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at))
      text.replace(at, 2, std::to_string(value));
}

}  // namespace

// True lets the export go on. When PegPlanCut finds nothing cut, no question is asked; otherwise
// only a Yes continues. It uses the same two flags that the writers get, so the question is about
// the card that would really be written.
bool TMachineForm::ConfirmCardRepeat() {
  const auto c = CardRepeatChoice();
  const auto cut = PegPlanCut(dm_.Doc(), CardRepeatPicks(dm_.Doc(), WeftRepeatFlag(c), PegPlanFlag(c)));
  if (!cut) return true;
  std::string text = FormText("MachineForm", "IDS_0",
                              "The card repeat of %1 picks cuts the peg plan's repeat of %2 picks: the loom would start the card "
                              "again after pick %3 of the peg plan and weave another fabric than the one designed. The common "
                              "multiple (\"PPDC\") is %4 picks. Write the card of %1 picks anyway?");
  const std::pair<const char*, std::int64_t> values[] = {{"%1", cut->Picks}, {"%2", cut->PlanPicks}, {"%3", cut->Kept},
                                                         {"%4", cut->CommonMultiple}};
  PutNumbers(text, values);
  return UI().Ask(text, TMsgButtons::YesNo, TMsgKind::Warning) == TAnswer::Yes;
}

// Asks only when the fabric has more shafts than the box can hold. With 12 shafts and 8 chosen,
// the lower number is taken as the user's choice and nothing is asked.
bool TMachineForm::ConfirmShaftCount() {
  const int fabric = dm_.Doc().ShaftCount, written = ShaftCount();
  if (fabric <= shafts_->maximum() || fabric <= written) return true;
  std::string text = FormText("MachineForm", "IDS_1",
                              "The fabric has %1 shafts, and this file takes the %2 of \"Number of Shafts\": shafts %3 to %1 "
                              "are left out of it. Write the file anyway?");
  // For a fabric of 32 with 28 in the box the question names shafts 29 to 32. %1 stands twice in
  // the text, and PutNumbers fills both.
  const std::pair<const char*, std::int64_t> values[] = {{"%1", fabric}, {"%2", written}, {"%3", written + 1}};
  PutNumbers(text, values);
  return UI().Ask(text, TMsgButtons::YesNo, TMsgKind::Warning) == TAnswer::Yes;
}

// The handler runs inside RunGuarded, so handlers and writers can throw instead of reporting
// errors themselves. The button goes to the end of the layout of whatever widget is passed, so the
// order of the calls is the order on the page.
QPushButton* TMachineForm::AddButton(QWidget* page, const char* name, const QString& caption, void (TMachineForm::*handler)()) {
  auto* b = new QPushButton(caption);
  b->setObjectName(name);
  // Captions without a key, such as VEGA-KL, are not registered and read the same in every
  // language.
  if (const char* key = ButtonKey(caption))
    translator_->Add(key, caption.toStdString(), [b](const std::string& t) { b->setText(QString::fromStdString(t)); });
  connect(b, &QPushButton::clicked, this, [this, handler] { RunGuarded([&] { (this->*handler)(); }); });
  PageLayout(page)->addWidget(b, 0, Qt::AlignLeft);
  return b;
}

// The key serves as the object name too.
QLabel* TMachineForm::TextLabel(const char* key, const char* french, QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setObjectName(key);
  return Texted(key, french, l);
}

template <class TWidget>
TWidget* TMachineForm::Texted(const char* key, const char* french, TWidget* widget) {
  // Group boxes have a title and the other widgets a text; the right setter is picked at compile
  // time. The widget is held by a plain pointer, so it has to live as long as the translator may
  // call back.
  translator_->Add(key, french, [widget](const std::string& t) {
    if constexpr (requires { widget->setTitle(QString::fromStdString(t)); }) widget->setTitle(QString::fromStdString(t));
    else widget->setText(QString::fromStdString(t));
  });
  return widget;
}

// Returns an empty string when the dialog is cancelled, and the handlers then stop without
// writing. The question about overwriting comes only when saving.
std::string TMachineForm::AskFile(const std::string& filter, const std::string& defaultExt, bool save) {
  TFileDialogRequest r;
  r.Filter = filter;
  r.DefaultExt = defaultExt;
  r.Folder = dm_.Settings.ProductionFolder;
  r.Save = save;
  r.ConfirmOverwrite = save;
  auto name = UI().AskFileName(r);
  if (!name) return {};
  // A typed name without extension gets the page's own.
  if (save && !defaultExt.empty() && ExtractFileExt(*name).empty()) *name += "." + defaultExt;
  return *name;
}

QWidget* TMachineForm::BuildStaubli1858Page() {
  QWidget* page = NewPage("Page1858III");
  loomType1858_ = new QListWidget;
  loomType1858_->setObjectName("LB_1858_3");
  for (auto t : StaubliLoomTypes) loomType1858_->addItem(t);
  // A row is chosen from the start, so that the handlers do not pass -1 as the loom type.
  loomType1858_->setCurrentRow(0);
  loomType1858_->setMaximumHeight(90);
  PageLayout(page)->addWidget(loomType1858_);
  AddButton(page, "ImportStaubliBtn", "Importer", &TMachineForm::ImportStaubli);
  AddButton(page, "Staubli18583Btn", "Exporter", &TMachineForm::ExportStaubli1858);
  PageLayout(page)->addStretch();
  return page;
}

QWidget* TMachineForm::BuildHandheldPage() {
  QWidget* page = NewPage("Page1858II");
  loomType1859_ = new QListWidget;
  loomType1859_->setObjectName("LB_1859_2");
  for (auto t : StaubliLoomTypes) loomType1859_->addItem(t);
  loomType1859_->setCurrentRow(0);
  loomType1859_->setMaximumHeight(90);
  PageLayout(page)->addWidget(loomType1859_);
  auto* lamps = new QHBoxLayout;
  // Fills the members of handheldLamps_ through its reference parameters; the same structure is
  // later handed to the transfer functions, which work the lamps.
  const auto lamp = [&](const char* name, const char* caption, QLabel*& light, QLabel*& label) {
    light = new QLabel(page);
    light->setObjectName(name);
    light->setFixedSize(14, 14);
    label = new QLabel(caption, page);
    lamps->addWidget(light);
    lamps->addWidget(label);
  };
  lamp("ComLed5", "Tx", handheldLamps_.Tx, handheldLamps_.TxLabel);
  lamp("ComLed6", "Rx", handheldLamps_.Rx, handheldLamps_.RxLabel);
  lamps->addStretch();
  PageLayout(page)->addLayout(lamps);
  // Lit only while a transfer runs.
  for (QLabel* w : {handheldLamps_.Tx, handheldLamps_.Rx, handheldLamps_.TxLabel, handheldLamps_.RxLabel}) w->setVisible(false);
  AddButton(page, "ImportStaubli1859Btn", "Importer", &TMachineForm::ReceiveFromHandheld);
  AddButton(page, "Staubli1859Btn", "Envoyer", &TMachineForm::SendToHandheld);
  PageLayout(page)->addStretch();
  return page;
}

QWidget* TMachineForm::BuildPcsPage() {
  QWidget* page = NewPage("PagePCS");
  AddButton(page, "Picanolbtn", "Exporter", &TMachineForm::ExportPcs);
  PageLayout(page)->addStretch();
  return page;
}

QWidget* TMachineForm::BuildPatternEditorPage() {
  QWidget* page = NewPage("PagePicanolXML");
  auto* form = new QFormLayout;
  peMachineType_ = new QComboBox;
  peMachineType_->setObjectName("PEMachineType");
  // Text and index are both passed to WritePatternEditorFile, so they have to come from this one
  // list in its own order.
  for (auto t : PatternEditorMachineTypes) peMachineType_->addItem(t);
  peId_ = new QLineEdit("1");
  peId_->setObjectName("PEID");
  peName_ = new QLineEdit("None");
  peName_->setObjectName("PEMN");
  form->addRow(TextLabel("PEMachineTypeLabel", "Machine type", page), peMachineType_);
  form->addRow(TextLabel("PEIDLabel", "Machine id", page), peId_);
  form->addRow(TextLabel("PEMNLabel", "Machine name", page), peName_);
  PageLayout(page)->addLayout(form);
  AddButton(page, "PatternEditorBtn", "Exporter", &TMachineForm::ExportPatternEditor);
  PageLayout(page)->addStretch();
  return page;
}

QWidget* TMachineForm::BuildDornierPage() {
  QWidget* page = NewPage("PageDotechDostyle");
  auto* dotech = new QGroupBox("Dornier DoTech");
  auto* row = new QHBoxLayout(dotech);
  dotechName_ = new QLineEdit;
  dotechName_->setObjectName("DotechName");
  auto* browse = new QPushButton("...");
  // Only fills in the name; nothing is written before the export button. AskFile is not used
  // because this format starts in a folder of its own and gets no extension added.
  connect(browse, &QPushButton::clicked, this, [this] {
    TFileDialogRequest r;
    r.Title = FormText(MachineTable, "DotechTitle", "Fichier Dotech à sauvegarder");
    r.Folder = IncludeTrailingSlash(dm_.Settings.DotechFolder) + "MUS/";
    r.Save = true;
    r.ConfirmOverwrite = true;
    if (auto name = UI().AskFileName(r)) dotechName_->setText(QString::fromStdString(*name));
  });
  row->addWidget(dotechName_, 1);
  row->addWidget(browse);
  PageLayout(page)->addWidget(dotech);
  // Passes the group instead of the page, which puts the button in the group's row after the name
  // and the browse button.
  AddButton(dotech, "DotechBtn", "Exporter", &TMachineForm::ExportDotech);
  PageLayout(page)->addWidget(new QLabel("Dornier DoStyle"));
  AddButton(page, "DoStyleBtn", "Exporter", &TMachineForm::ExportDoStyle);
  PageLayout(page)->addWidget(new QLabel("Dornier DoWeave"));
  AddButton(page, "DoWeaveBtn", "Exporter", &TMachineForm::ExportDoWeave);
  PageLayout(page)->addStretch();
  return page;
}

QWidget* TMachineForm::BuildSmitPage() {
  QWidget* page = NewPage("PageSmit");
  PageLayout(page)->addWidget(new QLabel("G6300 GS900 JS900"));
  AddButton(page, "ExportG6300Btn", "Exporter", &TMachineForm::ExportG6300);
  PageLayout(page)->addStretch();
  return page;
}

QWidget* TMachineForm::BuildSulzerDSPage() {
  QWidget* page = NewPage("PageSulzerDS");
  auto* row = new QHBoxLayout;
  auto* label = TextLabel("NomSulzer", "Nom : ", page);
  sulzerNameLabel_ = label;
  sulzerName_ = new QLineEdit("Sulzer Card Data");
  sulzerName_->setObjectName("SulzerEdit");
  row->addWidget(label);
  row->addWidget(sulzerName_, 1);
  PageLayout(page)->addLayout(row);
  auto* group = Texted("MetierDSRG", "Métier à tisser", new QGroupBox);
  group->setObjectName("MetierDSRG");
  auto* radios = new QHBoxLayout(group);
  // Collects the buttons so that ExportSulzerDS can ask for the checked one.
  sulzerLoom_ = new QButtonGroup(this);
  int id = 0;
  for (auto t : SulzerLoomTypes) {
    auto* r = new QRadioButton(t);
    // Compares the characters; comparing the two pointers would depend on how the literals are
    // stored.
    r->setChecked(std::string_view(t) == "G6200");
    sulzerLoom_->addButton(r, id++);
    radios->addWidget(r);
  }
  PageLayout(page)->addWidget(group);
  // Kept in a member because SetSulzerPasMode switches it: the import is for PAS-2000 cards only.
  openPas2000_ = AddButton(page, "OpenPas2000Btn", "Importer", &TMachineForm::ImportPas2000);
  translator_->Add("OpenPas2000Btn.Hint", "Importer un carton Sulzer PAS2000",
                   [b = openPas2000_](const std::string& t) { b->setToolTip(QString::fromStdString(t)); });
  AddButton(page, "SulZerDSBtn", "Exporter", &TMachineForm::ExportSulzerDS);
  PageLayout(page)->addStretch();
  return page;
}

QWidget* TMachineForm::BuildLeonardoPage() {
  QWidget* page = NewPage("PageLeonardo");
  AddButton(page, "PidBtn", "Exporter", &TMachineForm::ExportPid);
  PageLayout(page)->addStretch();
  return page;
}

QWidget* TMachineForm::BuildEditArtPage() {
  QWidget* page = NewPage("PageEditArt");
  AddButton(page, "PiwBtn", "Exporter", &TMachineForm::ExportPiw);
  PageLayout(page)->addStretch();
  return page;
}

QWidget* TMachineForm::BuildMuloadPage() {
  QWidget* page = NewPage("PageMuload2");
  auto* mbj = new QCheckBox("MBJ/MBJL");
  mbj->setObjectName("mbjCB");
  // How these looms number their shaft hooks is not known: off until it is.
  mbj->setEnabled(false);
  PageLayout(page)->addWidget(mbj);
  AddButton(page, "Muload2Btn", "Exporter", &TMachineForm::ExportMuload);
  PageLayout(page)->addStretch();
  return page;
}

QWidget* TMachineForm::BuildDeltaPage() {
  QWidget* page = NewPage("PageDelta");
  // ExportDelta finds the controls of this page by object name, so the names set below have to
  // match the ones it asks for.
  deltaPage_ = page;
  // The files take the chosen button's place, never its caption.
  const auto radioGroup = [this, page](const char* name, const char* title, const std::vector<const char*>& items,
                                       bool translated = true) {
    auto* group = Texted(name, title, new QGroupBox(page));
    group->setObjectName(name);
    auto* row = new QHBoxLayout(group);
    // A child of the group box, which is where ExportDelta looks for it.
    auto* buttons = new QButtonGroup(group);
    for (int i = 0; i < int(items.size()); ++i) {
      auto* r = new QRadioButton(QString::fromUtf8(items[std::size_t(i)]), group);
      // Each button gets a key made of the group's name and its place: Sans in the lease control
      // is leaseControlRG.Item0. The model numbers are left untranslated.
      if (translated) Texted((std::string(name) + ".Item" + std::to_string(i)).c_str(), items[std::size_t(i)], r);
      r->setChecked(i == 0);
      // The id is the place in the list and becomes the value in the options, so reordering the
      // captions would change what is written.
      buttons->addButton(r, i);
      row->addWidget(r);
    }
    PageLayout(page)->addWidget(group);
  };
  // The model is not written into the file.
  radioGroup("ModelRG", "Modèle", {"100", "110", "200"}, false);
  auto* doubles = Texted("LissesdoubleCB", "Lisses doubles", new QCheckBox(page));
  doubles->setObjectName("LissesdoubleCB");
  PageLayout(page)->addWidget(doubles);
  auto* form = new QFormLayout;
  auto* speed = new QSpinBox(page);
  speed->setObjectName("MaxSpeed");
  speed->setRange(40, 200);
  speed->setValue(140);
  auto* advance = new QSpinBox(page);
  advance->setObjectName("AvanceCadres");
  advance->setRange(1, 10);
  advance->setValue(2);
  form->addRow(TextLabel("MaxSpeedLabel", "Vitesse max : ", page), speed);
  form->addRow(TextLabel("AvanceCadresLabel", "Avance cadres (mm) : ", page), advance);
  PageLayout(page)->addLayout(form);
  radioGroup("leaseControlRG", "Lease control", {"Sans", "Avec", "Externe"});
  radioGroup("SelvedgePositionDelta", "Position des lisieres", {"Coté Peigne", "Coté Chaine"});
  auto* wires = new QFormLayout;
  auto* wire1 = new QLineEdit("1234", page);
  wire1->setObjectName("DropWire1Edit");
  auto* wire2 = new QLineEdit("1234", page);
  wire2->setObjectName("DropWire2Edit");
  wires->addRow(TextLabel("DropWire1Label", "Sequence lamelles 1", page), wire1);
  wires->addRow(TextLabel("DropWire2Label", "Sequence lamelles 2", page), wire2);
  PageLayout(page)->addLayout(wires);
  AddButton(page, "Delta200Btn", "Exporter", &TMachineForm::ExportDelta);
  PageLayout(page)->addStretch();
  return page;
}

QWidget* TMachineForm::BuildVegaPage() {
  QWidget* page = NewPage("PageVega");
  // Both Vega exports read their controls from this page by object name.
  vegaPage_ = page;
  auto* form = new QFormLayout;
  auto* wires = new QSpinBox(page);
  wires->setObjectName("DropWireEdit");
  wires->setRange(0, 99);
  wires->setValue(6);
  auto* thickness = new QDoubleSpinBox(page);
  thickness->setObjectName("EpaisseurEdit");
  thickness->setRange(0, 10);
  thickness->setDecimals(2);
  thickness->setSingleStep(0.1);
  thickness->setValue(0.4);
  form->addRow(TextLabel("DropWireLabel", "Nombre de casse-chaine :", page), wires);
  form->addRow(TextLabel("EpaisseurLabel", "Epaisseur des lamelles (mm) :", page), thickness);
  PageLayout(page)->addLayout(form);
  auto* doubleReed = Texted("doubleReed", "Use Double Reed", new QCheckBox(page));
  doubleReed->setObjectName("doubleReed");
  auto* duplex = Texted("DupplexHeddles", "Use Dupplex Heddles", new QCheckBox(page));
  duplex->setObjectName("DupplexHeddles");
  PageLayout(page)->addWidget(doubleReed);
  PageLayout(page)->addWidget(duplex);
  AddButton(page, "VEGAKLBtn", "VEGA-KL", &TMachineForm::ExportVegaKL);
  AddButton(page, "SuperVegaBtn", "SUPERVEGA", &TMachineForm::ExportSuperVega);
  PageLayout(page)->addStretch();
  return page;
}

// 0 the SW550 warper, 1 the SL8900 loom, 2 the SF2 file.
QWidget* TMachineForm::BuildCciPages(int which) {
  // The same number picks the page name and the slot in cciPages_, from which the three CCI
  // exports fetch their controls. It has to be 0, 1 or 2.
  static const char* const names[] = {"PageCCIWarper", "PageCCILoom", "PageCCISF2"};
  QWidget* page = NewPage(names[which]);
  cciPages_[which] = page;
  if (which == 1) {
    PageLayout(page)->addWidget(TextLabel("CommentLabel", "Commentaire", page));
    auto* memo = new QPlainTextEdit("ZELMORA INC.", page);
    memo->setObjectName("CCILoomMemo");
    PageLayout(page)->addWidget(memo);
    AddButton(page, "CCILoomBtn", "Exporter", &TMachineForm::ExportCciLoom);
    // Returns before the beam box, which the loom file does not take, and without a stretch, so
    // the comment field fills the page.
    return page;
  }
  auto* form = new QFormLayout;
  auto* beam = new QSpinBox(page);
  beam->setObjectName(which == 0 ? "rouleauEdit" : "roulSF2");
  // Counted from 1 for the user and from 0 by the writers: the exports pass the value less one, so
  // beam 1 is written as 0.
  beam->setRange(1, BeamCount);
  beam->setValue(1);
  form->addRow(TextLabel(which == 0 ? "rouleauLabel" : "roulSF2Label", "Rouleau", page), beam);
  PageLayout(page)->addLayout(form);
  if (which == 0) AddButton(page, "CCIWarperBtn", "Exporter", &TMachineForm::ExportCciWarper);
  else AddButton(page, "CCISF2ExportBtn", "Exporter", &TMachineForm::ExportCciSf2);
  PageLayout(page)->addStretch();
  return page;
}

// Keeps the mode and the page in step. The card name is shown for the DS format only and the
// import is open for PAS-2000 only.
void TMachineForm::SetSulzerPasMode(bool on) {
  SulzerPasMode = on;
  openPas2000_->setEnabled(on);
  sulzerNameLabel_->setVisible(!on);
  sulzerName_->setVisible(!on);
}

// The loom type chosen in the list matters for reading as well, so it has to be set before the
// import.
void TMachineForm::ImportStaubli() {
  const std::string file = AskFile("Staübli 1858-III|*.db1", "db1", false);
  if (!file.empty()) ReadStaubliDB1File(file, dm_, loomType1858_->currentRow());
}

void TMachineForm::ExportStaubli1858() {
  // Both questions come before the file dialog, so a No ends the export before a file has been
  // named. The other exports keep this order.
  if (!ConfirmCardRepeat()) return;
  if (!ConfirmShaftCount()) return;
  const std::string file = AskFile("Staübli 1858-III|*.db1", "db1", true);
  const auto c = CardRepeatChoice();
  if (!file.empty())
    WriteStaubliDB1File(file, dm_.Doc(), WeftRepeatFlag(c), ShaftCount(), loomType1858_->currentRow(), PegPlanFlag(c));
}

void TMachineForm::SendToHandheld() {
  if (!ConfirmCardRepeat()) return;
  if (!ConfirmShaftCount()) return;
  // A suggestion the user may change; cancelling the question sends nothing. The typed name is
  // UTF-8 and is turned into Latin-1 below, where é takes one byte instead of two.
  std::string name = "WEAVE1";
  if (!UI().InputQuery(FormText(MachineTable, "WeaveNameTitle", "Nom de l'armure"), FormText(MachineTable, "NomSulzer", "Nom : "), name)) return;
  // The terminal shows one byte per character.
  const std::string bytes = QString::fromStdString(name).toLatin1().toStdString();
  const auto c = CardRepeatChoice();
  // No file is involved: the weave goes straight to the terminal, with the same repeat flags and
  // shaft count a file would get.
  SendWeaveToHandheld(this, handheldLamps_, dm_.Doc(), bytes, WeftRepeatFlag(c), ShaftCount(), loomType1859_->currentRow(),
                      PegPlanFlag(c));
}

// Gets the data module rather than the document alone, because the weave comes in here instead of
// going out.
void TMachineForm::ReceiveFromHandheld() { ReceiveWeaveFromHandheld(this, handheldLamps_, dm_, loomType1859_->currentRow()); }

void TMachineForm::ExportPcs() {
  // No question comes first, as this writer takes neither a card repeat nor a shaft count.
  const std::string file = AskFile("PICANOL PCS Design|*.ptn", "ptn", true);
  if (!file.empty()) WritePicanolPcsFile(file, dm_.Doc());
}

void TMachineForm::ExportPatternEditor() {
  if (!ConfirmShaftCount()) return;
  const std::string file = AskFile("Pattern Editor File|*.des", "des", true);
  if (!file.empty())
    WritePatternEditorFile(file, dm_.Doc(), ShaftCount(), peMachineType_->currentText().toStdString(),
                           peName_->text().toStdString(), peId_->text().toStdString(), peMachineType_->currentIndex());
}

// The name comes from the page, typed or put there by the browse button, so no file dialog opens
// here. It is trimmed and passed on as it is, even when empty, together with the DoTech folder.
void TMachineForm::ExportDotech() {
  if (!ConfirmCardRepeat()) return;
  const auto c = CardRepeatChoice();
  WriteDotechFiles(dotechName_->text().trimmed().toStdString(), dm_.Settings.DotechFolder, dm_.Doc(), WeftRepeatFlag(c),
                   PegPlanFlag(c));
}

void TMachineForm::ExportDoStyle() {
  const std::string file = AskFile("DORNIER DOSTYLE|*.DST", "DST", true);
  if (!file.empty()) WriteDoStyleFile(file, dm_.Doc());
}

void TMachineForm::ExportDoWeave() {
  if (!ConfirmCardRepeat()) return;
  if (!ConfirmShaftCount()) return;
  const std::string file = AskFile("DoWeave Pattern file|*.des", "des", true);
  const auto c = CardRepeatChoice();
  if (!file.empty()) WriteDoWeaveFile(file, dm_.Doc(), WeftRepeatFlag(c), ShaftCount(), PegPlanFlag(c));
}

void TMachineForm::ExportG6300() {
  if (!ConfirmCardRepeat()) return;
  if (!ConfirmShaftCount()) return;
  const std::string file = AskFile("G6300 Pattern file|*.arm", "arm", true);
  const auto c = CardRepeatChoice();
  // The peg plan flag stands before the weft flag here, the reverse of WriteDoWeaveFile and
  // WriteVamatexPidFile. The two CCI writers that take both flags follow this order too.
  if (!file.empty()) WriteG6300File(file, dm_.Doc(), ShaftCount(), PegPlanFlag(c), WeftRepeatFlag(c));
}

void TMachineForm::ExportSulzerDS() {
  if (!ConfirmCardRepeat()) return;
  if (!ConfirmShaftCount()) return;
  // The mode chosen in the side bar decides the filter and whether the extension added to a bare
  // name is ds or DS; the writer gets the same mode.
  const std::string file = SulzerPasMode ? AskFile("Sulzer PAS-2000|*.ds", "ds", true)
                                         : AskFile("Sulzer Memory Card Reader|*.DS", "DS", true);
  const auto c = CardRepeatChoice();
  // May be null when no button is checked; G6200, the one marked at the start, is then used.
  const QAbstractButton* loom = sulzerLoom_->checkedButton();
  if (!file.empty())
    WriteSulzerDSFile(file, dm_.Doc(), WeftRepeatFlag(c), sulzerName_->text().toStdString(),
                      loom ? loom->text().toStdString() : "G6200", ShaftCount(), SulzerPasMode, PegPlanFlag(c));
}

void TMachineForm::ImportPas2000() {
  const std::string file = AskFile("Sulzer PAS2000|*.pat", "pat", false);
  if (!file.empty()) ImportPas2000File(file, dm_);
}

void TMachineForm::ExportPid() {
  if (!ConfirmCardRepeat()) return;
  if (!ConfirmShaftCount()) return;
  const std::string file = AskFile("Vamatex PID file format|*.pid", "pid", true);
  const auto c = CardRepeatChoice();
  if (!file.empty()) WriteVamatexPidFile(file, dm_.Doc(), WeftRepeatFlag(c), ShaftCount(), PegPlanFlag(c));
}

void TMachineForm::ExportPiw() {
  if (!ConfirmCardRepeat()) return;
  const std::string file = AskFile("Vamatex PIW file format|*.piw", "piw", true);
  const auto c = CardRepeatChoice();
  if (!file.empty()) WriteVamatexPiwFile(file, dm_.Doc(), WeftRepeatFlag(c), PegPlanFlag(c));
}

void TMachineForm::ExportDelta() {
  const std::string file = AskFile("Staubli Delta file format|*.DAT", "DAT", true);
  if (file.empty()) return;
  // Gives the place of the checked button: Externe in the lease control is 2. A missing group or a
  // group with nothing checked (id -1) counts as 0, the first item.
  const auto checked = [this](const char* group) {
    const auto* box = deltaPage_->findChild<QGroupBox*>(group);
    const auto* buttons = box ? box->findChild<QButtonGroup*>() : nullptr;
    return buttons ? std::max(buttons->checkedId(), 0) : 0;
  };
  TDeltaOptions o;
  // Unlike the groups above, these controls are used without a test, so BuildDeltaPage has to
  // create each under exactly this name.
  o.DoubleHeddles = deltaPage_->findChild<QCheckBox*>("LissesdoubleCB")->isChecked();
  o.DropWire1 = deltaPage_->findChild<QLineEdit*>("DropWire1Edit")->text().toStdString();
  o.DropWire2 = deltaPage_->findChild<QLineEdit*>("DropWire2Edit")->text().toStdString();
  o.SelvedgePosition = checked("SelvedgePositionDelta");
  o.LeaseControl = checked("leaseControlRG");
  // The options take speed and advance as text. The boxes have no prefix or suffix, so the text is
  // the bare number.
  o.ShaftAdvance = deltaPage_->findChild<QSpinBox*>("AvanceCadres")->text().toStdString();
  o.MaxSpeed = deltaPage_->findChild<QSpinBox*>("MaxSpeed")->text().toStdString();
  // Empty where the environment has no USER variable.
  o.UserName = qEnvironmentVariable("USER").toStdString();
  WriteDeltaFile(file, dm_, o);
}

void TMachineForm::ExportMuload() {
  if (!ConfirmShaftCount()) return;
  const std::string file = AskFile("Muload UPT File|*.UPT|Bonas EP file For Müload 2|*.EP", "UPT", true);
  if (file.empty()) return;
  std::string ext = ExtractFileExt(file);
  // Lower case makes .UPT and .upt choose the same writer. The cast is needed because tolower is
  // undefined for negative values, which a plain char of an accented letter can have.
  for (auto& ch : ext) ch = char(std::tolower(static_cast<unsigned char>(ch)));
  // The extension of the file decides the format, not the filter picked in the dialog. A name
  // typed without one arrives as .UPT, because AskFile adds it; any other extension writes nothing
  // and shows the message below.
  if (ext == ".ep") WriteBonasEpFiles(file, dm_.Doc(), ShaftCount());
  else if (ext == ".upt") WriteMuloadUptFile(file, dm_.Doc(), ShaftCount());
  else {
    std::string text = FormText(MachineTable, "MuloadExtension",
                                "Les fichiers Müload 2 finissent par .UPT ou .EP : rien n'a été écrit dans %1");
    // Done by hand because PutNumbers only takes numbers. One replacement is enough, and the
    // inserted path is not searched again.
    if (const auto at = text.find("%1"); at != std::string::npos) text.replace(at, 2, file);
    UI().ShowMessage(text, TMsgKind::Error);
  }
}

void TMachineForm::ExportVegaKL() {
  const std::string file = AskFile("VEGA-KL file|*.vif", "vif", true);
  // The count of drop wires goes out as text, taken from the box that ExportSuperVega reads too.
  if (!file.empty()) WriteVegaKLFile(file, dm_, vegaPage_->findChild<QSpinBox*>("DropWireEdit")->text().toStdString());
}

void TMachineForm::ExportSuperVega() {
  const std::string file = AskFile("SuperVega file|*.SVI", "SVI", true);
  if (file.empty()) return;
  // The thickness is passed as a number, the drop wires as text; both come from the page shared
  // with the VEGA-KL.
  WriteSuperVegaFile(file, dm_, vegaPage_->findChild<QCheckBox*>("doubleReed")->isChecked(),
                     vegaPage_->findChild<QDoubleSpinBox*>("EpaisseurEdit")->value(),
                     vegaPage_->findChild<QSpinBox*>("DropWireEdit")->text().toStdString(),
                     vegaPage_->findChild<QCheckBox*>("DupplexHeddles")->isChecked());
}

void TMachineForm::ExportCciWarper() {
  if (!ConfirmCardRepeat()) return;
  const std::string file = AskFile("Design pattern file format|*.sf2", "sf2", true);
  const auto c = CardRepeatChoice();
  if (!file.empty())
    WriteCciWarperFile(file, dm_.Doc(), cciPages_[0]->findChild<QSpinBox*>("rouleauEdit")->value() - 1, PegPlanFlag(c),
                       WeftRepeatFlag(c));
}

void TMachineForm::ExportCciLoom() {
  if (!ConfirmCardRepeat()) return;
  const std::string file = AskFile("Dobbytronic file format|*.slf", "slf", true);
  if (file.empty()) return;
  std::vector<std::string> lines;
  const QString text = cciPages_[1]->findChild<QPlainTextEdit*>("CCILoomMemo")->toPlainText();
  // An empty field has to give no lines at all, while splitting an empty text would give one empty
  // line. Blank lines between others are kept: A, a blank and B make three.
  if (!text.isEmpty())
    for (const QString& line : text.split('\n')) lines.push_back(line.toStdString());
  const auto c = CardRepeatChoice();
  WriteCciLoomFile(file, dm_.Doc(), lines, PegPlanFlag(c), WeftRepeatFlag(c));
}

void TMachineForm::ExportCciSf2() {
  const std::string file = AskFile("CCI file format|*.sf2", "sf2", true);
  // The beam is again passed counted from 0. The card repeat is not asked about, since this file
  // takes none.
  if (!file.empty()) WriteCciSf2File(file, dm_.Doc(), cciPages_[2]->findChild<QSpinBox*>("roulSF2")->value() - 1);
}
