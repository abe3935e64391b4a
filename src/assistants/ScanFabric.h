// Fabric scanning without its widgets: the warp colour painted on each pixel
// column and the weft colour on each pixel row of a picture of a yarn-dyed
// fabric, the marks repeated or mirrored where the pattern repeats, and the
// conversion of the runs of pixels into runs of ends and picks through the
// picture's resolution and the fabric's densities.
#pragma once

#include <cstdint>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

class TDM;

// One direction's marks: pixel columns from the left (warp) or pixel rows
// from the bottom (weft).
struct TScanAxis {
  std::vector<std::int32_t> Marks;
  std::int32_t Anchor = 0;
  std::int32_t Extent = 0;  // marked pixels from 0: the repeat in pixels

  int Size() const { return int(Marks.size()); }
  // New pixels get mark 0; marks, anchor and extent are kept.
  void Resize(int size);
  // A drag from the anchor to pos paints that colour; returns the first and
  // last pixel painted (first > last: nothing, pos outside).
  std::pair<int, int> Paint(int pos, std::int32_t colour);
  // The pattern repeats after pos: pixels from pos + 1 on repeat 0..pos.
  void RepeatAfter(int pos);
  // The pattern mirrors about pos, then repeats; the mirror stops at the
  // picture's edge.
  void MirrorAt(int pos);
};

// The runs of the marks as ends or picks: p pixels give round(p x density /
// pixelsPerCm), runs of 0 vanish; pixelsPerCm 0 keeps the pixel counts.
// Fewer than two marked pixels give one end of colour 0. mirror appends the
// sequence reversed.
std::vector<std::uint8_t> ScanAxisSequence(const TScanAxis& axis, long double density, double pixelsPerCm,
                                           bool mirror);

struct TScanConversion {
  // No resolution: pixels count as ends (picks), and the direction's
  // message is shown, for each direction with runs to convert.
  bool WarpResolutionNil = false, WeftResolutionNil = false;
  bool TooLong = false;        // more than a sequence holds: nothing written
  bool WarpWritten = false, WeftWritten = false;
};
// The marks become the warp and weft sequences of the fabric. undoPending
// is the window's flag: the first conversion takes the snapshot and clears
// it. A resolution that is no number throws ERefusedValue after the
// snapshot and before any change; a direction whose runs all vanish keeps
// its sequence.
TScanConversion ConvertScanMarks(TDM& dm, const TScanAxis& warp, const TScanAxis& weft,
                                 std::string_view resolutionText, bool warpMirror, bool weftMirror, bool& undoPending);
