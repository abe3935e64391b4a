// The colour list (".clr"), the colour profile (".cmp") and the QTX
// named-colour library; a list that is read must write and read back the
// same names, and every QTX colour that is read must hold a usable curve.
#include "../FuzzTarget.h"
#include "colour/CMProfile.h"
#include "colour/ColorLib.h"
#include "colour/Colorimetry.h"
#include "colour/QTXColorLib.h"

namespace {

void ColourFuzzStart() {
  static const bool started = [] {
    InitialiseColourScience();
    return true;
  }();
  (void)started;
}

}  // namespace

WEAVE_FUZZ_TARGET(clr) {
  ColourFuzzStart();
  TColorLibList list;
  try {
    if (!LoadColorLibBytes(list, std::span<const std::uint8_t>(data, size))) return 0;
  } catch (const EWeaveError&) {
    return 0;
  }
  TColorLibList back;
  if (!LoadColorLibBytes(back, ColorLibFileBytes(list)) || back.size() != list.size()) FuzzFind("colour list round trip");
  for (std::size_t i = 0; i < list.size(); ++i)
    if (back[i]->Name != list[i]->Name) FuzzFind("colour list round trip of a name");
  return 0;
}

WEAVE_FUZZ_TARGET(cmp) {
  ColourFuzzStart();
  TCMProfile profile;
  try {
    profile.LoadFromBytes(std::span<const std::uint8_t>(data, size), "fuzz.cmp", 0.0);
  } catch (const EWeaveError&) {
  }
  return 0;
}

WEAVE_FUZZ_TARGET(qtx) {
  ColourFuzzStart();
  TQTXColorLib lib;
  try {
    lib.LoadFromText(FuzzText(data, size), "fuzz.qtx");
  } catch (const EWeaveError&) {
    return 0;
  }
  for (const TQTXColor& c : lib.Colors)
    if (!c.Spectrum.IsWellFormed()) FuzzFind("QTX colour without a usable curve");
  return 0;
}
