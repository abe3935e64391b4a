// The colourways of the fabric side by side: one simulation thumbnail per
// ticked colourway, in a chosen number of columns, each with its name. The
// form shows the cells; the run and the layout are here.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TDM;
class TDibImage;

struct TColourwayCell {
  int Colourway = 0;
  std::string Caption;  // name + " - (" + number + ")"
  int LabelLeft = 0, LabelTop = 0;
  int PictureLeft = 0, PictureTop = 0, PictureWidth = 0, PictureHeight = 0;
  std::shared_ptr<TDibImage> Picture;
};

// Cell k of a sheet of `columns` columns for a picture of w x h pixels.
TColourwayCell ColourwayCellAt(int k, int columns, int w, int h);

// "name - (i + 1)".
std::string ColourwayCaption(const TDM& dm, int colourway);

struct TColourwaySheetRequest {
  double WidthMm = 100, HeightMm = 100;  // 10 .. 10000
  int Columns = 4;                       // 1 .. 50
  std::vector<bool> Ticked;              // one per colourway
  bool SelvedgesShown = false;           // cells as wide as the asked proportions
};

// Renders each ticked colourway (render(dm, w, h) gives the picture or
// null) and lays the cells out; a null picture gives no cell. The colourway
// current before is current again after, also when render throws. step is
// called once per colourway; false stops the run.
using TColourwayRender = std::function<std::shared_ptr<TDibImage>(TDM&, double, double)>;
std::vector<TColourwayCell> BuildColourwaySheet(TDM& dm, const TColourwaySheetRequest& request,
                                                const TColourwayRender& render,
                                                const std::function<bool(int)>& step = {});
