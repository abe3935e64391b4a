// The dialogue with spotread. Its prompts end without a line break, so the
// output is scanned as a stream: the earliest complete message wins, and an
// incomplete one waits for more output.
#include "colourtools/ArgyllSpectro.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "colour/Colorimetry.h"
#include "platform/Errors.h"
#include "platform/Translation.h"
#include "settings/SettingsFile.h"

namespace {

using TClock = std::chrono::steady_clock;

// Reflectances print in percent.
constexpr float PercentScale = 100.0f;

// An empty path is refused outright. Otherwise the file must exist and this user must be allowed
// to run it, which spares Start a fork for a program that cannot run.
bool Executable(const std::string& path) { return !path.empty() && access(path.c_str(), X_OK) == 0; }

// The numbers that follow marker in text, as many as asked.
bool NumbersAfter(const std::string& text, const std::string& marker, int count, float* values) {
  const auto at = text.find(marker);
  if (at == std::string::npos) return false;
  const char* p = text.c_str() + at + marker.size();
  for (int i = 0; i < count; ++i) {
    while (*p == ' ' || *p == ',' || *p == '\t') ++p;
    char* end = nullptr;
    const double v = std::strtod(p, &end);
    // No digits at the position, or an infinity or NaN in the output, fails the whole call, so no
    // such value gets into a reading.
    if (end == p || !std::isfinite(v)) return false;
    values[i] = float(v);
    p = end;
  }
  return true;
}

// "Spectrum from 380.000 to 730.000 nm in 36 steps" and the values line,
// resampled to 380..730 nm at 10 nm (0 to 1).
bool ParseSpectrum(const std::string& head, const std::string& values, TSpectralCurveSingle& curve) {
  float range[2];
  if (!NumbersAfter(head, "Spectrum from", 1, range) || !NumbersAfter(head, " to", 1, range + 1)) return false;
  const auto in = head.find(" in ");
  if (in == std::string::npos) return false;
  const int n = std::atoi(head.c_str() + in + 4);
  // At least two values are needed because the step divides by n - 1 and the interpolation reads a
  // pair of neighbours. A rising range keeps the step above zero.
  if (n < 2 || n > 1000 || !(range[1] > range[0])) return false;
  std::vector<float> v;
  std::istringstream s(values);
  for (std::string item; std::getline(s, item, ',');) {
    char* end = nullptr;
    const double x = std::strtod(item.c_str(), &end);
    if (end == item.c_str() || !std::isfinite(x)) return false;
    v.push_back(float(x));
  }
  // The header's count and the values line must agree, since the interpolation indexes by the
  // header's count.
  if (int(v.size()) != n) return false;
  curve.SetGrid(380, 730, 10);
  curve.SetCount(36);
  // The range covers n values and so n - 1 intervals: 380 to 730 in 36 steps gives 350 / 35 = 10
  // nm.
  const double step = (range[1] - range[0]) / (n - 1);
  for (int i = 0; i < 36; ++i) {
    const double wl = 380 + 10 * i;
    // Wavelengths outside the measured range take the nearest end value. With 400 to 700 nm in 31
    // steps, 380 nm gives t = -2, clamped to 0, and 730 nm gives 33, clamped to 30.
    const double t = std::clamp((wl - range[0]) / step, 0.0, double(n - 1));
    // The cap at n - 2 keeps k + 1 inside the values. At the last one, t = 30 of 31 values, k is
    // 29 and f is 1, which yields exactly v[30].
    const int k = std::min(int(t), n - 2);
    const double f = t - k;
    curve.SetSample(i, float((v[std::size_t(k)] * (1 - f) + v[std::size_t(k + 1)] * f) / PercentScale));
  }
  return true;
}

}  // namespace

// Nothing is started here. The program first runs when Connect, Calibrate, a measurement or a loop
// calls Start.
TArgyllSpectro::TArgyllSpectro(std::string program, std::vector<std::string> arguments, TArgyllLimits limits)
    : program_(std::move(program)), arguments_(std::move(arguments)), limits_(limits) {}

// The loop's thread uses the pipes and the child, so it is joined before End closes them.
// Destroying a thread that is still joinable would end the whole process.
TArgyllSpectro::~TArgyllSpectro() {
  StopLoop();
  End();
}

// A setting that can be run wins. Otherwise the directories of PATH are tried in order, so with
// "/usr/local/bin:/usr/bin" the copy in /usr/local/bin is found first. When PATH is not set,
// /usr/bin and /bin are searched.
std::string TArgyllSpectro::FindSpotread(const std::string& setting) {
  if (Executable(setting)) return setting;
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    if (dir.empty()) continue;
    const std::string candidate = dir + "/spotread";
    if (Executable(candidate)) return candidate;
  }
  return {};
}

// The translated reason comes first, then a colon and the program's last line if Fail found one.
std::string TArgyllSpectro::LastError() const {
  if (errorKey_.empty()) return {};
  const std::string text = TTranslationStore::Instance().Text("ArgyllSpectro", errorKey_);
  return errorTail_.empty() ? text : text + ": " + errorTail_;
}

// Always answers false, so that callers can fail and return in one statement. The tail is cut from
// the last 400 characters of output: trailing white space goes first, then everything up to the
// last line break, so "Starting\nNo device\n" leaves "No device".
bool TArgyllSpectro::Fail(const std::string& key) {
  // The last words of the program say more than ours.
  std::string tail = out_.substr(out_.size() > 400 ? out_.size() - 400 : 0);
  while (!tail.empty() && std::isspace(static_cast<unsigned char>(tail.back()))) tail.pop_back();
  const auto nl = tail.rfind('\n');
  if (nl != std::string::npos) tail = tail.substr(nl + 1);
  errorKey_ = key;
  errorTail_ = tail;
  return false;
}

// A running program is kept with its state, which lets every operation call this first. A new one
// is started and listened to until its first prompt, and that prompt decides whether it is ready
// to measure or wants a calibration. Both count as success, so callers must look at state_.
bool TArgyllSpectro::Start() {
  if (pid_ > 0) return true;
  out_.clear();
  // pos_ is an offset into out_, so the two are reset together.
  pos_ = 0;
  state_ = TState::Off;
  if (!Executable(program_)) return Fail("NotFound");
  int in[2], out[2];
  // Close-on-exec keeps the parent's pipe ends out of the child. If the child held its own copy of
  // the writing end, it would never see its input close.
  if (pipe2(in, O_CLOEXEC) != 0) return Fail("NoStart");
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]), close(in[1]);
    return Fail("NoStart");
  }
  std::vector<std::string> args{program_, "-s"};
  args.insert(args.end(), arguments_.begin(), arguments_.end());
  std::vector<char*> argv;
  // The pointers refer to the strings in args, which must not change until execv has run. Both
  // lists are built before the fork, leaving the child only system calls to make.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    // The copies made by dup2 do not carry the close-on-exec flag, so descriptors 0, 1 and 2
    // survive execv while the original pipe ends close. Error output joins normal output, and Scan
    // sees both as one stream.
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(out[1], 2);
    execv(argv[0], argv.data());
    // Reached only when execv failed. _exit skips the parent's exit handlers and buffered output,
    // which the fork duplicated. The parent then reads the end of the stream and reports
    // NoInstrument.
    _exit(127);
  }
  close(in[0]);
  // The parent must give up its writing end, or read would never report the end of the stream
  // after the child has gone.
  close(out[1]);
  if (pid < 0) {
    close(in[1]), close(out[0]);
    return Fail("NoStart");
  }
  pid_ = pid;
  toChild_ = in[1];
  fromChild_ = out[0];
  // A vanished program must not kill us when we write to it.
  signal(SIGPIPE, SIG_IGN);
  for (;;) {
    // The time limit starts afresh with each event, so it bounds the silence between messages and
    // not the whole start.
    switch (Next(limits_.StartMilliseconds)) {
      case TEvent::MeasurePrompt:
        state_ = TState::AtMeasure;
        return true;
      case TEvent::CalPrompt:
        state_ = TState::AtCalibration;
        return true;
      case TEvent::Timeout:
        Fail("NoAnswer");
        End();
        return false;
      case TEvent::Closed:
      case TEvent::Fatal:
        Fail("NoInstrument");
        End();
        return false;
      default:
        break;
    }
  }
}

// Does nothing when no program runs, so it may be called twice. The error key is left alone, and a
// reason set before the call stays readable after it.
void TArgyllSpectro::End() {
  if (pid_ <= 0) return;
  Send('q');
  close(toChild_);
  toChild_ = -1;
  // A program that does not end on its own within a second is ended.
  for (int i = 0; i < 50; ++i) {
    // 50 tries of 20 ms make up the second. waitpid also collects the exit status, without which
    // the ended child would stay behind as a zombie.
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  close(fromChild_);
  fromChild_ = -1;
  state_ = TState::Off;
}

bool TArgyllSpectro::Send(char key) {
  if (toChild_ < 0) return false;
  return write(toChild_, &key, 1) == 1;
}

// Takes the next complete message from out_ at pos_ and moves pos_ past it. False means that more
// output is needed; pos_ then stays before the unfinished message, and the search repeats when
// more has arrived.
bool TArgyllSpectro::Scan(TEvent& event) {
  struct TMarker {
    const char* Text;
    TEvent Event;
    const char* End;  // the message is complete once this follows
  };
  static const TMarker markers[] = {
      {"Spectrum from", TEvent::Result, nullptr},  // handled below: two lines
      {"Result is XYZ:", TEvent::Result, "\n"},
      {"Calibration failed", TEvent::CalFailed, "\n"},
      {"Got fatal error", TEvent::Fatal, "\n"},
      {"Spot read got abort or error", TEvent::Fatal, "\n"},
      {"failed due to communication problem", TEvent::Fatal, "\n"},
      {"Spot read failed due to misread", TEvent::Misread, "\n"},
      {"to take a reading:", TEvent::MeasurePrompt, ""},
      {"to retry:", TEvent::RetryPrompt, ""},
      {"hit any key to continue", TEvent::CalPrompt, "abort:"},
  };
  for (;;) {
    std::size_t best = std::string::npos;
    const TMarker* found = nullptr;
    for (const auto& m : markers) {
      const auto at = out_.find(m.Text, pos_);
      // A marker that is not found gives npos, which is never below best, so only real hits
      // compete and the earliest position wins.
      if (at < best) best = at, found = &m;
    }
    if (!found) return false;
    const std::size_t after = best + std::strlen(found->Text);
    // The spectrum entry has a null End, so it must be dealt with here, before End is dereferenced
    // further down.
    if (found == &markers[0]) {
      const auto nl1 = out_.find('\n', after);
      if (nl1 == std::string::npos) return false;
      const auto nl2 = out_.find('\n', nl1 + 1);
      if (nl2 == std::string::npos) return false;
      // The spectrum is no event of its own. It is held until the XYZ line that follows and goes
      // out with that result; if it cannot be parsed, the result is delivered without one.
      pendingSpectrum_ = ParseSpectrum(out_.substr(best, nl1 - best), out_.substr(nl1 + 1, nl2 - nl1 - 1), spectrum_);
      pos_ = nl2 + 1;
      continue;
    }
    std::size_t end = after;
    if (*found->End) {
      const auto e = out_.find(found->End, after);
      // An unfinished message also holds back everything after it, which keeps the events in the
      // order they were printed.
      if (e == std::string::npos) return false;
      end = e + std::strlen(found->End);
    }
    if (found->Event == TEvent::Result) {
      const std::string line = out_.substr(best, end - best);
      float xyz[3], lab[3];
      if (NumbersAfter(line, "XYZ:", 3, xyz) && NumbersAfter(line, "Lab:", 3, lab)) {
        last_ = {};
        last_.X = xyz[0], last_.Y = xyz[1], last_.Z = xyz[2];
        last_.L = lab[0], last_.a = lab[1], last_.b = lab[2];
        last_.HasSpectrum = pendingSpectrum_;
        if (pendingSpectrum_) last_.Spectrum.Assign(spectrum_);
      } else {
        // A result line without three numbers for both XYZ and Lab counts as a misread. The
        // spectrum held for it is dropped, so that it cannot be attached to a later result.
        event = TEvent::Misread;
        pendingSpectrum_ = false;
        pos_ = end;
        return true;
      }
      pendingSpectrum_ = false;
    }
    pos_ = end;
    event = found->Event;
    return true;
  }
}

// Output already buffered is scanned before the pipe and the clock are looked at, so a message
// that has arrived is returned even when the time is up. The caller must own the dialogue.
TArgyllSpectro::TEvent TArgyllSpectro::Next(int milliseconds) {
  const auto deadline = TClock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    TEvent e;
    if (Scan(e)) return e;
    if (fromChild_ < 0) return TEvent::Closed;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now()).count();
    if (left <= 0) return TEvent::Timeout;
    pollfd p{fromChild_, POLLIN, 0};
    // The wait is cut into slices of at most a second, and the deadline is checked again after
    // each.
    const int r = poll(&p, 1, int(std::min<long long>(left, 1000)));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(fromChild_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Nothing more will come: what is left is scanned once more.
      if (Scan(e)) return e;
      return TEvent::Closed;
    }
    out_.append(buffer, std::size_t(n));
    // The dialogue's history is not kept for ever.
    if (pos_ > 65536) out_.erase(0, pos_), pos_ = 0;
  }
}

bool TArgyllSpectro::Lose(TEvent e) {
  Fail(e == TEvent::Timeout ? "NoAnswer" : "Disconnected");
  End();
  return false;
}

// Succeeds at either first prompt, so an instrument that still wants its calibration counts as
// connected; NeedsCalibration tells the two apart.
bool TArgyllSpectro::Connect() {
  // The loop's thread owns the dialogue: waiting for it here would wait for
  // a StopLoop that only this thread can make.
  if (looping_) return false;
  std::lock_guard lock(dialogue_);
  ClearError();
  return Start();
}

// Works in two steps: bring the program to its calibration prompt, then send the key and wait for
// the measuring prompt. When the first prompt already asked for a calibration, the first step is
// skipped.
bool TArgyllSpectro::Calibrate() {
  // The loop's thread owns the dialogue: waiting for it here would wait for
  // a StopLoop that only this thread can make.
  if (looping_) return false;
  std::lock_guard lock(dialogue_);
  ClearError();
  if (!Start()) return false;
  // The key that answers the program's "retry" after a refused calibration.
  bool retried = false;
  if (state_ == TState::AtRetry) {
    Send(' ');
    retried = true;
    state_ = TState::Off;
  }
  if (state_ != TState::AtCalibration) {
    // Asks the program for a calibration; one that needs none comes back to its prompt.
    if (state_ == TState::AtMeasure) Send('k');
    for (bool asked = false; !asked;) {
      const TEvent e = Next(limits_.CalibrateMilliseconds);
      switch (e) {
        case TEvent::CalPrompt:
          asked = true;
          break;
        // The program came back without asking for a calibration, so there is nothing to confirm
        // and the instrument can measure.
        case TEvent::MeasurePrompt:
          state_ = TState::AtMeasure;
          return true;
        case TEvent::RetryPrompt:
          // The retry prompt is answered once per call, so a key already sent above is not sent a
          // second time.
          if (!retried) Send(' ');
          retried = true;
          break;
        case TEvent::Timeout:
        case TEvent::Closed:
        case TEvent::Fatal:
          return Lose(e);
        default:
          break;
      }
    }
  }
  Send(' ');
  for (;;) {
    const TEvent e = Next(limits_.CalibrateMilliseconds);
    switch (e) {
      case TEvent::MeasurePrompt:
        state_ = TState::AtMeasure;
        return true;
      // Does not return yet: the prompt that follows the failure message is read first, so that it
      // is not left over for the next operation.
      case TEvent::CalFailed:
        Fail("Refused");
        state_ = TState::AtRetry;
        break;
      case TEvent::CalPrompt:
      case TEvent::RetryPrompt:
        // Asked again: the calibration was refused; the next one starts from here.
        if (errorKey_.empty()) Fail("Refused");
        state_ = TState::AtRetry;
        return false;
      case TEvent::Timeout:
      case TEvent::Closed:
      case TEvent::Fatal:
        return Lose(e);
      default:
        break;
    }
  }
}

// Sends the key for one reading and collects the events up to the next prompt. The caller holds
// dialogue_, and no loop may be running.
bool TArgyllSpectro::Trigger(TArgyllReading& reading) {
  if (!Start()) return false;
  if (state_ == TState::AtCalibration || state_ == TState::AtRetry)
    return Fail("NeedsCalibration");
  Send(' ');
  bool read = false;
  for (;;) {
    const TEvent e = Next(limits_.ReadingMilliseconds);
    switch (e) {
      case TEvent::Result:
        // The reading is kept while the loop goes on to the prompt behind it, which would
        // otherwise be left for the next command.
        reading = last_;
        read = true;
        break;
      case TEvent::Misread:
        Fail("ReadingFailed");
        break;
      case TEvent::RetryPrompt:
        // Back to the reading prompt for the next try.
        Send(' ');
        if (errorKey_.empty()) Fail("ReadingFailed");
        // state_ stays at AtMeasure, so the next call may trigger at once. The prompt this key
        // brings up arrives during that call, before any result, and is passed over there.
        return false;
      case TEvent::CalPrompt:
        state_ = TState::AtCalibration;
        return Fail("NeedsCalibration");
      case TEvent::MeasurePrompt:
        // The prompt after the result: the program waits for the next key.
        if (read) return true;
        break;
      case TEvent::Timeout:
        // The result is already complete, so a missing prompt does not spoil it. Without a result,
        // the program is given up.
        if (read) return true;
        return Lose(e);
      case TEvent::Closed:
      case TEvent::Fatal:
        return Lose(e);
      default:
        break;
    }
  }
}

bool TArgyllSpectro::Read(TArgyllReading& reading) {
  // The loop's thread owns the dialogue: waiting for it here would wait for
  // a StopLoop that only this thread can make.
  if (looping_) return false;
  std::lock_guard lock(dialogue_);
  ClearError();
  return Trigger(reading);
}

bool TArgyllSpectro::MeasureLab(float& L, float& a, float& b) {
  TArgyllReading r;
  if (!Read(r)) return false;
  L = r.L, a = r.a, b = r.b;
  return true;
}

// A reading may succeed without a usable spectrum; that is a failure here, with its own key, and
// the curve is left unchanged.
bool TArgyllSpectro::MeasureSpectrum(TSpectralCurveSingle& curve) {
  TArgyllReading r;
  if (!Read(r)) return false;
  if (!r.HasSpectrum) return Fail("NoSpectrum");
  curve.Assign(r.Spectrum);
  return true;
}

bool TArgyllSpectro::MeasureXYZ(float& X, float& Y, float& Z) {
  TArgyllReading r;
  if (!Read(r)) return false;
  X = r.X, Y = r.Y, Z = r.Z;
  return true;
}

bool TArgyllSpectro::MeasureXY(float& x, float& y) {
  float X, Y, Z;
  if (!MeasureXYZ(X, Y, Z)) return false;
  const float sum = X + Y + Z;
  // Black has a sum of zero and no chromaticity. With X = Y = Z = 20 the sum is 60 and both x and
  // y are 0.333.
  if (!(sum > 0)) return Fail("NoChromaticity");
  x = X / sum, y = Y / sum;
  return true;
}

// The emission readings need spotread started in its emission mode, which
// the reflectance session here is not: they answer False.
bool TArgyllSpectro::CalibrateDark() { return Fail("NoEmission"); }
bool TArgyllSpectro::MeasureEmissionSpectrum(TSpectralCurveSingle&) { return Fail("NoEmission"); }
bool TArgyllSpectro::MeasureWhiteReference() { return Fail("NoEmission"); }
bool TArgyllSpectro::MeasureEmissionLab(float&, float&, float&) { return Fail("NoEmission"); }

// The program is started and its state checked on the caller's thread, so a failure is answered
// directly. The lock is released at the end of the block because LoopBody takes it for as long as
// it runs.
bool TArgyllSpectro::StartLoop(bool spectra) {
  {
    std::lock_guard lock(dialogue_);
    ClearError();
    if (!Start()) return false;
    if (state_ != TState::AtMeasure) return Fail("NeedsCalibration");
  }
  spectrumLoop_ = spectra;
  // The flags are set before the thread exists, as LoopBody tests stop_ at once.
  stop_ = false;
  loopEnded_ = false;
  looping_ = true;
  loop_ = std::thread([this] { LoopBody(); });
  return true;
}

// A running loop is refused before the callback is stored, so its own callback is not replaced.
bool TArgyllSpectro::RunMeasureLoop(TSpectroMeasureEvent onMeasure) {
  if (!onMeasure || looping_) return false;
  onMeasure_ = std::move(onMeasure);
  return StartLoop(false);
}

bool TArgyllSpectro::RunSpectrumLoop(TSpectroSpectrumEvent onSpectrum) {
  if (!onSpectrum || looping_) return false;
  onSpectrum_ = std::move(onSpectrum);
  return StartLoop(true);
}

// The instrument's own button triggers spotread's readings: the loop only
// listens, in short slices so that StopLoop is heard at once.
void TArgyllSpectro::LoopBody() {
  std::lock_guard lock(dialogue_);
  const auto push = [this](bool ok, const TArgyllReading& r) {
    std::lock_guard q(queueLock_);
    queue_.emplace_back(ok, r);
  };
  while (!stop_) {
    // A slice without output ends as a timeout and falls to the default, so stop_ is tested again
    // after about 100 ms.
    switch (Next(100)) {
      case TEvent::Result:
        // The queue takes a copy, because the next result overwrites last_.
        push(true, last_);
        break;
      case TEvent::Misread:
        push(false, {});
        break;
      case TEvent::RetryPrompt:
        Send(' ');
        break;
      case TEvent::CalPrompt:
        state_ = TState::AtCalibration;
        Fail("NeedsCalibration");
        // The failure is queued before the loop ends, so that PollLoop, which looks at the queue
        // first, can report it.
        push(false, {});
        stop_ = true;
        break;
      case TEvent::Closed:
      case TEvent::Fatal:
        Fail("Disconnected");
        End();
        push(false, {});
        stop_ = true;
        break;
      default:
        break;
    }
  }
  loopEnded_ = true;
}

// Runs on the caller's thread and handles at most one queued reading per call, oldest first, so
// the callbacks never run on the loop's thread.
TSpectroPass TArgyllSpectro::PollLoop() {
  std::pair<bool, TArgyllReading> item;
  {
    std::lock_guard q(queueLock_);
    if (queue_.empty()) {
      if (!looping_) return TSpectroPass::NotRunning;
      if (loopEnded_) {
        StopLoop();
        return TSpectroPass::NotRunning;
      }
      return TSpectroPass::Waiting;
    }
    // The entry is taken out under the lock and handled after its release, so a slow callback does
    // not hold up the thread's next push.
    item = queue_.front();
    queue_.erase(queue_.begin());
  }
  if (!looping_) return TSpectroPass::NotRunning;
  if (!item.first) return TSpectroPass::Failed;
  if (spectrumLoop_) {
    if (!item.second.HasSpectrum) return TSpectroPass::Failed;
    // Kept: the callback may stop the loop.
    auto callback = onSpectrum_;
    callback(item.second.Spectrum);
  } else {
    auto callback = onMeasure_;
    callback(item.second.L, item.second.a, item.second.b);
  }
  return TSpectroPass::Measured;
}

// The thread is joined before the queue is cleared, since it may still push a reading until then.
// The program itself keeps running, ready for the next operation.
void TArgyllSpectro::StopLoop() {
  looping_ = false;
  stop_ = true;
  if (loop_.joinable()) loop_.join();
  std::lock_guard q(queueLock_);
  queue_.clear();
}

void RegisterArgyllSpectro() {
  // The setting is read when an instrument is created, not at registration. If the settings cannot
  // be read, PATH is searched; if no program is found, an instrument is still made, and its Start
  // fails with NotFound.
  TSpectroRegistry::Instance().Register(TSpectroKind::EyeOne, []() -> std::unique_ptr<TBaseSpectro> {
    std::string setting;
    try {
      setting = TSettingsFile::ForCurrentUser().Text("Colour Measurement", "Spotread Program");
    } catch (const EWeaveError&) {
    }
    // Reflectance readings under D65, the illuminant the EyeOne is read with.
    return std::make_unique<TArgyllSpectro>(TArgyllSpectro::FindSpotread(setting), std::vector<std::string>{"-i", "D65"});
  });
}
