// The preview pictures stored at the start of fabric files (".zqf") and yarn
// files (".fil"): a 24-byte head with the signature, then a small and a
// large BMP. The thumbnail views' hosts call these in their picture
// handlers, on the builder thread.
#pragma once

#include <optional>
#include <string>

#include "catalogue/ThumbPicture.h"
#include "platform/BinaryStream.h"

// The small preview. A file of another kind gives a blank 32 x 32 picture
// and false; a file that can't be read throws EFileError.
bool ReadZqfPreviewBitmap(const std::string& fileName, TThumbPicture& picture);
// The large preview. A missing file or one of another kind gives a blank
// 123 x 123 picture and false; a damaged one throws EFileError.
bool ReadZqfLargePreviewBitmap(const std::string& fileName, TThumbPicture& picture);
// The small preview of a yarn. Another kind gives a blank 32 x 32 picture and
// false; a file that can't be read gives false and the message "Cannot
// display " and the name, shown at once or, with message given, put there
// (the builder thread shows nothing itself).
bool ReadFilPreviewBitmap(const std::string& fileName, TThumbPicture& picture, std::string* message = nullptr);
// The large preview of a yarn; another kind gives a blank 123 x 123 picture
// and false; a damaged file throws EFileError.
bool ReadFilLargePreviewBitmap(const std::string& fileName, TThumbPicture& picture);

// A thumbnail of any file for a thumbnail grid: the yarn and fabric previews
// (the small one when the box is under 41 pixels), other pictures as read.
struct TFileThumbInfo {
  std::string FileName;
  int Width = 0, Height = 0;
  TDateTime Date = 0;
  TThumbPicture Picture;
};
std::optional<TFileThumbInfo> CreateFileThumbInfo(const std::string& fileName, int maxWidth, int maxHeight);
