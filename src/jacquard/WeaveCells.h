// The weaves the point-paper window puts into the lisage cells and the
// selvedge slots: read from the library's pictures, copied, made solid,
// inverted, mirrored and shifted, and the selvedge slots emptied. Weaves are
// 8-bit pictures, one byte a point, 0 warp up.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/BinaryStream.h"

class TDataSet;
class TDibImage;
class TZDataBitMap;
struct TFabricDocument;

// A library picture as a weave; null when it is no readable 8-bit picture.
std::shared_ptr<TDibImage> WeaveFromPicture(const TBytes& picture);
std::shared_ptr<TDibImage> WeaveFromMap(const TZDataBitMap& map);
// For the weave editor, which works on maps; an empty map for no weave.
std::unique_ptr<TZDataBitMap> WeaveToMap(const TDibImage* weave);
std::shared_ptr<TDibImage> CopyOfWeave(const TDibImage& weave);
// One point of value (0 "Masse", warp always up; 255 "Fond").
std::shared_ptr<TDibImage> SolidCellWeave(std::uint8_t value);
void InvertCellWeave(TDibImage& weave);
// Cyclic shifts: what leaves one side comes back on the other.
void ShiftWeaveHorizontal(TDibImage& weave, int d);
void ShiftWeaveVertical(TDibImage& weave, int d);

// The picture of the first record named exactly name; the table's current
// record is kept. Empty when there is none.
std::optional<TBytes> WeavePictureNamed(TDataSet& table, std::string_view name);

// "L'armure <name> n'existe plus dans la bibliothèque !"
std::string MissingWeaveMessage(const std::string& name);

// Empties every selvedge weave and the selvedge map made from them, so that
// neither the card views nor the next application weave deleted selvedges.
// False when there was nothing to empty.
bool DeleteAllSelvedgeWeaves(TFabricDocument& doc);
