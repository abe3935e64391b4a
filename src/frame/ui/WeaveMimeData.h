// The drag of a library weave: its name and its picture (the .bmp the weave
// library stores), read by every window that takes weaves.
#pragma once

#include <string>

#include "platform/BinaryStream.h"

class QMimeData;

inline constexpr const char* WeaveMimeType = "application/x-vexa-weave";
QMimeData* NewWeaveMimeData(const std::string& name, const TBytes& picture);
// False when data holds no library weave.
bool ReadWeaveMimeData(const QMimeData* data, std::string& name, TBytes& picture);
