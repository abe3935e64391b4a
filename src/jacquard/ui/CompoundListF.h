// The compound weave list ("Armures Composées / Décomposées"): one ticked
// item per design colour whose weave is compound, each with the colour's
// swatch; OK writes the ticks back.
#pragma once

#include <QDialog>
#include <vector>

#include "document/FabricTypes.h"

class QListWidget;
struct TFabricDocument;

class TCompoundListForm : public QDialog {
  Q_OBJECT
 public:
  // colourCount: the colours listed (CompoundListColourCount).
  TCompoundListForm(TFabricDocument& doc, int colourCount, QWidget* parent = nullptr);

  QListWidget* Compoundlist() const { return list_; }
  const std::vector<TColor>& SwatchPalette() const { return swatches_; }
  // The ticks into CompoundWeaveColours.
  void OkBtnClick();

 private:
  TFabricDocument& doc_;
  QListWidget* list_ = nullptr;
  std::vector<TColor> swatches_;
};
