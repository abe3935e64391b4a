// The main window's side of the language: which of its texts follow the
// store, and what it does after each change.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDockWidget>
#include <QLabel>
#include <QLayout>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <QTranslator>
#include <memory>

#include "platform/Translation.h"
#include "frame/FormTranslator.h"
#include "frame/LanguageCaptions.h"
#include "frame/RibbonLayout.h"
#include "frame/ui/ApplicationMenu.h"
#include "frame/ui/FineTrackBar.h"
#include "frame/ui/MainActions.h"
#include "shell/ui/MainForm.h"
#include "frame/ui/QtText.h"
#include "frame/ui/Ribbon.h"
#include "frame/ui/RibbonGroup.h"

namespace {

constexpr const char* MainLanguageForm = "MainForm";
constexpr const char* MainLanguageActions = "MainActions";
constexpr int MainLanguageChinese = 8;

QString MainLanguageText(const char* form, const QString& key, const QString& formText) {
  return QString::fromStdString(FormText(form, key.toStdString(), formText.toStdString()));
}

// The locale of a program language number: Qt's own dialogs and buttons
// (file, colour and print dialogs) take their texts from it.
QString MainLanguageLocale(int language) {
  switch (language) {
    case 1: return "fr";
    case 3: return "de";
    case 5: return "es";
    case 7: return "tr";
    case 8: return "zh_CN";
    default: return "en";
  }
}

// While Chinese is shown, every other window takes the font with its glyphs:
// those open now and those that open later, and the main window's documents.
// The ribbon keeps its own font, so that its groups keep their measure.
class TChineseFontFilter : public QObject {
public:
  explicit TChineseFontFilter(QWidget* mainWindow) : mainWindow_(mainWindow) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show)
      if (auto* w = qobject_cast<QWidget*>(watched); w && w->isWindow() && w != mainWindow_) Apply(w);
    return false;
  }
  static void Apply(QWidget* w) {
    if (w->property("chineseFont").toBool()) return;
    w->setFont(TMainForm::InterfaceFont(MainLanguageChinese, QApplication::font(w)));
    w->setProperty("chineseFont", true);
    // The font comes as the window shows, after it was sized and before it
    // is placed: it takes the room its texts need in this font now, not a
    // moment after it was placed for the smaller size.
    if (QLayout* layout = w->layout()) {
      layout->activate();
      w->resize(w->size().expandedTo(w->minimumSizeHint()));
    }
  }
  static void Reset(QWidget* w) {
    if (!w->property("chineseFont").toBool()) return;
    w->setFont(QFont());
    w->setProperty("chineseFont", QVariant());
  }

private:
  QWidget* mainWindow_;
};

void MainFollowChineseFont(TMainForm* form, bool chinese) {
  static std::unique_ptr<TChineseFontFilter> filter;
  QWidget* documents = form->centralWidget();
  if (chinese) {
    if (!filter) {
      filter = std::make_unique<TChineseFontFilter>(form);
      qApp->installEventFilter(filter.get());
    }
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w != form) TChineseFontFilter::Apply(w);
    if (documents) TChineseFontFilter::Apply(documents);
    return;
  }
  filter.reset();
  for (QWidget* w : QApplication::topLevelWidgets()) TChineseFontFilter::Reset(w);
  if (documents) TChineseFontFilter::Reset(documents);
}

// Qt's translations, installed beside ours and switched with them.
void MainLoadQtTranslations(int language) {
  static std::unique_ptr<QTranslator> qtTexts;
  if (qtTexts) QCoreApplication::removeTranslator(qtTexts.get());
  qtTexts = std::make_unique<QTranslator>();
  const QString locale = MainLanguageLocale(language);
  if (qtTexts->load("qt_" + locale, QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
      qtTexts->load("qtbase_" + locale, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(qtTexts.get());
}

}  // namespace

QFont TMainForm::InterfaceFont(int language, const QFont& otherwise) {
  if (language != MainLanguageChinese) return otherwise;
  // The system font has no Chinese glyphs on every desktop; this one has.
  QFont f = otherwise;
  f.setFamilies({"Noto Sans CJK SC"});
  return f;
}

void TMainForm::BuildTranslators() {
  TMainActions& A = *actions_;
  actionTexts_ = std::make_unique<TFormTranslator>(MainLanguageActions);
  auto& store = TTranslationStore::Instance();
  for (QAction* a : A.All()) {
    const TActionEntry* e = A.EntryOf(a);
    // The printer profiles carry the names of their files.
    if (!e || e->List == TActionList::Profile) continue;
    const std::string name(e->Name);
    if (!e->Caption.empty() && store.HasKey(MainLanguageActions, name + ".Caption"))
      actionTexts_->Add(name + ".Caption", std::string(e->Caption), [a](const std::string& t) {
        TMainActions::SetTexts(a, QString::fromStdString(t), a->property("HintText").toString());
      });
    if (!e->Hint.empty() && store.HasKey(MainLanguageActions, name + ".Hint"))
      actionTexts_->Add(name + ".Hint", std::string(e->Hint), [a](const std::string& t) {
        TMainActions::SetTexts(a, a->property("CaptionText").toString(), QString::fromStdString(t));
      });
  }

  formTexts_ = std::make_unique<TFormTranslator>(MainLanguageForm);
  for (const auto& page : RibbonPages()) {
    const QString pageName = Q(page.Name);
    formTexts_->Add(std::string(page.Name) + ".Caption", std::string(page.Caption), [this, pageName](const std::string& t) {
      if (!runtimeCaptions_.contains(pageName)) ribbon_->SetPageCaption(pageName.toStdString(), QString::fromStdString(t));
    });
    for (const auto& group : page.Groups) {
      const QString groupName = Q(group.Name);
      formTexts_->Add(std::string(group.Name) + ".Caption", std::string(group.Caption),
                      [this, groupName](const std::string& t) {
                        if (runtimeCaptions_.contains(groupName)) return;
                        if (auto* g = ribbon_->Group(groupName.toStdString())) g->SetCaption(QString::fromStdString(t));
                      });
      // The captioned controls that carry no action.
      for (const auto& item : group.Items) {
        if (item.Caption.empty()) continue;
        QWidget* control = ribbon_->Control(item.Name);
        if (!control) continue;
        TFormTranslator::TSetter set;
        if (auto* b = qobject_cast<QAbstractButton*>(control)) {
          set = [b](const std::string& t) { b->setText(QString::fromStdString(t)); };
        } else if (auto* bar = qobject_cast<TFineTrackBar*>(control)) {
          set = [bar](const std::string& t) { bar->SetCaption(QString::fromStdString(t)); };
        } else if (item.Kind == TRibbonItemKind::SpinBox) {
          // The spin box's label stands beside it in a box of their own.
          QLabel* label = control->parentWidget() ? control->parentWidget()->findChild<QLabel*>("ribbonFieldLabel") : nullptr;
          set = [control, label](const std::string& t) {
            control->setToolTip(QString::fromStdString(t));
            if (label) label->setText(QString::fromStdString(t));
          };
        } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
          set = [edit](const std::string& t) {
            edit->setToolTip(QString::fromStdString(t));
            edit->setPlaceholderText(QString::fromStdString(t));
          };
        } else {
          set = [control](const std::string& t) { control->setToolTip(QString::fromStdString(t)); };
        }
        formTexts_->Add(std::string(item.Name) + ".Caption", std::string(item.Caption), std::move(set));
      }
    }
  }
  for (QDockWidget* dock : findChildren<QDockWidget*>()) {
    if (dock->objectName().isEmpty()) continue;
    formTexts_->Add(dock->objectName().toStdString() + ".Caption", dock->windowTitle().toStdString(),
                    [dock](const std::string& t) { dock->setWindowTitle(QString::fromStdString(t)); });
  }
  if (auto* finder = findChild<QLineEdit*>("WeaveNameFinder"))
    formTexts_->Add("WeaveNameFinder.TextHint", finder->placeholderText().toStdString(),
                    [finder](const std::string& t) { finder->setPlaceholderText(QString::fromStdString(t)); });
  // The quick-access bar's own menu items.
  for (const char* name : {"Showtoolbarontop1", "Showtoolbarbelow1"})
    if (QAction* a = ribbon_->findChild<QAction*>(name))
      formTexts_->Add(std::string(name) + ".Caption", a->text().toStdString(),
                      [a](const std::string& t) { a->setText(QString::fromStdString(t)); });
  if (dontShowAgain_)
    formTexts_->Add("DontShowAgainCB.Caption", dontShowAgain_->text().toStdString(),
                    [this](const std::string& t) { dontShowAgain_->setText(QString::fromStdString(t)); });
  formTexts_->OnChange = [this](int language) { MainChangeLanguage(language); };

  actionTexts_->Attach();
  formTexts_->Attach();
}

void TMainForm::MainChangeLanguage(int language) {
  MainLoadQtTranslations(language);
  // Fonts: every window, the menus and the status bar take a font with the
  // language's glyphs.
  const bool chinese = language == MainLanguageChinese;
  MainFollowChineseFont(this, chinese);
  for (QMenu* menu : findChildren<QMenu*>()) {
    if (chinese) menu->setFont(InterfaceFont(language, QApplication::font(menu)));
    else menu->setFont(QFont());
  }
  if (TApplicationMenu* appMenu = ribbon_->ApplicationMenu()) {
    if (chinese) appMenu->setFont(InterfaceFont(language, QApplication::font(appMenu)));
    else appMenu->setFont(QFont());
    // The application menu's own texts; its buttons follow their actions.
    appMenu->Retranslate([](const QString& key, const QString& formText) {
      return MainLanguageText(MainLanguageForm, key, formText);
    });
  }
  statusBar()->setFont(InterfaceFont(language, statusFont_));
  // The ribbon's texts change width with the language.
  ribbon_->RemeasureGroups();

  // Without "unicode.txt" the groups and pages keep their translated captions.
  if (!UnicodeCaptions) return;
  for (const auto& row : UnicodeRibbonCaptions()) {
    const QString control = Q(row.Control);
    if (runtimeCaptions_.contains(control)) continue;
    const QString text = MainLanguageText(MainLanguageForm, Q(row.Key), QString());
    if (ribbon_->PageIndex(row.Control) >= 0) ribbon_->SetPageCaption(row.Control, text);
    else if (auto* g = ribbon_->Group(row.Control)) g->SetCaption(text);
  }
}
