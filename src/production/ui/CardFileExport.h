// The card file exports of the jacquard machine types other than "Bitmap":
// JC5/JC6 (with the controller link), Bonas, Actrom, Grosse and the
// program's own card file, registered with the jacquard export.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "production/ui/ControllerAccount.h"
#include "production/ui/JacquardExport.h"

class TMainWindow;

// The JC6 presentation pictures as encoded JPEG files: the 160 x 120
// thumbnail first, then one 800 x 600 picture per colourway written (the
// current one, or all when allColourways). The simulation provides it; until
// then a JC6 card is written without pictures.
using TJC6PictureSource = std::function<std::vector<std::vector<std::uint8_t>>(TCardExportContext& c, bool allColourways)>;
void SetJC6PictureSource(TJC6PictureSource source);

// The card name the network export offers: the fabric's file name without
// its folder, less its last four characters (".zqf").
std::string DefaultControllerCardName(const std::string& fabricFileName);

// Registers the exporters of machine types JC6, JC5, Bonas EP, Grosse WEA,
// Actrom S01 and the program's card file for this main window.
void RegisterCardFileExporters(TMainWindow& form);

// Sends a card file to the controller at the machine's address into
// "/users/" and tells the result; the FTP password is asked on first use
// and kept by the secrets accessor. Returns the link's result code.
int SendCardToController(TMainWindow& form, const std::string& address, const std::string& file);
