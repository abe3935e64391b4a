// The driver registry and the scripted instrument.
#include "colourtools/BaseSpectro.h"

#include "colour/Colorimetry.h"

// The registry is built on the first call, so drivers may register during start-up in whatever
// order.
TSpectroRegistry& TSpectroRegistry::Instance() {
  static TSpectroRegistry registry;
  return registry;
}

// A second registration for the same kind replaces the first.
void TSpectroRegistry::Register(TSpectroKind kind, TFactory factory) { factories_[kind] = std::move(factory); }

void TSpectroRegistry::Unregister(TSpectroKind kind) { factories_.erase(kind); }

// An empty factory counts as no driver, the same test Create makes, because calling an empty
// std::function would throw.
bool TSpectroRegistry::HasDriver(TSpectroKind kind) const {
  auto it = factories_.find(kind);
  return it != factories_.end() && it->second;
}

std::unique_ptr<TBaseSpectro> TSpectroRegistry::Create(TSpectroKind kind) const {
  auto it = factories_.find(kind);
  if (it == factories_.end() || !it->second) return nullptr;
  return it->second();
}

// Each call uses up one reading, a failure included, and an empty script answers like a failure.
// With Failure() and then Lab(50, 0, 0), the first call gives nothing and the second gives 50. The
// reading is copied before pop_front destroys it.
std::optional<TScriptedSpectro::TReading> TScriptedSpectro::Next() {
  std::optional<TReading> r;
  if (Readings.empty()) return r;
  if (Readings.front().Ok) r.emplace(Readings.front());
  Readings.pop_front();
  return r;
}

bool TScriptedSpectro::Connect() {
  Calls.push_back("Connect");
  return ConnectAnswer;
}

bool TScriptedSpectro::Calibrate() {
  Calls.push_back("Calibrate");
  return CalibrateAnswer;
}

bool TScriptedSpectro::PrepareWhite() {
  Calls.push_back("PrepareWhite");
  return true;
}

bool TScriptedSpectro::CalibrateDark() {
  Calls.push_back("CalibrateDark");
  return CalibrateDarkAnswer;
}

// The outputs are written only on success, but the reading is used up either way.
bool TScriptedSpectro::MeasureXY(float& x, float& y) {
  Calls.push_back("MeasureXY");
  auto r = Next();
  if (!r) return false;
  const float sum = r->Value.X + r->Value.Y + r->Value.Z;
  // Black has no chromaticity.
  if (!(sum > 0)) return false;
  x = r->Value.X / sum;
  y = r->Value.Y / sum;
  return true;
}

bool TScriptedSpectro::MeasureXYZ(float& X, float& Y, float& Z) {
  Calls.push_back("MeasureXYZ");
  auto r = Next();
  if (!r) return false;
  X = r->Value.X;
  Y = r->Value.Y;
  Z = r->Value.Z;
  return true;
}

bool TScriptedSpectro::MeasureEmissionSpectrum(TSpectralCurveSingle& curve) {
  Calls.push_back("MeasureEmissionSpectrum");
  auto r = Next();
  if (!r || !r->Spectrum) return false;
  curve.Assign(*r->Spectrum);
  return true;
}

bool TScriptedSpectro::MeasureWhiteReference() {
  Calls.push_back("MeasureWhiteReference");
  auto r = Next();
  // Y must be above zero for a usable white. A refused reading leaves an earlier white in force.
  if (!r || !(r->Value.Y > 0)) return false;
  white_ = r->Value;
  return true;
}

bool TScriptedSpectro::MeasureEmissionLab(float& L, float& a, float& b) {
  Calls.push_back("MeasureEmissionLab");
  // Without a white there is nothing to relate the light to.
  if (!white_) return false;
  // Taken only after the check for a white, so a call without one uses up no reading.
  auto r = Next();
  if (!r) return false;
  XYZToLab(L, a, b, r->Value.X, r->Value.Y, r->Value.Z, white_->X, white_->Y, white_->Z);
  return true;
}

bool TScriptedSpectro::MeasureLab(float& L, float& a, float& b) {
  Calls.push_back("MeasureLab");
  auto r = Next();
  if (!r) return false;
  // The triplet's X, Y and Z hold L, a and b here, as Lab() stores them: Lab(50, 10, -5) gives L =
  // 50, a = 10, b = -5.
  L = r->Value.X;
  a = r->Value.Y;
  b = r->Value.Z;
  return true;
}

bool TScriptedSpectro::MeasureSpectrum(TSpectralCurveSingle& curve) {
  Calls.push_back("MeasureSpectrum");
  // The call is recorded, but an instrument without spectra uses up no reading.
  if (!hasSpectra_) return false;
  auto r = Next();
  if (!r || !r->Spectrum) return false;
  curve.Assign(*r->Spectrum);
  return true;
}

bool TScriptedSpectro::IsReady() { return true; }

// An empty callback is refused before anything is recorded or changed. The other loop's callback
// is cleared, so only the one in use stays set.
bool TScriptedSpectro::RunMeasureLoop(TSpectroMeasureEvent onMeasure) {
  if (!onMeasure) return false;
  Calls.push_back("RunMeasureLoop");
  onMeasure_ = std::move(onMeasure);
  onSpectrum_ = nullptr;
  spectrumLoop_ = false;
  looping_ = true;
  return true;
}

bool TScriptedSpectro::RunSpectrumLoop(TSpectroSpectrumEvent onSpectrum) {
  if (!onSpectrum) return false;
  // An instrument without spectra has no spectrum loop.
  if (!hasSpectra_) return false;
  Calls.push_back("RunSpectrumLoop");
  onSpectrum_ = std::move(onSpectrum);
  onMeasure_ = nullptr;
  spectrumLoop_ = true;
  looping_ = true;
  return true;
}

void TScriptedSpectro::StopLoop() { looping_ = false; }

// Each poll takes one press. With Presses {false, true} the first poll answers Waiting and the
// second measures; once they run out, it keeps waiting.
TSpectroPass TScriptedSpectro::PollLoop() {
  if (!looping_) return TSpectroPass::NotRunning;
  bool pressed = false;
  if (!Presses.empty()) {
    pressed = Presses.front();
    Presses.pop_front();
  }
  if (!pressed) return TSpectroPass::Waiting;
  if (spectrumLoop_) {
    TSpectralCurveSingle curve;
    // Goes through the public operation, so a pressed button also adds to Calls and uses up a
    // reading like a direct call.
    if (!MeasureSpectrum(curve)) return TSpectroPass::Failed;
    // Kept: the callback may stop the loop, which clears nothing it uses.
    auto callback = onSpectrum_;
    callback(curve);
  } else {
    float L = 0, a = 0, b = 0;
    if (!MeasureLab(L, a, b)) return TSpectroPass::Failed;
    auto callback = onMeasure_;
    callback(L, a, b);
  }
  return TSpectroPass::Measured;
}
