/*
 * Builds the frame for the line from a payload and takes a received frame apart again. The setters
 * recompute the stored block check for sending, whereas Decode keeps the one that came with the
 * frame, so that IsValid can compare the two. Doubling DLE inside the payload keeps it apart from
 * the DLE that ends the frame.
 */
#include "production/VDIPacket.h"

#include <cstdio>

const char* PacketTypeName(TPacketType t) {
  switch (t) {
    case ptNone: return "ptNone";
    case ptENQ: return "ptENQ";
    case ptNAK: return "ptNAK";
    case ptDLE: return "ptDLE";
    case ptData: return "ptData";
    case ptEOT: return "ptEOT";
  }
  return "ptUnknown";
}

void TVDIDataPacket::SetData(TDynByteArray data) {
  data_ = std::move(data);
  bcc_ = ComputeBCC();
}

// An unchanged flag returns early, so a block check stored by Decode survives.
void TVDIDataPacket::SetLast(bool last) {
  if (last == last_) return;
  last_ = last;
  bcc_ = ComputeBCC();
}

// The XOR runs over the payload before DLE doubling: 0x41 0x42 as the last block gives 0x03 ^ ETX
// = 0x00, with more to follow 0x14.
std::uint8_t TVDIDataPacket::ComputeBCC() const {
  std::uint8_t b = 0;
  for (std::uint8_t c : data_) b ^= c;
  return std::uint8_t(b ^ (last_ ? vdi::ETX : vdi::ETB));
}

TDynByteArray TVDIDataPacket::Stuff(const TDynByteArray& in) {
  TDynByteArray out;
  out.reserve(in.size() + 4);
  for (std::uint8_t c : in) {
    out.push_back(c);
    if (c == vdi::DLE) out.push_back(vdi::DLE);
  }
  return out;
}

TDynByteArray TVDIDataPacket::Unstuff(const TDynByteArray& in) {
  TDynByteArray out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    out.push_back(in[i]);
    // Steps over the second DLE of a pair; a single one is kept.
    if (in[i] == vdi::DLE && i + 1 < in.size() && in[i + 1] == vdi::DLE) ++i;
  }
  return out;
}

TDynByteArray TVDIDataPacket::Encode() const {
  TDynByteArray frame{vdi::DLE, vdi::STX};
  const TDynByteArray body = Stuff(data_);
  frame.insert(frame.end(), body.begin(), body.end());
  frame.push_back(vdi::DLE);
  frame.push_back(last_ ? vdi::ETX : vdi::ETB);
  frame.push_back(bcc_);
  return frame;
}

void TVDIDataPacket::Decode(const TDynByteArray& frame) {
  // Cleared before the checks, so a refused frame leaves an empty payload but the earlier flag and
  // block check.
  data_.clear();
  const std::size_t n = frame.size();
  // Five bytes are a frame with an empty payload: DLE STX DLE ETX and the check.
  if (n < 5) throw EDVIReaderException("data too short");
  if (frame[0] != vdi::DLE || frame[1] != vdi::STX) throw EDVIReaderException("wrong begin");
  if (frame[n - 3] != vdi::DLE) throw EDVIReaderException("wrong end");
  if (frame[n - 2] != vdi::ETX && frame[n - 2] != vdi::ETB) throw EDVIReaderException("wrong end");
  data_ = Unstuff(TDynByteArray(frame.begin() + 2, frame.end() - 3));
  last_ = frame[n - 2] == vdi::ETX;
  bcc_ = frame[n - 1];
}

std::string TVDIDataPacket::DataAsText() const {
  std::string s;
  for (std::uint8_t c : data_) {
    switch (c) {
      case vdi::STX: s += "STX "; break;
      case vdi::ETX: s += "ETX "; break;
      case vdi::EOT: s += "EOT "; break;
      case vdi::ENQ: s += "ENQ "; break;
      case vdi::DLE: s += "DLE "; break;
      case vdi::NAK: s += "NAK "; break;
      case vdi::ETB: s += "ETB "; break;
      default: {
        char hex[8];
        std::snprintf(hex, sizeof hex, "$%02X ", c);
        s += hex;
      }
    }
  }
  return s;
}
