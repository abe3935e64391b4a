// The fields the reader thread writes are kept under one lock; the event
// orders them before the waiter reads them, as the protocol expects.
#include "production/VDIDevice.h"

#include <chrono>
#include <cstdio>
#include <ctime>

std::string VDIHex(std::uint8_t b) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "$%02X", b);
  return hex;
}

bool IsVDIPacketStart(std::uint8_t b) { return b == vdi::EOT || b == vdi::ENQ || b == vdi::DLE || b == vdi::NAK; }

// Gives the length of the packet at the front of p, 0 while more bytes are needed, or -1 with the
// reason in refusal. Control packets take one byte, acknowledgements two. A data packet runs
// through its closing pair and one check byte: DLE STX 41 DLE DLE DLE ETX and the check byte give
// 8.
int VDIPacketEnd(const TDynByteArray& p, TVDIRefusal& refusal) {
  refusal = TVDIRefusal::None;
  if (p.empty()) return 0;
  const std::uint8_t b = p.front();
  if (b == vdi::EOT || b == vdi::ENQ || b == vdi::NAK) return 1;
  if (b != vdi::DLE) {
    refusal = TVDIRefusal::BadStart;
    return -1;
  }
  if (p.size() < 2) return 0;
  if (p[1] == vdi::Ack0 || p[1] == vdi::Ack1) return 2;
  if (p[1] != vdi::STX) {
    refusal = TVDIRefusal::BadDleByte;
    return -1;
  }
  // Doubled DLEs of the payload are stepped over; the block check follows
  // the first DLE ETX or DLE ETB.
  std::size_t i = 2;
  // Needing two bytes at a time leaves a lone DLE at the end undecided until its partner arrives;
  // the next call scans again from the start of the payload.
  while (i + 1 < p.size()) {
    if (p[i] != vdi::DLE) {
      ++i;
    } else if (p[i + 1] == vdi::DLE) {
      i += 2;
    } else if (p[i + 1] == vdi::ETX || p[i + 1] == vdi::ETB) {
      return i + 2 < p.size() ? int(i + 3) : 0;
    } else {
      ++i;
    }
  }
  return 0;
}

// The signal is kept when nobody is waiting, so a packet that arrives before the wait begins is
// not missed. Several calls before one wait count as a single signal.
void TAutoResetEvent::Set() {
  {
    std::lock_guard lock(lock_);
    signalled_ = true;
  }
  cv_.notify_one();
}

void TAutoResetEvent::Reset() {
  std::lock_guard lock(lock_);
  signalled_ = false;
}

bool TAutoResetEvent::Wait(int milliseconds) {
  std::unique_lock lock(lock_);
  // The predicate covers both a signal set earlier and a spurious wake-up. A negative time becomes
  // 0 and merely polls.
  if (!cv_.wait_for(lock, std::chrono::milliseconds(std::max(milliseconds, 0)), [this] { return signalled_; }))
    return false;
  // Cleared under the same lock, so one signal releases one waiter.
  signalled_ = false;
  return true;
}

TPacketType TVDIPacketWait::LastPacketType() const {
  std::lock_guard lock(state_);
  return lastPacketType_;
}

void TVDIPacketWait::SetLastPacketType(TPacketType t) {
  std::lock_guard lock(state_);
  lastPacketType_ = t;
}

// Hands out a copy made under the lock, so the caller's packet does not change when the next one
// is decoded.
TVDIDataPacket TVDIPacketWait::InPacket() const {
  std::lock_guard lock(state_);
  return inPacket_;
}

int TVDIPacketWait::NextAckChar() const {
  std::lock_guard lock(state_);
  return nextAckChar_;
}

// Each call moves the alternation on, so it is not a plain getter. After an ENQ has preset Ack1,
// the first call answers with Ack0 and the second with Ack1.
TDynByteArray TVDIPacketWait::NextAck() {
  std::lock_guard lock(state_);
  nextAckChar_ = nextAckChar_ == vdi::Ack0 ? vdi::Ack1 : vdi::Ack0;
  return {vdi::DLE, std::uint8_t(nextAckChar_)};
}

bool TVDIPacketWait::AwaitPacket(int milliseconds) {
  if (arrival_.Wait(milliseconds)) return true;
  // Clears the type on a time-out, so the caller cannot take the previous packet for the awaited
  // one.
  SetLastPacketType(ptNone);
  return false;
}

// Both the signal and the type must go: a signal left over would end the next wait at once.
void TVDIPacketWait::ForgetArrivals() {
  arrival_.Reset();
  SetLastPacketType(ptNone);
}

TVDIDevice::TVDIDevice() {
  Port.Name = "ComPortVDIDevice";
  ComputeTiming();
  // The callbacks hold this, so the device must stay at its address while they are set.
  Port.OnRxBuf = [this](const std::uint8_t* b, std::size_t n) { BytesReceived(b, n); };
  Splitter.OnCustomStart = [this](const TDynByteArray& b) { return CustomStart(b); };
  Splitter.OnCustomStop = [this](const TDynByteArray& b) { return CustomStop(b); };
  Splitter.OnPacket = [this](const TDynByteArray& b) { PacketArrived(b); };
  Splitter.OnDiscard = [this](const TDynByteArray& b) { DataDiscarded(b); };
  Log("Create finished");
}

TVDIDevice::~TVDIDevice() {
  // Closed in the destructor's body, while the splitter, log and event that the callbacks use
  // still exist.
  Port.Close();
  arrival_.Set();
}

void TVDIDevice::Log(const std::string& text) {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t t = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  const int ms = int(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%2.2d:%2.2d:%2.2d.%3.3d\t", local.tm_hour, local.tm_min, local.tm_sec, ms);
  // The log has its own lock because both the reader and the sending side add lines; the stamp is
  // formatted before it is taken.
  std::lock_guard lock(logLock_);
  AppendSerialLogLine(logLines_, stamp + text);
}

std::vector<std::string> TVDIDevice::LogLines() const {
  std::lock_guard lock(logLock_);
  return logLines_;
}

// T0 follows the baud rate and T2 follows T0: 9600 baud gives 5 and 450 ms, 1200 gives 40 and 2200
// ms. Rates above 9600 use 5, and other unlisted ones fall back to 40. The times are not refreshed
// by themselves when the port settings change.
void TVDIDevice::ComputeTiming() {
  const int baud = Port.Settings.BaudRate;
  switch (baud) {
    case 1200: T0 = 40; break;
    case 2400: T0 = 20; break;
    case 4800: T0 = 10; break;
    case 9600: T0 = 5; break;
    default:
      if (baud > 9600) {
        T0 = 5;
        Log("ComPort-Speed out of range: too fast");
      } else {
        T0 = 40;
        Log("ComPort-Speed out of range: too slow");
      }
  }
  T1 = 200;
  T2 = 50 * T0 + 200;
  Log("Delay T0:" + std::to_string(T0) + "ms T1:" + std::to_string(T1) + "ms T2:" + std::to_string(T2) + "ms");
}

int TVDIDevice::SendBytes(const std::uint8_t* buffer, int count) {
  // Logged before the write, so the TX lines precede the RX lines of the answer.
  for (int i = 0; i < count; ++i) Log("TX: " + VDIHex(buffer[i]));
  const int sent = Port.Write(buffer, count);
  if (sent != count) Log("Error: Incorrect number of bytes sent");
  return sent;
}

void TVDIDevice::WaitForPacket(int milliseconds) {
  if (!AwaitPacket(milliseconds)) Log("WaitForPacket timed out");
}

void TVDIDevice::SendENQ() {
  // Presetting Ack1 keeps a first answer of DLE Ack0 from being logged as a repeated
  // acknowledgement.
  SetLastAckChar(vdi::Ack1);
  for (int i = 0; i < 3; ++i) {
    const std::uint8_t enq = vdi::ENQ;
    SendBytes(&enq, 1);
    WaitForPacket(AnswerWait());
    const TPacketType t = LastPacketType();
    // ENQ, NAK or DLE ends the bidding; EOT, data or a time-out leads to another bid, three at
    // most. The outcome is left in LastPacketType, which is ptNone if the last wait timed out.
    if (t == ptENQ || t == ptNAK || t == ptDLE) break;
  }
  Log(std::string("SendENQ finished with ") + PacketTypeName(LastPacketType()));
}

int TVDIDevice::LastAckChar() const {
  std::lock_guard lock(state_);
  return lastAckChar_;
}

void TVDIDevice::SetLastAckChar(int c) {
  std::lock_guard lock(state_);
  lastAckChar_ = c;
}

void TVDIDevice::BytesReceived(const std::uint8_t* buffer, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) Log("RX: " + VDIHex(buffer[i]));
  Splitter.Feed(buffer, count);
}

int TVDIDevice::CustomStart(const TDynByteArray& buffered) {
  const std::uint8_t b = buffered.front();
  if (IsVDIPacketStart(b)) return 0;
  Log("Error: Invalid Byte at CustomStart: " + VDIHex(b));
  return -1;
}

int TVDIDevice::CustomStop(const TDynByteArray& p) {
  TVDIRefusal refusal;
  const int end = VDIPacketEnd(p, refusal);
  // Reading p.front() and p[1] relies on VDIPacketEnd setting each refusal only after it has
  // checked that the byte is there.
  if (refusal == TVDIRefusal::BadStart) Log("Error: Invalid Startbyte at CustomStop: " + VDIHex(p.front()));
  if (refusal == TVDIRefusal::BadDleByte) Log("Error: Invalid DLE-Data-Byte: " + VDIHex(p[1]));
  return end;
}

// The splitter delivers whole packets, so the size alone tells the kind: one byte is a control
// character, two an acknowledgement, more is data.
void TVDIDevice::PacketArrived(const TDynByteArray& packet) {
  if (packet.size() == 1) {
    // A unique_lock, so that each case can release the state before it logs.
    std::unique_lock lock(state_);
    switch (packet[0]) {
      case vdi::EOT:
        lastPacketType_ = ptEOT;
        lock.unlock();
        Log("EOTPacket arrived");
        break;
      case vdi::ENQ:
        lastPacketType_ = ptENQ;
        // The answer to every line bid is DLE "0".
        nextAckChar_ = vdi::Ack1;
        lock.unlock();
        Log("ENQPacket arrived");
        break;
      case vdi::NAK:
        lastPacketType_ = ptNAK;
        lock.unlock();
        Log("NAKPacket arrived");
        break;
      default: break;
    }
  } else if (packet.size() == 2) {
    bool same = false;
    {
      std::lock_guard lock(state_);
      // Compared before it is overwritten; a repeat is logged but still counts as an arrival.
      same = packet[1] == lastAckChar_;
      lastAckChar_ = packet[1];
      lastPacketType_ = ptDLE;
    }
    if (same) Log("Error: DLE " + VDIHex(packet[1]) + " arrived - same Value");
  } else {
    try {
      std::lock_guard lock(state_);
      inPacket_.Decode(packet);
      lastPacketType_ = ptData;
    } catch (const EDVIReaderException& e) {
      // Not classified and not signalled: the waiting side sees a time-out.
      Log(std::string("Error: ") + e.what());
      return;
    }
  }
  // Signalled last, since the waiter reads the packet type as soon as it wakes.
  arrival_.Set();
}

void TVDIDevice::DataDiscarded(const TDynByteArray& text) {
  std::string s;
  for (std::uint8_t c : text) s += VDIHex(c) + " ";
  Log("Discarded Data: " + s);
}
