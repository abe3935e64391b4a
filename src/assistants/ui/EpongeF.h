// "Assistant Eponge": turns the open jacquard point paper into a terry
// fabric. The main window makes it once and keeps it for the rest of the
// run, so the flat colours and the pile choices stay between openings.
#pragma once

#include <QDialog>
#include <QPointer>
#include <array>
#include <functional>

#include "assistants/EpongeWizard.h"

class QButtonGroup;
class QLabel;
class QSpinBox;
class QTableWidget;
class TDM;

// The design's palette, one 40-pixel cell a colour; a click toggles the
// colour's flat flag, and flagged colours are crossed.
class TEpongePaletteStrip : public QWidget {
  Q_OBJECT
public:
  explicit TEpongePaletteStrip(std::array<bool, 256>& flags, QWidget* parent = nullptr);
  void SetPalette(const TPalArray& palette);
  int ColourCount() const { return int(palette_.size()); }
  // Click at image column x (one per colour).
  void ClickColumn(int x);

protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;

private:
  std::array<bool, 256>& flags_;
  TPalArray palette_;
};

class TEpongeForm : public QDialog {
  Q_OBJECT
public:
  // switchTowelMode runs the main window's towel switch and initialisation.
  TEpongeForm(TDM& dm, std::function<void()> switchTowelMode, QWidget* parent = nullptr);
  ~TEpongeForm() override;

  QButtonGroup *ArmRG, *JacTypeRG, *FirstYarnRG;
  QSpinBox *nblatedit, *seqMax;
  QTableWidget* Grid1;
  TEpongePaletteStrip* ZPalette;
  std::array<QLabel*, 3> Z{};
  std::array<bool, 256> FlatColours{};

  void TntFormShow();
  void JacTypeRGClick();
  void ArmRGClick();
  // "Génerer".
  void SeSkinButton5Click();
  // The texts of the four choices, in list order.
  static QStringList FaceTexts();
  TTerryChoices Choices() const;

protected:
  void showEvent(QShowEvent* e) override;

private:
  TDM& dm_;
  std::function<void()> switchTowelMode_;
};

// The one instance, kept until the program ends (null before first use).
extern QPointer<TEpongeForm> EpongeForm;
