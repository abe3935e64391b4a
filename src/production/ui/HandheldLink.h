// The handheld terminal of the 1859 dobby, reached from the dobby loom
// export dialog: one card sent to it or received from it over a link made
// for the transfer, the port's setup dialog first, and the transmit and
// receive lamps shown only while the transfer runs.
#pragma once

#include <functional>
#include <string>

#include "production/StaubliCard.h"

class QLabel;
class QWidget;
class TDM;
class TPocketStaubli;
struct TFabricDocument;

struct THandheldLamps {
  QLabel* Tx = nullptr;
  QLabel* Rx = nullptr;
  QLabel* TxLabel = nullptr;
  QLabel* RxLabel = nullptr;
};

// Called on each new link before the port's setup dialog (tests point the
// link at their own port and shorten its waits).
void SetHandheldLinkSetup(std::function<void(TPocketStaubli&)> setup);

// Builds the card of the card-repeat choice and sends it; true when sent.
bool SendWeaveToHandheld(QWidget* parent, const THandheldLamps& lamps, const TFabricDocument& d,
                         const std::string& weaveName, bool weftRepeatFlag, int shaftCount, int loomType,
                         bool pegPlanFlag);
bool TransmitCardToHandheld(QWidget* parent, const THandheldLamps& lamps, const TStaubliCard& card,
                            const std::string& weaveName);
// Receives a card and loads it into the fabric; true when loaded.
bool ReceiveWeaveFromHandheld(QWidget* parent, const THandheldLamps& lamps, TDM& dm, int loomType);
