// The weave library's records (the weave picture kept in a record's blob,
// with its width and height in their own fields), the marker layer's
// clipboard blocks and the report's picture fields (their kind sniffed
// behind the optional blob head, and their place in a box). What is read must write back and read the same.
#include "../FuzzTarget.h"
#include "imaging/ZDataBitMap.h"
#include "imaging/zview/ZMarkerClipboard.h"
#include "jacquard/WeavePicture.h"
#include "reports/ReportObjects.h"

WEAVE_FUZZ_TARGET(weaverecord) {
  // The record's width and height fields (16 bits each), then its blob.
  if (size < 4) return 0;
  const int width = data[0] | data[1] << 8, height = data[2] | data[3] << 8;
  TZDataBitMap weave;
  if (!LoadWeavePicture(TBytes(data + 4, data + size), width, height, weave)) return 0;
  if (weave.Width() != width || weave.Height() != height) FuzzFind("a weave record of another size than its fields");
  const TBytes blob = WeavePictureBytes(weave);
  TZDataBitMap back;
  if (!LoadWeavePicture(blob, width, height, back) || WeavePictureBytes(back) != blob)
    FuzzFind("a weave record does not read back the same");
  return 0;
}

WEAVE_FUZZ_TARGET(marker) {
  std::vector<TMarkerClipObject> objects;
  TMarkerClipProperties layer;
  const std::vector<std::uint8_t> bytes(data, data + size);
  if (!ReadMarkerClipboard(bytes, objects, &layer)) {
    if (!objects.empty() || !layer.empty()) FuzzFind("a refused clipboard block changed the objects");
    return 0;
  }
  return 0;
}

WEAVE_FUZZ_TARGET(reportpicture) {
  std::size_t start = 0;
  const TPictureKind kind = SniffPicture(std::span<const std::uint8_t>(data, size), &start);
  if (start > size) FuzzFind("a picture starts past its bytes");
  if (kind == TPictureKind::None) return 0;
  // The natural size from the first bytes, as a field's picture would give it.
  const double w = size > start ? data[start] : 0, h = size > start + 1 ? data[start + 1] : 0;
  for (const bool stretched : {false, true}) {
    TPictureLayout layout;
    layout.Stretched = stretched;
    const TReportRect r = LayoutPicture(TReportRect{0, 0, 100, 50}, w, h, layout);
    if (!(r.W >= 0 && r.H >= 0)) FuzzFind("a picture placed with a negative or undefined size");
  }
  return 0;
}
