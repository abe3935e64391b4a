// The built-in object kinds. Texts are laid out here, line by line, with the
// engine's text measure, so that every back end draws the same lines.
#include "reports/ReportObjects.h"

#include "reports/CadReportObjects.h"

#include <zint.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/TextCodec.h"
#include "reports/ReportEngine.h"
#include "reports/SimulationReportObjects.h"

namespace {

// Held as a function-local static, so it exists from the first call on, even one made while other
// globals are still being built. It starts empty; SetReportPictureDecoder assigns through the
// reference and DecodeReportPicture reads it.
TReportPictureDecoder& InstalledDecoder() {
  static TReportPictureDecoder decoder;
  return decoder;
}

// Sizes are kept in tenths: "10" becomes 100 and "8.5" becomes 85. Anything outside 1 to 1000 is
// refused while loading, so the measuring and wrapping below never see a zero or negative size
// from here.
TDisplayFont MemoFontOf(const TReportProps& props) {
  TDisplayFont f;
  f.Name = props.Get("font", "Arial");
  f.Size = std::int32_t(std::nearbyint(props.Number("size", 10) * 10));
  if (f.Size < 10 || f.Size > 10000) throw ERefusedValue("font size " + props.Get("size") + " is not allowed");
  f.Bold = props.Flag("bold");
  f.Italic = props.Flag("italic");
  f.Underline = props.Flag("underline");
  f.Color = props.Color("color", ReportBlack);
  return f;
}

// Both spellings of centre are taken; any other value, a missing one included, means left.
TTextAlign MemoAlignOf(const std::string& a) {
  if (a == "centre" || a == "center") return TTextAlign::Centre;
  if (a == "right") return TTextAlign::Right;
  return TTextAlign::Left;
}

std::int32_t ObjectTenths(double units) { return ReportUnitsToTenths(units); }

// Words with the blanks that follow them, so that a line keeps its spacing.
std::vector<std::string> MemoWords(const std::string& line) {
  // Joining the words gives the line back exactly: "a  b c" becomes "a  ", "b " and "c". Blanks at
  // the start form a word of their own, and a tab does not separate words.
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    std::size_t j = i;
    while (j < line.size() && line[j] != ' ') ++j;
    while (j < line.size() && line[j] == ' ') ++j;
    words.push_back(line.substr(i, j - i));
    i = j;
  }
  return words;
}

std::string MemoTrimRight(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  return s;
}

// The length of the longest start of text, whole characters, that fits
// room; at least one character, so that a line always moves on.
std::size_t MemoFittingPrefix(const std::string& text, const TDisplayFont& font, double room) {
  // Stops at the first start that is too wide. The result is 1 even for an empty text, which is
  // past its end, so callers deal with empty texts themselves.
  std::size_t best = 0;
  for (std::size_t i = 1; i <= text.size(); ++i) {
    // A byte of the form 10xxxxxx continues a UTF-8 character; ending the prefix before it would
    // split that character.
    if (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    // With best still 0 the width is not checked, which is how the first character gets through in
    // any room.
    if (best > 0 && MeasureReportText(text.substr(0, i), font) > room) break;
    best = i;
  }
  return std::max<std::size_t>(best, 1);
}

// Where a word wider than its line is cut (its length when its ink fits):
// the longest start that fits, taken back to where a run of a warp or weft
// sequence ends (after a closing bracket or a comma, or before the count of
// the next run), so that no count is parted from its yarn and a line reads
// as whole runs; anywhere when no such place is in the line's second half.
// Only the line's start is measured: a sequence may be a long text.
std::size_t MemoWordBreak(const std::string& text, const TDisplayFont& font, double room) {
  // Trailing blanks do not count: a word whose letters fit stays whole even if its blanks hang
  // over the edge.
  std::size_t ink = text.size();
  while (ink > 0 && (text[ink - 1] == ' ' || text[ink - 1] == '\t')) --ink;
  const std::size_t fit = MemoFittingPrefix(text, font, room);
  if (fit >= ink) return text.size();
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  // With "10A20B30C" and a fit of 5, the places after "10A20" and "10A2" part a count, so the cut
  // falls at 3, between "10A" and "20B30C". The result is at least 1, which the callers' loops
  // need to come to an end.
  for (std::size_t i = fit; i > fit / 2; --i) {
    const char a = text[i - 1], b = text[i];
    // The last test keeps an opening bracket with the count after it. The characters looked for
    // are all ASCII, so a cut here cannot split a UTF-8 character.
    if (a == ')' || a == ',' || ((digit(b) || b == '(') && !digit(a) && a != '(')) return i;
  }
  return fit;
}

// Running i up to and including the size emits the last piece too: an empty text gives one empty
// line, and a text ending in a newline gives an empty line at its end. "\r\n" and "\n" both end a
// line.
void MemoSplitLines(const std::string& text, std::vector<std::string>& out) {
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\n') {
      std::string l = text.substr(start, i - start);
      if (!l.empty() && l.back() == '\r') l.pop_back();
      out.push_back(std::move(l));
      start = i + 1;
    }
  }
}

}  // namespace

// Fills lines greedily and returns at least one, even for an empty line. Without breakWords, a
// word wider than room stands on a line of its own and sticks out; TReportMemo::Fit relies on that
// to notice it.
std::vector<std::string> WrapReportLine(const std::string& line, const TDisplayFont& font, double room, bool breakWords) {
  if (MeasureReportText(line, font) <= room) return {MemoTrimRight(line)};
  std::vector<std::string> lines;
  std::string current;
  for (const auto& w : MemoWords(line)) {
    // Measured without the trailing blanks, so a blank that only separates words cannot push the
    // last word to the next line.
    if (!current.empty() && MeasureReportText(MemoTrimRight(current + w), font) > room) {
      lines.push_back(MemoTrimRight(current));
      current.clear();
    }
    current += w;
    // A word wider than the line by itself goes on over the next lines.
    for (std::size_t cut; breakWords && (cut = MemoWordBreak(current, font, room)) < current.size();) {
      // The rest stays in current, so the next words can still join it on the same line.
      lines.push_back(current.substr(0, cut));
      current.erase(0, cut);
    }
  }
  lines.push_back(MemoTrimRight(current));
  return lines;
}

// Returns one line that ends in an ellipsis when the text is too wide. If room does not even hold
// the ellipsis, the ellipsis is returned alone and is wider than room.
std::string CutReportText(const std::string& text, const TDisplayFont& font, double room) {
  const std::string whole = MemoTrimRight(text);
  if (MeasureReportText(whole, font) <= room) return whole;
  // The UTF-8 bytes of U+2026, a single character.
  static const std::string ellipsis = "\xE2\x80\xA6";
  const double left = room - MeasureReportText(ellipsis, font);
  if (left <= 0) return ellipsis;
  std::size_t keep = MemoFittingPrefix(whole, font, left);
  // The prefix keeps one character even where none fits.
  if (MeasureReportText(whole.substr(0, keep), font) > left) keep = 0;
  // Blanks before the cut are dropped, so the ellipsis follows the last word directly.
  return MemoTrimRight(whole.substr(0, keep)) + ellipsis;
}

namespace {

// An object without a field must not add an empty expression to the list.
void ObjectAddField(const std::string& reference, std::vector<std::string>& expressions) {
  if (!reference.empty()) expressions.push_back(reference);
}

}  // namespace

void TReportMemo::Load(const TReportProps& props) {
  Text = props.Text;
  Font = MemoFontOf(props);
  Align = MemoAlignOf(props.Get("align"));
  const std::string v = props.Get("valign");
  // Any other value, a missing one included, means top.
  VAlign = v == "centre" || v == "center" ? TVerticalAlign::Centre : v == "bottom" ? TVerticalAlign::Bottom : TVerticalAlign::Top;
  WordWrap = props.Flag("wordwrap", true);
  Link = props.Get("link");
}

// Appends without clearing, so several objects can share one list.
void TReportMemo::CollectExpressions(std::vector<std::string>& expressions) const {
  for (auto& e : ReportExpressions(Text)) expressions.push_back(e);
}

// The lines at the memo's own size. For a stretching memo Fit makes the same MemoLines call, so
// NeededHeight counts the lines that Draw puts out in a box of the same width.
std::vector<std::string> TReportMemo::Lines(TReportContext& context, double width) {
  return MemoLines(context.Expand(Text, true), width, Font, WordWrap);
}

std::vector<std::string> TReportMemo::MemoLines(const std::string& text, double width, const TDisplayFont& font, bool breakWords) const {
  std::vector<std::string> raw, lines;
  MemoSplitLines(text, raw);
  // Two units stay free on each side, matching the box.X + 2 and box.W - 4 in Draw. The floor of 1
  // keeps the room positive in a very narrow box.
  const double room = std::max(width - 4, 1.0);
  for (const auto& r : raw) {
    // Without word wrap each source line stays one line whatever its width, and breakWords has no
    // effect.
    if (!WordWrap) {
      lines.push_back(MemoTrimRight(r));
      continue;
    }
    for (auto& l : WrapReportLine(r, font, room, breakWords)) lines.push_back(std::move(l));
  }
  return lines;
}

TReportMemo::TFit TReportMemo::Fit(TReportContext& context, double width, double height) const {
  const std::string text = context.Expand(Text, true);
  // A stretching memo grows instead, a word wider than its box (a long
  // sequence has no blank) going on over the next lines; a fixed one whose
  // text would lose lines or run over its neighbours is written smaller,
  // down to a size still read easily, before it takes the lines it needs at
  // its own size.
  if (Stretch) return {Font, MemoLines(text, width, Font, WordWrap)};
  // Words are left whole at first, so that one wider than the box fails the width test below
  // instead of being cut unnoticed.
  TFit fit{Font, MemoLines(text, width, Font, false)};
  const double room = std::max(width - 4, 1.0);
  // Every line must fit the width, but the height counts only from two lines on: a single line
  // passes in a box that is too low. Three lines of height 12 need 3 * 12 + 1 = 37, so a box of
  // 36.5 still takes them.
  const auto fits = [&](const TFit& f) {
    for (const auto& l : f.Lines)
      if (MeasureReportText(l, f.Font) > room + 0.01) return false;
    return f.Lines.size() <= 1 || double(f.Lines.size()) * ReportLineHeight(f.Font) + 1 <= height + 0.5;
  };
  if (fits(fit)) return fit;
  TFit smaller = fit;
  // One tenth of a size at a time, wrapping anew at each step because smaller text breaks at other
  // places. A font already at or below the limit skips the loop and keeps its size.
  while (smaller.Font.Size > MemoLegibleSize) {
    --smaller.Font.Size;
    smaller.Lines = MemoLines(text, width, smaller.Font, false);
    if (fits(smaller)) return smaller;
  }
  // Lines that may not wrap can only be as small as that.
  if (!WordWrap) return smaller;
  // Back to the memo's own size, now with wide words cut. Grows tells NeededHeight that the fixed
  // box has to become higher.
  fit.Lines = MemoLines(text, width, Font, true);
  fit.Grows = true;
  return fit;
}

// The extra 2 units are one above and one below the text. Three lines of height 12 in a box of
// height 20 need 38; a box already higher than its text keeps its height.
double TReportMemo::NeededHeight(TReportContext& context) {
  if (Stretch) return std::max(double(Lines(context, Box.W).size()) * ReportLineHeight(Font) + 2, Box.H);
  const TFit fit = Fit(context, Box.W, Box.H);
  return fit.Grows ? std::max(double(fit.Lines.size()) * ReportLineHeight(Font) + 2, Box.H) : Box.H;
}

// Runs Fit again on the box it is given, which may be higher than Box after NeededHeight. Font and
// line height come from the fit, not from the memo, since the text may have been made smaller.
void TReportMemo::Draw(TReportContext& context, const TReportRect& box, TDisplayPage& page) {
  const TFit fit = Fit(context, box.W, box.H);
  const double lh = ReportLineHeight(fit.Font);
  const double textHeight = double(fit.Lines.size()) * lh;
  double y = box.Y + 1;
  // Text higher than the box gives a y above box.Y, so the text sticks out evenly at both ends
  // before the loop cuts it.
  if (VAlign == TVerticalAlign::Centre) y = box.Y + (box.H - textHeight) / 2;
  if (VAlign == TVerticalAlign::Bottom) y = box.Y + box.H - textHeight - 1;
  for (const auto& l : fit.Lines) {
    // Lines that do not fit a fixed box are cut, as the box clips them.
    if (y + lh > box.Y + box.H + 0.5 && y > box.Y + 1) break;
    // An empty line adds no item but still moves y on, so blank lines keep their space.
    if (!l.empty()) {
      auto item = DisplayText(ObjectTenths(box.X + 2), ObjectTenths(y), ObjectTenths(box.W - 4), ObjectTenths(lh), l, fit.Font, Align);
      item.Link = Link;
      page.Items.push_back(std::move(item));
    }
    y += lh;
  }
}

void TReportLine::Load(const TReportProps& props) {
  Width = props.Number("width", 1);
  Color = props.Color("color", ReportBlack);
}

// Runs from the top left to the bottom right corner: a box of height 0 gives a horizontal line,
// one of width 0 a vertical line. A pen thinner than a tenth is raised to one tenth, so width 0
// still draws.
void TReportLine::Draw(TReportContext&, const TReportRect& box, TDisplayPage& page) {
  page.Items.push_back(DisplayLine(ObjectTenths(box.X), ObjectTenths(box.Y), ObjectTenths(box.X + box.W), ObjectTenths(box.Y + box.H),
                                   std::max(ObjectTenths(Width), 1), Color));
}

void TReportShape::Load(const TReportProps& props) {
  const std::string shape = props.Get("shape", "rectangle");
  // Refused while loading, so Draw needs nothing but the Ellipse flag.
  if (shape != "rectangle" && shape != "ellipse") throw ERefusedValue("unknown shape " + shape);
  Ellipse = shape == "ellipse";
  PenWidth = props.Number("penwidth", 1);
  Pen = props.Color("pen", ReportBlack);
}

// An ellipse is built as the rectangle around it and only its kind is changed. Unlike the line's,
// the pen width has no minimum: 0 stays 0.
void TReportShape::Draw(TReportContext&, const TReportRect& box, TDisplayPage& page) {
  auto item = DisplayRect(ObjectTenths(box.X), ObjectTenths(box.Y), ObjectTenths(box.W), ObjectTenths(box.H), ObjectTenths(PenWidth), Fill, Pen);
  if (Ellipse) item.Kind = TDisplayKind::Ellipse;
  page.Items.push_back(std::move(item));
}

// Unstretched, the picture takes its own size times the scales and may be larger than the box;
// stretched with its ratio kept, it takes the largest size that fits; otherwise it fills the box.
// The last case returns early, as there is nothing left to centre.
TReportRect LayoutPicture(const TReportRect& box, double pictureWidth, double pictureHeight, const TPictureLayout& layout,
                          double scaleX, double scaleY) {
  // Also keeps the divisions below from dividing by zero.
  if (pictureWidth <= 0 || pictureHeight <= 0) return box;
  TReportRect r = box;
  if (!layout.Stretched) {
    r.W = std::nearbyint(pictureWidth * scaleX);
    r.H = std::nearbyint(pictureHeight * scaleY);
  } else if (layout.KeepAspectRatio) {
    // The smaller factor wins and the other side keeps the box's size. A 200 x 200 picture in a
    // 100 x 50 box has kx 0.5 and ky 0.25, so it becomes 50 x 50 and, centred, moves right by 25.
    const double kx = box.W / pictureWidth, ky = box.H / pictureHeight;
    if (ky > kx) r.H = std::nearbyint(pictureHeight * kx);
    else r.W = std::nearbyint(pictureWidth * ky);
  } else {
    return box;
  }
  if (layout.Center) {
    // For a picture larger than the box the offset is negative and is cut towards zero: 100 - 131
    // = -31 gives -15.
    r.X = box.X + std::trunc((box.W - r.W) / 2);
    r.Y = box.Y + std::trunc((box.H - r.H) / 2);
  }
  return r;
}

// Tells the kind by the leading bytes alone, not by a file name. start, which may be null,
// receives the offset of the picture itself and is set even when the kind is None.
TPictureKind SniffPicture(std::span<const std::uint8_t> b, std::size_t* start) {
  std::size_t at = 0;
  // Put together byte by byte, low byte first, so neither the machine's byte order nor alignment
  // matters. The callers check the size first.
  auto u16 = [&](std::size_t i) { return std::uint32_t(b[i] | b[i + 1] << 8); };
  auto u32 = [&](std::size_t i) { return u16(i) | u16(i + 2) << 16; };
  // A prefix of 8 bytes is stepped over only if its length field matches exactly: in 108 bytes it
  // must say 100. A picture that merely starts with similar bytes is thus left whole.
  if (b.size() >= 8 && u16(0) == 1 && u16(2) == 256 && u32(4) == b.size() - 8) at = 8;
  if (start) *start = at;
  const auto p = b.subspan(at);
  if (p.empty()) return TPictureKind::None;
  if (p.size() >= 2 && p[0] == 'B' && p[1] == 'M') return TPictureKind::Bitmap;
  if (p.size() >= 2 && p[0] == 0xFF && p[1] == 0xD8) return TPictureKind::Jpeg;
  if (p.size() >= 4 && p[0] == 0xD7 && p[1] == 0xCD && p[2] == 0xC6 && p[3] == 0x9A) return TPictureKind::Metafile;
  // The signature of an enhanced metafile stands at offset 40 of its header, hence the 44 bytes
  // needed.
  if (p.size() >= 44 && std::memcmp(p.data() + 40, " EMF", 4) == 0) return TPictureKind::EnhancedMetafile;
  if (p.size() >= 8 && p[0] == 0x89 && p[1] == 'P' && p[2] == 'N' && p[3] == 'G') return TPictureKind::Png;
  // The weakest test, two zero bytes and a small number, so it comes after all the others.
  if (p.size() >= 6 && p[0] == 0 && p[1] == 0 && (p[2] | p[3] << 8) < 2) return TPictureKind::Icon;
  return TPictureKind::None;
}

// Replaces the decoder used so far; installing an empty one makes DecodeReportPicture return null
// for every picture.
void SetReportPictureDecoder(TReportPictureDecoder decoder) { InstalledDecoder() = std::move(decoder); }

// Null means there is nothing to draw, whether the kind is not handled, no decoder is installed or
// the decoder itself gives null; Draw then leaves the box empty.
std::shared_ptr<const TDisplayPixels> DecodeReportPicture(std::span<const std::uint8_t> bytes) {
  std::size_t start = 0;
  const TPictureKind kind = SniffPicture(bytes, &start);
  // Metafiles are drawn by the platform only: the picture stays empty.
  if (kind != TPictureKind::Bitmap && kind != TPictureKind::Jpeg && kind != TPictureKind::Png) return nullptr;
  const auto& decoder = InstalledDecoder();
  if (!decoder) return nullptr;
  // The decoder gets the bytes from the picture's own signature on, without the prefix.
  return decoder(bytes.subspan(start));
}

void TReportPictureObject::Load(const TReportProps& props) {
  Layout.Stretched = props.Flag("stretched", true);
  Layout.KeepAspectRatio = props.Flag("keepaspectratio", true);
  Layout.Center = props.Flag("center");
  File = props.Get("file");
  Field = props.Get("field");
  TemplateFolder = props.Get("@folder");
}

void TReportPictureObject::CollectExpressions(std::vector<std::string>& expressions) const {
  for (auto& e : ReportExpressions(File)) expressions.push_back(e);
  ObjectAddField(Field, expressions);
}

// The sources are tried in order: the Picture already set, then File, then Field. Field is looked
// at only when File is empty, so a file that cannot be read does not fall back to it.
void TReportPictureObject::Draw(TReportContext& context, const TReportRect& box, TDisplayPage& page) {
  std::shared_ptr<const TDisplayPixels> picture = Picture;
  if (!picture && !File.empty()) {
    std::string path = MapWindowsPath(context.Expand(File));
    // Tested after MapWindowsPath and after the expressions are filled in, since either can decide
    // whether the path is absolute. A relative path counts from the template's folder.
    if (!path.empty() && path[0] != '/') path = IncludeTrailingSlash(TemplateFolder) + path;
    if (auto bytes = ReadFileBytes(path, std::uint64_t(1) << 28)) picture = DecodeReportPicture(*bytes);
  } else if (!picture && !Field.empty()) {
    // Kept in a variable because DecodeReportPicture takes only a view of the bytes.
    const auto bytes = context.FieldBytes(Field);
    picture = DecodeReportPicture(bytes);
  }
  if (!picture || picture->Width <= 0 || picture->Height <= 0) return;
  const TReportRect r = LayoutPicture(box, picture->Width, picture->Height, Layout);
  page.Items.push_back(DisplayImage(ObjectTenths(r.X), ObjectTenths(r.Y), ObjectTenths(r.W), ObjectTenths(r.H), picture));
}

// Reads the RTF in one pass with a stack of states, one per open group. Groups whose content is
// not text are marked Skip: they are still read to their closing brace, but emit drops what they
// hold.
std::vector<TRichParagraph> ParseRichText(std::string_view rtf) {
  struct TRichState {
    TRichRun Format;
    bool Skip = false;
  };
  // Starts with one empty paragraph so that emit has a last one to add to.
  std::vector<TRichParagraph> paragraphs(1);
  std::vector<TReportColor> colours;
  std::vector<TRichState> stack{TRichState{}};
  bool inColourTable = false;
  std::uint32_t red = 0, green = 0, blue = 0;
  int skipAfterUnicode = 0;
  // Text in the same format as the last run is joined to it, so a word interrupted by control
  // words that change nothing is still measured and wrapped as one word.
  auto emit = [&](const std::string& text) {
    if (stack.back().Skip || text.empty()) return;
    auto& para = paragraphs.back();
    const TRichRun& f = stack.back().Format;
    if (!para.empty() && para.back().Bold == f.Bold && para.back().Italic == f.Italic &&
        para.back().Underline == f.Underline && para.back().Size == f.Size && para.back().Color == f.Color)
      para.back().Text += text;
    else {
      TRichRun run = f;
      run.Text = text;
      para.push_back(std::move(run));
    }
  };
  std::size_t i = 0;
  const bool isRtf = rtf.substr(0, 5) == "{\\rtf";
  if (!isRtf) {
    // Plain text: one paragraph per line.
    std::vector<std::string> lines;
    MemoSplitLines(std::string(rtf), lines);
    paragraphs.clear();
    // An empty line becomes a paragraph without runs, to which Layout still gives the height of a
    // line.
    for (auto& l : lines) paragraphs.push_back(l.empty() ? TRichParagraph{} : TRichParagraph{TRichRun{l}});
    return paragraphs;
  }
  while (i < rtf.size()) {
    const char c = rtf[i];
    if (c == '{') {
      // The inner group starts with the format and Skip of the outer one; dropping the copy at the
      // closing brace restores both.
      stack.push_back(stack.back());
      ++i;
    } else if (c == '}') {
      if (inColourTable && stack.size() >= 2) inColourTable = false;
      // The bottom state is never dropped, so surplus closing braces leave stack.back() valid.
      if (stack.size() > 1) stack.pop_back();
      ++i;
    } else if (c == '\\') {
      ++i;
      if (i >= rtf.size()) break;
      const char n = rtf[i];
      if (n == '\\' || n == '{' || n == '}') {
        emit(std::string(1, n));
        ++i;
        continue;
      }
      if (n == '\'') {
        if (i + 2 < rtf.size()) {
          // Copied to a string because strtol needs a terminating zero, which a view does not
          // have.
          const std::string hex(rtf.substr(i + 1, 2));
          char* end = nullptr;
          const long v = std::strtol(hex.c_str(), &end, 16);
          if (skipAfterUnicode > 0) --skipAfterUnicode;
          else if (end && *end == 0) emit(AnsiToUtf8(std::string(1, char(v))));
        }
        // Passes the quote and its two digits, even where they are not valid hex.
        i += 3;
        continue;
      }
      if (n == '*') {
        // Marks a group that readers may ignore; here each one is ignored up to its closing brace.
        stack.back().Skip = true;
        ++i;
        continue;
      }
      if (!std::isalpha(static_cast<unsigned char>(n))) {
        ++i;
        continue;
      }
      // A control word is its letters, an optional signed number and one blank that belongs to it.
      // "\fs24 Total" gives the word fs and the number 24, and reading goes on at the T. As \fs
      // counts half points, 24 * 5 = 120 tenths, or 12 points.
      std::size_t j = i;
      while (j < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[j]))) ++j;
      const std::string word(rtf.substr(i, j - i));
      std::size_t k = j;
      if (k < rtf.size() && (rtf[k] == '-' || std::isdigit(static_cast<unsigned char>(rtf[k])))) ++k;
      while (k < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[k]))) ++k;
      const bool hasArg = k > j;
      // A missing number counts as 1, so that \b switches bold on just as \b1 does, while \b0
      // switches it off.
      const long arg = hasArg ? std::strtol(std::string(rtf.substr(j, k - j)).c_str(), nullptr, 10) : 1;
      if (k < rtf.size() && rtf[k] == ' ') ++k;
      i = k;
      // A reference into the stack, valid because nothing in this branch pushes or pops.
      TRichRun& f = stack.back().Format;
      if (word == "fonttbl" || word == "stylesheet" || word == "info" || word == "pict") stack.back().Skip = true;
      else if (word == "colortbl") {
        // The table's words are read although its group is skipped. In
        // "{\colortbl;\red255\green0\blue0;}" the first semicolon adds nothing and the second adds
        // 0xFF0000, which \cf1 then picks; \cf0 gives black.
        inColourTable = true;
        stack.back().Skip = true;
        red = green = blue = 0;
      } else if (inColourTable && word == "red") red = std::uint32_t(arg);
      else if (inColourTable && word == "green") green = std::uint32_t(arg);
      else if (inColourTable && word == "blue") blue = std::uint32_t(arg);
      else if (word == "par" || word == "line") {
        if (!stack.back().Skip) paragraphs.emplace_back();
      } else if (word == "tab") emit("    ");
      else if (word == "b") f.Bold = arg != 0;
      else if (word == "i") f.Italic = arg != 0;
      else if (word == "ul") f.Underline = arg != 0;
      else if (word == "ulnone") f.Underline = false;
      else if (word == "plain") f = TRichRun{};
      else if (word == "fs") f.Size = std::clamp<std::int32_t>(std::int32_t(arg) * 5, 10, 10000);
      else if (word == "cf") f.Color = arg > 0 && std::size_t(arg) <= colours.size() ? colours[std::size_t(arg) - 1] : ReportBlack;
      else if (word == "u") {
        // RTF writes the number as a signed 16-bit value, so codes from 32768 up arrive negative:
        // -3913 stands for 61623. The code is then written as UTF-8: 8364 is 0x20AC and becomes E2
        // 82 AC.
        std::uint32_t cp = std::uint32_t(arg < 0 ? arg + 65536 : arg);
        std::string s;
        if (cp < 0x80) s += char(cp);
        else if (cp < 0x800) s += char(0xC0 | cp >> 6), s += char(0x80 | (cp & 0x3F));
        else s += char(0xE0 | cp >> 12), s += char(0x80 | (cp >> 6 & 0x3F)), s += char(0x80 | (cp & 0x3F));
        emit(s);
        skipAfterUnicode = 1;
      }
    } else if (c == ';' && inColourTable) {
      // The first entry of the table is "auto": the colours are numbered from 1.
      if (red || green || blue || !colours.empty() || rtf.substr(0, i).rfind("\\red") != std::string_view::npos)
        colours.push_back(red << 16 | green << 8 | blue);
      // Cleared so that a component missing from the next entry counts as 0.
      red = green = blue = 0;
      ++i;
    } else if (c == '\r' || c == '\n') {
      // Line breaks in the source are no text in RTF; \par and \line make the paragraphs.
      ++i;
    } else {
      std::size_t j = i;
      // Takes plain text in one piece up to the next special character. Inside the colour table a
      // semicolon also stops it, so that the branch above sees the end of each entry.
      while (j < rtf.size() && rtf[j] != '\\' && rtf[j] != '{' && rtf[j] != '}' && rtf[j] != '\r' && rtf[j] != '\n' &&
             !(inColourTable && rtf[j] == ';'))
        ++j;
      if (skipAfterUnicode > 0 && j > i) {
        --skipAfterUnicode;
        ++i;
        continue;
      }
      emit(AnsiToUtf8(rtf.substr(i, j - i)));
      i = j;
    }
  }
  while (paragraphs.size() > 1 && paragraphs.back().empty()) paragraphs.pop_back();
  // Empty paragraphs at the end, such as the one a final \par opens, are gone by now and take no
  // height in Layout. The plain text path above keeps its own.
  return paragraphs;
}

void TReportRichText::Load(const TReportProps& props) {
  Rtf = props.Text;
  Field = props.Get("field");
  // One font name serves the whole object, since the parser skips the font table.
  FontName = props.Get("font", "Arial");
}

// Literal text is neither searched here nor expanded in Layout; the two must agree.
void TReportRichText::CollectExpressions(std::vector<std::string>& expressions) const {
  if (!Literal)
    for (auto& e : ReportExpressions(Rtf)) expressions.push_back(e);
  ObjectAddField(Field, expressions);
}

// Places the text word by word, each as an item of its own, for both NeededHeight and Draw, so
// that the two agree on the lines. A field takes precedence over the object's own text. height may
// be null.
std::vector<TDisplayItem> TReportRichText::Layout(TReportContext& context, const TReportRect& box, double* height) {
  std::string rtf;
  if (!Field.empty()) {
    const auto bytes = context.FieldBytes(Field);
    rtf.assign(bytes.begin(), bytes.end());
  } else {
    rtf = Literal ? Rtf : context.Expand(Rtf);
  }
  std::vector<TDisplayItem> items;
  double y = box.Y + 1;
  const double right = box.X + box.W - 2, room = std::max(box.W - 4, 1.0);
  for (const auto& para : ParseRichText(rtf)) {
    // Starts at the height of a 10 point line, which is what an empty paragraph gets. It grows
    // with the largest run and is not reset within the paragraph, so later lines stay at least as
    // high.
    double x = box.X + 2, lineHeight = ReportLineHeight(TDisplayFont{FontName, 100});
    std::vector<TDisplayItem> line;
    // Only a finished line knows its height, so its items get Y and H here; put leaves both at 0.
    auto flush = [&] {
      for (auto& item : line) {
        item.Y = ReportUnitsToTenths(y);
        item.H = ReportUnitsToTenths(lineHeight);
        items.push_back(std::move(item));
      }
      line.clear();
      y += lineHeight;
      x = box.X + 2;
    };
    for (const auto& run : para) {
      TDisplayFont font{FontName, run.Size, run.Bold, run.Italic, run.Underline, run.Color};
      const auto put = [&](const std::string& text) {
        const double w = MeasureReportText(text, font);
        lineHeight = std::max(lineHeight, ReportLineHeight(font));
        line.push_back(DisplayText(ReportUnitsToTenths(x), 0, std::max(ReportUnitsToTenths(w), 1), 0, text, font));
        x += w;
      };
      for (auto word : MemoWords(run.Text)) {
        // A word at the start of a line stays there even if it is too wide, as moving it on would
        // only leave an empty line. Its trailing blanks may pass the right edge.
        if (x + MeasureReportText(MemoTrimRight(word), font) > right && !line.empty()) flush();
        // A word wider than a whole line goes on over the next lines.
        for (std::size_t cut; (cut = MemoWordBreak(word, font, room)) < word.size();) {
          put(word.substr(0, cut));
          flush();
          word.erase(0, cut);
        }
        if (!word.empty()) put(word);
      }
    }
    // Runs for a paragraph without runs too, so a blank line takes up its height.
    flush();
  }
  // One unit above the text, already in y, and one below.
  if (height) *height = y - box.Y + 1;
  return items;
}

// Only the height of the layout is used here. A fixed object keeps its box however long the text
// is, and Draw leaves out what does not fit.
double TReportRichText::NeededHeight(TReportContext& context) {
  double h = Box.H;
  Layout(context, Box, &h);
  return Stretch ? std::max(h, Box.H) : Box.H;
}

// Leaves out whole lines instead of clipping them, with two tenths of tolerance for rounding: with
// the bottom at 500, a line ending at 502 is drawn and one ending at 503 is not.
void TReportRichText::Draw(TReportContext& context, const TReportRect& box, TDisplayPage& page) {
  const std::int32_t bottom = ReportUnitsToTenths(box.Y + box.H);
  for (auto& item : Layout(context, box, nullptr))
    if (item.Y + item.H <= bottom + 2) page.Items.push_back(std::move(item));
}

// Unknown types are refused here because EncodeBarCode would take any other name for code128. The
// text property goes before the text of the element itself.
void TReportBarCode::Load(const TReportProps& props) {
  Symbology = props.Get("type", "code128");
  if (Symbology != "code128" && Symbology != "code39" && Symbology != "ean13" && Symbology != "qr")
    throw ERefusedValue("unknown bar code type " + Symbology);
  Text = props.Get("text", props.Text);
}

void TReportBarCode::CollectExpressions(std::vector<std::string>& expressions) const {
  for (auto& e : ReportExpressions(Text)) expressions.push_back(e);
}

// Returns null for an empty text or one the symbology cannot hold, such as letters in an EAN.
// Results below ZINT_ERROR are only warnings, and their symbol is used.
std::shared_ptr<const TDisplayPixels> EncodeBarCode(const std::string& symbology, const std::string& text) {
  if (text.empty()) return nullptr;
  // Zint's own function frees the symbol and its bitmap on every way out, so the pixels have to be
  // copied before the return.
  std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> symbol(ZBarcode_Create(), ZBarcode_Delete);
  if (!symbol) return nullptr;
  symbol->symbology = symbology == "code39" ? BARCODE_CODE39
                      : symbology == "ean13" ? BARCODE_EANX
                      : symbology == "qr"    ? BARCODE_QRCODE
                                             : BARCODE_CODE128;
  // No readable text under the bars.
  symbol->show_hrt = 0;
  const int rc = ZBarcode_Encode_and_Buffer(symbol.get(), reinterpret_cast<const unsigned char*>(text.data()),
                                            int(text.size()), 0);
  if (rc >= ZINT_ERROR || !symbol->bitmap || symbol->bitmap_width <= 0 || symbol->bitmap_height <= 0) return nullptr;
  auto px = std::make_shared<TDisplayPixels>();
  px->Width = symbol->bitmap_width;
  px->Height = symbol->bitmap_height;
  px->Rgba.resize(std::size_t(px->Width) * std::size_t(px->Height) * 4);
  // Zint gives three bytes a pixel and the display takes four: pixel 2 goes from bytes 6 to 8 to
  // bytes 8 to 10, and byte 11 is set to 255, opaque.
  for (std::size_t i = 0, n = std::size_t(px->Width) * std::size_t(px->Height); i < n; ++i) {
    std::memcpy(&px->Rgba[i * 4], &symbol->bitmap[i * 3], 3);
    px->Rgba[i * 4 + 3] = 255;
  }
  return px;
}

// The code is stretched over the whole box without keeping its ratio, so a QR code is square only
// in a square box. A text that cannot be encoded leaves the box empty and raises no error.
void TReportBarCode::Draw(TReportContext& context, const TReportRect& box, TDisplayPage& page) {
  auto px = EncodeBarCode(Symbology, context.Expand(Text));
  if (!px) return;
  page.Items.push_back(
      DisplayImage(ReportUnitsToTenths(box.X), ReportUnitsToTenths(box.Y), ReportUnitsToTenths(box.W), ReportUnitsToTenths(box.H), px));
}

// May be called repeatedly and from several threads: the kinds are registered once, and the other
// callers wait until that is done. If a registration throws, the next call tries again.
void RegisterBuiltInReportObjects() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterReportObject("memo", [] { return std::make_unique<TReportMemo>(); });
    RegisterReportObject("line", [] { return std::make_unique<TReportLine>(); });
    RegisterReportObject("shape", [] { return std::make_unique<TReportShape>(); });
    RegisterReportObject("picture", [] { return std::make_unique<TReportPictureObject>(); });
    RegisterReportObject("rich", [] { return std::make_unique<TReportRichText>(); });
    RegisterReportObject("barcode", [] { return std::make_unique<TReportBarCode>(); });
    RegisterCadReportObjects();
    RegisterSimulationReportObjects();
  });
}
