// The colour picker: one colour chosen in CIELAB with sliders or from a
// colour chart page, with how the screen and the printer reproduce it.
// Callers put byte-encoded Lab in PickerLabColour, show it modally and read
// PickerLabColour back after OK; EditLabColour does all three.
#pragma once

#include <QAbstractSpinBox>
#include <QDialog>

#include <array>
#include <memory>
#include <optional>
#include <span>

#include "colourtools/ColourChart.h"
#include "colourtools/PickerColour.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class TPickerChartArea;
class TPickerColourBar;
class TPickerLibraryPage;
class TPickerMeasurePage;
class TPickerRangePage;
class TSpectralCurve;

// A spin box whose text may hold anything: its "OK" button reads it.
class TPickerSpinBox : public QAbstractSpinBox {
public:
  TPickerSpinBox(double minimum, double maximum, QWidget* parent = nullptr);
  void SetValueText(const QString& text);
  QString Text() const;
  void stepBy(int steps) override;

protected:
  QValidator::State validate(QString&, int&) const override { return QValidator::Acceptable; }
  StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }

private:
  double minimum_, maximum_;
};

// The gamut-warning box: the printer picture at (0, 0), the screen's at (24, 0).
class TPickerWarningBox : public QWidget {
public:
  explicit TPickerWarningBox(QWidget* parent);
  void SetWarnings(bool printer, bool display);
  bool PrinterWarning() const { return printer_; }
  bool DisplayWarning() const { return display_; }

protected:
  void paintEvent(QPaintEvent*) override;

private:
  bool printer_ = false, display_ = false;
};

class TCPickerForm : public QDialog {
  Q_OBJECT
public:
  explicit TCPickerForm(QWidget* parent = nullptr);
  ~TCPickerForm() override;

  // Refreshes every view of the current colour and PickerLabColour.
  void UpdateColor();
  // Page from 0 (pages 60 and 61 are the grey page).
  void SelectChartCell(int page, int column, int row);
  std::optional<TChartPosition> FindNearestChartCell(float L, float a, float b, bool inGamutOnly) const;
  // Makes colour the current one: the sliders move, the views refresh.
  void SetCurrentColour(const TPickerLab& colour);
  const TPickerLab& CurrentColour() const { return current_; }
  // The spectrum the current colour came from, if any.
  const TSpectralCurve* CurrentSpectrum() const { return spectrum_.get(); }
  void SetCurrentSpectrum(std::unique_ptr<TSpectralCurve> spectrum);
  TPickerLibraryPage* LibraryPage() const { return libraryPage_; }
  TPickerRangePage* RangePage() const { return rangePage_; }
  TPickerMeasurePage* MeasurePage() const { return measurePage_; }
  QPushButton* SearchButton() const { return search_; }
  const TPickerView& View() const { return view_; }
  bool OptimizedMode() const { return optimized_; }
  long double GradientStep() const { return gradientStep_; }
  // Which of L, a, b vary along the gradient (a and b at the start).
  std::array<bool, 3> GradientFlags() const { return gradientFlags_; }
  void SetGradient(std::array<bool, 3> flags, long double step) {
    gradientFlags_ = flags;
    gradientStep_ = step;
  }
  // "Recherche": the nearest library colours, while the library holds any.
  void SearchLibrary();
  // The chart file's cells in optimized mode, else none.
  std::span<const std::uint8_t> ChartData() const;

  // The chart page: the colour of the cell under (x, y) of the painted
  // chart, as the pointer handlers show it; nothing outside every cell.
  std::optional<TLabBytes> ChartCellAt(int x, int y) const;
  int ChartRows() const;
  int ChartCellPixels() const;

  // Controls, for the callers' tests.
  QSlider* SliderL() const { return tbl_; }
  QSlider* SliderA() const { return tba_; }
  QSlider* SliderB() const { return tbb_; }
  TPickerSpinBox* SpinL() const { return sel_; }
  TPickerSpinBox* SpinA() const { return sea_; }
  TPickerSpinBox* SpinB() const { return seb_; }
  QPushButton* OkL() const { return okL_; }
  QPushButton* OkA() const { return okA_; }
  QPushButton* OkB() const { return okB_; }
  QPushButton* OkButton() const { return ok_; }
  QPushButton* CancelButton() const { return cancel_; }
  QPushButton* ProfileButton() const { return profile_; }
  QLineEdit* NameEdit() const { return name_; }
  QLineEdit* CodeEdit() const { return codeEdit_; }
  QPushButton* CodeButton() const { return codeButton_; }
  QSpinBox* RowSpin() const { return rowSpin_; }
  QCheckBox* GreyCheck() const { return greyCheck_; }
  QCheckBox* MaskCheck() const { return maskCheck_; }
  QListWidget* PageList() const { return pageList_; }
  QTabWidget* Pages() const { return pages_; }
  QWidget* ChartArea() const;
  QLabel* CodeLabel() const { return codeLabel_; }
  QLabel* ChartCaption() const { return chartCaption_; }
  QLabel* NearestLabel() const { return nearest_; }
  std::array<QLabel*, 4> DeltaELabels() const { return deltaE_; }
  std::array<TDeltaELabelColour, 4> DeltaEColours() const { return deltaEColour_; }
  std::array<QLabel*, 6> ValueLabels() const { return values_; }
  QWidget* SelectedPanel() const { return selected_; }
  QWidget* PrintablePanel() const { return printable_; }
  QWidget* ChartColourPanel() const { return chartColour_; }
  TPickerWarningBox* WarningBox() const { return warning_; }

  // Pointer handlers of the chart area.
  void ChartPointerMoved(int x, int y);
  void ChartClicked(int x, int y);
  // The code entry's button.
  void EnterChartCode();
  // The three "OK" buttons of the selector page.
  void TypedComponent(TLabComponent c);
  // A value typed in a component's box and not yet taken: the box no longer
  // shows the current component and reads as a number (held to the range).
  std::optional<long double> PendingTypedValue(TLabComponent c) const;
  // "Profile": the gamut view of the printer profile with the colour.
  void ShowGamutView();

  std::string Text(const char* key, const char* fallback) const;

protected:
  void done(int result) override;
  // Enter in the code field or a spin box applies it instead of closing.
  void keyPressEvent(QKeyEvent* event) override;

private:
  void BuildChartPage(QWidget* page);
  void BuildSelectorPage(QWidget* page);
  void FillChartList();
  void ChartSettingsChanged();
  void MoveSliders();
  void SliderMoved(TLabComponent c, int position);
  // The colour of a cell of the chart as painted now.
  TLabBytes PaintedCellColour(int column, int row) const;
  std::string MoveCode(int column, int row) const;

  TPickerLab current_;
  std::unique_ptr<TSpectralCurve> spectrum_;
  TPickerLibraryPage* libraryPage_ = nullptr;
  TPickerRangePage* rangePage_ = nullptr;
  TPickerMeasurePage* measurePage_ = nullptr;
  TPickerView view_;
  bool updating_ = true;
  bool optimized_ = false;
  bool profiledChart_ = false;
  long double gradientStep_ = PickerGradientStepDefault;
  std::array<bool, 3> gradientFlags_ = {false, true, true};
  bool reportRunning_ = false;

  QLineEdit* name_ = nullptr;
  TPickerWarningBox* warning_ = nullptr;
  QPushButton *ok_ = nullptr, *cancel_ = nullptr, *profile_ = nullptr, *search_ = nullptr;
  QTabWidget* pages_ = nullptr;
  QSlider *tbl_ = nullptr, *tba_ = nullptr, *tbb_ = nullptr;
  TPickerSpinBox *sel_ = nullptr, *sea_ = nullptr, *seb_ = nullptr;
  QPushButton *okL_ = nullptr, *okA_ = nullptr, *okB_ = nullptr;
  std::array<TPickerColourBar*, 3> bars_{};
  QWidget *selected_ = nullptr, *printable_ = nullptr, *chartColour_ = nullptr, *valuePanel_ = nullptr;
  std::array<QLabel*, 4> deltaE_{};
  std::array<TDeltaELabelColour, 4> deltaEColour_{};
  QLabel *nearest_ = nullptr, *rgb_ = nullptr;
  QListWidget* pageList_ = nullptr;
  TPickerChartArea* chartArea_ = nullptr;
  QLabel *rowLabel_ = nullptr, *chartCaption_ = nullptr, *codeLabel_ = nullptr;
  QSpinBox* rowSpin_ = nullptr;
  QCheckBox *greyCheck_ = nullptr, *maskCheck_ = nullptr;
  QLineEdit* codeEdit_ = nullptr;
  QPushButton* codeButton_ = nullptr;
  std::array<QLabel*, 6> values_{};

  friend class TPickerChartArea;
  friend class TPickerChartListDelegate;
};

// The open picker (the form's global reference), or none.
extern TCPickerForm* CPickerForm;

// Opens the picker modally on lab; after OK lab holds the chosen colour and
// PickedColourName the colour-name field. False after Cancel, and at once
// (nothing opened) while a picker is already open.
bool EditLabColour(TLabBytes& lab, QWidget* parent = nullptr);
