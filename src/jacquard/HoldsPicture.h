// Whether one of the document's optional pictures is there and has cells.
#pragma once

#include <memory>

#include "imaging/ZDataBitMap.h"

inline bool HoldsPicture(const std::shared_ptr<TZDataBitMap>& m) { return m && m->Width() > 0 && m->Height() > 0; }
