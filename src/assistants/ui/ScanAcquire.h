// The scan buttons' common path: the sources SANE lists, the user's choice
// among them, and the acquisition on a worker thread with progress and
// Cancel. No scanner, a busy one, a cancelled or failed scan answer nothing,
// after saying so.
#pragma once

#include <QImage>
#include <optional>

class QWidget;

struct TScanAcquireRequest {
  int DotsPerInch = 200;
  bool Colour = true;
  // Ask which source when there are several; otherwise the one used last
  // (the first listed at first).
  bool ChooseSource = true;
};

// The picture (its dots per metre set from the resolution the scanner used).
std::optional<QImage> AcquireFromScanner(QWidget* parent, const TScanAcquireRequest& request);
