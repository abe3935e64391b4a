// The widgets of the hook sequence; the letters and their codes are in
// assistants/ClavierJac.
#include "assistants/ui/ClavierJacF.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

#include "assistants/ClavierJac.h"
#include "frame/ActionGuard.h"
#include "frame/FormTranslator.h"

// Set by the constructor; being a QPointer, it turns null by itself when the dialog is destroyed.
QPointer<TClavierJacForm> ClavierJacForm;

namespace {

constexpr const char* ClavierJacFormName = "ClavierJacForm";

QString HookText(const char* key, const char* french) { return QString::fromStdString(FormText(ClavierJacFormName, key, french)); }

}  // namespace

TClavierJacForm::TClavierJacForm(std::vector<std::uint8_t>& hookTypes, QWidget* parent)
    : QDialog(parent), hookTypes_(hookTypes) {
  setObjectName(ClavierJacFormName);
  setWindowTitle(HookText("Caption", "Séquence Crochets"));
  ClavierJacForm = this;
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QToolBar(this);
  bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // The name serves both as translation key and as object name, and Command finds the action by
  // the latter.
  auto add = [&](const char* name, const char* french, void (TClavierJacForm::*handler)()) {
    QAction* a = bar->addAction(HookText(name, french));
    a->setObjectName(name);
    // The handler is captured by value because the parameter is gone once add returns, long before
    // the action is triggered.
    connect(a, &QAction::triggered, this, [this, handler] { RunGuarded([this, handler] { (this->*handler)(); }); });
  };
  add("Getwarpsequence", "Capturer Séquence", &TClavierJacForm::GetwarpsequenceClick);
  add("setwarpsequence", "Injecter Sequence", &TClavierJacForm::setwarpsequenceClick);
  layout->addWidget(bar);
  memo_ = new QPlainTextEdit(this);
  memo_->setObjectName("Memo1");
  memo_->setMinimumSize(420, 160);
  layout->addWidget(memo_);
  // Must come after memo_ is created, since the handler writes into it.
  GetwarpsequenceClick();
}

TClavierJacForm::~TClavierJacForm() = default;

// Returns null when no action has that name.
QAction* TClavierJacForm::Command(const char* name) const { return findChild<QAction*>(name); }

// Replaces the whole memo with the table's current text, so typing that hasn't been injected is
// lost.
void TClavierJacForm::GetwarpsequenceClick() {
  memo_->setPlainText(QString::fromStdString(CaptureHookText(hookTypes_)));
}

// The dialog closes only if InjectHookText returns normally; an exception skips accept, leaving
// the window open with the typed text.
void TClavierJacForm::setwarpsequenceClick() {
  InjectHookText(hookTypes_, memo_->toPlainText().toStdString());
  accept();
}
