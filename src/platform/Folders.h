// The program's folders: per-user settings and data under the XDG folders,
// the installed resources, and a private temporary folder made with mkdtemp
// whose own files are removed when the program ends.
#pragma once

#include <string>

inline constexpr const char* ProductFolderName = "Vexa-Weave";

// $XDG_CONFIG_HOME/Vexa-Weave/ (created on first use), with trailing slash.
std::string ConfigFolder();
// $XDG_DATA_HOME/Vexa-Weave/ (created on first use), with trailing slash.
std::string DataFolder();
// The installed resources/ folder: $WEAVE_RESOURCES_DIR, else beside the
// executable (../share/vexa-weave/resources or the source tree's resources/).
std::string ResourcesFolder();
void SetResourcesFolder(const std::string& folder);

// Private folder under the system temporary folder (or base when given),
// created once, mode 0700; removed with its files at exit.
std::string PrivateTempFolder();
// Moves the private folder under another base (the settings' temp folder);
// only before anything was created in the old one.
void SetTempBase(const std::string& base);
// Removes the private folder now (also done at exit).
void RemovePrivateTempFolder();

// Creates a new empty file exclusively in the private folder:
// prefix + unique part + suffix. Returns its path; empty on failure.
std::string CreatePrivateTempFile(const std::string& prefix, const std::string& suffix);
// A fresh GUID text, "{8-4-4-4-12}" upper-case hex, for temp file names.
std::string NewGuidText();
