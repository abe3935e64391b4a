// The gradient stripe generator without its form: stripes of a first colour
// that narrow step by step, each followed by a stripe of a second colour
// (of constant width, or growing by the same step), mirrored around an
// optional separation band, written as a sequence text and read into the
// pending design sequence.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TGradientStripeSettings {
  int Number1 = 10;  // width of the first stripe of colour 1
  int End1 = 1;      // smallest width of colour 1
  int Number2 = 1;   // width of the stripes of colour 2
  int Step = 1;      // step of the widths
  int Band = 30;     // separation band at the centre, 0 none; only with symmetry
  int Colour1 = 0, Colour2 = 1, Colour3 = 2;  // 0..15, "A".."P"
  bool Symmetry = true;
  int Method = 0;  // 0: "9A1B8A1B7A1B", 1: "9A1B8A2B7A3B"
};

struct TGradientStripes {
  std::string Text;
  std::string ErrorKey;  // "IDS_0" or "IDS_3" of the form; empty when generated
  bool Ok() const { return ErrorKey.empty(); }
};

// The proposal, or the key of the message that refuses the settings.
TGradientStripes BuildGradientStripes(const TGradientStripeSettings& settings);

// The proposal's runs as colour indices (letters "A".."P" in threads), at
// least one entry: previous[0] (or 0) when the text holds none. Nothing
// when the text passes the 50000 entries of the pending sequence.
std::optional<std::vector<std::uint8_t>> ReadGradientStripes(const std::string& text,
                                                             const std::vector<std::uint8_t>& previous);
