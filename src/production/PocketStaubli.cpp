// The fields the reader thread writes are kept under one lock; the event
// orders them before the waiting thread reads them.
#include "production/PocketStaubli.h"

#include <cstdio>

namespace {

// Gives two upper-case digits and a blank for each byte, the last one included: 0x58 0x0B becomes
// "58 0B ". The buffer of four holds the two digits and the closing zero.
std::string PocketHexBytes(const TDynByteArray& bytes) {
  std::string s;
  char hex[4];
  for (std::uint8_t b : bytes) {
    std::snprintf(hex, sizeof hex, "%02X", b);
    s += hex;
    s += ' ';
  }
  return s;
}

// Stores the low byte first: 300 is 0x012C and goes in as 2C 01. The index is not checked, so the
// array must already reach at + 1.
void PocketPut16(TDynByteArray& b, std::size_t at, std::uint32_t v) {
  b[at] = std::uint8_t(v & 0xFF);
  b[at + 1] = std::uint8_t((v >> 8) & 0xFF);
}

// The reverse of PocketPut16: 2C 01 gives 44 + 256 = 300. The caller checks the length first.
int PocketGet16(const TDynByteArray& b, std::size_t at) { return b[at] | (b[at + 1] << 8); }

}  // namespace

TPalArray CreateMonochromePalette() {
  TPalArray p(2);
  p[0].Red = p[0].Green = p[0].Blue = 255;
  return p;
}

TPocketStaubli::TPocketStaubli() {
  Port.Name = "ComPortStaubli";
  Port.Settings.BaudRate = 4800;
  Port.Settings.DataBits = 8;
  Port.Settings.Parity = cpEven;
  Port.Settings.StopBits = csOne;
  Port.Settings.FlowControl = cfNone;
  // Received bytes go from the port to the splitter, which asks CustomStart and CustomStop for the
  // bounds of a packet and hands whole ones to PacketArrived. The handlers capture this, so the
  // object must stay where it was built; the class can't be copied for the same reason.
  Port.OnRxBuf = [this](const std::uint8_t* b, std::size_t n) { Splitter.Feed(b, n); };
  Splitter.OnCustomStart = [this](const TDynByteArray& b) { return CustomStart(b); };
  Splitter.OnCustomStop = [this](const TDynByteArray& b) { return CustomStop(b); };
  Splitter.OnPacket = [this](const TDynByteArray& b) { PacketArrived(b); };
  // 200 + 50 * 10 = 700, which makes SendWait 400 and ReceiveWait 900 milliseconds. T2 is worked
  // out once here and doesn't follow a later change of T0 or T1.
  T2 = T1 + 50 * T0;
  Log("Create finished");
}

// The port is closed in the body, while the splitter and the locks that its handlers use still
// exist. Setting the event then releases a wait that is still running.
TPocketStaubli::~TPocketStaubli() {
  Port.Close();
  arrival_.Set();
}

// The log has a lock of its own because the reader thread and the calling thread both write to it.
void TPocketStaubli::Log(const std::string& text) {
  std::lock_guard lock(logLock_);
  AppendSerialLogLine(logLines_, text);
}

// Returns a copy made under the lock, so the caller can walk through it while a transfer goes on
// logging.
std::vector<std::string> TPocketStaubli::LogLines() const {
  std::lock_guard lock(logLock_);
  return logLines_;
}

// Answers 0 when the first buffered byte can begin a packet and -1 after logging the whole buffer
// in hex. The buffer must not be empty, since front() is read unchecked.
int TPocketStaubli::CustomStart(const TDynByteArray& buffered) {
  if (IsVDIPacketStart(buffered.front())) return 0;
  Log("Invalid Data at CustomStart: " + PocketHexBytes(buffered));
  return -1;
}

// A refusal only adds a log line; the end found by VDIPacketEnd is passed on unchanged in either
// case.
int TPocketStaubli::CustomStop(const TDynByteArray& p) {
  TVDIRefusal refusal;
  const int end = VDIPacketEnd(p, refusal);
  if (refusal == TVDIRefusal::BadStart) Log("Invalid Data at CustomStop");
  if (refusal == TVDIRefusal::BadDleByte) Log("Invalid DLE-Data");
  return end;
}

// Sorts packets by length: one byte is a line control character, two are a DLE acknowledgement,
// more are a data frame. The type is stored under the lock before the event is set at the end, so
// a woken sender or receiver reads the new type.
void TPocketStaubli::PacketArrived(const TDynByteArray& packet) {
  if (packet.size() == 1) {
    const char* text = nullptr;
    {
      std::lock_guard lock(state_);
      switch (packet[0]) {
        case vdi::EOT: lastPacketType_ = ptEOT; text = "EOTPacket arrived"; break;
        case vdi::ENQ: lastPacketType_ = ptENQ; text = "ENQPacket arrived"; break;
        case vdi::NAK: lastPacketType_ = ptNAK; text = "NAKPacket arrived"; break;
        default: break;
      }
    }
    if (text) Log(text);
  } else if (packet.size() == 2) {
    bool same = false;
    {
      std::lock_guard lock(state_);
      // The comparison must come before the store, because nextAckChar_ still holds the previous
      // acknowledgement here. Two equal ones in a row are logged but still count as ptDLE. Both
      // transfers start the field at Ack1.
      same = packet[1] == nextAckChar_;
      nextAckChar_ = packet[1];
      lastPacketType_ = ptDLE;
    }
    Log("DLEPacket arrived");
    if (same) Log("incorrect DLE Value");
  } else {
    std::string text;
    try {
      std::lock_guard lock(state_);
      // Decode comes before the type is stored, so a frame that throws leaves the old type in
      // place. A frame with a wrong block check is still ptData; ReceiveWeave asks IsValid and
      // decides about a repeat.
      inPacket_.Decode(packet);
      lastPacketType_ = ptData;
      text = std::string("DataPacket arrived - BCS: ") + (inPacket_.IsValid() ? "True" : "False") +
             " Data-Content: " + inPacket_.DataAsText();
    } catch (const EDVIReaderException& e) {
      // Not classified and not signalled: the waiting side sees a time-out.
      Log(std::string("Error: ") + e.what());
      return;
    }
    Log(text);
  }
  arrival_.Set();
}

// A time-out is only logged here. Callers learn the outcome from LastPacketType.
void TPocketStaubli::Wait(int milliseconds) {
  if (!AwaitPacket(milliseconds)) Log("Waiting timed out");
}

// The port is closed before the splitter and the arrivals are cleared, and its buffer is emptied
// once it is open again. On failure the port's own error text goes to the log.
bool TPocketStaubli::OpenPort() {
  Port.Close();
  // Bytes and packets of an earlier transfer are not the start of this one.
  Splitter.Clear();
  ForgetArrivals();
  if (!Port.Open()) {
    Log("Serial-Port open failure");
    Log(Port.LastError());
    return false;
  }
  Port.ClearBuffer();
  return true;
}

void TPocketStaubli::Send(const TDynByteArray& bytes) { Port.Write(bytes.data(), int(bytes.size())); }
void TPocketStaubli::SendByte(std::uint8_t b) { Port.Write(&b, 1); }

// Cuts the card into a header and numbered blocks. 70 picks give blocks of 32, 32 and 6 records
// that start at picks 1, 33 and 65; an empty card gives the header alone.
void TPocketStaubli::BuildPackets(const TStaubliCard& card, const std::string& weaveName) {
  Packets.clear();
  const std::size_t picks = card.size();
  TDynByteArray header(PocketHeaderLength, 0);
  header[0] = 'X';
  // The length byte leaves out itself and the 'X' before it: 13 - 2 = 11. Bytes 2 and 3 stay zero,
  // which PacketsToCard insists on.
  header[1] = PocketHeaderLength - 2;
  PocketPut16(header, 4, std::uint32_t(picks));
  // The name fills bytes 6 to 11 exactly: longer names are cut after six characters, shorter ones
  // padded with blanks.
  for (std::size_t i = 0; i < 6; ++i) header[6 + i] = i < weaveName.size() ? std::uint8_t(weaveName[i]) : ' ';
  Packets.push_back(std::move(header));
  for (std::size_t first = 0; first < picks; first += PocketPicksPerBlock) {
    const std::size_t n = std::min<std::size_t>(PocketPicksPerBlock, picks - first);
    TDynByteArray block(4, 0);
    block[0] = 'X';
    // Counts the two bytes of the pick number and five per record. A full block gives 5 * 32 + 2 =
    // 162, which still fits in one byte.
    block[1] = std::uint8_t(5 * n + 2);
    PocketPut16(block, 2, std::uint32_t(first + 1));
    for (std::size_t r = 0; r < n; ++r) block.insert(block.end(), card[first + r].begin(), card[first + r].end());
    Packets.push_back(std::move(block));
  }
}

// The card is built aside and moved out only when every block has passed, so after an error the
// caller's card is empty. The name is set as soon as the header is accepted.
int TPocketStaubli::PacketsToCard(TStaubliCard& card, std::string& weaveName) {
  card.clear();
  weaveName.clear();
  if (Packets.empty()) {
    Log("Header incorrect");
    return -1;
  }
  const TDynByteArray& h = Packets[0];
  const int picks = h.size() == PocketHeaderLength ? PocketGet16(h, 4) : 0;
  // A card without picks would empty the fabric's peg plan.
  if (h.size() != PocketHeaderLength || h[0] != 'X' || h[1] != PocketHeaderLength - 2 || h[2] != 0 || h[3] != 0 ||
      picks == 0) {
    Log("Header incorrect");
    return -1;
  }
  std::string name(h.begin() + 6, h.begin() + 12);
  const auto first = name.find_first_not_of(' ');
  // Takes the padding off both ends; a name of blanks only becomes empty.
  weaveName = first == std::string::npos ? std::string() : name.substr(first, name.find_last_not_of(' ') - first + 1);
  TStaubliCard result(std::size_t(picks), TStaubliCardRecord{});
  for (std::size_t k = 1; k < Packets.size(); ++k) {
    const TDynByteArray& b = Packets[k];
    // The length test comes first: it guards the byte reads and keeps the unsigned size - 4 from
    // wrapping. A full block passes with 164 = 162 + 2 and 160 divisible by 5.
    bool ok = b.size() >= 4 && b[0] == 'X' && b.size() == std::size_t(b[1]) + 2 && (b.size() - 4) % 5 == 0;
    const int rows = ok ? int(b.size() - 4) / 5 : 0;
    // The block's own pick number, counted from 1, decides where its rows go, not its place in
    // Packets.
    const int firstPick = ok ? PocketGet16(b, 2) : 0;
    // Rows beyond the header's pick count are refused, not dropped.
    if (ok && (firstPick < 1 || firstPick - 1 + rows > picks)) ok = false;
    if (!ok) {
      Log("Packet error in packet: " + std::to_string(k));
      return -1;
    }
    for (int r = 0; r < rows; ++r)
      for (std::size_t i = 0; i < 5; ++i) result[std::size_t(firstPick - 1 + r)][i] = b[4 + 5 * std::size_t(r) + i];
  }
  card = std::move(result);
  return 0;
}

int TPocketStaubli::SendWeave(const TStaubliCard& card, const std::string& weaveName) {
  Receiving = false;
  {
    std::lock_guard lock(state_);
    nextAckChar_ = vdi::Ack1;
    lastPacketType_ = ptNone;
  }
  BuildPackets(card, weaveName);
  if (!OpenPort()) return -1;
  SendByte(vdi::ENQ);
  Wait(SendWait());
  if (LastPacketType() != ptDLE) {
    Log("ENQ failure");
    Port.Close();
    return -1;
  }
  Log("Packets to send: " + std::to_string(Packets.size()));
  std::size_t acknowledged = 0;
  bool stopped = false;
  for (std::size_t i = 0; i < Packets.size() && !stopped; ++i) {
    OutPacket.SetData(Packets[i]);
    OutPacket.SetLast(i + 1 == Packets.size());
    // Encoded once per block, so a repeat after a NAK sends exactly the same bytes.
    const TDynByteArray frame = OutPacket.Encode();
    int retries = 0;
    for (;;) {
      Send(frame);
      Log("Datapacket sent, length: " + std::to_string(frame.size()));
      Wait(SendWait());
      const TPacketType t = LastPacketType();
      if (t == ptDLE) {
        ++acknowledged;
        break;
      }
      // Two NAKs lead to a repeat and the third ends the transfer, so a block goes out three times
      // at most. A time-out or another packet type ends it at once.
      if (t == ptNAK && ++retries <= 2) continue;
      stopped = true;
      break;
    }
  }
  // The EOT closes the line after a broken transfer as well as after a complete one.
  SendByte(vdi::EOT);
  const int result = acknowledged == Packets.size() ? 0 : -1;
  if (result != 0) Log("Send-Error, packets transmitted: " + std::to_string(acknowledged));
  Port.Close();
  return result;
}

int TPocketStaubli::ReceiveWeave(TStaubliCard& card, std::string& weaveName) {
  Receiving = true;
  {
    std::lock_guard lock(state_);
    nextAckChar_ = vdi::Ack1;
    lastPacketType_ = ptNone;
  }
  if (!OpenPort()) return -1;
  Log("going into receiver mode");
  Wait(FirstBidWait);
  if (LastPacketType() != ptENQ) {
    Log("ENQ should have come");
    Port.Close();
    return -1;
  }
  Send(NextAck());
  Packets.clear();
  bool ok = false;
  int bad = 0;
  for (;;) {
    Wait(ReceiveWait());
    if (LastPacketType() != ptData) {
      Log("Timeout, or wrong packet");
      break;
    }
    // Works on a copy, so a frame decoded later by the reader thread can't change the block being
    // judged and stored.
    const TVDIDataPacket in = InPacket();
    if (in.IsValid()) {
      Packets.push_back(in.GetData());
      Send(NextAck());
      bad = 0;
      if (in.GetLast()) {
        ok = true;
        break;
      }
      continue;
    }
    Log("BCS wrong!");
    // Counts bad blocks in a row, since a good one sets it back to 0. The third ends the transfer
    // without another NAK.
    if (++bad > 2) break;
    SendByte(vdi::NAK);
  }
  int result = -1;
  if (ok) {
    // The last block has already arrived, so a missing EOT is logged but doesn't spoil the card.
    Wait(ReceiveWait());
    if (LastPacketType() != ptEOT) Log("EOT should have come");
    if (PacketsToCard(card, weaveName) == 0) result = 0;
    else Log("WriteBMPandPattern Error");
  } else {
    Log("Data receiving error");
  }
  Port.Close();
  return result;
}
