// The ui side of the serial card link shared by the card puncher export and
// the card import: a link made for one transfer, the port's setup dialog,
// the status lights, and a seam through which tests point the link at
// their own port and shorten its waits.
#pragma once

#include <array>
#include <functional>
#include <memory>

class QLabel;
class QWidget;
class TS19x3Staubli;
class TZBitmap;

// Called on each new link, after its progress event is set and before the
// port's setup dialog.
void SetSerialCardLinkSetup(std::function<void(TS19x3Staubli&)> setup);
std::unique_ptr<TS19x3Staubli> NewSerialCardLink(std::function<void(int count)> progress);

// Reads a card from the Stäubli 1923 reader: the lamps (connection, receive,
// transmit; any may be null) follow the port, the port's setup dialog is
// shown (the reading goes on however it closes), then picks picks are asked
// for (0: all). Answers the link's result (0 or -1); on success picture is
// 1344 wide, 1 bit, red (0) and white (1), the last block in the top row,
// and picks the number read. progress(count) after every block.
int ReceiveCardFromReader(QWidget* parent, const std::array<QLabel*, 3>& lamps, TZBitmap& picture, int& picks,
                          std::function<void(int count)> progress = {});
