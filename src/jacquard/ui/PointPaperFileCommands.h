// The main window's point-paper file commands: a point-paper file opened as
// a new point-paper window, and the point paper or its design picture read
// into and written from the open window.
#pragma once

#include <string>

#include "platform/UserInterface.h"

class TDM;
class TMainWindow;

// The dialogs: the data module's, that opens a new window, and the point-paper
// window's own pair, which also take Windows bitmaps of the design.
namespace PointPaperFileDialogs {
TFileDialogRequest OpenAsNewWindow(const std::string& mecFolder);
TFileDialogRequest OpenIntoWindow(const std::string& mecFolder);
TFileDialogRequest SaveFromWindow(const std::string& mecFolder);
}  // namespace PointPaperFileDialogs

// A name whose extension is ".bmp" in any case: the design picture, not a point-paper file.
bool IsDesignPictureName(const std::string& fileName);

void AttachPointPaperFileCommands(TMainWindow& form, TDM& dm);
