// The draft print's choice of where on the page the simulation goes: a
// rectangle dragged inside the printable box of the page, in millimetres
// from the page's top-left corner, and the colourway to print. The dialog
// feeds it the pointer; the rules live here so they can be tested alone.
#pragma once

#include <string>
#include <vector>

#include "reports/SimulationPrinting.h"

class TDM;

struct TPrintableBox {
  double Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool Contains(double x, double y) const { return x >= Left && x <= Right && y >= Top && y <= Bottom; }
};
// The page less its margins, in millimetres.
TPrintableBox PrintableBoxOf(double pageWidth, double pageHeight, double left, double top, double right, double bottom);

class TPrintAreaSelection {
public:
  // Takes the area of the last OK and the current colourway.
  explicit TPrintAreaSelection(TDM& dm);

  TPrintableBox Box;
  // The rectangle as dragged (not yet ordered) and the selected colourway.
  TSimulationPrintArea Area;
  int SelectedColourway = 0;

  // "1 - " + prefix ("Col : ") + name for each colourway.
  std::vector<std::string> ColourwayItems(const std::string& prefix) const;

  void MouseDown(double x, double y);
  // leftButton: the button is held. Returns true when the rectangle changed.
  bool MouseMove(double x, double y, bool leftButton);
  void MouseUp() { drawing_ = false; }
  bool Drawing() const { return drawing_; }
  bool OkEnabled() const { return okEnabled_; }
  const std::string& PointerText() const { return pointerText_; }
  std::string RectangleText() const;
  void PointerLeftPage() { pointerText_.clear(); }

  // OK: the rectangle ordered into the program's print area and the chosen
  // colourway made current.
  void Accept();
  // After the dialog, OK or not: the colourway of before.
  void RestoreColourway();
  int SavedColourway() const { return saved_; }

private:
  TDM& dm_;
  int saved_ = 0;
  bool drawing_ = false;
  bool okEnabled_ = false;
  std::string pointerText_;
};
