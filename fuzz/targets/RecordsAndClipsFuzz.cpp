// The weave library's records (the weave picture kept in a record's blob,
// with its width and height in their own fields) and the marker layer's
// clipboard blocks. What is read must write back and read the same.
#include "../FuzzTarget.h"
#include "imaging/ZDataBitMap.h"
#include "imaging/zview/ZMarkerClipboard.h"
#include "jacquard/WeavePicture.h"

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
