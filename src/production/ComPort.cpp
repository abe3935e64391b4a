// The port is opened non-blocking so that the reader can poll it together
// with a wake-up pipe; writes wait on POLLOUT and then drain, so that a
// protocol's answer wait starts when the bytes have left, as it did on a
// port whose writes completed on transmission.
#include "production/ComPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

struct TComPortRate {
  std::int32_t Rate;
  speed_t Code;
};

// Both the offered list and Open's lookup read this table, so a rate added here is at once
// selectable and accepted.
const TComPortRate ComPortRates[] = {{110, B110},       {300, B300},       {600, B600},       {1200, B1200},
                                     {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},
                                     {38400, B38400},   {57600, B57600},   {115200, B115200}, {230400, B230400}};

// Reads errno, so call it straight after the failing call, before another one overwrites it.
std::string ComPortErrno(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

const std::vector<std::int32_t>& ComPortBaudRates() {
  static const std::vector<std::int32_t> rates = [] {
    std::vector<std::int32_t> r;
    for (const auto& e : ComPortRates) r.push_back(e.Rate);
    return r;
  }();
  return rates;
}

TComPort::~TComPort() { Close(); }

void TComPort::SetSignalHandler(std::function<void(TComSignal, bool)> handler) {
  std::lock_guard lock(signalLock_);
  signal_ = std::move(handler);
}

void TComPort::Signal(TComSignal s, bool on) {
  // The handler runs with the lock held, so it cannot be replaced in mid-call. Receive signals
  // come from the reader thread, the others from whoever calls Open, Write or Close.
  std::lock_guard lock(signalLock_);
  if (signal_) signal_(s, on);
}

// Works on a local descriptor and sets fd_ only once every step has succeeded, so a failure leaves
// the port closed with the reason in error_.
bool TComPort::Open() {
  Close();
  error_.clear();
  const TComPortSettings& s = Settings;
  speed_t speed = 0;
  for (const auto& e : ComPortRates)
    if (e.Rate == s.BaudRate) speed = e.Code;
  if (speed == 0) {
    error_ = "Unsupported baud rate " + std::to_string(s.BaudRate);
    return false;
  }
  const int fd = ::open(s.Port.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error_ = ComPortErrno(s.Port);
    return false;
  }
  auto fail = [&](const std::string& what) {
    // The message is composed before the close, which may change errno.
    error_ = ComPortErrno(s.Port + ": " + what);
    ::close(fd);
    return false;
  };
  if (!::isatty(fd)) {
    errno = ENOTTY;
    return fail("not a serial port");
  }
  // One program at a time on a port.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return fail("in use");
  termios t{};
  if (::tcgetattr(fd, &t) != 0) return fail("settings");
  ::cfmakeraw(&t);
  ::cfsetispeed(&t, speed);
  ::cfsetospeed(&t, speed);
  t.c_cflag &= ~tcflag_t(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  t.c_cflag |= CLOCAL | CREAD;
  switch (s.DataBits) {
    case 5: t.c_cflag |= CS5; break;
    case 6: t.c_cflag |= CS6; break;
    case 7: t.c_cflag |= CS7; break;
    default: t.c_cflag |= CS8; break;
  }
  switch (s.Parity) {
    case cpOdd: t.c_cflag |= PARENB | PARODD; break;
    case cpEven: t.c_cflag |= PARENB; break;
    // With CMSPAR the parity bit is constant: PARODD makes it 1 (mark), its absence 0 (space).
    case cpMark: t.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case cpSpace: t.c_cflag |= PARENB | CMSPAR; break;
    case cpNone: break;
  }
  if (s.StopBits == csTwo) t.c_cflag |= CSTOPB;
  t.c_iflag &= ~tcflag_t(IXON | IXOFF | IXANY);
  if (s.FlowControl == cfHardware) t.c_cflag |= CRTSCTS;
  if (s.FlowControl == cfSoftware) t.c_iflag |= IXON | IXOFF;
  // With both at 0 a read returns at once with whatever is there; the waiting is left to poll.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  if (::tcsetattr(fd, TCSANOW, &t) != 0) return fail("settings");
  if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) return fail("pipe");
  // Set before the thread starts, because ReaderLoop polls fd_ from its first step.
  fd_ = fd;
  reader_ = std::thread([this] { ReaderLoop(); });
  Signal(csConnection, true);
  return true;
}

void TComPort::Close() {
  if (fd_ < 0) return;
  const std::uint8_t stop = 1;
  // The byte wakes the reader out of its endless poll. The descriptors are closed only after the
  // join, so the reader never polls a closed or reused one. Close must not be called from the
  // reader's own callbacks, since a thread cannot join itself.
  [[maybe_unused]] auto n = ::write(wake_[1], &stop, 1);
  if (reader_.joinable()) reader_.join();
  ::close(fd_);
  ::close(wake_[0]);
  ::close(wake_[1]);
  fd_ = -1;
  wake_[0] = wake_[1] = -1;
  Signal(csConnection, false);
}

void TComPort::ClearBuffer() {
  // Drops both the input not yet read and the output not yet sent.
  if (fd_ >= 0) ::tcflush(fd_, TCIOFLUSH);
}

int TComPort::Write(const std::uint8_t* bytes, int count) {
  if (fd_ < 0 || count <= 0) return 0;
  Signal(csTransmit, true);
  int done = 0;
  while (done < count) {
    const ssize_t n = ::write(fd_, bytes + done, std::size_t(count - done));
    if (n > 0) {
      done += int(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) break;
    // The driver's queue is full: wait up to a second for room, then give up, so the returned
    // count can be less than asked.
    pollfd p{fd_, POLLOUT, 0};
    if (::poll(&p, 1, 1000) <= 0) break;
  }
  ::tcdrain(fd_);
  Signal(csTransmit, false);
  return done;
}

void TComPort::ReaderLoop() {
  std::uint8_t buffer[512];
  for (;;) {
    pollfd p[2] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    const int r = ::poll(p, 2, -1);
    if (r < 0 && errno == EINTR) continue;
    // The wake-up is looked at before the data, so bytes still waiting when Close is called are
    // not delivered.
    if (r < 0 || (p[1].revents & POLLIN)) return;
    if (p[0].revents & POLLIN) {
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n > 0) {
        Signal(csReceive, true);
        // Runs on the reader thread, and the bytes are valid only during the call, as the next
        // read reuses the buffer.
        if (OnRxBuf) OnRxBuf(buffer, std::size_t(n));
        Signal(csReceive, false);
        continue;
      }
    }
    // A hung-up line (the device went away) ends the reader; the protocol
    // above sees its silence as a time-out.
    if (p[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return;
  }
}

void TComDataPacket::Discard(std::size_t count) {
  const TDynByteArray dropped(buffer_.begin(), buffer_.begin() + std::ptrdiff_t(count));
  buffer_.erase(buffer_.begin(), buffer_.begin() + std::ptrdiff_t(count));
  if (OnDiscard && !dropped.empty()) OnDiscard(dropped);
}

// Bytes may arrive in any portions; the loop cuts out every complete packet and keeps an
// unfinished one for the next call. If OnCustomStart answers 2 and OnCustomStop then 5, two bytes
// are discarded and the next five become the packet.
void TComDataPacket::Feed(const std::uint8_t* bytes, std::size_t count) {
  buffer_.insert(buffer_.end(), bytes, bytes + count);
  while (!buffer_.empty()) {
    const int start = OnCustomStart ? OnCustomStart(buffer_) : 0;
    if (start < 0 || std::size_t(start) >= buffer_.size()) {
      Discard(buffer_.size());
      return;
    }
    if (start > 0) Discard(std::size_t(start));
    const int stop = OnCustomStop ? OnCustomStop(buffer_) : int(buffer_.size());
    // 0 means the packet is not complete yet. MaxBuffered keeps a packet whose end never comes
    // from growing without bound.
    if (stop == 0) {
      if (buffer_.size() > MaxBuffered) Discard(buffer_.size());
      return;
    }
    if (stop < 0) {
      Discard(buffer_.size());
      return;
    }
    const std::size_t n = std::min(std::size_t(stop), buffer_.size());
    const TDynByteArray packet(buffer_.begin(), buffer_.begin() + std::ptrdiff_t(n));
    buffer_.erase(buffer_.begin(), buffer_.begin() + std::ptrdiff_t(n));
    if (OnPacket) OnPacket(packet);
  }
}

void AppendSerialLogLine(std::vector<std::string>& lines, std::string line) {
  // Drops the oldest lines in one large block, so a full log does not shift all its lines at each
  // append.
  if (lines.size() >= SerialLogLineLimit)
    lines.erase(lines.begin(), lines.begin() + std::ptrdiff_t(SerialLogLineLimit / 2));
  lines.push_back(std::move(line));
}
