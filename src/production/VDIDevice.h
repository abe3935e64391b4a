// The serial packet link to a loom accessory: the port, the splitting of the
// received bytes into packets (ENQ, NAK, EOT, DLE "0"/"1", data frames), the
// wait for the next packet with a time-out, the line bid, the alternating
// acknowledgement and a time-stamped log. The port's reader thread
// classifies packets and signals an auto-reset event; the caller's thread
// sends, waits on the event and reads the result.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "production/ComPort.h"
#include "production/VDIPacket.h"

// Each Set releases one Wait; a Set while nobody waits releases the next at once.
class TAutoResetEvent {
public:
  void Set();
  void Reset();
  // False on time-out.
  bool Wait(int milliseconds);

private:
  std::mutex lock_;
  std::condition_variable cv_;
  bool signalled_ = false;
};

// The wait for the next packet of a link device and what the port's reader
// thread left for it, under one lock; the event orders it before the wait
// returns. Every device of the link builds on it.
class TVDIPacketWait {
public:
  // What the reader thread left: read after a wait.
  TPacketType LastPacketType() const;
  void SetLastPacketType(TPacketType t);
  TVDIDataPacket InPacket() const;
  int NextAckChar() const;
  // The acknowledgement to send next: DLE "0" and DLE "1" in turn.
  TDynByteArray NextAck();

protected:
  // False on time-out, the last packet type then ptNone.
  bool AwaitPacket(int milliseconds);
  // With the port closed: a packet of an earlier transfer that came after
  // its last wait (a reader's closing EOT) does not end this one's first wait.
  void ForgetArrivals();

  mutable std::mutex state_;
  TVDIDataPacket inPacket_;
  TPacketType lastPacketType_ = ptNone;
  int nextAckChar_ = vdi::Ack1;
  TAutoResetEvent arrival_;
};

class TVDIDevice : public TVDIPacketWait {
public:
  TVDIDevice();
  virtual ~TVDIDevice();
  TVDIDevice(const TVDIDevice&) = delete;
  TVDIDevice& operator=(const TVDIDevice&) = delete;

  // The blocks of one transfer.
  std::vector<TDynByteArray> Packets;
  TComPort Port;
  TComDataPacket Splitter;
  TVDIDataPacket OutPacket;
  std::string SplitterName = "ComDataPacketVDIDevice";
  // Protocol delays in milliseconds; set from the baud rate at creation.
  // Callers may set them (a test keeps its waits short).
  int T0 = 5, T1 = 200, T2 = 450;

  void Log(const std::string& text);
  std::vector<std::string> LogLines() const;
  void ComputeTiming();
  int SendBytes(const std::uint8_t* buffer, int count);
  int SendBytes(const TDynByteArray& bytes) { return SendBytes(bytes.data(), int(bytes.size())); }
  void WaitForPacket(int milliseconds);
  void SendENQ();

  int LastAckChar() const;
  void SetLastAckChar(int c);

  // The port's and the splitter's handlers (on the reader thread).
  void BytesReceived(const std::uint8_t* buffer, std::size_t count);
  int CustomStart(const TDynByteArray& buffered);
  int CustomStop(const TDynByteArray& packet);
  void PacketArrived(const TDynByteArray& packet);
  void DataDiscarded(const TDynByteArray& text);

protected:
  // Wait lengths of the line bid and of an answer.
  int AnswerWait() const { return 10 * T0 + T1; }

private:
  int lastAckChar_ = vdi::Ack1;
  mutable std::mutex logLock_;
  std::vector<std::string> logLines_;
};

// "$" and two upper-case hexadecimal digits.
std::string VDIHex(std::uint8_t b);

// The splitting of the received bytes, shared by every device of the link;
// each logs a refusal in its own words.
// A packet begins with EOT, ENQ, NAK or DLE.
bool IsVDIPacketStart(std::uint8_t b);
enum class TVDIRefusal { None, BadStart, BadDleByte };
// Length of the packet at the start of p, 0 while it is incomplete, -1 when
// it is none (refusal says why).
int VDIPacketEnd(const TDynByteArray& p, TVDIRefusal& refusal);
