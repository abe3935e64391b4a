/*
 * Runs one card transfer at a time with the handheld terminal, from start to finish inside the
 * calling method. Sending a weave first checks and builds the card, then shares the transmit path
 * with callers that already have a card; receiving ends by loading the card into the fabric. Both
 * directions use a THandheldTransfer, which owns the link and the lamps for as long as the call
 * lasts. Failures are shown to the user and come back as false.
 */
#include "production/ui/HandheldLink.h"

#include <QApplication>
#include <QLabel>
#include <exception>
#include <memory>

#include "document/DM.h"
#include "platform/UserInterface.h"
#include "production/CardRepeat.h"
#include "production/LoomFileOutput.h"
#include "production/PocketStaubli.h"
#include "production/ui/ComPortSetupF.h"
#include "frame/FormTranslator.h"

namespace {

std::function<void(TPocketStaubli&)>& HandheldLinkSetup() {
  static std::function<void(TPocketStaubli&)> setup;
  return setup;
}

// A caller may leave out any of the four labels; null ones are passed over.
void ShowHandheldLamps(const THandheldLamps& l, bool shown) {
  for (QLabel* w : {l.Tx, l.Rx, l.TxLabel, l.RxLabel})
    if (w) w->setVisible(shown);
}

// The link, its setup dialog and the lamps for the life of one transfer.
struct THandheldTransfer {
  THandheldTransfer(QWidget* parent, const THandheldLamps& lamps) : Lamps(lamps) {
    if (auto& setup = HandheldLinkSetup()) setup(Link);
    // The transfer goes on however the dialog closes.
    TComPortSetupForm::Execute(Link.Port, parent);
    // The lights are attached to the port only after the setup dialog has returned.
    Lights = std::make_unique<TComPortLights>(Link.Port, nullptr, lamps.Rx, lamps.Tx);
    ShowHandheldLamps(lamps, true);
    // Lets the lamps appear before the transfer occupies this thread. User input is held back, so
    // a click cannot start a second transfer here.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  ~THandheldTransfer() {
    // The lights are given this link's port and the lamp labels, so they go first, before the
    // labels are hidden and the link is destroyed.
    Lights.reset();
    ShowHandheldLamps(Lamps, false);
  }
  THandheldLamps Lamps;
  TPocketStaubli Link;
  std::unique_ptr<TComPortLights> Lights;
};

}  // namespace

void SetHandheldLinkSetup(std::function<void(TPocketStaubli&)> setup) { HandheldLinkSetup() = std::move(setup); }

bool SendWeaveToHandheld(QWidget* parent, const THandheldLamps& lamps, const TFabricDocument& d,
                         const std::string& weaveName, bool weftRepeatFlag, int shaftCount, int loomType,
                         bool pegPlanFlag) {
  // The card starts every weft colour's mixer sequence afresh.
  const std::int64_t picks = CardRepeatPicks(d, weftRepeatFlag, pegPlanFlag);
  // The terminal takes the DB1 file's records and its 16-bit pick count: the same cards are refused.
  if (!RunLoomStep([&] {
        CheckPickCount(picks, MaxPicks16);
        CheckStaubliShafts(d, picks, loomType, shaftCount);
      }))
    return false;
  // Reached only when both checks passed, so a refused card opens neither the setup dialog nor the
  // link.
  const TStaubliCard card = BuildStaubliCard(d, picks, loomType, shaftCount);
  return TransmitCardToHandheld(parent, lamps, card, weaveName);
}

bool TransmitCardToHandheld(QWidget* parent, const THandheldLamps& lamps, const TStaubliCard& card,
                            const std::string& weaveName) {
  // Declared outside the try block so that the link still exists in the handler, where its port is
  // closed, and so that the lamps are hidden on each way out.
  THandheldTransfer t(parent, lamps);
  try {
    // 0 means sent. Another result and an exception get different messages; only the exception,
    // taken as a connection problem, closes the port here.
    if (t.Link.SendWeave(card, weaveName) == 0) return true;
    UI().ShowMessage(FormText("MachineForm", "SendFailed", "Probleme lors de l'envoi de l' armure"), TMsgKind::Error);
  } catch (const std::exception&) {
    t.Link.Port.Close();
    UI().ShowMessage(FormText("MachineForm", "SendFailedLink", "Probleme lors de l'envoi de l' armure, le Pocket est peut être mal connecté !"), TMsgKind::Error);
  }
  return false;
}

bool ReceiveWeaveFromHandheld(QWidget* parent, const THandheldLamps& lamps, TDM& dm, int loomType) {
  THandheldTransfer t(parent, lamps);
  try {
    TStaubliCard card;
    std::string name;
    // The fabric is touched only after a reception that returned 0, so a failed one leaves it
    // unchanged.
    if (t.Link.ReceiveWeave(card, name) == 0) {
      ApplyStaubliCard(dm, card, loomType);
      return true;
    }
    UI().ShowMessage(FormText("MachineForm", "ReceiveFailed", "Probleme lors de la reception de l' armure"), TMsgKind::Error);
  } catch (const std::exception&) {
    t.Link.Port.Close();
    UI().ShowMessage(FormText("MachineForm", "ReceiveFailedLink", "Probleme lors de la reception de l' armure, le Pocket est peut être mal connecté !"),
                     TMsgKind::Error);
  }
  return false;
}
