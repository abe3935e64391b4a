// The machines read a hook byte with its first hook in bit 0, the reverse
// of a picture row, and the last row of a picture travels first, so that a
// card built with pick 1 at the bottom goes out in pick order.
#include "production/S19x3Staubli.h"

#include "imaging/ZBitmap.h"
#include "production/CardFiles.h"
#include "production/JacquardMachine.h"

namespace {
// AwaitCommand compares these with the first data byte of the puncher's command frame.
constexpr std::uint8_t S19x3PauseCommand = 0x12;
constexpr std::uint8_t S19x3ResumeCommand = 0x13;
}  // namespace

// Built on the first call and kept for the life of the program, so the reference stays valid.
// Since a set bit is a hook that is not lifted, lifted hooks show red and the others white.
const TPalArray& CardRedWhitePalette() {
  static const TPalArray palette = [] {
    TPalArray p(2);
    p[0].Red = 255;
    p[1].Red = p[1].Green = p[1].Blue = 255;
    return p;
  }();
  return palette;
}

TS19x3Staubli::TS19x3Staubli() {
  Port.Name = "ComPortS19x3";
  SplitterName = "ComDataPacketS19x3";
}

// Turns the picture into one block per pick: '0', the number of hook bytes, then the hook bytes.
// Returns -1 for a picture that is not 1 bit deep, is too wide or has no rows. On success picks
// holds the number of blocks built.
int TS19x3Staubli::ReadBMP(const TZBitmap& picture, int& picks) {
  if (!picture.Allocated() || picture.PixelFormat() != pf1bit) {
    Log("Error: Bitmap is not in B/W format");
    return -1;
  }
  const int width = picture.Width();
  if (width > S19x3MaxHooks) {
    Log("Error: Bitmap width > 1344");
    return -1;
  }
  if (width < S19x3MaxHooks) Log("Bitmap width < 1344, continuing");
  // Rounds up to whole bytes. A width of 1340 gives 168 bytes with 4 spare columns and a mask of
  // 0x0F; a width divisible by 8 gives the mask 0, which changes nothing.
  const int bytes = (width + 7) / 8;
  // 0, a negative count or one above the height means the whole picture. What is still 0
  // afterwards can only be a picture without rows.
  if (picks > picture.Height() || picks <= 0) picks = picture.Height();
  if (picks <= 0) {
    Log("Error: Empty bitmap");
    return -1;
  }
  // The columns added up to a whole byte are hooks that are not lifted (1).
  const int spare = bytes * 8 - width;
  const std::uint8_t padMask = std::uint8_t((1u << spare) - 1);
  Packets.assign(std::size_t(picks), {});
  for (int i = 0; i < picks; ++i) {
    // Turns the row order round: in a picture of 100 rows sent whole, block 0 takes row 99 and
    // block 99 takes row 0.
    const std::uint8_t* row = picture.Rows()[std::size_t(picks - 1 - i)];
    TDynByteArray& block = Packets[std::size_t(i)];
    block.reserve(std::size_t(bytes) + 2);
    block.push_back('0');
    // At most 168, because the width was limited above, so the count fits in one byte.
    block.push_back(std::uint8_t(bytes));
    for (int k = 0; k < bytes; ++k) {
      std::uint8_t b = row[k];
      // The mask is in picture order, with the last columns in the low bits, so it must be applied
      // before the bits are reversed. With 4 spare columns 0x80 becomes 0x8F and goes out as 0xF1.
      if (k == bytes - 1) b |= padMask;
      block.push_back(ReverseBits(b));
    }
  }
  return 0;
}

// Checks all blocks before it allocates, so a faulty transfer leaves the picture alone and the log
// names each bad block. picks is set to the number of blocks even when the check fails.
int TS19x3Staubli::WriteBMP(TZBitmap& picture, int& picks) {
  picks = int(Packets.size());
  if (picks == 0) {
    Log("Empty data");
    return -1;
  }
  bool ok = true;
  for (int i = 0; i < picks; ++i) {
    const TDynByteArray& b = Packets[std::size_t(i)];
    const std::string n = std::to_string(i + 1);
    // The copy below reads up to index 169 without a test and relies on this length of 170.
    if (b.size() != S19x3HookBytes + 2) {
      Log("Error: Wrong length in packet: " + n);
      ok = false;
    }
    if (b.empty() || (b[0] != '@' && b[0] != '0')) {
      Log("Error: Wrong start byte in packet: " + n);
      ok = false;
    }
    if (b.size() < 2 || b[1] != S19x3HookBytes) {
      Log("Error: Wrong size byte in packet: " + n);
      ok = false;
    }
  }
  if (!ok) return -1;
  picture.AllocateInMemory(S19x3MaxHooks, picks, pf1bit, false, CardRedWhitePalette());
  for (int i = 0; i < picks; ++i) {
    const TDynByteArray& b = Packets[std::size_t(i)];
    // The same row and bit reversal as in ReadBMP, so a full-width picture sent and read back
    // keeps its orientation.
    std::uint8_t* row = picture.Rows()[std::size_t(picks - 1 - i)];
    for (int k = 0; k < S19x3HookBytes; ++k) row[k] = ReverseBits(b[std::size_t(k) + 2]);
  }
  return 0;
}

// Sends one frame until it is accepted. 0 means acknowledged, -1 refused or out of step, and -2
// that the other side stayed silent even to a new line bid; SendPattern treats only -2 as a
// possible pause.
int TS19x3Staubli::SendFrame(const TDynByteArray& frame, const std::string& text) {
  int retries = 0;
  for (;;) {
    Log(text);
    SendBytes(frame);
    WaitForPacket(AnswerWait());
    switch (LastPacketType()) {
      case ptDLE: return 0;
      case ptNAK:
        // NAKs and time-outs share this counter. Two of them lead to a repeat, the third gives up.
        if (++retries > 2) return -1;
        break;
      case ptNone: {
        Log("T1 timeout");
        // After a silence the frame is not repeated blindly: a line bid first finds out whether
        // the other side still answers. DLE or NAK shows that it does, and the loop sends the
        // frame again.
        SendENQ();
        const TPacketType t = LastPacketType();
        if (t == ptNone) return -2;
        if (t != ptDLE && t != ptNAK) return -1;
        if (++retries > 2) return -1;
        break;
      }
      case ptENQ:
      case ptData:
      case ptEOT: return -1;
      default: Log("Error: Non-existent packet arrived !!!"); return -1;
    }
  }
}

// Bids for the line, sends the request as a single last block and closes with EOT, which leaves
// the line free for the reader's own bid. ReceivePattern waits for that bid.
int TS19x3Staubli::RequestPattern(int picks) {
  SendENQ();
  if (LastPacketType() != ptDLE) {
    SendByte(vdi::EOT);
    Log("Error: ENQ failure");
    return -1;
  }
  const std::uint32_t n = std::uint32_t(std::max(picks, 0));
  // The count travels low byte first in three bytes: 1000 is 0x0003E8 and goes out as E8 03 00. A
  // negative count was raised to 0, which asks for all picks.
  OutPacket.SetData({'S', 0x03, std::uint8_t(n), std::uint8_t(n >> 8), std::uint8_t(n >> 16)});
  OutPacket.SetLast(true);
  const int r = SendFrame(OutPacket.Encode(), "Sending request for pattern");
  // Cleared before the EOT goes: the reader's ENQ can answer it at once.
  SetLastPacketType(ptNone);
  SendByte(vdi::EOT);
  return r == 0 ? 0 : r == -2 ? -2 : -1;
}

// index counts from 0, the log from 1. On failure the line is closed with EOT here and the code of
// SendFrame is passed on, so the caller can tell silence (-2) from refusal (-1).
int TS19x3Staubli::SendDataPacket(int index, int total) {
  OutPacket.SetData(Packets[std::size_t(index)]);
  OutPacket.SetLast(index == total - 1);
  const int r = SendFrame(OutPacket.Encode(), "Sending Datapacket(" + std::to_string(index + 1) + ")");
  if (r == 0) return 0;
  SendByte(vdi::EOT);
  return r;
}

// Takes one command from the puncher: its ENQ, our acknowledgement, the command frame, our
// acknowledgement, its EOT. The caller must already have waited for the ENQ, because the first
// test looks at the packet type without waiting.
std::uint8_t TS19x3Staubli::AwaitCommand(std::uint8_t command) {
  if (LastPacketType() != ptENQ) {
    Log("Error: Waiting for ENQ timed out");
    return 255;
  }
  SendBytes(NextAck());
  WaitForPacket(CommandWait());
  if (LastPacketType() != ptData) {
    Log("Error: Writer did not continue with usable packet (no ptData)");
    return 255;
  }
  // The command frame is acknowledged whatever its block check.
  SendBytes(NextAck());
  // Taken out before the next wait, during which another packet may arrive.
  const TDynByteArray data = InPacket().GetData();
  if (data.empty()) {
    Log("Error: Writer did not continue with usable packet (empty data)");
    return 255;
  }
  Log("New command received: " + VDIHex(data[0]));
  if (data[0] != command) {
    Log("Error: Only pause (" + VDIHex(command) + ") is valid here");
    return 255;
  }
  WaitForPacket(CommandWait());
  // The right command without its closing EOT gives 254, not 255. SendPattern stops on either.
  if (LastPacketType() == ptEOT) return 0;
  Log("Error: No EOT received for pause-command");
  return 254;
}

std::uint8_t TS19x3Staubli::AwaitPause() { return AwaitCommand(S19x3PauseCommand); }
std::uint8_t TS19x3Staubli::AwaitResume() { return AwaitCommand(S19x3ResumeCommand); }

// The splitter and the arrivals are cleared while the port is closed, and the port's buffer once
// it is open, so a transfer starts with nothing left over.
bool TS19x3Staubli::OpenPort() {
  Port.Close();
  // Bytes and packets of an earlier transfer are not the start of this one.
  Splitter.Clear();
  ForgetArrivals();
  if (!Port.Open()) {
    Log("Error: Serial-port open failure");
    Log(Port.LastError());
    return false;
  }
  Port.ClearBuffer();
  return true;
}

// All blocks are built before the port is opened, so an unusable picture never reaches the line.
// picks returns the number of accepted blocks on every path, 0 when the transfer didn't get past
// the first bid.
int TS19x3Staubli::SendPattern(const TZBitmap& picture, int& picks) {
  Packets.clear();
  SetLastPacketType(ptNone);
  int sent = 0;
  if (ReadBMP(picture, picks) != 0) {
    Log("Error: ReadBMP error");
    picks = 0;
    return -1;
  }
  Log("Picks to send: " + std::to_string(picks));
  if (!OpenPort()) {
    picks = 0;
    return -1;
  }
  Log("Port opened succesfully");
  SendENQ();
  if (LastPacketType() != ptDLE) {
    SendByte(vdi::EOT);
    Log("Error: ENQ failure");
    Port.Close();
    picks = 0;
    return -1;
  }
  Log("Start transmitting packets");
  // sent moves on only when a block is accepted, so after a pause and resume the block that met
  // the silence is sent again.
  while (sent < picks) {
    const int r = SendDataPacket(sent, picks);
    if (r == 0) {
      Log("Datapacket(" + std::to_string(sent + 1) + ") transmitted successfully");
      ++sent;
      if (OnProgress) OnProgress(*this, sent);
      continue;
    }
    if (r != -2) {
      Log("Error: Transmit error -> halt");
      break;
    }
    Log("Transfer interrupted, waiting max 60 secs");
    WaitForPacket(InterruptionWait);
    // Each wait lets an ENQ come in, and the call after it then reads the command that follows.
    // Sending goes on only after pause, resume and a newly acknowledged bid, in that order.
    if (AwaitPause() != 0) break;
    Log("Writer wants pause (buffer full) - it gets 10min");
    WaitForPacket(LongWait);
    if (AwaitResume() != 0) break;
    Log("Writer wants resume - try to continue sending");
    SendENQ();
    if (LastPacketType() != ptDLE) break;
    Log("Writer responded - continue sending");
  }
  int result = -1;
  if (sent == picks) {
    Log("All picks sent successfully");
    // Only the complete transfer needs its EOT here; SendDataPacket has already sent one for a
    // block that failed.
    SendByte(vdi::EOT);
    result = 0;
  } else {
    Log("Error: Send-error, packets transmitted: " + std::to_string(sent));
  }
  Port.Close();
  picks = sent;
  return result;
}

// Requests the card, waits for the reader's bid and collects blocks until the last one. picks is
// the wanted number on entry and changes only when the picture has been built.
int TS19x3Staubli::ReceivePattern(TZBitmap& picture, int& picks) {
  Packets.clear();
  SetLastPacketType(ptNone);
  Log("Picks to read (0=all): " + std::to_string(picks));
  if (!OpenPort()) return -1;
  Log("Port " + Port.Settings.Port + " opened succesfully");
  int result = -1;
  bool failed = true;
  if (RequestPattern(picks) != 0) {
    Log("Error: Requesting pattern failed");
  } else {
    Log("Going into receiver mode");
    WaitForPacket(LongWait);
    if (LastPacketType() != ptENQ) {
      Log("Error: ENQ should have come");
    } else {
      SendBytes(NextAck());
      int received = 0, retries = 0;
      // pending marks a block that came in during the long interruption wait: the next turn must
      // handle it without waiting again. afterNak only chooses the log text.
      bool afterNak = false, pending = false, done = false;
      while (!done) {
        if (!pending) WaitForPacket(BlockWait());
        pending = false;
        switch (LastPacketType()) {
          case ptNone:
            Log("T2 Timeout (S1923/33 interruption), waiting max 60 secs");
            WaitForPacket(InterruptionWait);
            if (LastPacketType() == ptENQ) {
              SendBytes(NextAck());
              afterNak = false;
              Log("Reader resumed with ENQ");
            } else if (LastPacketType() == ptData) {
              pending = true;
              Log("Reader resumed with ptData");
            } else {
              Log("Error: Receiving timed out");
              done = true;
            }
            break;
          case ptENQ:
            Log(afterNak ? "Reader continued with ENQ after NAK" : "ENQ packet arrived while reading data (perhaps T1 timeout?)");
            afterNak = false;
            retries = 0;
            SendBytes(NextAck());
            break;
          case ptData: {
            const TVDIDataPacket in = InPacket();
            if (in.IsValid()) {
              // Going back to 0 here makes the limit count bad blocks in a row, not over the whole
              // card.
              retries = 0;
              Packets.push_back(in.GetData());
              ++received;
              if (afterNak) Log("Reader continued with ptData after NAK");
              afterNak = false;
              SendBytes(NextAck());
              Log("DataPacket(" + std::to_string(received) + ") arrived - BCS ok");
              if (OnProgress) OnProgress(*this, received);
              // Ends on the block marked last or on the requested number, whichever comes first.
              // With picks = 0 only the mark ends the card successfully.
              if (in.GetLast() || (picks != 0 && received == picks)) {
                failed = false;
                done = true;
              } else if (received >= MaxCardPicks) {
                // A reader that never sends the last block gives no more than a card holds.
                Log("Error: more picks than a card holds");
                done = true;
              }
            } else {
              Log("Error: DataPacket(" + std::to_string(received + 1) + ") BCS wrong!");
              // Two bad blocks are answered with NAK; the third in a row ends the transfer.
              if (++retries > 2) {
                done = true;
              } else {
                SendByte(vdi::NAK);
                afterNak = true;
              }
            }
            break;
          }
          case ptNAK: Log("Error: NAK packet arrived while receiving"); done = true; break;
          case ptDLE: Log("Error: Out of order DLE packet arrived"); done = true; break;
          case ptEOT: Log("Error: EOT packet arrived without a ETX before"); done = true; break;
          default: Log("Error: Non-existent packet arrived !!!"); done = true; break;
        }
      }
      // The loop may have ended on an EOT already; otherwise it is awaited here. Its absence is
      // logged and doesn't change the result.
      if (LastPacketType() != ptEOT) {
        WaitForPacket(BlockWait());
        if (LastPacketType() != ptEOT) Log("EOT should have come");
      }
      if (failed) {
        Log("Error: Data receiving error");
      } else {
        // WriteBMP sets its count even when it fails, so it gets a variable of its own and the
        // caller's picks stays as it was.
        int got = 0;
        if (WriteBMP(picture, got) != 0) {
          Log("Error: WriteBMP error");
        } else {
          result = 0;
          picks = got;
        }
      }
    }
  }
  Port.Close();
  return result;
}
