// The transfer blocks the main thread, as the machine's protocol wants one
// conversation at a time; after each block the window is repainted (input
// stays blocked) so that the lights and the progress bar move.
#include "production/ui/PuncherExport.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>

#include "imaging/DibImage.h"
#include "imaging/ZDataBitMap.h"
#include "platform/BinaryStream.h"
#include "platform/Errors.h"
#include "platform/ScopeGuard.h"
#include "platform/UserInterface.h"
#include "production/CardBitmapBuilder.h"
#include "production/S19x3Staubli.h"
#include "production/ui/ColletageStaubF.h"
#include "production/ui/ComPortSetupF.h"
#include "production/ui/FunctionsF.h"
#include "production/ui/MecanicF.h"
#include "production/ui/SerialCardLink.h"
#include "frame/FormTranslator.h"
#include "frame/ui/MainWindow.h"
#include "frame/ui/Ribbon.h"
#include "frame/ui/RibbonGroup.h"

namespace {

// Null when the ribbon has no such control or it is no label; callers must allow for that.
QLabel* PuncherLamp(TMainWindow& form, const char* name) { return qobject_cast<QLabel*>(form.Ribbon()->Control(name)); }

void ShowPuncherLamps(TMainWindow& form, bool shown) {
  for (auto name : {"ComLed1", "ComLed2", "ComLed3"})
    if (QLabel* l = PuncherLamp(form, name)) l->setVisible(shown);
}

// Extra width for the three lamps together: a toolbar 200 wide gets a minimum of 224.
constexpr int PuncherLampsWidth = 24;

std::string PuncherText(const char* key, const char* text) { return FormText("MecanicForm", key, text); }

}  // namespace

// Must run once the form has its jacquard export, since without one no exporter is registered. The
// handler keeps the form's pointer, so the form must outlive it.
void RegisterPuncherExport(TMainWindow& form) {
  ShowPuncherLamps(form, false);
  TMainWindow* f = &form;
  if (TJacquardExport* ex = JacquardExportOf(form))
    ex->SetCardExporter(mtPuncher, [f](TCardExportContext& c) { SendCardToPuncher(*f, c); });
}

bool SendCardToPuncher(TMainWindow& form, TCardExportContext& c) {
  TDibImage card;
  c.Builder.BuildCardBitmap(card, false, false);
  // Both colours are set before the preview, so the picture shown and the one sent share the same
  // palette.
  card.SetPaletteColor(0, 0x000000);
  card.SetPaletteColor(1, 0xFFFFFF);
  // Nothing on the window has changed yet, so a refusal can leave without any clean-up.
  if (!c.Preview(card, "BMP")) return false;

  QProgressBar* progress = form.StatusProgress();
  std::unique_ptr<TS19x3Staubli> link = NewSerialCardLink([progress](int count) {
    // A progress bar ignores a value above its maximum, so the count is capped: 401 of 400 picks
    // shows as 400.
    if (progress) progress->setValue(std::min(count, progress->maximum()));
  });
  std::unique_ptr<TComPortLights> lights;
  // The toolbar makes room for the lights while they show.
  QWidget* toolbar = form.Ribbon()->Group("ExportColletageToolbar");
  const int toolbarMinimum = toolbar ? toolbar->minimumWidth() : 0;
  // Runs on every way out from here, exceptions included. The lights go before the link because
  // they were built on its port.
  auto cleanUp = MakeScopeGuard([&] {
    if (progress) progress->setMaximum(100);
    lights.reset();
    ShowPuncherLamps(form, false);
    if (toolbar) toolbar->setMinimumWidth(toolbarMinimum);
    link.reset();
  });
  lights = std::make_unique<TComPortLights>(link->Port, PuncherLamp(form, "ComLed1"), PuncherLamp(form, "ComLed2"),
                                            PuncherLamp(form, "ComLed3"));
  if (toolbar) toolbar->setMinimumWidth(toolbar->width() + PuncherLampsWidth);
  ShowPuncherLamps(form, true);
  // The transfer goes on however the dialog closes; OK applies its choice.
  TComPortSetupForm::Execute(link->Port, &form);
  // Lets the lamps and the closed dialog be drawn before the transfer blocks the thread.
  QApplication::processEvents();

  int picks = card.GetHeight();
  if (progress) {
    // A maximum of 0 would turn the bar into a busy indicator, so a card without picks counts as
    // 1.
    progress->setMaximum(std::max(picks, 1));
    progress->setValue(0);
  }
  // The card changes type by way of a bitmap written to memory and read back as the picture the
  // link takes. A failure here throws, and the guard still restores the window.
  std::vector<std::uint8_t> bytes;
  if (!card.SaveToBitmap(bytes)) throw EWeaveError("The card picture could not be made for the puncher");
  TZDataBitMap picture;
  {
    TBinaryReader stream(bytes);
    picture.LoadFromStream(stream, mmMemory);
  }
  // Zero means success; any other result is shown as the error number, with the lamps still
  // visible because the guard runs only on return.
  const int result = link->SendPattern(picture, picks);
  if (result != 0)
    UI().ShowMessage(PuncherText("IDS_80", "Error n° ") + std::to_string(result) +
                         PuncherText("IDS_81", " trying to write the card file "),
                     TMsgKind::Error);
  return result == 0;
}
