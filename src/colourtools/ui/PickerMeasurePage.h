// The picker's page "Mesurer": readings of an instrument (or typed readings
// of the third one, brought onto the charts' scale by the conversion file)
// gathered into a series whose average becomes the picker's colour when the
// user validates it. Automatic measurement polls the instrument on a timer.
#pragma once

#include <QDialog>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "colour/InterpTriplNonLinearCtrlPts.h"
#include "colourtools/BaseSpectro.h"
#include "colourtools/ConversionFile.h"
#include "colourtools/MeasureSeries.h"

class QButtonGroup;
class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTimer;
class TCPickerForm;

// "Prise de mesure au DataColor SF600": three typed values.
class TDataColorForm : public QDialog {
  Q_OBJECT
public:
  explicit TDataColorForm(QWidget* parent = nullptr);
  QDoubleSpinBox* EditL() const { return l_; }
  QDoubleSpinBox* EditA() const { return a_; }
  QDoubleSpinBox* EditB() const { return b_; }
  QPushButton* OkButton() const { return ok_; }
  // The values as OK left them.
  long double L = 0, A = 0, B = 0;

protected:
  void done(int result) override;

private:
  QDoubleSpinBox *l_ = nullptr, *a_ = nullptr, *b_ = nullptr;
  QPushButton* ok_ = nullptr;
};

// The radio group's items.
enum class TPickerInstrument { EyeOne = 0, SpectroCam = 1, DataColor = 2 };

class TPickerMeasurePage : public QWidget {
  Q_OBJECT
public:
  explicit TPickerMeasurePage(TCPickerForm& form, QWidget* parent = nullptr);
  ~TPickerMeasurePage() override;

  // Reads the conversion file into the control points; a refusal shows its
  // message and leaves the typed readings refused as without a file.
  void LoadConversion(const std::string& fileName, const std::string& passPhrase);
  // The file named by the settings, when it exists (the picker's creation).
  void LoadConversionFromSettings();
  bool HasConversion() const { return hasConversion_; }

  TPickerInstrument Instrument() const;
  void SetInstrument(TPickerInstrument instrument);
  // "Mesurer", "Calibration", "Valider", "Réinitialiser".
  void Measure();
  void Calibrate();
  void Validate();
  void ResetSeries();
  // "Mesure automatique" switched on or off.
  void SetAutomatic(bool on);
  bool Automatic() const;
  // One tick of the automatic measurement's timer.
  void PollAutomatic();
  // OK, Cancel and closing end the automatic measurement first.
  void StopAutomatic();

  const TMeasureSeries& Series() const { return series_; }
  TBaseSpectro* Device() const { return device_.get(); }
  bool Connected() const { return connected_; }

  QRadioButton* InstrumentButton(TPickerInstrument i) const { return instruments_[int(i)]; }
  QPushButton* MeasureButton() const { return measure_; }
  QPushButton* CalibrateButton() const { return calibrate_; }
  QPushButton* ValidateButton() const { return validate_; }
  QPushButton* ResetButton() const { return reset_; }
  QPushButton* AutoButton() const { return auto_; }
  QCheckBox* MultipleCheck() const { return multiple_; }
  QCheckBox* YarnCheck() const { return yarn_; }
  QLabel* CounterLabel() const { return counter_; }
  QLabel* ReadingLabel() const { return reading_; }
  QWidget* MeasuredPanel() const { return panel_; }
  QLabel* GamutPicture() const { return gamut_; }

private:
  bool ConnectSpectro();
  void FreeDevice();
  void ShowCannotInitialise();
  // One exchange with the instrument on a worker thread; a second one asked
  // meanwhile answers False.
  bool DeviceStep(const std::function<bool()>& step);
  std::string WithReason(const std::string& text) const;
  bool stepping_ = false;
  // Records a reading and refreshes the labels and the panel.
  void RecordReading(float L, float a, float b, const TSpectralCurveSingle* spectrum, bool correctable,
                     bool showReading);
  void OnSpectrumMeasured(const TSpectralCurveSingle& curve);
  void UpdateEnabling();
  std::string Text(const char* key, const char* fallback) const;

  TCPickerForm& form_;
  std::unique_ptr<TBaseSpectro> device_;
  bool connected_ = false;
  TMeasureSeries series_;
  TInterpTriplNonLinearCtrlPts points_;
  bool hasConversion_ = false;

  QButtonGroup* group_ = nullptr;
  QRadioButton* instruments_[3] = {};
  QPushButton *measure_ = nullptr, *calibrate_ = nullptr, *validate_ = nullptr, *reset_ = nullptr, *auto_ = nullptr;
  QCheckBox *multiple_ = nullptr, *yarn_ = nullptr;
  QLabel *counter_ = nullptr, *reading_ = nullptr, *gamut_ = nullptr;
  QWidget* panel_ = nullptr;
  QTimer* timer_ = nullptr;
};
