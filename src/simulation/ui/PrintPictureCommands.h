// The main window's simulation finishing, print and picture commands: the
// start end and pick, the economy switch, the finishing settings shown as
// the open fabric carries them, the four direct prints of the simulation,
// the printer set-up and printer profiles, the over-print and pressure
// pictures and the four picture exports.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "simulation/SimulationCommandState.h"

class QPrinter;
class QWidget;
class TCMProfile;
class TDM;
class TMainWindow;
class TSelImpForm;

void AttachPrintPictureCommands(TMainWindow& form, TDM& dm);

// The print dialog of the direct prints (true: OK); tests answer it here.
inline std::function<bool(QPrinter&)> DirectPrintDialogHook;
// The draft print's area dialog (true: OK); tests answer it here.
inline std::function<bool(TSelImpForm&)> DraftAreaDialogHook;
// Whether Ctrl is held as an image export starts; tests set it.
inline std::function<bool()> ControlKeyHeldHook;

// A direct print in mode 1, 10, 13 or 15, the dialogs first. False when
// cancelled or stopped.
bool RunDirectPrint(TMainWindow& form, TDM& dm, int mode);

// The over-print picture: a CIELab TIFF keeps its samples (a and b offset to
// unsigned), any other picture goes to Lab through the printer profile; white
// becomes transparent. Read into a new picture first: on failure the old one
// and its sizes stay, with the message shown.
bool LoadOverPrintPicture(const std::string& fileName, TFinishingPictures& pictures, const TCMProfile* printerProfile);
// The pressure picture as grey levels, rows bottom-up, with its mean level.
bool LoadPressurePicture(const std::string& fileName, TFinishingPictures& pictures);

// The face and back textures of the 3D view; the back is the run's copy with
// its weave inverted, so the document is never touched. False when the face
// run stopped (the back is then not made).
bool MakeView3DTextures(TDM& dm, std::shared_ptr<TDibImage>& face, std::shared_ptr<TDibImage>& back,
                        std::int32_t startEnd = 0, std::int32_t startPick = 0);
