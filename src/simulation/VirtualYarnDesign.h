// What the virtual-yarn designer does to the fabric and to its pictures,
// apart from its controls: the slot it edits, the definition written back
// on OK, the count passed on to yarns of the same count, the hairs and the
// preview composition.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "document/ParamYarnImage.h"

class TDM;
class TDibImage;
struct TFabricDocument;

struct TVirtualYarnSlot {
  bool Warp = true;
  int Colourway = 0;  // 0-based
  int Slot = 0;       // 0-based
};

bool ValidVirtualYarnSlot(const TVirtualYarnSlot& slot);
// The slot's record and yarn name in the document (the slot must be valid).
TParamYarnImage& SlotYarnRecord(TFabricDocument& doc, const TVirtualYarnSlot& slot);
std::string& SlotYarnName(TFabricDocument& doc, const TVirtualYarnSlot& slot);
// The name the designer shows: a virtual yarn's own name, else the yarn
// file's name without its folder and its four-character extension.
std::string DesignerYarnName(const TParamYarnImage& record, const std::string& storedName);
// The name into the document and the colourway editor's cell.
void StoreVirtualYarnName(TDM& dm, const TVirtualYarnSlot& slot, const std::string& name);
// OK: the definition into the slot's record, its pictures and display
// colour rebuilt; with sameCount every virtual yarn of the same direction
// and colourway whose count text was the slot's old one takes the new count
// and is rebuilt too. The colour box and the colourway editor are told.
void ApplyVirtualYarnDesign(TDM& dm, const TParamYarnImage& work, const TVirtualYarnSlot& slot, bool sameCount);

// The hair factor of a yarn: 20 / (sqrt(830 / Nm) / material factor); 0
// (no hairs) for a count or a factor of 0.
double YarnHairFactor(long double nm, long double materialFactor);
// Hairs drawn into target from the opaque pixels of source: density / 200
// of them carry one, of random angles and lengths up to factor / 10 x
// length. Nothing for a factor, length or density of 0.
void AddYarnHairs(const TDibImage& source, TDibImage& target, double factor, int hairLength, int hairDensity,
                  const std::function<int(int)>& random);
// The preview picture: 150 rows as wide as the yarn, Lab white with alpha 0,
// the yarn drawn at row 65.
std::shared_ptr<TDibImage> ComposeYarnPreview(const TDibImage& yarn);
inline constexpr int YarnPreviewRows = 150;
inline constexpr int YarnPreviewTop = 65;
