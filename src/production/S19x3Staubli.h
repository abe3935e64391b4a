// The Stäubli 1933 card puncher and 1923 card reader over the serial packet
// link: a card is a 1-bit picture, one row per pick and one column per hook
// (1344 at most), and travels as one data block per pick. SendPattern punches
// a card, ReceivePattern reads one; both answer 0 or -1 and keep the course
// of the transfer in the link's log.
#pragma once

#include <functional>

#include "imaging/ZTypes.h"
#include "production/VDIDevice.h"

class TZBitmap;

inline constexpr int S19x3MaxHooks = 1344;
inline constexpr int S19x3HookBytes = S19x3MaxHooks / 8;

// Entry 0 red, entry 1 white: the palette of a card read back.
const TPalArray& CardRedWhitePalette();

class TS19x3Staubli : public TVDIDevice {
public:
  TS19x3Staubli();

  // After every block received or sent correctly: (link, blocks so far).
  std::function<void(TS19x3Staubli& sender, int count)> OnProgress;
  // The other side's next line bid after a silence, and the reader's first
  // bid after a request or the puncher's resume bid after a pause.
  int InterruptionWait = 60000;
  int LongWait = 600000;

  // Asks the reader for picks picks (0: all) and builds the picture from
  // them (1344 wide, 1 bit, red and white, the last block in the top row);
  // picks then holds the number received.
  int ReceivePattern(TZBitmap& picture, int& picks);
  // Punches the first picks rows counted from the bottom (0 or more than the
  // height: all), the bottom row first; picks returns the blocks sent.
  int SendPattern(const TZBitmap& picture, int& picks);

  int ReadBMP(const TZBitmap& picture, int& picks);
  int WriteBMP(TZBitmap& picture, int& picks);
  int RequestPattern(int picks);
  // 0 accepted, -1 refused or failed, -2 the puncher no longer answers.
  int SendDataPacket(int index, int total);
  // 0, 254 (no closing EOT) or 255 (failure).
  std::uint8_t AwaitPause();
  std::uint8_t AwaitResume();

  int CommandWait() const { return 20 * T0 + T2; }
  int BlockWait() const { return 200 * T0 + T2; }

private:
  int SendFrame(const TDynByteArray& frame, const std::string& text);
  std::uint8_t AwaitCommand(std::uint8_t command);
  void SendByte(std::uint8_t b) { SendBytes(&b, 1); }
  bool OpenPort();
};
