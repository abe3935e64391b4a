// The engine's own object kinds: memo (text with [..] fields), line, shape,
// picture, rich text and bar code. A new kind derives from TReportObject
// (or from TReportPictureObject for a picture built at fill time), reads its
// properties in Load, appends display items in Draw, and registers a
// factory under its element name with RegisterReportObject.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "reports/ReportTemplate.h"

// One line of text cut at its blanks into lines no wider than room (report
// units) in font; with breakWords a word wider than a line goes on over the
// next ones, else it stands wider on a line of its own.
std::vector<std::string> WrapReportLine(const std::string& line, const TDisplayFont& font, double room, bool breakWords);
// The text as it fits room on one line: whole, or its start and an ellipsis.
std::string CutReportText(const std::string& text, const TDisplayFont& font, double room);

enum class TVerticalAlign { Top, Centre, Bottom };

class TReportMemo : public TReportObject {
public:
  std::string Text;
  TDisplayFont Font;
  TTextAlign Align = TTextAlign::Left;
  TVerticalAlign VAlign = TVerticalAlign::Top;
  bool WordWrap = true;
  std::string Link;
  void Load(const TReportProps& props) override;
  void CollectExpressions(std::vector<std::string>& expressions) const override;
  double NeededHeight(TReportContext& context) override;
  void Draw(TReportContext& context, const TReportRect& box, TDisplayPage& page) override;
  // The expanded text cut into lines that fit width.
  std::vector<std::string> Lines(TReportContext& context, double width);

  // The smallest size a fixed memo writes its text in to keep it whole in
  // its box (tenths of a point); below it the memo takes more lines.
  static constexpr std::int32_t MemoLegibleSize = 60;
  // The font and lines the text is written in, in a box of that size, and
  // whether it needs a taller box than it was given.
  struct TFit {
    TDisplayFont Font;
    std::vector<std::string> Lines;
    bool Grows = false;
  };
  TFit Fit(TReportContext& context, double width, double height) const;

private:
  std::vector<std::string> MemoLines(const std::string& text, double width, const TDisplayFont& font, bool breakWords) const;
};

class TReportLine : public TReportObject {
public:
  double Width = 1;
  TReportColor Color = ReportBlack;
  void Load(const TReportProps& props) override;
  void Draw(TReportContext& context, const TReportRect& box, TDisplayPage& page) override;
};

class TReportShape : public TReportObject {
public:
  bool Ellipse = false;
  double PenWidth = 1;
  TReportColor Pen = ReportBlack;
  void Load(const TReportProps& props) override;
  void Draw(TReportContext& context, const TReportRect& box, TDisplayPage& page) override;
};

// The picture layout properties shared by the picture kinds.
struct TPictureLayout {
  bool Stretched = true;
  bool KeepAspectRatio = true;
  bool Center = false;
};
// The rectangle a picture of the given natural size takes in box.
TReportRect LayoutPicture(const TReportRect& box, double pictureWidth, double pictureHeight, const TPictureLayout& layout,
                          double scaleX = 1, double scaleY = 1);

enum class TPictureKind { None, Bitmap, Jpeg, Png, Metafile, EnhancedMetafile, Icon };
// The graphic class of picture bytes, after the optional 8-byte blob head
// (word 1, word 256, int32 = the rest's length); start gets where it begins.
TPictureKind SniffPicture(std::span<const std::uint8_t> bytes, std::size_t* start = nullptr);

// Bytes of a bitmap, JPEG or PNG to pixels; installed by a back end that can
// decode them. Without one, or for metafiles and icons, the picture is empty.
using TReportPictureDecoder = std::function<std::shared_ptr<const TDisplayPixels>(std::span<const std::uint8_t>)>;
void SetReportPictureDecoder(TReportPictureDecoder decoder);
std::shared_ptr<const TDisplayPixels> DecodeReportPicture(std::span<const std::uint8_t> bytes);

// A picture kind: the filler (or the file or field it names) gives Picture,
// the layout places it. Natural size: one pixel per report unit.
class TReportPictureObject : public TReportObject {
public:
  std::shared_ptr<const TDisplayPixels> Picture;
  TPictureLayout Layout;
  std::string File;   // may hold [..] fields; relative to the template's folder
  std::string Field;  // "DataSet.Field" holding the bytes
  std::string TemplateFolder;
  void Load(const TReportProps& props) override;
  void CollectExpressions(std::vector<std::string>& expressions) const override;
  void Draw(TReportContext& context, const TReportRect& box, TDisplayPage& page) override;
};

// Rich text from the subset of RTF the technical sheet writes: paragraphs,
// tabs, bold, italic, underline, font sizes, colours, code-page and Unicode
// characters; other groups are skipped.
struct TRichRun {
  std::string Text;
  bool Bold = false, Italic = false, Underline = false;
  std::int32_t Size = 100;  // tenths of a point
  TReportColor Color = ReportBlack;
};
using TRichParagraph = std::vector<TRichRun>;
std::vector<TRichParagraph> ParseRichText(std::string_view rtf);

class TReportRichText : public TReportObject {
public:
  std::string Rtf;    // as loaded, may hold [..] fields
  std::string Field;  // "DataSet.Field" holding the RTF
  std::string FontName = "Arial";
  // Rtf was loaded from data: its brackets are text, not fields.
  bool Literal = false;
  void Load(const TReportProps& props) override;
  void CollectExpressions(std::vector<std::string>& expressions) const override;
  double NeededHeight(TReportContext& context) override;
  void Draw(TReportContext& context, const TReportRect& box, TDisplayPage& page) override;

private:
  std::vector<TDisplayItem> Layout(TReportContext& context, const TReportRect& box, double* height);
};

class TReportBarCode : public TReportObject {
public:
  std::string Symbology = "code128";
  std::string Text;
  void Load(const TReportProps& props) override;
  void CollectExpressions(std::vector<std::string>& expressions) const override;
  void Draw(TReportContext& context, const TReportRect& box, TDisplayPage& page) override;
};
// The bar code's modules as pixels; nothing for an empty or refused text.
std::shared_ptr<const TDisplayPixels> EncodeBarCode(const std::string& symbology, const std::string& text);
