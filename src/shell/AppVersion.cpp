/*
 * Turns the version numbers set at build time into the texts shown to the user.
 */
#include "shell/AppVersion.h"

#ifndef WEAVE_VERSION_MAJOR
// Only the major number is tested, so a build that defines it must define the other three as well.
#define WEAVE_VERSION_MAJOR 0
#define WEAVE_VERSION_MINOR 0
#define WEAVE_VERSION_RELEASE 0
#define WEAVE_VERSION_BUILD 0
#endif

TFileVersion ProgramVersion() {
  return {WEAVE_VERSION_MAJOR, WEAVE_VERSION_MINOR, WEAVE_VERSION_RELEASE, WEAVE_VERSION_BUILD};
}

std::string VersionDigits(const TFileVersion& v) {
  return std::to_string(v.Major) + "." + std::to_string(v.Minor) + std::to_string(v.Release) + std::to_string(v.Build);
}

std::string SplashVersionText(std::string_view prefix, const TFileVersion& v) {
  return std::string(prefix) + VersionDigits(v);
}

std::string TitleVersionText(const TFileVersion& v) { return "Vexa-Weave v." + VersionDigits(v); }
