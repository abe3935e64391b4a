// The spectrophotometers the colour tools measure with: one interface for
// every instrument, the registry of installed drivers (the makers' own
// libraries are not part of this system, so none is registered unless a
// driver layer or a test adds one), and a scripted instrument for tests.
// Measurement loops are not nested message loops: the form starts a loop,
// polls it on a timer, and StopLoop ends it.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "colour/ColourTypes.h"
#include "colour/SpectralCurve.h"

using TSpectroMeasureEvent = std::function<void(float L, float a, float b)>;
using TSpectroSpectrumEvent = std::function<void(const TSpectralCurveSingle& curve)>;

// What one poll of a running loop did.
enum class TSpectroPass {
  NotRunning,  // no loop runs
  Waiting,     // no measurement was due
  Measured,    // measured and called back
  Failed,      // a measurement was due and failed: no call back
};

// Every operation answers the instrument's own result, never a success it
// did not check; none shows a message (the forms word the failures).
class TBaseSpectro {
public:
  virtual ~TBaseSpectro() = default;

  virtual bool Connect() = 0;
  virtual bool Calibrate() = 0;
  virtual bool PrepareWhite() = 0;
  virtual bool CalibrateDark() = 0;
  virtual bool MeasureXY(float& x, float& y) = 0;
  virtual bool MeasureXYZ(float& X, float& Y, float& Z) = 0;
  virtual bool MeasureEmissionSpectrum(TSpectralCurveSingle& curve) = 0;
  // Keeps the measured X, Y, Z as the white of later emission conversions.
  virtual bool MeasureWhiteReference() = 0;
  // False while no white reference was measured.
  virtual bool MeasureEmissionLab(float& L, float& a, float& b) = 0;
  // Reflectance CIELAB of the sample under the instrument.
  virtual bool MeasureLab(float& L, float& a, float& b) = 0;
  virtual bool IsReady() = 0;
  // Start a loop: an empty callback starts nothing. False when the loop did
  // not start (no callback, or the instrument has no such loop).
  virtual bool RunMeasureLoop(TSpectroMeasureEvent onMeasure) = 0;
  virtual bool RunSpectrumLoop(TSpectroSpectrumEvent onSpectrum) = 0;
  virtual void StopLoop() = 0;

  // One pass of the running loop, called by the form's timer: measures when
  // the instrument says a measurement is due and calls back only after a
  // successful one. A callback that stops the loop ends it after this pass.
  virtual TSpectroPass PollLoop() = 0;
  bool Looping() const { return looping_; }

  // The reflectance spectrum of the sample (36 values, 380 to 730 nm), for
  // instruments that give one; the others answer False.
  virtual bool MeasureSpectrum(TSpectralCurveSingle& curve) { return false; }
  virtual bool HasSpectra() const { return false; }
  // Why the last operation failed, for the forms' messages; empty when the
  // instrument gives no reason.
  virtual std::string LastError() const { return {}; }

protected:
  bool looping_ = false;
  TSpectroMeasureEvent onMeasure_;
  TSpectroSpectrumEvent onSpectrum_;
};

// The instruments of the forms' radio groups.
enum class TSpectroKind { EyeOne = 0, SpectroCam = 1 };

// Drivers by instrument. Creating an instrument without a driver answers
// nothing, and the forms say that no driver is installed.
class TSpectroRegistry {
public:
  using TFactory = std::function<std::unique_ptr<TBaseSpectro>()>;
  static TSpectroRegistry& Instance();

  void Register(TSpectroKind kind, TFactory factory);
  void Unregister(TSpectroKind kind);
  bool HasDriver(TSpectroKind kind) const;
  // Nothing when no driver is installed or the driver finds no instrument.
  std::unique_ptr<TBaseSpectro> Create(TSpectroKind kind) const;

private:
  std::map<TSpectroKind, TFactory> factories_;
};

// What the forms add to their "cannot initialise" message without a driver.
inline constexpr const char* NoSpectroDriverText = "No spectrophotometer driver is installed";

// An instrument that answers from a script, for tests: each measurement
// takes the next reading (a failure answers False), each poll of a loop
// takes the next button press. Calls lists the operations in the order
// they were called.
class TScriptedSpectro : public TBaseSpectro {
public:
  struct TReading {
    bool Ok = true;
    TSingleTriplet Value;  // L*, a*, b* or X, Y, Z as the operation reads it
    std::optional<TSpectralCurveSingle> Spectrum;
  };
  static TReading Lab(float L, float a, float b) { return {true, {L, a, b}, std::nullopt}; }
  static TReading Failure() { return {false, {}, std::nullopt}; }
  static TReading OfSpectrum(const TSpectralCurveSingle& curve) { return {true, {}, curve}; }

  explicit TScriptedSpectro(bool hasSpectra = false) : hasSpectra_(hasSpectra) {}

  bool ConnectAnswer = true;
  bool CalibrateAnswer = true;
  bool CalibrateDarkAnswer = true;
  std::deque<TReading> Readings;
  std::deque<bool> Presses;
  std::vector<std::string> Calls;

  bool Connect() override;
  bool Calibrate() override;
  bool PrepareWhite() override;
  bool CalibrateDark() override;
  bool MeasureXY(float& x, float& y) override;
  bool MeasureXYZ(float& X, float& Y, float& Z) override;
  bool MeasureEmissionSpectrum(TSpectralCurveSingle& curve) override;
  bool MeasureWhiteReference() override;
  bool MeasureEmissionLab(float& L, float& a, float& b) override;
  bool MeasureLab(float& L, float& a, float& b) override;
  bool IsReady() override;
  bool RunMeasureLoop(TSpectroMeasureEvent onMeasure) override;
  bool RunSpectrumLoop(TSpectroSpectrumEvent onSpectrum) override;
  void StopLoop() override;
  TSpectroPass PollLoop() override;
  bool MeasureSpectrum(TSpectralCurveSingle& curve) override;
  bool HasSpectra() const override { return hasSpectra_; }

  bool HasWhiteReference() const { return white_.has_value(); }

private:
  std::optional<TReading> Next();
  bool hasSpectra_;
  std::optional<TSingleTriplet> white_;
  bool spectrumLoop_ = false;
};
