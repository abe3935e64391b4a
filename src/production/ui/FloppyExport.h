// The JC4 and JC3 exports: the card on bare floppies written through the raw
// sector layer, or, with "ActJC4ToFile" checked, as compressed image files
// for the maker's floppy utility; and the commands of the floppies on the
// main window (the toggle and "Formatter des disquettes Stäubli").
#pragma once

struct TCardExportContext;
class TDM;
class TMainWindow;

// The number of floppies of the card is returned in floppies (0 when
// nothing was written).
void ExportJC4Floppies(TMainWindow& form, TCardExportContext& c, bool toFile, int& floppies);
void ExportJC3Floppies(TMainWindow& form, TCardExportContext& c, bool toFile, int& floppies);

// Registers the two exports with the jacquard export and attaches the
// floppy commands.
void AttachFloppyCommands(TMainWindow& form, TDM& dm);
