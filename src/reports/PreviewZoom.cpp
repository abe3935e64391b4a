/*
 * Turns the preview's zoom choices into factors and back into text. An item or a typed percentage
 * becomes a mode with a factor; for the fitting modes that factor is just 1, and PreviewFitFactor
 * works out the real one from page, view and dpi.
 */
#include "reports/PreviewZoom.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "reports/ReportEngine.h"

std::vector<std::string> PreviewZoomItems() {
  return {"25%", "50%", "75%", "100%", "150%", "200%", ReportEngineText("zmPageWidth"), ReportEngineText("zmWholePage")};
}

std::optional<TPreviewZoom> PreviewZoomFromBox(int itemIndex, const std::string& text) {
  if (itemIndex == 6) return TPreviewZoom{TPreviewZoomMode::PageWidth, 1};
  if (itemIndex == 7) return TPreviewZoom{TPreviewZoomMode::WholePage, 1};
  // From "62,5 %" this keeps 62,5; the comma then becomes a point and the result is a factor of
  // 0.625.
  std::string digits;
  for (char c : text)
    if (c != '%' && c != ' ') digits += c;
  if (digits.empty()) return std::nullopt;
  for (char& c : digits)
    if (c == ',') c = '.';
  char* end = nullptr;
  const double percent = std::strtod(digits.c_str(), &end);
  if (*end != 0 || !std::isfinite(percent) || percent < 1 || percent > 1000) return std::nullopt;
  return TPreviewZoom{TPreviewZoomMode::Factor, percent / 100};
}

std::string PreviewZoomText(double zoom) { return std::to_string(int(std::nearbyint(zoom * 100))) + "%"; }

double PreviewFitFactor(TPreviewZoomMode mode, int pageWidth, int pageHeight, int viewWidth, int viewHeight, double dpi) {
  if (pageWidth <= 0 || pageHeight <= 0 || dpi <= 0) return 1;
  // Pixels of a page at zoom 1.
  const double w = pageWidth / 254.0 * dpi, h = pageHeight / 254.0 * dpi;
  const double margin = 20;
  // A page 2100 wide at 96 dpi is about 794 pixels, so a view of 1000 gives 980 / 794, about 1.23.
  // The floor of 1 pixel keeps the factor positive in a tiny view.
  const double fx = std::max(1.0, viewWidth - margin) / w, fy = std::max(1.0, viewHeight - margin) / h;
  if (mode == TPreviewZoomMode::PageWidth) return fx;
  if (mode == TPreviewZoomMode::PageHeight) return fy;
  if (mode == TPreviewZoomMode::WholePage) return std::min(fx, fy);
  if (mode == TPreviewZoomMode::ManyPages) return std::min(fx / 2, fy);
  return 1;
}

std::string PreviewPageText(int current, int count) { return std::to_string(current) + " / " + std::to_string(count); }
