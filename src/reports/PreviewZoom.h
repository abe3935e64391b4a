// The zoom rules of the print preview that need no window: the items of the
// zoom box, what a chosen item or a typed text asks for, the text shown
// after a zoom, and the page and zoom arithmetic of the page views.
#pragma once

#include <optional>
#include <string>
#include <vector>

enum class TPreviewZoomMode { Factor, PageWidth, WholePage, ManyPages, PageHeight };

struct TPreviewZoom {
  TPreviewZoomMode Mode = TPreviewZoomMode::Factor;
  double Factor = 1;
  friend bool operator==(const TPreviewZoom&, const TPreviewZoom&) = default;
};

// "25%" ... "200%", then the engine's texts of page width and whole page
// (items 6 and 7, counted from 0).
std::vector<std::string> PreviewZoomItems();
// Item 6 page width, item 7 whole page; otherwise the text with "%" made a
// blank and the blanks removed, read as percent. Nothing for an empty or
// unreadable text, or a zoom outside 1 % .. 1000 %.
std::optional<TPreviewZoom> PreviewZoomFromBox(int itemIndex, const std::string& text);
// Zoom x 100, rounded, and "%".
std::string PreviewZoomText(double zoom);
// The factor that fits a page of the width (and height) in tenths of a
// millimetre into a view of pixels at the screen's dots per inch.
double PreviewFitFactor(TPreviewZoomMode mode, int pageWidth, int pageHeight, int viewWidth, int viewHeight, double dpi);
// "3 / 12".
std::string PreviewPageText(int current, int count);
