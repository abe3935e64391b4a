// "Assistant Denim": scatters two to six warp yarns at random over the
// whole warp in the proportions typed, draws again or steps back once, and
// on closing asks whether the fabric keeps the result.
#pragma once

#include <QDialog>
#include <random>

#include "assistants/DenimWizard.h"

class QPushButton;
class QTableWidget;

class TDenimForm : public QDialog {
  Q_OBJECT
public:
  explicit TDenimForm(TDM& dm, QWidget* parent = nullptr);
  ~TDenimForm() override;

  QTableWidget* Grid1;
  QPushButton *AdvGlassButton1, *NextBtn, *PrevBtn;
  int YarnCount() const { return yarns_; }

  void AdvGlassButton1Click();
  void NextBtnClick();
  void PrevBtnClick();
  // The closing question; the form closes either way.
  void TntFormCloseQuery();
  // Draws of positions; tests put a script in place.
  std::function<int(int)> Random;

protected:
  void done(int result) override;

private:
  TDM& dm_;
  int yarns_ = 0;
  TDenimWarpState start_;
  std::vector<std::uint8_t> previous_;
  std::mt19937 random_;
  bool asked_ = false;
};
