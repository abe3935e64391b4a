// The fabric file (".zqf") from memory; a file that is taken must write and
// read again.
#include "../FuzzTarget.h"
#include "document/formats/FabricFileReader.h"
#include "document/formats/FabricFileWriter.h"
#include "imaging/DibImage.h"

WEAVE_FUZZ_TARGET(fabric) {
  static TFabricFileEnvironment env;
  std::span<const std::uint8_t> bytes(data, size);
  TFabricFileContent content;
  try {
    TFabricFileReader(bytes, env).Read(content);
  } catch (const EWeaveError&) {
    return 0;
  }
  static TDibImage thumbnail, preview;
  if (!thumbnail.IsValid()) {
    CreateDib24(thumbnail, 32, 32);
    CreateDib24(preview, 123, 123);
  }
  TBytes again;
  try {
    again = TFabricFileWriter(*content.Doc, content.Options).Write(thumbnail, preview);
  } catch (const EWeaveError&) {
    return 0;  // a fabric the writer refuses is refused with a message
  }
  TFabricFileContent back;
  try {
    TFabricFileReader(again, env).Read(back);
  } catch (const EWeaveError&) {
    FuzzFind("a fabric that was read and written does not read again");
  }
  return 0;
}
