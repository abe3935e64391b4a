// One data frame of the serial packet link of the loom accessories (card
// puncher, card reader, handheld terminal): DLE STX, the payload with every
// DLE doubled, DLE ETX (last block) or DLE ETB (more follow), and a block
// check that XORs the payload with the terminator.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Errors.h"
#include "production/ComPort.h"

namespace vdi {
inline constexpr std::uint8_t STX = 0x02;
inline constexpr std::uint8_t ETX = 0x03;
inline constexpr std::uint8_t EOT = 0x04;
inline constexpr std::uint8_t ENQ = 0x05;
inline constexpr std::uint8_t DLE = 0x10;
inline constexpr std::uint8_t NAK = 0x15;
inline constexpr std::uint8_t ETB = 0x17;
inline constexpr std::uint8_t Ack0 = '0';
inline constexpr std::uint8_t Ack1 = '1';
}  // namespace vdi

// Nothing arrived (time-out), a line bid, a refusal, an acknowledgement, a
// data frame, the end of a transfer.
enum TPacketType : int { ptNone = 0, ptENQ, ptNAK, ptDLE, ptData, ptEOT };
const char* PacketTypeName(TPacketType t);

// A received data frame that cannot be parsed.
class EDVIReaderException : public EWeaveError {
public:
  using EWeaveError::EWeaveError;
};

class TVDIDataPacket {
public:
  TVDIDataPacket() = default;

  const TDynByteArray& GetData() const { return data_; }
  void SetData(TDynByteArray data);
  bool GetLast() const { return last_; }
  void SetLast(bool last);
  std::uint8_t BCC() const { return bcc_; }

  std::uint8_t ComputeBCC() const;
  bool IsValid() const { return ComputeBCC() == bcc_; }
  TDynByteArray Encode() const;
  // Raises EDVIReaderException "data too short", "wrong begin" or "wrong end".
  void Decode(const TDynByteArray& frame);
  static TDynByteArray Stuff(const TDynByteArray& in);
  static TDynByteArray Unstuff(const TDynByteArray& in);
  std::string DataAsText() const;

private:
  TDynByteArray data_;
  bool last_ = false;
  std::uint8_t bcc_ = vdi::ETB;
};
