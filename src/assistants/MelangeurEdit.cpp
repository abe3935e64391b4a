/*
 * Edits the weft mixer picture one click at a time, moves it to and from a file, and converts loop
 * heights between text and number. A loaded picture is handed out only after it passes the same
 * shape and range test that callers can run themselves. No state is kept between calls: the
 * picture belongs to the caller, and failures come back as null, false or an empty optional.
 */
#include "assistants/MelangeurEdit.h"

#include <charconv>
#include <cmath>

#include "document/formats/RasterParts.h"
#include "imaging/ZBitmap.h"
#include "platform/BinaryStream.h"
#include "platform/Errors.h"
#include "platform/Files.h"

void MixerCellClick(TZBitmap& mixer, int x, int y, bool left, std::uint8_t colour) {
  if (!RasterHoldsData(&mixer) || x < 1 || x >= MixerColumns || y < 0 || y >= MixerRows) return;
  if (mixer.Width() < MixerColumns || mixer.Height() < MixerRows) return;
  // A colour of 16 or more is stored as empty, so a left click can clear a cell too.
  mixer.SetByte(x, y, left ? std::uint8_t(colour < MixerEmpty ? colour : MixerEmpty) : MixerEmpty);
  bool empty = false;
  for (int c = 1; c < MixerColumns; ++c) {
    // Once set, the flag stays set for the rest of the row: cells 3, 5, 16, 7 become 3, 5, 16, 16.
    empty = empty || mixer.GetByte(c, y) == MixerEmpty;
    if (empty) mixer.SetByte(c, y, MixerEmpty);
  }
}

bool IsMixerPicture(const TZBitmap& picture) {
  if (!RasterHoldsData(&picture) || picture.PixelFormat() != pf8bit || picture.Width() != MixerColumns ||
      picture.Height() != MixerRows)
    return false;
  for (int y = 0; y < MixerRows; ++y)
    for (int x = 0; x < MixerColumns; ++x)
      if (picture.GetByte(x, y) > MixerEmpty) return false;
  return true;
}

std::shared_ptr<TZBitmap> LoadMixerFile(const std::string& path) {
  const auto bytes = ReadFileBytes(path, 1 << 20);
  if (!bytes) return nullptr;
  auto picture = std::make_shared<TZBitmap>();
  try {
    TBinaryReader r(*bytes);
    picture->LoadFromStream(r, mmMemory);
  } catch (const EWeaveError&) {
    return nullptr;
  }
  return IsMixerPicture(*picture) ? picture : nullptr;
}

bool SaveMixerFile(const std::string& path, const TZBitmap& mixer) {
  if (!RasterHoldsData(&mixer)) return false;
  TBinaryWriter w;
  try {
    mixer.SaveToStream(w);
  } catch (const EWeaveError&) {
    return false;
  }
  return WriteFileAtomic(path, w.Bytes());
}

std::optional<long double> ParseLoopHeight(const std::string& text, char decimalSeparator) {
  std::size_t a = text.find_first_not_of(" \t"), b = text.find_last_not_of(" \t");
  if (a == std::string::npos) return 0.0L;
  std::string s = text.substr(a, b - a + 1);
  // With a comma as separator, "1,5" and "1.5" both read as 1.5.
  for (char& c : s)
    if (c == decimalSeparator) c = '.';
  double v = 0;
  const char* first = s.data();
  if (*first == '+') ++first;
  const auto [end, ec] = std::from_chars(first, s.data() + s.size(), v, std::chars_format::fixed);
  // The fixed format stops at an exponent, so "1e3" fails the end check. from_chars also accepts
  // "inf" and "nan", which the last test refuses.
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return (long double)v;
}

std::string FormatLoopHeight(long double value, char decimalSeparator) {
  char buf[64];
  // Printed from a double, the precision ParseLoopHeight reads, so the shortest digits come out:
  // 0.1 and not a long tail.
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, double(value));
  std::string s(buf, ec == std::errc() ? end : buf);
  for (char& c : s)
    if (c == '.') c = decimalSeparator;
  return s;
}
