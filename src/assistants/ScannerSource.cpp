// SANE sessions: each call opens its own sane_init/sane_exit pair under one
// lock, so that the backends see a single user at a time.
#include "assistants/ScannerSource.h"

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace {

// One mutex for ListScannerSources and AcquireScan, created on first use. It is not recursive, so
// helpers such as Devices run under the caller's lock and must not take it themselves.
std::mutex& SaneLock() {
  static std::mutex m;
  return m;
}

// Pairs sane_init with sane_exit, which runs only if the start succeeded. Declare it after the
// lock guard, so that SANE is shut down before the next caller gets in.
class TSaneSession {
public:
  TSaneSession() {
    SANE_Int version = 0;
    status_ = sane_init(&version, nullptr);
  }
  ~TSaneSession() {
    if (status_ == SANE_STATUS_GOOD) sane_exit();
  }
  bool Ok() const { return status_ == SANE_STATUS_GOOD; }
  SANE_Status Status() const { return status_; }

private:
  SANE_Status status_;
};

// Closes the device when AcquireScan returns. It must be declared after the session, since
// sane_close has to come before sane_exit, and must keep a single owner, or the handle would be
// closed twice.
class TSaneHandle {
public:
  explicit TSaneHandle(SANE_Handle h) : h_(h) {}
  ~TSaneHandle() {
    if (h_) sane_close(h_);
  }
  SANE_Handle Get() const { return h_; }

private:
  SANE_Handle h_;
};

// Needs an open session. The strings are copied because SANE owns its device list and may drop it
// on the next listing or on sane_exit.
std::vector<TScannerSource> Devices(std::string* detail) {
  std::vector<TScannerSource> list;
  const SANE_Device** devices = nullptr;
  const SANE_Status s = sane_get_devices(&devices, SANE_FALSE);
  if (s != SANE_STATUS_GOOD) {
    if (detail) *detail = sane_strstatus(s);
    return list;
  }
  for (int i = 0; devices && devices[i]; ++i) {
    const SANE_Device* d = devices[i];
    list.push_back({d->name ? d->name : "", d->vendor ? d->vendor : "", d->model ? d->model : "",
                    d->type ? d->type : ""});
  }
  return list;
}

int FindOption(SANE_Handle h, const char* name) {
  // Option 0 holds the number of options, so the search starts at 1 and ends at the first missing
  // descriptor.
  for (int i = 1;; ++i) {
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(h, i);
    if (!d) return -1;
    if (d->name && std::strcmp(d->name, name) == 0) return i;
  }
}

bool Settable(const SANE_Option_Descriptor* d) { return d && SANE_OPTION_IS_ACTIVE(d->cap) && SANE_OPTION_IS_SETTABLE(d->cap); }

// The resolution the device really uses after asking for dpi.
int SetResolution(SANE_Handle h, int dpi) {
  const int i = FindOption(h, SANE_NAME_SCAN_RESOLUTION);
  if (i < 0) return dpi;
  const SANE_Option_Descriptor* d = sane_get_option_descriptor(h, i);
  if (d->type == SANE_TYPE_FIXED) {
    // SANE's fixed-point words carry 16 fraction bits: 200 is passed as 13107200.
    SANE_Word v = SANE_FIX(double(dpi));
    if (Settable(d)) sane_control_option(h, i, SANE_ACTION_SET_VALUE, &v, nullptr);
    // The result of setting is ignored, as reading the option back tells what the device settled
    // on; this also covers an option that cannot be set.
    if (sane_control_option(h, i, SANE_ACTION_GET_VALUE, &v, nullptr) == SANE_STATUS_GOOD)
      return int(std::lround(SANE_UNFIX(v)));
  } else if (d->type == SANE_TYPE_INT) {
    SANE_Word v = dpi;
    if (Settable(d)) sane_control_option(h, i, SANE_ACTION_SET_VALUE, &v, nullptr);
    if (sane_control_option(h, i, SANE_ACTION_GET_VALUE, &v, nullptr) == SANE_STATUS_GOOD) return int(v);
  }
  return dpi;
}

// Sets the mode just when the device lists the exact standard name; otherwise the device keeps its
// mode, and AcquireScan follows the format the frames report.
void SetMode(SANE_Handle h, bool colour) {
  const int i = FindOption(h, SANE_NAME_SCAN_MODE);
  if (i < 0) return;
  const SANE_Option_Descriptor* d = sane_get_option_descriptor(h, i);
  if (!Settable(d) || d->type != SANE_TYPE_STRING || d->constraint_type != SANE_CONSTRAINT_STRING_LIST) return;
  const char* wanted = colour ? SANE_VALUE_SCAN_MODE_COLOR : SANE_VALUE_SCAN_MODE_GRAY;
  for (const SANE_String_Const* s = d->constraint.string_list; *s; ++s) {
    if (std::strcmp(*s, wanted) == 0) {
      // The buffer takes the option's declared size, since a backend may use that many bytes, and
      // at least the name with its closing zero.
      std::vector<char> value(std::size_t(std::max<SANE_Int>(d->size, SANE_Int(std::strlen(wanted) + 1))), 0);
      std::memcpy(value.data(), wanted, std::strlen(wanted));
      sane_control_option(h, i, SANE_ACTION_SET_VALUE, value.data(), nullptr);
      return;
    }
  }
}

// One sample of a frame's line as 0..255.
std::uint8_t Sample(const std::vector<std::uint8_t>& line, const SANE_Parameters& p, int index) {
  if (p.depth == 1) {
    // Lineart: a set bit is black.
    const bool set = line[std::size_t(index / 8)] & (0x80 >> (index % 8));
    return set ? 0 : 255;
  }
  if (p.depth == 16) {
    // Samples of 16 bits come in the machine's byte order; the high byte is kept, so 0xABCD gives
    // 0xAB.
    std::uint16_t v;
    std::memcpy(&v, &line[std::size_t(index) * 2], 2);
    return std::uint8_t(v >> 8);
  }
  return line[std::size_t(index)];
}

}  // namespace

// With neither vendor nor model the name stands in for them, so it appears twice, the second time
// in brackets.
std::string TScannerSource::Caption() const {
  std::string c = Vendor;
  if (!Model.empty()) c += (c.empty() ? "" : " ") + Model;
  if (c.empty()) c = Name;
  return c + " (" + Name + ")";
}

std::vector<TScannerSource> ListScannerSources(std::string* detail) {
  std::lock_guard lock(SaneLock());
  TSaneSession session;
  if (!session.Ok()) {
    if (detail) *detail = sane_strstatus(session.Status());
    return {};
  }
  return Devices(detail);
}

// Opens the device, sets it up and reads frame after frame into a local picture. The caller's
// picture is assigned just before Done is returned, so on another outcome it keeps its old
// content.
TScanAnswer AcquireScan(const TScanRequest& request, TScannedPicture& picture) {
  std::lock_guard lock(SaneLock());
  TSaneSession session;
  if (!session.Ok()) return {TScanOutcome::NoDevice, sane_strstatus(session.Status())};
  std::string name = request.Source;
  if (name.empty()) {
    const auto devices = Devices(nullptr);
    if (devices.empty()) return {TScanOutcome::NoDevice, {}};
    name = devices.front().Name;
  }
  SANE_Handle raw = nullptr;
  const SANE_Status opened = sane_open(name.c_str(), &raw);
  if (opened == SANE_STATUS_DEVICE_BUSY) return {TScanOutcome::Busy, sane_strstatus(opened)};
  if (opened == SANE_STATUS_INVAL) return {TScanOutcome::NoDevice, sane_strstatus(opened)};
  if (opened != SANE_STATUS_GOOD || !raw) return {TScanOutcome::Failed, sane_strstatus(opened)};
  TSaneHandle h(raw);
  // The mode goes first because setting one SANE option may change others; the resolution read
  // back then holds for the mode in use.
  SetMode(h.Get(), request.Colour);
  const int dpi = SetResolution(h.Get(), request.DotsPerInch);

  TScannedPicture out;
  out.DotsPerInch = dpi;
  std::vector<std::uint8_t> rgb;
  const auto cancelled = [&](double part) { return request.Progress && !request.Progress(std::clamp(part, 0.0, 1.0)); };
  // A device may send colour as three separate frames, each with its own sane_start; each pass
  // then fills its plane of the same rgb buffer.
  for (bool last = false; !last;) {
    SANE_Status s = sane_start(h.Get());
    if (s == SANE_STATUS_DEVICE_BUSY) return {TScanOutcome::Busy, sane_strstatus(s)};
    if (s == SANE_STATUS_CANCELLED) return {TScanOutcome::Cancelled, {}};
    if (s != SANE_STATUS_GOOD) return {TScanOutcome::Failed, sane_strstatus(s)};
    SANE_Parameters p{};
    s = sane_get_parameters(h.Get(), &p);
    if (s != SANE_STATUS_GOOD || p.pixels_per_line <= 0 || p.bytes_per_line <= 0 ||
        (p.depth != 1 && p.depth != 8 && p.depth != 16)) {
      sane_cancel(h.Get());
      return {TScanOutcome::Failed, s != SANE_STATUS_GOOD ? sane_strstatus(s) : "unsupported picture format"};
    }
    last = p.last_frame;
    const int channels = p.format == SANE_FRAME_RGB ? 3 : 1;
    // Which of R, G, B this frame fills; -1 for all (grey or interleaved colour).
    const int plane = p.format == SANE_FRAME_RED ? 0 : p.format == SANE_FRAME_GREEN ? 1 : p.format == SANE_FRAME_BLUE ? 2 : -1;
    if (out.Width == 0) out.Width = p.pixels_per_line;
    if (p.pixels_per_line != out.Width) {
      sane_cancel(h.Get());
      return {TScanOutcome::Failed, "frames of different widths"};
    }
    const std::size_t bpl = std::size_t(p.bytes_per_line);
    std::vector<std::uint8_t> line(bpl);
    // Bytes of the unfinished line, kept between reads because blocks need not end where lines do.
    // With 1000 bytes per line, a block of 2500 completes two rows and leaves 500 for the next
    // block. A line still unfinished at the end of the frame is dropped.
    std::size_t filled = 0;
    int row = 0;
    std::vector<std::uint8_t> buffer(32768);
    for (;;) {
      SANE_Int got = 0;
      s = sane_read(h.Get(), buffer.data(), SANE_Int(buffer.size()), &got);
      if (s == SANE_STATUS_EOF) break;
      if (s == SANE_STATUS_CANCELLED) return {TScanOutcome::Cancelled, {}};
      if (s != SANE_STATUS_GOOD) {
        sane_cancel(h.Get());
        return {s == SANE_STATUS_DEVICE_BUSY ? TScanOutcome::Busy : TScanOutcome::Failed, sane_strstatus(s)};
      }
      for (SANE_Int k = 0; k < got;) {
        const std::size_t n = std::min(bpl - filled, std::size_t(got - k));
        std::memcpy(&line[filled], &buffer[std::size_t(k)], n);
        filled += n;
        k += SANE_Int(n);
        if (filled < bpl) continue;
        filled = 0;
        // The first frame grows the buffer row by row, as the height may be unknown beforehand.
        // Later frames find the rows there and must not clear them, since they hold the other
        // planes.
        if (rgb.size() < std::size_t(row + 1) * std::size_t(out.Width) * 3)
          rgb.resize(std::size_t(row + 1) * std::size_t(out.Width) * 3, 0);
        std::uint8_t* dst = &rgb[std::size_t(row) * std::size_t(out.Width) * 3];
        for (int x = 0; x < out.Width; ++x) {
          if (channels == 3) {
            for (int c = 0; c < 3; ++c) dst[x * 3 + c] = Sample(line, p, x * 3 + c);
          } else if (plane >= 0) {
            dst[x * 3 + plane] = Sample(line, p, x);
          } else {
            const std::uint8_t v = Sample(line, p, x);
            dst[x * 3] = dst[x * 3 + 1] = dst[x * 3 + 2] = v;
          }
        }
        ++row;
      }
      const double part = p.lines > 0 ? double(row) / p.lines : 0.0;
      // With separate frames the colour sets the share: half of the green frame gives (1 + 0.5) /
      // 3 = 0.5. An unknown line count leaves part at 0.
      const double frames = plane >= 0 ? 3.0 : 1.0;
      if (cancelled((std::max(plane, 0) + part) / frames)) {
        sane_cancel(h.Get());
        return {TScanOutcome::Cancelled, {}};
      }
    }
    out.Height = std::max(out.Height, row);
  }
  // SANE wants sane_cancel after a completed scan too, not just to break one off.
  sane_cancel(h.Get());
  if (out.Width <= 0 || out.Height <= 0) return {TScanOutcome::Failed, "the scanner gave an empty picture"};
  rgb.resize(std::size_t(out.Width) * std::size_t(out.Height) * 3, 0);
  out.Rgb = std::move(rgb);
  picture = std::move(out);
  return {TScanOutcome::Done, {}};
}
