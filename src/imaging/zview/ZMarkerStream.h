// The marker objects as text: one block per object with its published
// properties by name, the style values only when the object has its own
// style record and only where they differ from the published defaults. The
// layers' clipboard carries it; only this program reads it.
#pragma once

#include <string>

#include "imaging/zview/ZMarkerObjects.h"

std::string WriteMarkerObjects(const TZMarkerObjectCollection& objects);
// Appends the objects of text to objects; a malformed or newer text is
// refused whole (false, with the reason) and nothing is added.
bool ReadMarkerObjects(const std::string& text, TZMarkerObjectCollection& objects, std::string* error = nullptr);
