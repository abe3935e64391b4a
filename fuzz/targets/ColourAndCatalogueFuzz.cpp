// The colourway file ".zqv", the colour conversion file ".cmi", the
// catalogue's thumbnail cache ".tmb", task list and filter conditions, and
// its preview readers of the fabric files. What is read must write back and
// read the same where the format has a writer.
#include "../FuzzTarget.h"
#include "catalogue/CatalogFiles.h"
#include "catalogue/FabricPreviewReaders.h"
#include "catalogue/FilterConditions.h"
#include "catalogue/ThumbCacheFile.h"
#include "catalogue/ThumbList.h"
#include "catalogue/TodoList.h"
#include "colour/InterpTriplNonLinearCtrlPts.h"
#include "colourtools/ColourwayFile.h"
#include "colourtools/ConversionFile.h"
#include "platform/BinaryStream.h"
#include "platform/Errors.h"

// A refusal by EWeaveError is a normal outcome. A file that is taken must hold 1 to 100
// colourways, each with at most 32 warp and 32 weft entries.
WEAVE_FUZZ_TARGET(zqv) {
  try {
    const TColourwayFileContent c = ParseColourwayFile(std::span<const std::uint8_t>(data, size));
    if (c.Colourways.empty() || c.Colourways.size() > 100) FuzzFind("a colourway file beyond its counts was taken");
    for (const auto& e : c.Colourways)
      if (e.Warp.size() > 32 || e.Weft.size() > 32) FuzzFind("a colourway beyond 32 slots was taken");
  } catch (const EWeaveError&) {
  }
  return 0;
}

WEAVE_FUZZ_TARGET(cmi) {
  TInterpTriplNonLinearCtrlPts points;
  const TConversionResult r = ReadConversionFile(std::span<const std::uint8_t>(data, size), "Phrase7", points);
  // This reader refuses by its result and not by throwing; points starts empty, so a count other
  // than 0 after a refusal means a half-read file was kept.
  if (r != TConversionResult::Ok && points.PointCount != 0) FuzzFind("a refused conversion file left points behind");
  return 0;
}

WEAVE_FUZZ_TARGET(tmb) {
  TThumbList list;
  const TThumbCacheResult r = ReadThumbCache(std::span<const std::uint8_t>(data, size), list);
  // Only NotCacheFile must leave the list empty; other failures may keep the entries read so far
  // and end the run below.
  if (r == TThumbCacheResult::NotCacheFile && list.Count() != 0) FuzzFind("a refused thumbnail cache left entries");
  if (r != TThumbCacheResult::Ok) return 0;
  TThumbList back;
  // The second reading may hold fewer entries but not more: 5 may come back as 4, never as 6.
  if (ReadThumbCache(BuildThumbCache(list), back) != TThumbCacheResult::Ok || back.Count() > list.Count())
    FuzzFind("a thumbnail cache does not read back");
  return 0;
}

WEAVE_FUZZ_TARGET(tdl) {
  const std::string path = FuzzFile(data, size, "todo.tdl");
  try {
    const auto items = ReadTodoFile(path);
    // Writes an empty file only to get a path for the copy. The different name keeps the input
    // file from being overwritten.
    const std::string again = FuzzFile(nullptr, 0, "again.tdl");
    if (!SaveTodoFile(again, items)) FuzzFind("a task list that was read cannot be written");
    if (ReadTodoFile(again) != items) FuzzFind("a task list does not read back the same");
  } catch (const EWeaveError&) {
  }
  return 0;
}

WEAVE_FUZZ_TARGET(filter) {
  try {
    const auto conditions = ParseFilterText(FuzzText(data, size));
    // Field and value are parts of the text, so neither can be longer than the whole input.
    for (const auto& c : conditions)
      if (c.Field.size() > size || c.Value.size() > size) FuzzFind("a filter condition longer than its text");
  } catch (const EFilterError&) {
  }
  return 0;
}

WEAVE_FUZZ_TARGET(preview) {
  // The same bytes as each kind of fabric file the catalogue shows.
  const auto whole = [](const TThumbPicture& p) {
    // Three bytes are needed per pixel, so 10 by 10 needs at least 300; larger buffers pass. The
    // product is taken in 64 bits because a 32-bit one could wrap to a small number and hide a
    // short buffer.
    if (!p.Empty() && std::uint64_t(p.Width) * std::uint64_t(p.Height) * 3 > p.Bits.size())
      FuzzFind("a preview holds fewer pixels than its size");
  };
  std::string comment, message;
  const std::string zqf = FuzzFile(data, size, "preview.zqf");
  for (int kind = 0; kind < 3; ++kind) {
    // A new picture for each reader, so that pixels left by one cannot hide a fault of the next.
    // The check stands after the try block and therefore also covers what a refusing reader left
    // behind.
    TThumbPicture picture;
    try {
      if (kind == 0) ReadZqfPreviewBitmap(zqf, picture);
      else if (kind == 1) ReadZqfLargePreviewBitmap(zqf, picture);
      else ReadCatalogFabricFile(zqf, picture, comment);
    } catch (const EWeaveError&) {
    }
    whole(picture);
  }
  const std::string fil = FuzzFile(data, size, "preview.fil");
  for (int kind = 0; kind < 2; ++kind) {
    TThumbPicture picture;
    try {
      if (kind == 0) ReadFilPreviewBitmap(fil, picture, &message);
      else ReadFilLargePreviewBitmap(fil, picture);
    } catch (const EWeaveError&) {
    }
    whole(picture);
  }
  TThumbPicture cw;
  int width = 0, height = 0;
  // Works on the bytes in memory, with no file; the picture is checked only when a preview was
  // found.
  if (FindColorweavePreview(std::span<const std::uint8_t>(data, size), cw, width, height)) whole(cw);
  return 0;
}
