// The serial port's own setup dialog (port, baud rate, data bits, stop bits,
// parity, flow control) shown before a card puncher or card reader transfer,
// and the three status lights of a transfer (connection red, receive green,
// transmit yellow) that follow a port from its reader thread.
#pragma once

#include <QDialog>
#include <QPointer>
#include <memory>

#include "production/ComPort.h"

class QComboBox;
class QLabel;

class TComPortSetupForm : public QDialog {
  Q_OBJECT
public:
  explicit TComPortSetupForm(const TComPortSettings& settings, QWidget* parent = nullptr);

  // What the controls hold.
  TComPortSettings Settings() const;
  QComboBox* PortBox() const { return port_; }

  // Shows the dialog on the port; the choice applies only after OK.
  static bool Execute(TComPort& port, QWidget* parent);

private:
  QComboBox* port_ = nullptr;
  QComboBox* baud_ = nullptr;
  QComboBox* dataBits_ = nullptr;
  QComboBox* stopBits_ = nullptr;
  QComboBox* parity_ = nullptr;
  QComboBox* flow_ = nullptr;
};

// Attaches three lamps to a port while it lives; detached, the lamps are dark.
class TComPortLights {
public:
  TComPortLights(TComPort& port, QLabel* connection, QLabel* receive, QLabel* transmit);
  ~TComPortLights();
  TComPortLights(const TComPortLights&) = delete;
  TComPortLights& operator=(const TComPortLights&) = delete;

  // Whether a lamp is lit (for tests and the screenshots).
  static bool Lit(const QLabel* lamp);

private:
  struct TState;
  TComPort& port_;
  std::shared_ptr<TState> state_;
};
