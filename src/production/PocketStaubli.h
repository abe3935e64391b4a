// The Stäubli 1859 handheld terminal over the serial packet link: one dobby
// card at a time, cut into a 13-byte header block (name and pick count) and
// blocks of 32 card records. The port's reader thread classifies packets
// and signals the serial link's packet wait; the caller's thread sends and
// waits.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "imaging/ZTypes.h"
#include "production/ComPort.h"
#include "production/StaubliCard.h"
#include "production/VDIDevice.h"
#include "production/VDIPacket.h"

inline constexpr int PocketHeaderLength = 13;
inline constexpr int PocketPicksPerBlock = 32;

class TPocketStaubli : public TVDIPacketWait {
public:
  TPocketStaubli();
  ~TPocketStaubli();
  TPocketStaubli(const TPocketStaubli&) = delete;
  TPocketStaubli& operator=(const TPocketStaubli&) = delete;

  std::vector<TDynByteArray> Packets;
  bool Receiving = false;
  TComPort Port;
  TComDataPacket Splitter;
  TVDIDataPacket OutPacket;
  // Milliseconds; a test may shorten them.
  int T0 = 10, T1 = 200, T2 = 700;
  // The terminal's line bid that starts a receive comes when the operator
  // starts it: waited for this long (10 minutes) rather than for ever.
  int FirstBidWait = 600000;

  int SendWait() const { return 20 * T0 + T1; }
  int ReceiveWait() const { return 20 * T0 + T2; }

  void Log(const std::string& text);
  std::vector<std::string> LogLines() const;

  // 0 when every block was acknowledged, -1 otherwise.
  int SendWeave(const TStaubliCard& card, const std::string& weaveName);
  // 0 with the card and its name, -1 otherwise.
  int ReceiveWeave(TStaubliCard& card, std::string& weaveName);
  void BuildPackets(const TStaubliCard& card, const std::string& weaveName);
  int PacketsToCard(TStaubliCard& card, std::string& weaveName);

  // The splitter's handlers (on the reader thread).
  int CustomStart(const TDynByteArray& buffered);
  int CustomStop(const TDynByteArray& packet);
  void PacketArrived(const TDynByteArray& packet);

private:
  void Wait(int milliseconds);
  bool OpenPort();
  void SendByte(std::uint8_t b);
  void Send(const TDynByteArray& bytes);

  mutable std::mutex logLock_;
  std::vector<std::string> logLines_;
};

// Entry 0 white, entry 1 black.
TPalArray CreateMonochromePalette();
