// A transfer blocks the calling thread; after each block the windows are
// repainted with input kept out, so that the lights and the progress move.
#include "production/ui/SerialCardLink.h"

#include <QApplication>

#include "production/S19x3Staubli.h"
#include "production/ui/ComPortSetupF.h"

namespace {

std::function<void(TS19x3Staubli&)>& SerialCardLinkSetup() {
  static std::function<void(TS19x3Staubli&)> setup;
  return setup;
}

}  // namespace

void SetSerialCardLinkSetup(std::function<void(TS19x3Staubli&)> setup) { SerialCardLinkSetup() = std::move(setup); }

std::unique_ptr<TS19x3Staubli> NewSerialCardLink(std::function<void(int count)> progress) {
  auto link = std::make_unique<TS19x3Staubli>();
  link->OnProgress = [progress = std::move(progress)](TS19x3Staubli&, int count) {
    if (progress) progress(count);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  };
  if (auto& setup = SerialCardLinkSetup()) setup(*link);
  return link;
}

int ReceiveCardFromReader(QWidget* parent, const std::array<QLabel*, 3>& lamps, TZBitmap& picture, int& picks,
                          std::function<void(int count)> progress) {
  std::unique_ptr<TS19x3Staubli> link = NewSerialCardLink(std::move(progress));
  TComPortLights lights(link->Port, lamps[0], lamps[1], lamps[2]);
  TComPortSetupForm::Execute(link->Port, parent);
  QApplication::processEvents();
  return link->ReceivePattern(picture, picks);
}
