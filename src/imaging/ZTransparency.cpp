/*
 * Keeps the settings and reports changes: a setter returns early on the value already held,
 * otherwise stores it and then calls Changed(), so OnChange sees the new state.
 */
#include "imaging/ZTransparency.h"

void TZTransparency::Changed() {
  if (OnChange) OnChange(*this);
}

// Copies the map pointer, not the map, and notifies once even if nothing differed.
void TZTransparency::Assign(const TZTransparency& s) {
  mode_ = s.mode_;
  transpColor_ = s.transpColor_;
  opacity_ = s.opacity_;
  alphaMap_ = s.alphaMap_;
  invertAlpha_ = s.invertAlpha_;
  transpIndex_ = s.transpIndex_;
  Changed();
}

void TZTransparency::SetMode(TTransparencyMode value) {
  if (value == mode_) return;
  // Runs before the mode is stored, and so before OnChange.
  if (value != 0 && OnFirstMode) OnFirstMode();
  mode_ = value;
  Changed();
}

void TZTransparency::SetTranspColor(TColor value) {
  if (value == transpColor_) return;
  transpColor_ = value;
  Changed();
}

void TZTransparency::SetTranspIndex(int value) {
  if (value == transpIndex_) return;
  transpIndex_ = value;
  Changed();
}

void TZTransparency::SetOpacity(std::uint8_t value) {
  if (value == opacity_) return;
  opacity_ = value;
  Changed();
}

void TZTransparency::SetInvertAlpha(bool value) {
  if (value == invertAlpha_) return;
  invertAlpha_ = value;
  Changed();
}
