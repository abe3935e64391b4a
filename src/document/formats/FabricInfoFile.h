// The fabric information file (".fif", version 2, read from 1): the
// technical data of a fabric without colours and yarns, as one compressed
// part. The body does not say whether it was written for a dobby or a
// jacquard fabric (the dobby items are left out of a jacquard one), so the
// reader tries the open fabric's layout and refuses a body that only the
// other layout reads whole.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "document/FabricDocument.h"
#include "platform/BinaryStream.h"

inline constexpr std::int32_t FabricInfoFileVersion = 2;
inline constexpr const char* NewerFabricInfoText =
    "This fabric information file was made with a newer version of the program.";
inline constexpr const char* FabricInfoForDobbyText =
    "This fabric information file holds a dobby fabric: open it with a dobby fabric.";
inline constexpr const char* FabricInfoForJacquardText =
    "This fabric information file holds a jacquard fabric: open it with a jacquard fabric.";

class TFabricInfoFile {
public:
  // The body of version 2 for the document's mode, uncompressed.
  static TBytes WriteBody(const TFabricDocument& d);
  // The file: int64 length and the zlib stream of the body.
  static TBytes Write(const TFabricDocument& d);

  // Reads a body into d with the layout of jacquard (dobby items left out
  // when true). Throws EStreamError when the body ends early, has bytes
  // left over or holds a count out of range; ERefusedValue for a newer
  // version. oldDentList receives the list of a version-1 body.
  static std::int32_t ReadBody(std::span<const std::uint8_t> body, bool jacquard, TFabricDocument& d,
                               std::vector<std::uint8_t>& oldDentList);
};
