/*
 * Holds the installed 3D view maker in one function-local static, empty until it is set.
 */
#include "jacquard/ui/Weave3DHost.h"

namespace {
TWeave3DHostMaker& Maker() {
  static TWeave3DHostMaker maker;
  return maker;
}
}  // namespace

void SetWeave3DHostMaker(TWeave3DHostMaker maker) { Maker() = std::move(maker); }
const TWeave3DHostMaker& Weave3DHostMaker() { return Maker(); }
