// The program's registered picture formats: every reader on every input, the
// preview-only pass too, and what a writer made must read back.
#include "../FuzzTarget.h"
#include "imaging/ZDataBitMap.h"
#include "imaging/plugins/PictureFormatRegistry.h"
#include "platform/BinaryStream.h"
#include "platform/Errors.h"

// Offers the input to each registered format that has a reader, first in full and then as a
// preview. After a full read, a format with a writer must write the map and read its own output
// again. Only readability is checked, not equal pixels.
WEAVE_FUZZ_TARGET(pictureformats) {
  const std::span<const std::uint8_t> bytes(data, size);
  for (const TPictureFileFormat& f : PictureFileFormats()) {
    if (!f.Read) continue;
    // The answer is ignored, so the reader also meets bytes its probe turns down.
    if (f.Probe) f.Probe(bytes);
    for (bool previewOnly : {false, true}) {
      TZDataBitMap map;
      TPictureIOParams params;
      bool read = false;
      try {
        read = ReadPictureWithFormat(f, bytes, map, params, previewOnly);
      } catch (const EWeaveError&) {
        continue;
      }
      // Only a full read that left a real picture goes on to the writer.
      if (!read || previewOnly || !f.Write || !map.Allocated() || map.Width() <= 0) continue;
      TBinaryWriter w;
      if (!WritePictureWithFormat(f, map, params, w)) FuzzFind("a picture that was read does not write");
      TZDataBitMap back;
      TPictureIOParams again;
      try {
        if (!ReadPictureWithFormat(f, w.Bytes(), back, again)) FuzzFind("a written picture is refused");
      } catch (const EWeaveError&) {
        FuzzFind("a written picture does not read back");
      }
    }
  }
  return 0;
}
