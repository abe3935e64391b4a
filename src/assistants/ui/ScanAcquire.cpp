// Runs the SANE calls off the interface thread and keeps the window alive
// meanwhile; the progress goes through the installed user interface.
#include "assistants/ui/ScanAcquire.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>
#include <atomic>
#include <cmath>

#include "assistants/ScannerSource.h"
#include "platform/Translation.h"
#include "platform/UserInterface.h"
#include "platform/WorkWhileWaiting.h"

namespace {

std::string ScanText(std::string_view key) { return TTranslationStore::Instance().Text("ScannerSource", key); }

// Held for the life of the program and shared by all calls; empty until a first source has been
// picked.
std::string& LastSource() {
  static std::string name;
  return name;
}

// Gives an index into the sources passed in, which works because the rows are added in the same
// order. Empty means the user cancelled or no row was selected.
std::optional<std::size_t> ChooseSource(QWidget* parent, const std::vector<TScannerSource>& sources) {
  QDialog dialog(parent);
  dialog.setObjectName("ScanSourceDialog");
  dialog.setWindowTitle(QString::fromStdString(ScanText("Choose")));
  auto* layout = new QVBoxLayout(&dialog);
  auto* list = new QListWidget(&dialog);
  list->setObjectName("ScanSources");
  std::size_t current = 0;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    list->addItem(QString::fromStdString(sources[i].Caption()));
    // Preselects the source used last; if it is no longer listed, the first row stays current.
    if (sources[i].Name == LastSource()) current = i;
  }
  list->setCurrentRow(int(current));
  layout->addWidget(list);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  layout->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
  if (dialog.exec() != QDialog::Accepted || list->currentRow() < 0) return std::nullopt;
  return std::size_t(list->currentRow());
}

}  // namespace

std::optional<QImage> AcquireFromScanner(QWidget* parent, const TScanAcquireRequest& request) {
  // A scan button pressed again while the window waits for the first scan.
  static bool running = false;
  if (running) return std::nullopt;
  running = true;
  // The destructor clears the flag on every way out, including the early returns and exceptions;
  // otherwise one failed scan would block all later ones.
  struct TReset {
    ~TReset() { running = false; }
  } reset;
  struct TListed {
    std::vector<TScannerSource> Sources;
    std::string Detail;
  };
  UI().SetBusy(true);
  // Listing runs apart from the interface, and the detail text travels back in the same struct as
  // the list.
  const TListed listed = RunWhileProcessingEvents<TListed>([] {
    TListed l;
    l.Sources = ListScannerSources(&l.Detail);
    return l;
  });
  UI().SetBusy(false);
  if (listed.Sources.empty()) {
    UI().ShowMessage(ScanText("NoScanner") + (listed.Detail.empty() ? "" : " (" + listed.Detail + ")"), TMsgKind::Warning);
    return std::nullopt;
  }
  // Falls back to the first source when the last one is not listed. The question below is skipped
  // when there is only one source to choose.
  std::size_t chosen = 0;
  for (std::size_t i = 0; i < listed.Sources.size(); ++i)
    if (listed.Sources[i].Name == LastSource()) chosen = i;
  if (request.ChooseSource && listed.Sources.size() > 1) {
    const auto c = ChooseSource(parent, listed.Sources);
    if (!c) return std::nullopt;
    chosen = *c;
  }
  // Stored before the scan starts, so a source that turns out busy is still the one offered next
  // time.
  LastSource() = listed.Sources[chosen].Name;

  // These two atomics are the only link between the scan's progress callback and the interface:
  // permille goes one way, cancel the other.
  std::atomic<int> permille{0};
  std::atomic<bool> cancel{false};
  TScanRequest scan;
  scan.Source = listed.Sources[chosen].Name;
  scan.DotsPerInch = request.DotsPerInch;
  scan.Colour = request.Colour;
  // Called during the scan, so it leaves the user interface alone. A part of 0.256 is stored as
  // 256 of the 1000 steps, and the result false asks the scan to stop.
  scan.Progress = [&](double part) {
    permille = int(std::lround(part * 1000));
    return !cancel.load();
  };
  struct TAcquired {
    TScanAnswer Answer;
    TScannedPicture Picture;
  };
  UI().BeginProgress(ScanText("Scanning"), 1000);
  const TAcquired acquired = RunWhileProcessingEvents<TAcquired>(
      [&] {
        TAcquired a;
        a.Answer = AcquireScan(scan, a.Picture);
        return a;
      },
      [&] {
        // Runs while waiting and is the place where the progress is shown. Once cancel is set,
        // StepProgress is not called again and the loop just waits for the scan to end.
        if (!cancel && !UI().StepProgress(permille)) cancel = true;
      });
  UI().EndProgress();

  const std::string detail = acquired.Answer.Detail.empty() ? "" : " (" + acquired.Answer.Detail + ")";
  switch (acquired.Answer.Outcome) {
    case TScanOutcome::Done:
      break;
    case TScanOutcome::NoDevice:
      UI().ShowMessage(ScanText("NoScanner") + detail, TMsgKind::Warning);
      return std::nullopt;
    case TScanOutcome::Busy:
      UI().ShowMessage(ScanText("Busy") + detail, TMsgKind::Warning);
      return std::nullopt;
    case TScanOutcome::Cancelled:
      UI().ShowMessage(ScanText("Cancelled"), TMsgKind::Information);
      return std::nullopt;
    case TScanOutcome::Failed:
      UI().ShowMessage(ScanText("Failed") + detail, TMsgKind::Error);
      return std::nullopt;
  }
  const TScannedPicture& p = acquired.Picture;
  // The row length is given because the pixels are packed: a width of 101 takes 303 bytes, where
  // QImage would otherwise assume rows padded to 304.
  QImage image(p.Rgb.data(), p.Width, p.Height, p.Width * 3, QImage::Format_RGB888);
  // The first image only refers to the scanner's buffer, which dies with this function, so the
  // pixels are copied before returning.
  QImage copy = image.copy();
  // An inch is 0.0254 m, so 200 dots per inch become 7874 dots per metre.
  const int dotsPerMetre = int(std::lround(p.DotsPerInch / 0.0254));
  copy.setDotsPerMeterX(dotsPerMetre);
  copy.setDotsPerMeterY(dotsPerMetre);
  return copy;
}
