// The fabric file type for the desktop: a MIME type for ".zqf" and a
// launcher that opens such files with this program, installed for the
// current user under $XDG_DATA_HOME, so no administrator rights are needed.
#pragma once

#include <string>
#include <string_view>

inline constexpr std::string_view FabricMimeType = "application/x-vexa-weave-fabric";
inline constexpr std::string_view DesktopFileName = "vexa-weave.desktop";

// The launcher's text for a program at programPath.
std::string DesktopEntryText(std::string_view programPath, std::string_view iconPath);
// The shared-mime-info package that names ".zqf".
std::string MimePackageText();
// Quotes one argument of an Exec line by the desktop-entry rules.
std::string QuoteExecArgument(std::string_view arg);

struct TDesktopIntegrationResult {
  bool Skipped = false;  // the marker file "noReg.txt" beside the program
  bool Changed = false;  // a file was written (the caches were refreshed)
  bool Failed = false;   // a file could not be written; nothing is reported to the user
};

// Writes the launcher, the MIME package and the icon under dataHome (the
// user's $XDG_DATA_HOME) when their content differs, then refreshes the
// desktop's caches. Skipped when "noReg.txt" lies in programFolder.
TDesktopIntegrationResult RegisterFabricFileType(const std::string& programPath, const std::string& programFolder,
                                                 const std::string& dataHome, const std::string& iconSource);
// $XDG_DATA_HOME, else ~/.local/share.
std::string UserDataHome();
