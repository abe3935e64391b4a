// The file walk runs on its own thread when the program may use more than
// one; its folder and match notices are queued to this window in the order
// they came, so the view and the status bar are touched only here.
#include "catalogue/ui/SearchF.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <chrono>

#include "catalogue/ui/XPThumbsView.h"
#include "document/DM.h"
#include "document/MainWindowHooks.h"
#include "platform/Files.h"
#include "platform/Translation.h"

TSearchForm* SearchForm = nullptr;

namespace {

constexpr const char* SearchFormName = "SearchForm";

// Cut to 32 bits, the count wraps after about 49.7 days, so times may only be compared by unsigned
// 32-bit subtraction, as SearchFinished does.
std::uint32_t TickCount() {
  using namespace std::chrono;
  return std::uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// "%d", "%d" and "%.3f" of a translated text filled in turn; the text is
// data, never a format string.
std::string FillSummary(std::string text, int folders, int files, double seconds) {
  // Replaces the first match only, so the order of the calls decides which number goes where: once
  // the folders have taken the first "%d", the files find the second. "%d / %d / %.3f" with 3, 12
  // and 1.5 becomes "3 / 12 / 1.500". A tag the translation lacks is skipped.
  auto put = [&text](const std::string& tag, const std::string& value) {
    const auto at = text.find(tag);
    if (at != std::string::npos) text.replace(at, tag.size(), value);
  };
  put("%d", std::to_string(folders));
  put("%d", std::to_string(files));
  char s[32];
  std::snprintf(s, sizeof s, "%.3f", seconds);
  put("%.3f", s);
  return text;
}

// The label is made without text; Translate finds it again by this object name, so the names here
// and there must match.
QLabel* Label(const char* name) {
  auto* l = new QLabel;
  l->setObjectName(name);
  return l;
}

// Whole days since 30 December 1899, the zero of TDateTime: 1 January 1900 gives 2.
TDateTime DateValue(const QDate& d) { return double(QDate(1899, 12, 30).daysTo(d)); }
// A fraction of a day of 86,400,000 milliseconds: 06:00 is 21,600,000 of them and gives 0.25. It
// can therefore be added to a DateValue.
TDateTime TimeValue(const QTime& t) { return t.msecsSinceStartOfDay() / 86400000.0; }

}  // namespace

TSearchForm::TSearchForm(TDM& dm, QWidget* parent) : QWidget(parent), dm_(dm) {
  setObjectName("SearchForm");
  setMinimumSize(420, 220);
  resize(628, 555);
  auto* root = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  root->addLayout(top);
  Tabs = new QTabWidget(this);
  top->addWidget(Tabs, 1);

  auto* names = new QWidget;
  auto* nf = new QFormLayout(names);
  Filename = new QLineEdit;
  Phrase = new QLineEdit;
  WholeWord = new QCheckBox;
  IgnoreCase = new QCheckBox;
  IgnoreCase->setChecked(true);
  Location = new QLineEdit(QString::fromStdString(dm.Settings.DefaultYarnFolder));
  Subfolders = new QCheckBox;
  Subfolders->setChecked(true);
  BrowseButton = new QPushButton;
  auto* where = new QHBoxLayout;
  where->addWidget(Location, 1);
  where->addWidget(BrowseButton);
  auto* words = new QHBoxLayout;
  words->addWidget(WholeWord);
  words->addWidget(IgnoreCase);
  nf->addRow(Label("FilenameLabel"), Filename);
  nf->addRow(Label("PhraseLabel"), Phrase);
  nf->addRow(new QLabel, words);
  nf->addRow(Label("LocationLabel"), where);
  nf->addRow(new QLabel, Subfolders);
  Tabs->addTab(names, "");

  auto* dates = new QWidget;
  auto* dg = new QGridLayout(dates);
  DateRangeChoice = new QComboBox;
  // Three blank entries hold the places until Translate sets their texts. Their order is fixed by
  // the switch in FindButtonClick: created, modified, accessed.
  DateRangeChoice->addItems({"", "", ""});
  AD = new QCheckBox;
  AT = new QCheckBox;
  BD = new QCheckBox;
  BT = new QCheckBox;
  AfterDate = new QDateEdit(QDate::currentDate());
  BeforeDate = new QDateEdit(QDate::currentDate());
  AfterTime = new QTimeEdit(QTime::currentTime());
  BeforeTime = new QTimeEdit(QTime::currentTime());
  for (QWidget* w : std::initializer_list<QWidget*>{AfterDate, BeforeDate, AfterTime, BeforeTime}) w->setEnabled(false);
  dg->addWidget(DateRangeChoice, 0, 0, 1, 2);
  dg->addWidget(AD, 1, 0);
  dg->addWidget(AfterDate, 1, 1);
  dg->addWidget(AT, 2, 0);
  dg->addWidget(AfterTime, 2, 1);
  dg->addWidget(BD, 3, 0);
  dg->addWidget(BeforeDate, 3, 1);
  dg->addWidget(BT, 4, 0);
  dg->addWidget(BeforeTime, 4, 1);
  connect(AD, &QCheckBox::toggled, AfterDate, &QWidget::setEnabled);
  connect(AT, &QCheckBox::toggled, AfterTime, &QWidget::setEnabled);
  connect(BD, &QCheckBox::toggled, BeforeDate, &QWidget::setEnabled);
  connect(BT, &QCheckBox::toggled, BeforeTime, &QWidget::setEnabled);
  Tabs->addTab(dates, "");

  // The attributes stand in two columns and the long exact-match choice
  // under both boxes, so that the page is neither taller nor wider than the
  // window's opening size leaves it in any language.
  auto* advanced = new QWidget;
  auto* av = new QGridLayout(advanced);
  auto* attrs = new QGroupBox;
  attrs->setObjectName("AttrGroup");
  auto* ag = new QGridLayout(attrs);
  Archive = new QCheckBox;
  Readonly = new QCheckBox;
  Hidden = new QCheckBox;
  System = new QCheckBox;
  Directory = new QCheckBox;
  for (QCheckBox* b : {Archive, Readonly, Hidden, System}) b->setChecked(true);
  ExactAttr = new QCheckBox;
  int at = 0;
  // Fills the grid downwards, three to a column: positions 0 to 2 take rows 0 to 2 of column 0,
  // and positions 3 and 4 take rows 0 and 1 of column 1.
  for (QCheckBox* b : {Archive, Readonly, Hidden, System, Directory}) ag->addWidget(b, at % 3, at / 3), ++at;
  auto* size = new QGroupBox;
  size->setObjectName("SizeGroup");
  auto* sf = new QFormLayout(size);
  SizeMin = new QSpinBox;
  SizeMax = new QSpinBox;
  for (QSpinBox* s : {SizeMin, SizeMax}) {
    s->setRange(0, 32767);
    s->setSuffix(" KB");
  }
  sf->addRow(Label("SizeMinLabel"), SizeMin);
  sf->addRow(Label("SizeMaxLabel"), SizeMax);
  av->addWidget(attrs, 0, 0);
  av->addWidget(size, 0, 1);
  av->addWidget(ExactAttr, 1, 0, 1, 2);
  av->setRowStretch(2, 1);
  Tabs->addTab(advanced, "");

  auto* buttons = new QVBoxLayout;
  FindButton = new QPushButton;
  StopButton = new QPushButton;
  StopButton->setEnabled(false);
  ClearBtn = new QPushButton;
  Animate = new QLabel;
  Animate->setVisible(false);
  buttons->addWidget(FindButton);
  buttons->addWidget(StopButton);
  buttons->addWidget(ClearBtn);
  buttons->addWidget(Animate);
  buttons->addStretch();
  top->addLayout(buttons);

  ieThumb = new TXPThumbsView(this);
  // Room for one row of thumbnails: the window opens with more.
  ieThumb->setMinimumHeight(200);
  ieThumb->SetFilter("zqf");
  ieThumb->SetThumbSizeW(124);
  ieThumb->SetThumbSizeH(124);
  ieThumb->RenderStyle = rsTBXFrame;
  ieThumb->BackStyle = bsTiled;
  ieThumb->ThbFrameOffset = 6;
  ieThumb->ThbBorderOffset = 15;
  ieThumb->ThbOffset = 30;
  ieThumb->SetViewNormal(TViewNormalOpt{noFileName, noExtension, noFileSize});
  ieThumb->SetViewDetail(TViewDetailOpt{doFileName, doExtension, doImageSize, doFileSize, doFileDate});
  ieThumb->DateFormat = "dd/mm/yyyy hh:nn";
  ieThumb->SetOptions(TThumbViewOptions{toCanFocused, toSmartUpdate, toFolders});
  // The reading touches only its arguments and the file: it runs on the builder thread.
  ieThumb->OnGetImage = [](ThumbThread&, TThumbPicture& image, const std::string& fname, std::string& comment,
                           TDateTime& date, int&, int&) { ReadFabricSearchPreview(fname, image, comment, date); };
  ieThumb->OnDblClick = [this](TXPThumbsView&) { OpenSelected(); };
  root->addWidget(ieThumb, 1);

  connect(FindButton, &QPushButton::clicked, this, [this] { FindButtonClick(); });
  connect(StopButton, &QPushButton::clicked, this, [this] { StopButtonClick(); });
  connect(ClearBtn, &QPushButton::clicked, this, [this] { ieThumb->Clear(); });
  connect(BrowseButton, &QPushButton::clicked, this, [this] { BrowseButtonClick(); });

  // Both values start afresh with each search, and SearchFinished turns them into the summary's
  // folder count and duration.
  find_.OnSearchBegin = [this] {
    folders_ = 0;
    startTick_ = TickCount();
  };
  find_.OnFolderChange = [this](const std::string& folder) {
    // A threaded walk calls this outside the window's thread, where widgets and folders_ must not
    // be touched. The queued call moves the work over and holds its own copy of the folder, since
    // the reference may be gone by the time it runs.
    if (find_.Threaded) {
      QMetaObject::invokeMethod(this, [this, folder] {
        ++folders_;
        MainWindowHooks().SetStatusText(1, folder);
      }, Qt::QueuedConnection);
      return;
    }
    ++folders_;
    MainWindowHooks().SetStatusText(1, folder);
    // Without a thread the walk occupies the window's own thread, so pending events are handled at
    // each folder; this lets a click on Stop get through.
    MainWindowHooks().ProcessEvents();
  };
  find_.OnFileMatch = [this](const std::string& folder, const std::string& name) {
    // The two parts are joined as they are, so folder has to end with its separator.
    const std::string path = folder + name;
    if (find_.Threaded) QMetaObject::invokeMethod(this, [this, path] { ieThumb->AddFile(path); }, Qt::QueuedConnection);
    else ieThumb->AddFile(path);
  };
  // The threaded finish is queued behind the folder and match notices already sent, so
  // SearchFinished sees the full counts.
  find_.OnSearchFinish = [this] {
    if (find_.Threaded) QMetaObject::invokeMethod(this, [this] { SearchFinished(); }, Qt::QueuedConnection);
    else SearchFinished();
  };
  AskFolder = [this](const std::string& caption, const std::string& start) -> std::optional<std::string> {
    const QString chosen = QFileDialog::getExistingDirectory(this, QString::fromStdString(caption),
                                                             QString::fromStdString(start));
    if (chosen.isEmpty()) return std::nullopt;
    return chosen.toStdString();
  };
  // Attached last because Translate writes to the widgets built above and looks some of them up by
  // name. The returned value is what the destructor needs to detach it.
  translator_ = TTranslationStore::Instance().AttachTranslator([this](int language) { Translate(language); });
}

TSearchForm::~TSearchForm() {
  // The attached function holds this window's pointer, so the store must let go of it before the
  // window is gone.
  TTranslationStore::Instance().DetachTranslator(translator_);
  find_.OnFolderChange = nullptr;
  find_.OnFileMatch = nullptr;
  find_.OnSearchFinish = nullptr;
  find_.Abort();
  // The walk's thread uses find_, a member of this window, and has to end before the members are
  // destroyed. Calls still queued for the window are discarded by Qt along with it.
  find_.Join();
  if (SearchForm == this) SearchForm = nullptr;
}

void TSearchForm::Translate(int language) {
  // Language 1 selects the French texts, any other number the English ones.
  const bool fr = language == 1;
  auto t = [fr](const char* french, const char* english) { return QString::fromUtf8(fr ? french : english); };
  setWindowTitle(t("Recherche de Tissus", "Find fabric"));
  // The doubled ampersand shows as a single one; alone it would mark a shortcut letter.
  Tabs->setTabText(0, t("Nom et lieu", "Name && Location"));
  Tabs->setTabText(1, t("Date", "Date"));
  Tabs->setTabText(2, t("Advancé", "Advanced"));
  auto label = [this](const char* name) { return findChild<QLabel*>(name); };
  label("FilenameLabel")->setText(t("&Nom de fichier :", "File&name:"));
  label("PhraseLabel")->setText(t("&Contenant le Texte :", "&Containing Text:"));
  label("LocationLabel")->setText(t("&Lieu:", "&Location:"));
  WholeWord->setText(t("&Mot entier", "&Whole Word"));
  IgnoreCase->setText(t("&Insensible à la casse", "C&ase Insensitive"));
  Subfolders->setText(t("&Inclure sous-dossiers", "&Include subfolders"));
  BrowseButton->setText(t("&Parcourir...", "&Browse..."));
  // The choice is put back after the texts change, and an index of -1, meaning none, becomes the
  // first entry.
  const int choice = DateRangeChoice->currentIndex();
  DateRangeChoice->setItemText(0, t("Chercher les fichiers &Créé", "Find files &Created"));
  DateRangeChoice->setItemText(1, t("Chercher les fichiers &Modifié", "Find files &Modified"));
  DateRangeChoice->setItemText(2, t("Chercher les fichiers &Accédé", "Find files &Accessed"));
  DateRangeChoice->setCurrentIndex(std::max(0, choice));
  AD->setText(t("Après la Date:", "After Date:"));
  AT->setText(t("Après l'Heure:", "After Time:"));
  BD->setText(t("Avant la Date:", "Before Date:"));
  BT->setText(t("Avant l'Heure:", "Before Time:"));
  findChild<QGroupBox*>("AttrGroup")->setTitle(t("Attributs ", "Attributes "));
  findChild<QGroupBox*>("SizeGroup")->setTitle(t("Taille", "Size"));
  Archive->setText(t("&Archive", "&Archive"));
  Readonly->setText(t("&Lecture seule", "&Read-only"));
  Hidden->setText(t("&Caché", "&Hidden"));
  System->setText(t("Sys&tème", "Sys&tem"));
  Directory->setText(t("&Répertoire", "&Directory"));
  ExactAttr->setText(t("Sélectionner les fichier seulement si les attributs correspondent &exactement",
                       "Select files only if attribute &exactly match"));
  label("SizeMinLabel")->setText(t("Au &Moins:", "At &Least:"));
  label("SizeMaxLabel")->setText(t("Au &Plus:", "At &Most:"));
  // The labels' letters lead to their fields.
  label("FilenameLabel")->setBuddy(Filename);
  label("PhraseLabel")->setBuddy(Phrase);
  label("LocationLabel")->setBuddy(Location);
  label("SizeMinLabel")->setBuddy(SizeMin);
  label("SizeMaxLabel")->setBuddy(SizeMax);
  FindButton->setText(t("&Chercher", "&Find"));
  StopButton->setText(t("&Arrêter", "&Stop"));
  ClearBtn->setText(t("Effacer", "Clear"));
  Animate->setText(t("Recherche...", "Searching..."));
}

// Gathers the three tabs into find_.Criteria and starts the walk; while one is running the click
// does nothing.
void TSearchForm::FindButtonClick() {
  if (find_.Busy()) return;
  // The last walk is over, but its thread may still have to be joined before find_ is set up
  // again.
  find_.Join();
  find_.Threaded = dm_.Settings.ThreadCount > 1;
  TFindFileCriteria& c = find_.Criteria;
  // Starting from defaults matters for the dates: the switch below fills only one of the three
  // pairs, and the others would otherwise keep the values of an earlier search.
  c = TFindFileCriteria{};
  // The typed text may stand anywhere in the name: "lin" becomes "*lin*.zqf", and an empty field
  // "**.zqf", which leaves the name open and keeps the extension.
  c.FileName = "*" + Filename->text().toStdString() + "*.zqf";
  c.Location = Location->text().toStdString();
  c.Subfolders = Subfolders->isChecked();
  c.Phrase = Phrase->text().toStdString();
  c.IgnoreCase = IgnoreCase->isChecked();
  c.WholeWord = WholeWord->isChecked();
  // Starts at zero and gains one flag for each ticked box; ExactMatch is passed separately and
  // does not change the flags.
  c.Attributes = 0;
  if (Archive->isChecked()) c.Attributes |= faArchive;
  if (Readonly->isChecked()) c.Attributes |= faReadOnly;
  if (Hidden->isChecked()) c.Attributes |= faHidden;
  if (System->isChecked()) c.Attributes |= faSysFile;
  if (Directory->isChecked()) c.Attributes |= faDirectory;
  c.ExactMatch = ExactAttr->isChecked();
  // The fields are in KB and the criteria in bytes: 20 becomes 20480.
  c.Min = std::uint64_t(SizeMin->value()) * 1024;
  c.Max = std::uint64_t(SizeMax->value()) * 1024;
  // Days and day fraction add up to one value: 2 January 1900 at 12:00 gives 3 + 0.5 = 3.5. An
  // unticked box adds 0, so both unticked give 0 and a time without a date stays below 1.
  const TDateTime before = (BD->isChecked() ? DateValue(BeforeDate->date()) : 0) +
                           (BT->isChecked() ? TimeValue(BeforeTime->time()) : 0);
  const TDateTime after = (AD->isChecked() ? DateValue(AfterDate->date()) : 0) +
                          (AT->isChecked() ? TimeValue(AfterTime->time()) : 0);
  switch (DateRangeChoice->currentIndex()) {
    case 0: c.CreatedBefore = before; c.CreatedAfter = after; break;
    case 1: c.ModifiedBefore = before; c.ModifiedAfter = after; break;
    case 2: c.AccessedBefore = before; c.AccessedAfter = after; break;
    default: break;
  }
  // The buttons change before the walk starts, and the events are handled at once so that the
  // change shows even if the walk then keeps this thread busy.
  FindButton->setEnabled(false);
  StopButton->setEnabled(true);
  Animate->setVisible(true);
  QCoreApplication::processEvents();
  // Has to stay the last step: without a thread the whole walk runs inside this call, and
  // SearchFinished has already reset the buttons when it returns.
  find_.Execute();
}

void TSearchForm::StopButtonClick() {
  if (!find_.Busy()) return;
  find_.Abort();
  // A threaded walk has ended now; its finish step is still queued.
  QCoreApplication::processEvents();
}

// Runs in the window's thread in both modes, which is why it may touch the widgets directly.
void TSearchForm::SearchFinished() {
  find_.Join();
  // Unsigned subtraction gives the right span even if the count wrapped in between: from
  // 4294967000 to 704 is 296 + 704 = 1000 ms, shown as 1.000.
  const double seconds = double(std::uint32_t(TickCount() - startTick_)) / 1000.0;
  summary_ = FillSummary(TTranslationStore::Instance().Text(SearchFormName, "IDS_0"), folders_,
                         int(ieThumb->Entries().size()), seconds);
  // A stopped search keeps its counts: the IDS_1 text is only put in front of the same summary.
  if (find_.Aborted()) summary_ = TTranslationStore::Instance().Text(SearchFormName, "IDS_1") + summary_;
  MainWindowHooks().SetStatusText(1, summary_);
  Animate->setVisible(false);
  StopButton->setEnabled(false);
  FindButton->setEnabled(true);
  ieThumb->UpdateView();
}

void TSearchForm::OpenSelected() {
  // A copy of the path is taken first, because the events handled below may change the view's
  // selection.
  const std::string file = ieThumb->SelectedFile();
  if (file.empty()) return;
  // A running walk is stopped before the fabric is loaded, and its queued notices, the finish step
  // among them, are handled while the window is still open.
  if (find_.Busy()) {
    find_.Abort();
    QCoreApplication::processEvents();
  }
  dm_.LoadFabricFile(file);
  close();
}

void TSearchForm::BrowseButtonClick() {
  // Several folders have no one folder to start from.
  const std::string start = Location->text().contains(';') ? std::string() : Location->text().toStdString();
  if (!AskFolder) return;
  // When the user cancels there is no folder, and Location keeps its text.
  if (auto folder = AskFolder(TTranslationStore::Instance().Text(SearchFormName, "IDS_2"), start))
    Location->setText(QString::fromStdString(*folder));
}

void TSearchForm::closeEvent(QCloseEvent* e) {
  if (find_.Busy()) {
    find_.Abort();
    QCoreApplication::processEvents();
  }
  // Cleared only after the walk has been stopped and its queued matches handled, so that a late
  // AddFile does not fill the view again.
  ieThumb->Clear();
  // The destructor does the same for a window destroyed without being closed; the comparison in
  // both places leaves the pointer alone if it already names another window.
  if (SearchForm == this) SearchForm = nullptr;
  e->accept();
}
