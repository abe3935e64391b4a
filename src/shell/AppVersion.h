// The program's file version (major, minor, release, build) and the two
// texts made from it: minor, release and build follow each other with no
// separator, so 4.0.0.345 reads "4.00345".
#pragma once

#include <string>
#include <string_view>

struct TFileVersion {
  int Major = 0, Minor = 0, Release = 0, Build = 0;
};

// The version this program was built as.
TFileVersion ProgramVersion();
std::string VersionDigits(const TFileVersion& v);
// "Version : " (the splash's translated prefix) + digits.
std::string SplashVersionText(std::string_view prefix, const TFileVersion& v);
// "Vexa-Weave v." + digits: the start panel's title.
std::string TitleVersionText(const TFileVersion& v);
