// A serial port over termios for the loom accessories: raw bytes, the line
// settings the port's setup dialog edits, a reader thread that hands every
// received chunk to a callback, and the three signals that status lights
// show (connection, receive, transmit). TComDataPacket cuts the received
// stream into packets by a start and a stop test of the caller's.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using TDynByteArray = std::vector<std::uint8_t>;

enum TComParity : int { cpNone = 0, cpOdd, cpEven, cpMark, cpSpace };
enum TComStopBits : int { csOne = 0, csTwo };
enum TComFlowControl : int { cfNone = 0, cfHardware, cfSoftware };
enum TComSignal : int { csConnection = 0, csReceive, csTransmit };

struct TComPortSettings {
  // The first serial port, where the Windows program said "COM1".
  std::string Port = "/dev/ttyS0";
  std::int32_t BaudRate = 9600;
  std::int32_t DataBits = 8;
  TComParity Parity = cpNone;
  TComStopBits StopBits = csOne;
  TComFlowControl FlowControl = cfNone;
};

// The rates termios sets by name; another rate is refused when the port opens.
const std::vector<std::int32_t>& ComPortBaudRates();

class TComPort {
public:
  TComPort() = default;
  ~TComPort();
  TComPort(const TComPort&) = delete;
  TComPort& operator=(const TComPort&) = delete;

  std::string Name;
  TComPortSettings Settings;
  // Called on the reader thread with each chunk that arrived.
  std::function<void(const std::uint8_t* bytes, std::size_t count)> OnRxBuf;

  // False with LastError when the device cannot be opened or set up.
  bool Open();
  // Stops the reader thread; never call it from a callback of the port.
  void Close();
  bool Connected() const { return fd_ >= 0; }
  // Drops what is waiting in both directions.
  void ClearBuffer();
  // Writes and waits until the bytes have left; the count written.
  int Write(const std::uint8_t* bytes, int count);
  const std::string& LastError() const { return error_; }

  // The status lights: (signal, on). Connection is on while open; receive and
  // transmit report each burst. Called on the reader thread for receive.
  void SetSignalHandler(std::function<void(TComSignal, bool)> handler);

private:
  void ReaderLoop();
  void Signal(TComSignal s, bool on);

  int fd_ = -1;
  int wake_[2] = {-1, -1};
  std::thread reader_;
  std::string error_;
  std::mutex signalLock_;
  std::function<void(TComSignal, bool)> signal_;
};

// Keeps received bytes and asks two tests where a packet starts and ends.
class TComDataPacket {
public:
  // The index of the first byte of a packet in the buffered bytes, or -1:
  // none, and the whole buffer is discarded.
  std::function<int(const TDynByteArray& buffered)> OnCustomStart;
  // On the bytes from the start: the packet's length, 0 while incomplete, or
  // -1 to discard the buffer.
  std::function<int(const TDynByteArray& packet)> OnCustomStop;
  std::function<void(const TDynByteArray& packet)> OnPacket;
  std::function<void(const TDynByteArray& discarded)> OnDiscard;

  // An unfinished packet longer than this is discarded: a peer that never
  // ends one cannot grow the buffer without end.
  std::size_t MaxBuffered = 64u << 10;

  void Feed(const std::uint8_t* bytes, std::size_t count);
  void Clear() { buffer_.clear(); }
  std::size_t Buffered() const { return buffer_.size(); }

private:
  void Discard(std::size_t count);
  TDynByteArray buffer_;
};

// The links' logs keep their last lines only: the oldest half goes once
// SerialLogLineLimit lines are reached (a flooding peer logs every byte).
inline constexpr std::size_t SerialLogLineLimit = 50000;
void AppendSerialLogLine(std::vector<std::string>& lines, std::string line);
