// The pinking-shears border of a simulation picture: four small border
// pictures scaled to the picture and tiled along its edges, drawn band by
// band after the effects. And the conversion of the finished Lab picture to
// RGB through a colour profile.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "imaging/DibImage.h"
#include "simulation/BandWorkers.h"

class TCMProfile;

struct TCutEdgePictures {
  const TDibImage* Left = nullptr;
  const TDibImage* Right = nullptr;
  const TDibImage* Top = nullptr;
  const TDibImage* Bottom = nullptr;
};

class TCutEdges {
public:
  // With a background other than white the borders are tinted with it, so
  // that the cut-out parts take its colour.
  void PrepareForScreen(const TCutEdgePictures& borders, int shownWidth, int shownHeight, int bandWidth,
                        std::int64_t pictureHeight, double displayWidthValue, const TBackgroundFill& background);
  void PrepareForPrint(const TCutEdgePictures& borders, int bandWidth, std::int64_t pictureHeight,
                       double physicalHeight, double physicalWidth, const TBackgroundFill& background);
  // Draws the borders that fall into the band whose first row is bandTop.
  void Draw(TDibImage& band, std::int64_t bandTop, std::int64_t pictureHeight, bool economicOn) const;

  const TDibImage& LeftEdge() const { return left_; }
  const TDibImage& BottomEdge() const { return bottom_; }

private:
  void Scale(const TCutEdgePictures& borders, int q, int r, const TBackgroundFill& background);
  TDibImage left_, right_, top_, bottom_;
};

// Lab to RGB in place through profile; an empty bitmap is left alone. A
// failure reports once through onFailure (the caller shows IDS_1248) and
// leaves the picture as the conversion left it. True when converted.
bool ConvertResult(TDibImage& bitmap, const TCMProfile* profile, int workers,
                   const std::function<void()>& onFailure);
// The same through the display profile (screen and picture outputs) or the
// printer profile (printed outputs), showing IDS_1248 on failure.
bool ConvertResultForScreen(TDibImage& bitmap, int workers = 0);
bool ConvertResultForPrinter(TDibImage& bitmap, int workers = 0);
