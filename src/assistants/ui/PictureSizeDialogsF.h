// The size dialogs of the simulation's finishing pictures: "Taille du motif
// à cylindrer" (the pressure picture) and "Dimensions de l'image de
// surimpression" (the over-print motif, with the warp and weft colours that
// receive it). Each is made per use and writes the values it was given only
// when OK is pressed.
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "document/FabricTypes.h"

class QLineEdit;
class QListWidget;
class QPushButton;

// A size typed in millimetres: an integer (blanks around allowed), else 100.
std::int32_t PictureSizeMm(const QString& text);

class TCylindreform : public QDialog {
  Q_OBJECT
public:
  TCylindreform(std::int32_t& widthMm, std::int32_t& heightMm, QWidget* parent = nullptr);
  QLineEdit *LargeurEdit, *HauteurEdit;
  void OkClick();

private:
  std::int32_t &width_, &height_;
};

// What the over-print dialog edits.
struct TOverPrintSize {
  std::int32_t WidthMm = 100, HeightMm = 100;
  std::array<bool, 32> WarpColours{}, WeftColours{};
};

class TSurimpDimForm : public QDialog {
  Q_OBJECT
public:
  // Items "Warp i - letter" and "Weft i - letter" (i 1..16) with a swatch of
  // the colour, checked from the flags.
  TSurimpDimForm(TOverPrintSize& values, const std::array<std::string, 256>& letters,
                 const std::array<TColor, 32>& warpColours, const std::array<TColor, 32>& weftColours,
                 QWidget* parent = nullptr);
  QLineEdit *LargeurEdit, *HauteurEdit;
  QListWidget *WarpLB, *WeftLB;
  QPushButton *ResetWarp, *ResetWeft;
  void OkClick();

private:
  TOverPrintSize& values_;
};

// Runs a dialog modally; tests replace it to fill the fields and press a button.
std::function<int(QDialog&)>& PictureSizeDialogRunner();
