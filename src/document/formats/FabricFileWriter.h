// The writer of the fabric file, version 32: the head, the two pictures,
// the version byte and the body in the order the reader takes it. The file
// is built in memory; the data module writes it to disk in one rename.
#pragma once

#include <functional>

#include "document/FabricDocument.h"
#include "document/formats/FabricOptions.h"
#include "platform/BinaryStream.h"

class TFabricFileWriter {
public:
  TFabricFileWriter(const TFabricDocument& doc, const TFabricOptions& options) : d_(doc), options_(options) {}

  // Head, thumbnail, preview (both complete .bmp files), version, body.
  TBytes Write(const TDibImage& thumbnail, const TDibImage& preview);
  // Everything after the version byte.
  void WriteBody(TBinaryWriter& w);

  std::function<void(int)> Progress;

private:
  const TFabricDocument& d_;
  const TFabricOptions& options_;
};
