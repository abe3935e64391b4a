// Every colourway in turn becomes current so that the render sees its
// yarns; the one of before is put back whatever happens.
#include "reports/ColourwaySheet.h"

#include <algorithm>
#include <cmath>

#include "document/DM.h"
#include "imaging/DibImage.h"
#include "platform/ScopeGuard.h"

// Renders the ticked colourways and places their pictures in a grid. BuildColourwaySheet makes
// each colourway current, calls the render for the ticked ones and asks ColourwayCellAt for the
// place of cell k. k counts only the cells made, so a skipped colourway leaves no gap. With four
// columns, cell 5 of 100 x 80 pictures has its picture at (150, 112).
TColourwayCell ColourwayCellAt(int k, int columns, int w, int h) {
  TColourwayCell c;
  columns = std::max(columns, 1);
  c.LabelLeft = w * (k % columns) + 70;
  c.LabelTop = (k / columns) * (h + 20);
  c.PictureLeft = w * (k % columns) + 50;
  c.PictureTop = (k / columns) * (h + 20) + 12;
  c.PictureWidth = w;
  c.PictureHeight = h;
  return c;
}

// An index out of range is clamped, so it gives the nearest colourway's name and number.
std::string ColourwayCaption(const TDM& dm, int colourway) {
  const int i = std::clamp(colourway, 0, MaxColourways - 1);
  return dm.Doc().ColourwayWeftNames[i] + " - (" + std::to_string(i + 1) + ")";
}

std::vector<TColourwayCell> BuildColourwaySheet(TDM& dm, const TColourwaySheetRequest& request,
                                                const TColourwayRender& render, const std::function<bool(int)>& step) {
  std::vector<TColourwayCell> cells;
  TFabricDocument& d = dm.Doc();
  const int saved = d.CurrentColourway, savedWarp = d.WarpColourway, savedWeft = d.WeftColourway;
  TScopeGuard restore([&d, saved, savedWarp, savedWeft] {
    d.CurrentColourway = saved;
    d.WarpColourway = savedWarp;
    d.WeftColourway = savedWeft;
  });
  const double wmm = std::clamp(request.WidthMm, 10.0, 10000.0), hmm = std::clamp(request.HeightMm, 10.0, 10000.0);
  const int columns = std::clamp(request.Columns, 1, 50);
  const int count = std::clamp(d.ColourwayCount, 0, MaxColourways);
  int k = 0;
  for (int i = 0; i < count; ++i) {
    d.CurrentColourway = d.WarpColourway = d.WeftColourway = i;
    if (i < int(request.Ticked.size()) && request.Ticked[i]) {
      std::shared_ptr<TDibImage> picture = render(dm, wmm, hmm);
      if (picture && picture->GetWidth() > 0 && picture->GetHeight() > 0) {
        const int h = picture->GetHeight();
        // With selvedges shown the width follows the asked proportions: 200 x 100 mm and a picture
        // 150 pixels high give 300.
        const int w = request.SelvedgesShown ? int(std::nearbyint(h * wmm / hmm)) : picture->GetWidth();
        TColourwayCell cell = ColourwayCellAt(k, columns, w, h);
        cell.Colourway = i;
        cell.Caption = ColourwayCaption(dm, i);
        cell.Picture = std::move(picture);
        cells.push_back(std::move(cell));
        ++k;
      }
    }
    // Unticked colourways are reported too; a stop keeps the cells made so far.
    if (step && !step(i + 1)) break;
  }
  return cells;
}
