// The setting variables of the data module that the document operations
// read: display orientation, selvedge colours, the checks before saving and
// the folders. Start-up fills them from the settings file; the defaults are
// those of a settings file without the keys.
#pragma once

#include <string>

#include "document/SettingVariables.h"

struct TDMSettings : TSettingVariables {
  // [Display]
  bool FirstEndAtRight = false;
  bool FirstShaftAtTop = false;
  bool FirstShaftAtRight = false;
  // [Selvedges] "Independant"
  bool IndependentSelvedges = true;
  // Preferences: the 2D colours are already profiled, don't copy them again.
  bool ProfiledColours2D = false;
  // [Verifications]
  bool CheckMultiple = false;
  bool CheckYarnUsed = false;
  bool CheckOdd = false;
  bool CheckMultipleSelvedges = false;
  bool CheckMultipleThreading = false;
  bool CheckShaftNotUsed = false;
  // Folders.
  std::string HarnessFolder;
  std::string DefaultYarnFolder;
  std::string DefaultYarnSubFolder = "Yarns";
};
