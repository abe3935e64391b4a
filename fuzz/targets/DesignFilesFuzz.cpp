// The sibling design files opened as a point paper: the paint design (with
// its repeat expanded, as the import does), the separated design and the
// design-and-densities file.
#include "../FuzzTarget.h"
#include "document/DesignRepeat.h"
#include "document/formats/DesignFiles.h"
#include "imaging/ZDataBitMap.h"
#include "platform/BinaryStream.h"

namespace {

template <class Read>
void FuzzDesignFile(const std::uint8_t* data, std::size_t size, Read read) {
  TBinaryReader r(std::span<const std::uint8_t>(data, size));
  TDesignFileContent content;
  try {
    read(r, content);
  } catch (const EWeaveError&) {
    if (content.Design) FuzzFind("a refused design file handed on a design");
  }
}

}  // namespace

WEAVE_FUZZ_TARGET(zqp) {
  FuzzDesignFile(data, size, [](TBinaryReader& r, TDesignFileContent& c) {
    ReadZqpFile(r, c);
    // A few bytes may ask for a repeat of millions of motifs, within the
    // limits but past the fuzzer's time: those are expanded only in the tests.
    std::uint64_t width = 0, height = 0;
    ExpandedDesignSize(c.Design->Width(), c.Design->Height(), c.Repeat, width, height);
    if (width * height <= (std::uint64_t(1) << 20)) ExpandDesignRepeat(*c.Design, c.Repeat);
  });
  return 0;
}

WEAVE_FUZZ_TARGET(zqt) {
  FuzzDesignFile(data, size, [](TBinaryReader& r, TDesignFileContent& c) { ReadZqtFile(r, c); });
  return 0;
}

WEAVE_FUZZ_TARGET(dad) {
  FuzzDesignFile(data, size, [](TBinaryReader& r, TDesignFileContent& c) { ReadDadFile(r, c); });
  return 0;
}
