// The contact sheet: a list of picture files laid out as square cells in a
// grid of columns and rows per page, each a reduced and sharpened thumbnail
// with up to four text lines under it, a title band, a footer with a free
// text and the page number, and optional grid lines. The pages are drawn as
// display lists in tenths of a millimetre into a TSheetPreview, which the
// preview window shows, prints and exports. The pictures come from the
// owner through OnGetImage: nothing here decodes files.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "catalogue/ThumbList.h"
#include "catalogue/ThumbPicture.h"
#include "reports/ReportDisplayList.h"

// The pages of the preview: a paper size and orientation, and the drawn
// pages. A page is made by the first drawing after BeginDoc or NewPage, so
// a document with nothing drawn has no page.
class TSheetPreview {
 public:
  // Portrait paper in tenths of a millimetre (A4).
  std::int32_t PaperWidth = 2100, PaperHeight = 2970;
  bool Landscape = false;
  // The print job's title.
  std::string Title;

  std::int32_t PageWidth() const { return Landscape ? PaperHeight : PaperWidth; }
  std::int32_t PageHeight() const { return Landscape ? PaperWidth : PaperHeight; }

  void BeginDoc();
  void NewPage();
  void EndDoc();
  bool Printing() const { return printing_; }
  // The page being drawn.
  TDisplayPage& Canvas();
  bool HasCanvas() const { return pageOpen_; }
  const TPreparedReport& Document() const { return document_; }
  int PageCount() const { return int(document_.Pages.size()); }

 private:
  TPreparedReport document_;
  bool printing_ = false;
  bool pageOpen_ = false;
};

enum TThumbCaptionItem : std::uint8_t { tcCaption, tcImageType, tcImageSize, tcFileSize, tcFileDate };
using TThumbCaption = TEnumSet<TThumbCaptionItem>;

class TIndexPrinter {
 public:
  using TGetImageEvent = std::function<void(TIndexPrinter& sender, TThumbPicture& image, const std::string& fname,
                                            std::string& fcomment, std::string& fdate, int& iw, int& ih)>;
  using TProgressEvent = std::function<void(TIndexPrinter& sender, const std::string& fname, int value, bool& abort)>;

  int SheetCols = 5;
  int SheetRows = 1;  // recomputed by Print
  int MargTop = 150, MargBottom = 150, MargLeft = 50, MargRight = 50;
  bool UseTitle = true, UseText = true, UsePage = true;  // kept only
  bool UseGrid = false, UseHeader = false, UseFooter = false;
  bool UseGetImage = false;  // kept only
  bool SinglePage = false;
  bool CenterImage = false;
  TThumbCaption ThumbText{tcCaption, tcImageSize, tcFileSize};
  TReportColor GridColor = 0xC0C0C0;
  TReportColor TextColor = ReportBlack;  // kept only: texts are black
  TDisplayFont TitleFont{"Arial", 100};
  std::string SheetText = "url, email or message";
  std::string SheetTitle = "Contact Sheet";
  TSheetPreview* PrintPreview = nullptr;
  std::vector<std::string> Files;
  TGetImageEvent OnGetImage;
  TProgressEvent OnProgress;

  // Lays Files out into PrintPreview; nothing without a preview. An error
  // of the picture handler ends the document and is passed on.
  void Print();
  // The reduced thumbnail of Files[index], with the sizes and texts the
  // handler gave (the picture's own size where it gave none).
  TThumbPicture GetThumbnail(int index, int& imageWidth, int& imageHeight, std::int64_t& fileSize,
                             std::string& comment, std::string& date);
  // Box reduction of source into destination (sized by the caller), then a
  // sharpening of the interior pixels; a source that fits the cell is copied.
  void ShrinkSharpen(const TThumbPicture& source, TThumbPicture& destination) const;
  int ThumbCellSize() const { return thumbCellSize_; }

  static std::string FormatFileSize(std::int64_t size);
  // -1 when there is no such file.
  static std::int64_t GetFileSize64(const std::string& path);

 private:
  struct TLayout {
    int W = 0, H = 0, Top = 0, Bottom = 0, CellW = 0, RowH = 0;
  };
  void DrawPageFrame(const TLayout& l, int pageCount);
  void DrawCell(const TLayout& l, int index, int x, int y, int lineH);

  bool abort_ = false;
  int thumbCellSize_ = 0;
};
