// The port list comes from Qt's serial port enumeration; the port itself is
// the core's termios port. Lamps change on the GUI thread: the port's
// reader thread only queues the change, and a lamp stays lit a moment after
// each burst so that the eye can see it.
#include "production/ui/ComPortSetupF.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSerialPortInfo>
#include <QTimer>
#include <array>
#include <atomic>

#include "frame/ui/QtText.h"
#include "platform/Translation.h"

namespace {

// Selects the entry whose stored data equals the value. If none does, the box keeps its present
// choice, which for a freshly filled list is the first entry.
void ComPortSelect(QComboBox* box, const QVariant& value) {
  const int i = box->findData(value);
  if (i >= 0) box->setCurrentIndex(i);
}

// Indexed by signal number, in the same order as the Lamps array: connection, receive, transmit.
const char* const ComPortLampColours[3] = {"#e02020", "#20c020", "#e0d020"};

}  // namespace

TComPortSetupForm::TComPortSetupForm(const TComPortSettings& s, QWidget* parent) : QDialog(parent) {
  setObjectName("ComPortSetupForm");
  // Made for each use, so its texts are those of the language at that time.
  const auto T = [](const char* key, const char* text) { return Q(FormText("ComPortSetupForm", key, text)); };
  setWindowTitle(T("Caption", "Réglages du port série"));
  auto* form = new QFormLayout(this);
  port_ = new QComboBox(this);
  port_->setObjectName("PortCombo");
  // Editable, so that a port the enumeration does not list can be typed in.
  port_->setEditable(true);
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
    const QString text = info.description().isEmpty() ? info.systemLocation()
                                                        : info.systemLocation() + "  (" + info.description() + ")";
    // The text may carry a description, but the data is the bare device path, and that is what
    // Settings returns.
    port_->addItem(text, info.systemLocation());
  }
  const QString current = QString::fromStdString(s.Port);
  // A configured port that is not present now is put at the top of the list, so pressing OK
  // without a change keeps it.
  if (port_->findData(current) < 0) port_->insertItem(0, current, current);
  ComPortSelect(port_, current);
  form->addRow(T("PortLabel", "Port"), port_);

  baud_ = new QComboBox(this);
  baud_->setObjectName("BaudCombo");
  for (std::int32_t r : ComPortBaudRates()) baud_->addItem(QString::number(r), r);
  ComPortSelect(baud_, s.BaudRate);
  form->addRow(T("BaudLabel", "Vitesse (bauds)"), baud_);

  dataBits_ = new QComboBox(this);
  for (int b = 5; b <= 8; ++b) dataBits_->addItem(QString::number(b), b);
  ComPortSelect(dataBits_, s.DataBits);
  form->addRow(T("DataBitsLabel", "Bits de données"), dataBits_);

  stopBits_ = new QComboBox(this);
  stopBits_->addItem("1", int(csOne));
  stopBits_->addItem("2", int(csTwo));
  ComPortSelect(stopBits_, int(s.StopBits));
  form->addRow(T("StopBitsLabel", "Bits d'arrêt"), stopBits_);

  parity_ = new QComboBox(this);
  const char* const parities[][2] = {
      {"ParityNone", "Aucune"}, {"ParityOdd", "Impaire"}, {"ParityEven", "Paire"}, {"ParityMark", "Marque"}, {"ParitySpace", "Espace"}};
  // The row number is stored as the parity value and cast back in Settings, so the rows must keep
  // the order of TComParity.
  for (int p = 0; p < 5; ++p) parity_->addItem(T(parities[p][0], parities[p][1]), p);
  ComPortSelect(parity_, int(s.Parity));
  form->addRow(T("ParityLabel", "Parité"), parity_);

  flow_ = new QComboBox(this);
  flow_->addItem(T("FlowNone", "Aucun"), int(cfNone));
  flow_->addItem(T("FlowHardware", "Matériel (RTS/CTS)"), int(cfHardware));
  flow_->addItem(T("FlowSoftware", "Logiciel (XON/XOFF)"), int(cfSoftware));
  ComPortSelect(flow_, int(s.FlowControl));
  form->addRow(T("FlowLabel", "Contrôle de flux"), flow_);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Cancel)->setText(Q(FormText("MessageForm", "Cancel", "Annuler")));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  form->addRow(buttons);
}

TComPortSettings TComPortSetupForm::Settings() const {
  TComPortSettings s;
  // A typed name counts as it stands; a listed one by its device path.
  const int i = port_->findText(port_->currentText());
  // The text is searched because the current index of an editable box can still point to the
  // earlier choice while another name is typed. A listed "/dev/ttyUSB0  (Adapter)" gives
  // "/dev/ttyUSB0"; an unlisted name is only trimmed.
  s.Port = (i >= 0 ? port_->itemData(i).toString() : port_->currentText().trimmed()).toStdString();
  s.BaudRate = baud_->currentData().toInt();
  s.DataBits = dataBits_->currentData().toInt();
  s.StopBits = TComStopBits(stopBits_->currentData().toInt());
  s.Parity = TComParity(parity_->currentData().toInt());
  s.FlowControl = TComFlowControl(flow_->currentData().toInt());
  return s;
}

// Runs the dialog modally on a copy of the settings and writes them back as a whole. After a
// cancel the port's settings are as before and the result is false.
bool TComPortSetupForm::Execute(TComPort& port, QWidget* parent) {
  TComPortSetupForm dialog(port.Settings, parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  port.Settings = dialog.Settings();
  return true;
}

// State shared with callbacks that may run after the lights are gone. The lights own it and the
// callbacks hold weak references. The lamps are QPointers, which turn null when a label is
// deleted, and Bursts counts the times each signal was switched, so that a late timer can tell
// whether it is out of date.
struct TComPortLights::TState {
  std::atomic<bool> Attached{true};
  std::array<QPointer<QLabel>, 3> Lamps;
  std::array<int, 3> Bursts{};
};

namespace {

// Sets the look and also the property that Lit reads, so lamps should be changed only through
// here. A null lamp is accepted.
void ComPortLamp(QLabel* lamp, int signal, bool on) {
  if (!lamp) return;
  lamp->setProperty("comLampLit", on);
  lamp->setStyleSheet(on ? QString("QLabel { background: %1; border: 1px solid #3c4650; border-radius: 6px; }")
                               .arg(ComPortLampColours[signal])
                         : QString());
}

}  // namespace

TComPortLights::TComPortLights(TComPort& port, QLabel* connection, QLabel* receive, QLabel* transmit)
    : port_(port), state_(std::make_shared<TState>()) {
  state_->Lamps = {connection, receive, transmit};
  // Only the connection lamp can start lit, when the port is already open; the other two wait for
  // traffic.
  for (int s = 0; s < 3; ++s) ComPortLamp(state_->Lamps[std::size_t(s)], s, s == csConnection && port.Connected());
  // A strong reference in the handler would let the port keep the state alive after the lights
  // have gone.
  std::weak_ptr<TState> weak = state_;
  port_.SetSignalHandler([weak](TComSignal signal, bool on) {
    auto st = weak.lock();
    if (!st) return;
    QLabel* lamp = st->Lamps[std::size_t(signal)];
    if (!lamp) return;
    // Queued to the lamp's own thread, and dropped by Qt if the lamp is deleted first. The state
    // is looked up again inside, since the lights may have been destroyed while the call waited.
    QMetaObject::invokeMethod(lamp, [weak, signal, on] {
      auto st = weak.lock();
      if (!st || !st->Attached) return;
      QLabel* lamp = st->Lamps[std::size_t(signal)];
      // The connection lamp follows both on and off at once, while the traffic lamps do so only
      // for on.
      if (signal == csConnection || on) {
        ++st->Bursts[std::size_t(signal)];
        ComPortLamp(lamp, signal, on);
        return;
      }
      // The end of a burst: dark a moment later, unless another began.
      const int burst = st->Bursts[std::size_t(signal)];
      // If burst 5 ends, the timer remembers 5. Should another begin within 120 ms, the count is 6
      // when the timer fires and the lamp stays lit.
      QTimer::singleShot(120, lamp, [weak, signal, burst] {
        auto st = weak.lock();
        if (st && st->Attached && st->Bursts[std::size_t(signal)] == burst)
          ComPortLamp(st->Lamps[std::size_t(signal)], signal, false);
      });
    }, Qt::QueuedConnection);
  });
}

// The handler is removed first so that no new changes arrive; calls already queued then find the
// state detached or gone, and the lamps can be darkened for good. The port must still exist at
// this point.
TComPortLights::~TComPortLights() {
  port_.SetSignalHandler({});
  state_->Attached = false;
  for (int s = 0; s < 3; ++s) ComPortLamp(state_->Lamps[std::size_t(s)], s, false);
}

// A null lamp, or one whose property was never set, counts as dark.
bool TComPortLights::Lit(const QLabel* lamp) { return lamp && lamp->property("comLampLit").toBool(); }
