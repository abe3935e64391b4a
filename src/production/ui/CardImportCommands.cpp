// The floppies and the serial card reader are installed here as the card
// import's sources, so that the window reaches them once the command is
// attached.
#include "production/ui/CardImportCommands.h"

#include <QAction>
#include <QPointer>
#include <cstdio>
#include <memory>

#include "document/DM.h"
#include "imaging/ZDataBitMap.h"
#include "platform/Errors.h"
#include "platform/UserInterface.h"
#include "production/CardImport.h"
#include "production/DirDisk.h"
#include "production/ui/FloppyF.h"
#include "production/ui/ImportCardF.h"
#include "production/ui/SerialCardLink.h"
#include "frame/FormTranslator.h"
#include "frame/ui/MainActions.h"
#include "frame/ui/MainWindow.h"

namespace {

std::string CardImportSourceText(const char* key, const char* english) { return FormText("ImportCardFrom", key, english); }

// The window's drive box keeps the letters of old; "a" and "b" are the first
// two floppy drives, anything else names a device or an image file.
std::string CardImportDeviceOf(const std::string& drive) {
  // Just the bare letter, with or without a colon, is mapped. A longer form such as "A:\" falls
  // through and is returned as it stands.
  if (drive == "a" || drive == "a:" || drive == "A" || drive == "A:") return "fd0";
  if (drive == "b" || drive == "b:" || drive == "B" || drive == "B:") return "fd1";
  return drive;
}

std::string CardImportFloppyText(int floppy, int floppies) {
  // The remainders keep each number to two digits, so the text fits the buffer: floppy 3 of 12
  // gives "03/12".
  char text[16];
  std::snprintf(text, sizeof text, "%02d/%02d", floppy % 100, floppies % 100);
  return text;
}

std::string CardImportTrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Closes the device and resets the status bar on every way out.
struct TCardImportFloppyScope {
  TMainWindow& Form;
  // TDirDisk::CloseDevice is static, so the open device is not tied to one TDirDisk object.
  // Closing it here makes each operation start without a device left open by an earlier one.
  explicit TCardImportFloppyScope(TMainWindow& form) : Form(form) { TDirDisk::CloseDevice(); }
  ~TCardImportFloppyScope() {
    Form.SetStatusText(1, "");
    Form.SetStatusProgress(0, 100);
    TDirDisk::CloseDevice();
  }
  // A copy would run the destructor a second time and close the device while the original scope is
  // still reading.
  TCardImportFloppyScope(const TCardImportFloppyScope&) = delete;
  TCardImportFloppyScope& operator=(const TCardImportFloppyScope&) = delete;
};

// The hooks outlive a main window that goes; without one nothing is read.
TMainWindow& CardImportFormOf(const QPointer<TMainWindow>& form) {
  // The QPointer turns null when the main window is destroyed, so this test must come before the
  // dereference.
  if (!form) throw EFileError(CardImportSourceText("IDS_0", "Error Reading Floppy"));
  return *form;
}

void CardImportPrepareDisk(TDirDisk& disk) { disk.DeviceFolder = FloppyDriveSetup().DeviceFolder; }

std::optional<std::vector<std::string>> ListCardImportFloppy(TMainWindow& form, const std::string& drive) {
  TCardImportFloppyScope scope(form);
  TDirDisk disk;
  CardImportPrepareDisk(disk);
  // Listing needs just the first cylinder: the buffer holds one, and 0 is the last cylinder to
  // read. Any failed cylinder ends the listing with an error, whereas ReadCardImportFloppy goes on
  // with what it could read.
  TBytes first(FloppyCylinderBytes);
  if (!ReadFloppyCylinders(disk, CardImportDeviceOf(drive), first, 0).empty())
    throw EFileError(CardImportSourceText("IDS_0", "Error Reading Floppy"));
  std::vector<std::string> lines;
  switch (FloppyCardKind(first)) {
    // An unrecognised floppy gives an empty list here, not an error; ReadCardImportFloppy throws
    // for the same case.
    case TFloppyCardKind::None:
      break;
    case TFloppyCardKind::JC3: {
      const TJC3FloppyHeader h = ParseJC3FloppyHeader(first);
      lines.push_back(h.Name + "  " + CardImportFloppyText(h.Floppy, h.Floppies) + " (JC3)");
      break;
    }
    case TFloppyCardKind::JC4: {
      const TJC4FloppyDirectory d = ParseJC4FloppyDirectory(first);
      const std::string text = CardImportFloppyText(d.Floppy, d.Floppies);
      // The lines follow the directory order, one for each card, which is the order
      // ReadCardImportFloppy indexes. Skipping or sorting entries here would make an index taken
      // from the list pick another card.
      for (const TJC4DirectoryEntry& c : d.Cards) {
        if (c.FunctionCard()) lines.push_back(CardImportTrimRight(c.Name) + " " + text + " (JC4-F)");
        else lines.push_back(c.Name + " " + text + "-" + std::to_string(c.Hooks) + "X" + std::to_string(c.Picks()) + " | JC4");
      }
      break;
    }
  }
  return lines;
}

// Reads the first floppy to learn the card kind and the number of floppies, then feeds floppy
// after floppy to the matching reader. The index chooses a card in a JC4 directory; a JC3 floppy
// holds a single card and ignores it.
std::optional<TImportedCard> ReadCardImportFloppy(TMainWindow& form, const std::string& drive, int index) {
  TCardImportFloppyScope scope(form);
  TDirDisk disk;
  CardImportPrepareDisk(disk);
  const std::string device = CardImportDeviceOf(drive);
  TBytes floppy(FloppyBytes);
  // Reads the floppy in the drive whole; a failed cylinder is told once and
  // the bytes read are used.
  auto readFloppy = [&] {
    // The callback counts cylinders from 0, so the text shows c + 1 while the progress stays below
    // 100 until the scope resets it.
    const std::vector<int> failed = ReadFloppyCylinders(disk, device, floppy, FloppyCylinders - 1, [&](int c) {
      form.SetStatusText(1, CardImportSourceText("IDS_2", "Reading cylinder") + " " + std::to_string(c + 1) + "/" +
                                std::to_string(FloppyCylinders));
      form.SetStatusProgress(c * 100 / FloppyCylinders, 100);
      UI().ProcessEvents();
    });
    // Closed after each floppy, so that the next one is not read through a device opened for the
    // previous one.
    TDirDisk::CloseDevice();
    if (!failed.empty()) UI().ShowMessage(CardImportSourceText("IDS_0", "Error Reading Floppy"), TMsgKind::Error);
  };
  readFloppy();
  // Exactly one of the two readers is filled below, since the None case throws. The later choices
  // test jc3 alone and rely on this.
  std::optional<TJC3CardReader> jc3;
  std::optional<TJC4CardReader> jc4;
  int floppies = 1;
  switch (FloppyCardKind(floppy)) {
    case TFloppyCardKind::None:
      throw EFileError(CardImportSourceText("IDS_6", "No JC3 or JC4 card found"));
    case TFloppyCardKind::JC3: {
      const TJC3FloppyHeader h = ParseJC3FloppyHeader(floppy);
      jc3.emplace(h);
      floppies = h.Floppies;
      break;
    }
    case TFloppyCardKind::JC4: {
      const TJC4FloppyDirectory d = ParseJC4FloppyDirectory(floppy);
      if (index < 0 || index >= int(d.Cards.size())) throw EFileError(CardImportSourceText("IDS_6", "No JC3 or JC4 card found"));
      jc4.emplace(d.Cards[std::size_t(index)], index);
      floppies = d.Floppies;
      break;
    }
  }
  auto complete = [&] { return jc3 ? jc3->Complete() : jc4->Complete(); };
  // Floppy 0 is already in the buffer, so reading starts again from k = 1. The count comes from
  // the first floppy and is not taken again from later ones.
  for (int k = 0; k < floppies; ++k) {
    if (k > 0) readFloppy();
    if (jc3) jc3->Add(floppy);
    else jc4->Add(floppy);
    if (complete() || k + 1 == floppies) break;
    // k + 2 is the next floppy counted from 1: after k = 0 the user is asked for floppy 2. Any
    // answer but Yes ends the loop, and the card is returned with the floppies added so far.
    if (UI().Ask(CardImportSourceText("IDS_12", "Please insert floppy n° ") + std::to_string(k + 2) +
                     CardImportSourceText("IDS_13", " then valid"),
                 TMsgButtons::YesNo) != TAnswer::Yes)
      break;
  }
  TImportedCard card;
  card.Card = jc3 ? jc3->Card() : jc4->Card();
  return card;
}

// The reader's picture: 1 bit, palette entry 0 a raised hook, the first pick
// in the bottom row.
std::optional<int> ReadCardImportReader(const TCardReaderRequest& request, TCardBits& card) {
  TZDataBitMap picture;
  int picks = request.Picks;
  const int result = ReceiveCardFromReader(request.Parent, request.Lights, picture, picks, [&request](int) {
    if (request.Progress) request.Progress();
  });
  // A result other than 0 goes back to the caller as it is, with the card left untouched.
  if (result != 0) return result;
  const int width = picture.Width(), height = picture.Height();
  card.Resize(width, height);
  // Pick 0 comes from row height - 1. Within a row the leftmost hook is the highest bit: hook 10
  // is in byte 1, shifted right by 5. A 0 bit means lifted.
  for (int p = 0; p < height; ++p) {
    const std::uint8_t* row = picture.Rows()[std::size_t(height - 1 - p)];
    for (int x = 0; x < width; ++x) card.SetLifted(p, x, ((row[x >> 3] >> (7 - (x & 7))) & 1) == 0);
  }
  return 0;
}

}  // namespace

void AttachCardImportCommands(TMainWindow& form, TDM& dm) {
  TMainActions& a = form.Actions();
  const QPointer<TMainWindow> owner(&form);
  // The sources hold a QPointer and not a plain reference, because they stay installed after the
  // window is gone.
  InstallFloppyCardReaders(
      [owner](const std::string& drive) { return ListCardImportFloppy(CardImportFormOf(owner), drive); },
      [owner](const std::string& drive, int index) { return ReadCardImportFloppy(CardImportFormOf(owner), drive, index); });
  InstallCardReaderSource(ReadCardImportReader);
  // The shared pointer keeps one window slot for every copy of the handler. The QPointer inside it
  // empties when the import window is deleted, and the next trigger then builds a new one.
  auto window = std::make_shared<QPointer<TImportCardFrom>>();
  a.Attach("ActOpenCard", [&form, &dm, window](QAction*) {
    if (!*window) *window = new TImportCardFrom(form, dm, &form);
    (*window)->show();
    (*window)->raise();
    (*window)->activateWindow();
  });
  a.AttachUpdate("ActOpenCard", [&dm](QAction* act) { act->setEnabled(dm.Doc().JacquardMode); });
}
