// The fabric file (".zqf") from memory; a file that is taken must write and
// read again. A document holds its yarn tables whole (hundreds of
// megabytes): two are made once and read into again and again, each set
// back to the start-up values first as the program does (the reader keeps
// what a file does not give), or the target would spend its time clearing
// memory.
#include "../FuzzTarget.h"
#include "document/formats/FabricFileReader.h"
#include "document/formats/FabricFileWriter.h"
#include "imaging/DibImage.h"

namespace {

bool ReadFabricFuzz(std::span<const std::uint8_t> bytes, std::unique_ptr<TFabricDocument>& doc, TFabricFileContent& content) {
  static const TFabricFileEnvironment env;
  static const TFabricDocument& startup = *new TFabricDocument(1);
  *doc = startup;
  content.Doc = std::move(doc);
  bool ok = true;
  try {
    TFabricFileReader(bytes, env).Read(content);
  } catch (const EWeaveError&) {
    ok = false;
  }
  doc = std::move(content.Doc);
  return ok;
}

}  // namespace

WEAVE_FUZZ_TARGET(fabric) {
  // Never destroyed: the raster kit's registries may be gone at exit.
  static auto& first = *new std::unique_ptr<TFabricDocument>(std::make_unique<TFabricDocument>(1));
  static auto& second = *new std::unique_ptr<TFabricDocument>(std::make_unique<TFabricDocument>(1));
  static TDibImage& thumbnail = *new TDibImage;
  static TDibImage& preview = *new TDibImage;
  if (!thumbnail.IsValid()) {
    CreateDib24(thumbnail, 32, 32);
    CreateDib24(preview, 123, 123);
  }
  TFabricFileContent content;
  if (!ReadFabricFuzz(std::span<const std::uint8_t>(data, size), first, content)) return 0;
  TBytes again;
  try {
    again = TFabricFileWriter(*first, content.Options).Write(thumbnail, preview);
  } catch (const EWeaveError&) {
    return 0;  // a fabric the writer refuses is refused with a message
  }
  TFabricFileContent back;
  if (!ReadFabricFuzz(again, second, back)) FuzzFind("a fabric that was read and written does not read again");
  return 0;
}
