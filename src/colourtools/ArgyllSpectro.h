// A spectrophotometer driven through ArgyllCMS's instrument program
// "spotread": the program runs as a child with its dialogue on pipes; the
// device answers from what it prints (its prompts, "Result is XYZ ... Lab
// ..." and the spectrum lines) and sends it the keys a user would type.
// Every exchange has a time limit: a silent or vanished program makes the
// operation answer False and the program is ended, so that the next
// operation starts it again.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

#include "colourtools/BaseSpectro.h"

struct TArgyllLimits {
  int StartMilliseconds = 20000;      // until the program's first prompt
  int CalibrateMilliseconds = 30000;  // a calibration on the white tile
  int ReadingMilliseconds = 20000;    // one triggered reading
};

// What the program said in one reading.
struct TArgyllReading {
  float X = 0, Y = 0, Z = 0;
  float L = 0, a = 0, b = 0;
  bool HasSpectrum = false;
  TSpectralCurveSingle Spectrum;  // 380 to 730 nm in 10 nm steps, 0 to 1
};

class TArgyllSpectro : public TBaseSpectro {
public:
  // program: the path of spotread (or of a program that speaks its dialogue);
  // arguments follow it ("-s" for the spectrum lines is always added).
  explicit TArgyllSpectro(std::string program, std::vector<std::string> arguments = {}, TArgyllLimits limits = {});
  ~TArgyllSpectro() override;

  // spotread from the setting when it names a program that can run, else
  // the one on the path; empty when there is none.
  static std::string FindSpotread(const std::string& setting);

  bool Connect() override;
  // The caller shows "place on the white tile" first; this sends the key.
  bool Calibrate() override;
  bool PrepareWhite() override { return true; }
  bool CalibrateDark() override;
  bool MeasureXY(float& x, float& y) override;
  bool MeasureXYZ(float& X, float& Y, float& Z) override;
  bool MeasureEmissionSpectrum(TSpectralCurveSingle& curve) override;
  bool MeasureWhiteReference() override;
  bool MeasureEmissionLab(float& L, float& a, float& b) override;
  bool MeasureLab(float& L, float& a, float& b) override;
  bool IsReady() override { return true; }
  bool RunMeasureLoop(TSpectroMeasureEvent onMeasure) override;
  bool RunSpectrumLoop(TSpectroSpectrumEvent onSpectrum) override;
  void StopLoop() override;
  TSpectroPass PollLoop() override;
  bool MeasureSpectrum(TSpectralCurveSingle& curve) override;
  bool HasSpectra() const override { return true; }

  // Why the last operation failed, in the program's own words where it gave any.
  std::string LastError() const override;
  // The key of that reason in the table "ArgyllSpectro"; empty after a success.
  const std::string& ErrorKey() const { return errorKey_; }
  bool NeedsCalibration() const { return state_ == TState::AtCalibration; }
  bool Running() const { return pid_ > 0; }

private:
  enum class TState { Off, AtCalibration, AtMeasure, AtRetry };
  enum class TEvent { CalPrompt, MeasurePrompt, RetryPrompt, Result, CalFailed, Misread, Fatal, Closed, Timeout };

  bool Start();
  void End();
  bool Send(char key);
  // The next event of the dialogue before the deadline.
  TEvent Next(int milliseconds);
  bool Scan(TEvent& event);
  bool Trigger(TArgyllReading& reading);
  // One triggered reading outside a loop.
  bool Read(TArgyllReading& reading);
  bool StartLoop(bool spectra);
  bool Fail(const std::string& key);
  void ClearError() { errorKey_.clear(), errorTail_.clear(); }
  // The program fell silent or went away: it is ended, the operation fails.
  bool Lose(TEvent e);
  void LoopBody();

  std::string program_;
  std::vector<std::string> arguments_;
  TArgyllLimits limits_;
  pid_t pid_ = -1;
  int toChild_ = -1;
  int fromChild_ = -1;
  std::string out_;
  std::size_t pos_ = 0;
  TState state_ = TState::Off;
  TArgyllReading last_;
  bool pendingSpectrum_ = false;
  TSpectralCurveSingle spectrum_;
  std::string errorKey_, errorTail_;
  bool haveWhite_ = false;
  float white_[3] = {0, 0, 0};

  // The loop's thread owns the dialogue while it runs; PollLoop takes what it read.
  std::mutex dialogue_;
  std::thread loop_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> loopEnded_{false};
  bool spectrumLoop_ = false;
  std::mutex queueLock_;
  std::vector<std::pair<bool, TArgyllReading>> queue_;
};

// Makes the first instrument of the forms (the EyeOne family) the one
// spotread drives: the setting [Colour Measurement] "Spotread Program", or
// spotread on the path.
void RegisterArgyllSpectro();
