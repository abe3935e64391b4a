// Choosing the display and printer profiles at start-up: the file the
// settings name when it is a ".cmp" file, otherwise the first fallback that
// loads. A named file that is missing or damaged, or no fallback at all,
// gives no profile and the message that ends start-up.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "colour/CMProfile.h"

struct TProfileChoice {
  std::shared_ptr<TCMProfile> Profile;
  std::string File;     // the file the profile came from
  bool Named = false;   // the settings named it
  std::string Message;  // why there is none
};

TProfileChoice ChooseProfile(const std::string& setting, const std::vector<std::string>& fallbacks,
                             const TCMProfile::TProgressEvent& progress);

// oldName ("OldPrinter.cmp", "OldDisplay.cmp") in the system folder, then
// the standard profile shipped with the program.
std::vector<std::string> ProfileFallbacks(const std::string& systemFolder, const std::string& oldName);
