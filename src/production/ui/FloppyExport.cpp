// Everything the machine cannot take is refused before a question is asked;
// the device is closed after every floppy so that the next one is read
// afresh once the user has changed disks.
#include "production/ui/FloppyExport.h"

#include <QAction>
#include <QDateTime>
#include <filesystem>

#include "document/DM.h"
#include "imaging/DibImage.h"
#include "platform/UserInterface.h"
#include "production/CardBitmapBuilder.h"
#include "production/CardFiles.h"
#include "production/DirDisk.h"
#include "production/ui/ColletageStaubF.h"
#include "production/ui/FloppyF.h"
#include "production/ui/FunctionsF.h"
#include "production/ui/JacquardExport.h"
#include "production/ui/MecanicF.h"
#include "production/ui/SelectFloppyF.h"
#include "frame/FormTranslator.h"
#include "frame/ui/MainActions.h"
#include "frame/ui/MainWindow.h"

namespace {

TFloppyTime FloppyExportNow() {
  const QDateTime now = QDateTime::currentDateTime();
  TFloppyTime t;
  t.Year = now.date().year();
  t.Month = now.date().month();
  t.Day = now.date().day();
  // The remainder turns Sunday's 7 into 0 and leaves Monday to Saturday at 1 to 6.
  t.DayOfWeek = now.date().dayOfWeek() % 7;  // Qt counts Monday 1 to Sunday 7
  t.Hour = now.time().hour();
  t.Minute = now.time().minute();
  return t;
}

// Resets the status bar and closes the device on every way out.
struct TFloppyExportScope {
  TMainWindow& Form;
  // As a destructor it also covers the early returns for a cancelled dialog, a refused question or
  // a declined preview.
  ~TFloppyExportScope() {
    Form.SetStatusText(1, "");
    Form.SetStatusProgress(0, 100);
    TDirDisk::CloseDevice();
  }
};

// Runs both card types, to files or to a drive: check the card, ask for the target, preview, build
// all images, then write them one by one. The count starts at 0, so it stays 0 when the export
// stops before the first image.
void FloppyExport(TMainWindow& form, TCardExportContext& c, bool jc4, bool toFile, int& floppies) {
  floppies = 0;
  TJacquardMachine& m = c.Machine;
  const std::int32_t hooks = m.TotalHooks(), picks = c.Dm.Doc().PegPlanPicks;
  // A check returns a text only when it refuses the card. This comes before the scope object, so a
  // refusal leaves the status bar and the device alone.
  if (auto why = jc4 ? CheckJC4Card(hooks, m.HookGridDepth, picks) : CheckJC3Card(hooks, m.HookGridDepth, picks)) {
    UI().ShowMessage(*why, TMsgKind::Error);
    return;
  }
  TFloppyExportScope scope{form};
  std::string file, cardName, drive;
  if (toFile) {
    file = c.AskFile("Exporter pour Vexa Floppy Utility", "Vexa Floppy Utility|*.flp", "flp");
    if (file.empty()) return;
    const std::string base = std::filesystem::path(file).filename().string();
    // Drops the last four characters, "card.flp" giving "card". The min keeps the subtraction from
    // wrapping below zero for a shorter name, which becomes empty.
    cardName = base.substr(0, base.size() - std::min<std::size_t>(base.size(), 4));
  } else {
    // Offers the fabric's name in the dialog, "shirt.zqf" as "shirt"; without a file name the card
    // name chosen before stays.
    if (const std::string& fabric = c.Dm.Doc().FabricFileName; !fabric.empty())
      SelectedCardName() = std::filesystem::path(fabric).stem().string();
    TSelectFloppyForm select(&form);
    if (select.exec() != QDialog::Accepted || !IsFloppyDrive(SelectedFloppyDrive())) return;
    const std::string question = jc4 ? FormText("FloppyExport", "IDS_55", "Do you really write a JC4 floppy?")
                                     : FormText("FloppyExport", "IDS_46", "Do you really write a JC3 floppy?");
    if (UI().Ask(question, TMsgButtons::YesNo) != TAnswer::Yes) return;
    cardName = SelectedCardName();
    drive = SelectedFloppyDrive();
  }

  TCardBits card;
  {
    // The picture lives only in this block; the card bits taken from it are all that the later
    // steps need.
    TDibImage picture;
    c.Builder.BuildJC3JC4CardBitmap(picture);
    if (!c.Preview(picture, jc4 ? "JC4" : "JC3")) return;
    card = CardBitsFromJC3JC4Picture(picture);
  }
  // All images exist before the first is written, so the total is known for the file names and for
  // telling the last floppy from the others.
  const std::vector<TBytes> images = jc4 ? BuildJC4FloppyImages(card, m.HookGridDepth, cardName, FloppyExportNow())
                                         : BuildJC3FloppyImages(card, m.HookGridDepth, cardName, FloppyExportNow());
  const int n = int(images.size());

  TDirDisk disk;
  disk.NeedWriteWarn = false;
  disk.SetRetries(10);
  disk.DeviceFolder = FloppyDriveSetup().DeviceFolder;
  bool allWritten = true;
  for (int k = 0; k < n; ++k) {
    const TBytes& image = images[std::size_t(k)];
    if (toFile) {
      SaveCardFiles({{FloppyImageFileName(file, k, n), CompressFloppyImage(image)}});
    } else {
      form.SetStatusText(1, FormText("FloppyExport", "IDS_51", "Writting floppy n°") + std::to_string(k + 1));
      // A JC4 image is written only up to its last cylinder, a JC3 image over the whole floppy.
      const int last = jc4 ? JC4LastCylinder(image) : FloppyCylinders - 1;
      const std::vector<int> failed = WriteFloppyCylinders(disk, drive, image, last, [&](int cylinder) {
        // For JC4, cylinder 10 of a last cylinder 40 shows 25 percent. The max avoids a division
        // by zero when the last cylinder is 0. Processing events lets the window show the progress
        // during the write.
        form.SetStatusProgress(cylinder * 100 / (jc4 ? std::max(last, 1) : FloppyCylinders), 100);
        UI().ProcessEvents();
      });
      TDirDisk::CloseDevice();
      // A failure is reported but does not end the loop; the remaining floppies are still written,
      // and the flag holds back the closing message.
      if (!failed.empty()) {
        allWritten = false;
        UI().ShowMessage(jc4 ? FormText("FloppyExport", "JC4Failed",
                                        "L'écriture de la disquette JC4 n'a pas pu se dérouler correctement ")
                             : FormText("FloppyExport", "JC3Failed",
                                        "L'écriture de la disquette JC3 n'a pas pu se dérouler correctement "),
                         TMsgKind::Error);
      }
    }
    // Counts images gone through, including one with failed cylinders.
    ++floppies;
    if (k + 1 == n) {
      // A card that did not reach every floppy is not called done.
      if (allWritten)
        UI().ShowMessage(jc4 ? FormText("FloppyExport", "IDS_63", "JC4 Data transfert done.")
                             : FormText("FloppyExport", "IDS_54", "Writting of JC3 datas done!"));
    } else if (!toFile) {
      // k counts from 0 and the next floppy is wanted, so after the first one the user is asked
      // for number 2. Files need no change of disk and skip this.
      UI().ShowMessage(FormText("FloppyExport", "IDS_52", "Please insert floppy n° ") + std::to_string(k + 2) +
                       FormText("FloppyExport", "IDS_53", " then valid"));
    }
  }
}

}  // namespace

void ExportJC4Floppies(TMainWindow& form, TCardExportContext& c, bool toFile, int& floppies) {
  FloppyExport(form, c, true, toFile, floppies);
}

void ExportJC3Floppies(TMainWindow& form, TCardExportContext& c, bool toFile, int& floppies) {
  FloppyExport(form, c, false, toFile, floppies);
}

// The handlers keep a pointer to the window and a reference to the document module, so both must
// outlive the actions.
void AttachFloppyCommands(TMainWindow& form, TDM& dm) {
  TMainWindow* f = &form;
  // Looks the toggle up at the moment of the export, so its latest state counts; without the
  // action the export goes to the drive.
  auto toFile = [f] {
    QAction* a = f->Actions().Find("ActJC4ToFile");
    return a && a->isChecked();
  };
  // The exporters belong to this main window's jacquard export.
  if (TJacquardExport* ex = JacquardExportOf(form)) {
    ex->SetCardExporter(mtJC4, [f, toFile](TCardExportContext& c) {
      // The count is required by the call and is not used here.
      int floppies = 0;
      ExportJC4Floppies(*f, c, toFile(), floppies);
    });
    ex->SetCardExporter(mtJC3, [f, toFile](TCardExportContext& c) {
      int floppies = 0;
      ExportJC3Floppies(*f, c, toFile(), floppies);
    });
  }

  TMainActions& A = form.Actions();
  // The toggle keeps its own mark; the export reads it when it runs.
  A.Attach("ActJC4ToFile", [](QAction*) {});
  // Asks for the jacquard export again at each update, so the toggle follows a change of machine
  // and is disabled when there is no export.
  A.AttachUpdate("ActJC4ToFile", [f](QAction* a) {
    const TJacquardExport* ex = JacquardExportOf(*f);
    a->setEnabled(ex && (ex->Machine.MachineType == mtJC4 || ex->Machine.MachineType == mtJC3));
  });
  A.Attach("ActFormatFloppy", [f](QAction*) {
    TFloppyForm floppy(*f, f);
    floppy.exec();
  });
  A.AttachUpdate("ActFormatFloppy", [&dm](QAction* a) { a->setEnabled(dm.Doc().JacquardMode); });
}
