// What the fabric catalogue and the Colorweave converter read of the files
// they show: the preview and one-line kind of a fabric file, the small
// preview picture stored inside a Colorweave design file, and the name a
// converted design is saved under. Both readers run on the thumbnail
// builder's thread and touch only their arguments and the file.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "catalogue/ThumbPicture.h"

// The head of a fabric file after its two pictures.
struct TFabricFileKind {
  int Version = 0;
  bool Exported = true;
  bool Jacquard = false;
};
// "Jacquard - Version 12 | Non Exported".
std::string FabricKindText(const TFabricFileKind& kind);

// A fabric file: image := its second (simulation) picture, comment := its
// kind text. Another head: false, image and comment untouched. A file that
// can't be opened or is cut short throws EFileError.
bool ReadCatalogFabricFile(const std::string& fileName, TThumbPicture& image, std::string& comment);

// The preview chunk of a Colorweave design: the first "VIGN" whose bytes
// 10 on hold "DATA"; then width and height (16 bits, low byte first) at 34
// and 38 and the rows at 42, top row first, blue, green, red. False, with
// image, width and height untouched, when there is none or its pixels run
// past the end.
bool FindColorweavePreview(std::span<const std::uint8_t> bytes, TThumbPicture& image, int& width, int& height);
// The same read from a file (an unreadable or oversized file: false).
bool ReadColorweavePreview(const std::string& fileName, TThumbPicture& image, int& width, int& height);

// "A.tis" -> "A.zqf": the name without its last four characters, whatever
// they are, and ".zqf".
std::string ColorweaveTargetName(const std::string& fileName);
