/*
 * Works out the cell geometry of the point-paper and card views, and writes the edits of the
 * patterns straight into the document. The press and insert functions check first and then write;
 * they return a message key, which PointPaperMessage turns into text, and an empty key also stands
 * for a press that hit nothing. The strips and pictures are stored top-down while the lat table
 * and the pile rows are indexed by line from the bottom, so most weft code carries both a line y
 * and a map row h - 1 - y. Replication runs last in a press, once the pressed row or column holds
 * its final codes.
 */
#include "jacquard/PointPaperEdit.h"

#include <algorithm>
#include <memory>

#include "document/FabricDocument.h"
#include "imaging/ZDataBitMap.h"
#include "jacquard/HoldsPicture.h"
#include "jacquard/JacquardDesign.h"

namespace {

// Counts the codes before the first StripCodeEnd, so anything after a gap is not counted; a full
// row gives 10.
int PpeStripLatCount(const TZDataBitMap& strip, int row) {
  int n = 0;
  while (n < 10 && strip.GetByte(n, row) != StripCodeEnd) ++n;
  return n;
}

// Only grows the table: existing lats keep their values and new entries weave lat 0. After it, any
// line below lines can be indexed with columns 0 to 9.
void PpeEnsureLatRows(TFabricDocument& doc, int lines) {
  if (int(doc.LatTable.size()) < lines) doc.LatTable.resize(std::size_t(lines));
  for (auto& row : doc.LatTable)
    if (row.size() < 10) row.resize(10, 0);
}

}  // namespace

// Whole cells decide all sizes. The zoom is raised to at least 1 because it divides below.
TPointPaperLayout LayOutPointPaper(const TPointPaperLayoutIn& in) {
  TPointPaperLayout out;
  const int z = std::max(1, in.Zoom);
  // The extra row, like the extra column below, separates the pattern from its colour-use display.
  out.WarpRows = in.EndStripRows + (in.ShowWarpUse ? in.EndUseRows + 1 : 0);
  out.WeftColumns = in.PickStripColumns + (in.TowelMode ? 3 : 0) + (in.ShowWeftUse ? in.PickUseColumns + 1 : 0);
  // Rounds the inner width down to whole cells and puts the 4-pixel frame back: 103 pixels at zoom
  // 8 give 99 / 8 = 12 cells, so 96 + 4 = 100.
  out.MaxWidth = z * ((in.WarpViewWidth - 4) / z) + 4;
  out.RentrageHeight = out.WarpRows * z + in.BarHeight + 4;
  out.WeftViewWidth = out.WeftColumns * z + in.BarHeight + 4;
  // What the middle panel has left beside the warp part and the whole cells of the lower panel.
  // With 500 and 303 pixels, zoom 8 and a warp part of 100: 500 - 100 - 37 * 8 - 4 = 100.
  out.GapHeight = in.Panel1Height - out.RentrageHeight - z * ((in.Panel3Height - 4) / z) - 4;
  // Never more lines than the design has; the scroll range is then the lines that do not fit, 0
  // when all do.
  out.WeftRow = std::min(in.ViewHeight / z, in.DesignLines);
  out.WeftMax = std::max(0, in.DesignLines - out.WeftRow);
  out.WarpColumn = std::min(std::min(in.WarpViewWidth, out.MaxWidth) / z, in.DesignEnds);
  out.WarpMax = std::max(0, in.DesignEnds - out.WarpColumn);
  out.MecColumn = out.WarpColumn;
  out.MecRow = out.WeftRow;
  return out;
}

// Follows the same whole-cell rounding as LayOutPointPaper, with a warp part of four rows; EndRow
// keeps its default of 4 to match.
TCartonLayout LayOutCarton(const TCartonLayoutIn& in) {
  TCartonLayout out;
  // Only a zoom of 0 is replaced, by 10, since it would divide by zero below; other values are
  // used as they come.
  const int k = in.Zoom == 0 ? 10 : in.Zoom;
  out.Zoom = k;
  out.MaxWidth = k * ((in.EndStripWidth - 4) / k) + 4;
  out.RentrageHeight = 4 * k + in.BarHeight + 4;
  out.PickColumns = in.TowelMode ? 14 : 8;
  out.PickStripWidth = in.BarHeight + k * out.PickColumns + 4;
  // Without a selvedge the view disappears altogether, frame included.
  out.SelvedgeViewWidth = in.SelvedgeWidth > 0 ? in.SelvedgeWidth * k + 4 : 0;
  out.GapHeight = in.PanelHeight - out.RentrageHeight - k * ((in.Panel2Height - 4) / k) - 4;
  out.PickRow = std::min(in.ViewHeight / k, in.CardPicks);
  out.PickMax = std::max(0, in.CardPicks - out.PickRow);
  out.EndColumn = std::min(std::min(in.EndStripWidth, out.MaxWidth) / k, in.CardEnds);
  out.EndMax = std::max(0, in.CardEnds - out.EndColumn);
  out.CardColumn = out.EndColumn;
  out.CardRow = out.PickRow;
  return out;
}

// Ctrl wins when both keys are down. Doubling stops at the maximum, so 5 with a maximum of 8 gives
// 8, and halving rounds down, so 3 gives 1.
int PointPaperZoomOnRelease(int zoom, bool ctrl, bool alt, int maxZoom) {
  if (ctrl) return zoom >= maxZoom ? zoom : std::min(maxZoom, zoom * 2);
  if (alt) return zoom <= 1 ? zoom : std::max(1, zoom / 2);
  return zoom;
}

// The inner max keeps the bounds in order, as std::clamp is undefined when the upper one lies
// below the lower. A weft position of 5 dragged by dy = 8 stops at 0.
void PointPaperOverviewDrag(int& warpPos, int& weftPos, int dx, int dy, int warpMax, int weftMax) {
  warpPos = std::clamp(warpPos + dx, 0, std::max(0, warpMax));
  weftPos = std::clamp(weftPos - dy, 0, std::max(0, weftMax));
}

// All refusals come before the first write, so a refused press leaves the strip as it was.
std::string PressWarpPattern(TFabricDocument& doc, const TLattageInput& in, int x, int y, TLattageButton button,
                             bool ctrl) {
  if (!HoldsPicture(doc.DesignEndStrip)) return {};
  TZDataBitMap& s = *doc.DesignEndStrip;
  if (x < 0 || y < 0 || x >= s.Width() || y >= std::min(10, s.Height())) return {};
  // Colours count from 0, so the highest allowed is the number of layers minus one. A right press
  // only erases and needs no valid colour.
  if (button == TLattageButton::Left && in.WarpColour > doc.JacquardWarpLayers - 1) return "IDS_1";
  if (ctrl && in.ReplicationMode) return "IDS_2";
  if (ctrl) {
    // Repeats ends 0..x of this row to the right. With x = 2, end 3 takes end 0, end 5 takes end 2
    // and end 6 takes end 0 again; the sources lie at or left of x and are never overwritten.
    for (int j = x + 1; j < s.Width(); ++j) s.SetByte(j, y, s.GetByte(j % (x + 1), y));
  } else if (button == TLattageButton::Right) {
    // Clears everything from y on, not just the cell, so that no code is left behind a gap.
    for (int r = y; r < 10; ++r) s.SetByte(x, r, StripCodeEnd);
  } else {
    // The rows must be filled in order: an empty one before y refuses the press.
    for (int r = 0; r < y; ++r)
      if (s.GetByte(x, r) == StripCodeEnd) return "IDS_3";
    s.SetByte(x, y, std::uint8_t(WarpCodeBase + in.WarpColour));
  }
  const auto& cls = in.EndClasses;
  // Carries the whole finished column to the other ends of the same class. The class list may be
  // shorter than the strip, hence the checks on both x and j.
  if (in.ReplicationMode && !cls.empty() && x < int(cls.size()))
    for (int j = 0; j < std::min(s.Width(), int(cls.size())); ++j)
      if (j != x && cls[std::size_t(j)] == cls[std::size_t(x)])
        for (int r = 0; r < 10; ++r) s.SetByte(j, r, s.GetByte(x, r));
  return {};
}

// The branches are tried in a fixed order and each returns: lat table, pile ends, pile height,
// pile zone, density, selvedge, then the lats. A flag set in drag keeps later calls in the column
// where the drag began, even when x has moved off it, until the caller clears it.
std::string PressWeftPattern(TFabricDocument& doc, const TLattageInput& in, int x, int y, TLattageButton button,
                             bool ctrl, bool keyC, bool alt, TWeftDrag& drag) {
  if (!HoldsPicture(doc.DesignPickStrip) || x < 0) return {};
  TZDataBitMap& s = *doc.DesignPickStrip;
  const int h = s.Height();
  if (y < 0 || y >= h) return {};
  const int r = h - 1 - y;
  // Must run before the branches below, which index the lat table by line without checking.
  PpeEnsureLatRows(doc, h);
  auto repeatUp = [&](int from, int to) {
    for (int j = y + 1; j < h; ++j)
      for (int c = from; c <= to; ++c) s.SetByte(c, h - 1 - j, s.GetByte(c, h - 1 - (j % (y + 1))));
  };
  // Changes the lat table alone and leaves the strip's codes. Being below the lat count also keeps
  // x within the ten entries of a table row.
  if (keyC && x < PpeStripLatCount(s, r)) {
    if (!ctrl) {
      // The generators read the entry as a lat: one past the design's lats
      // would reach cell weaves they never checked.
      if (in.WeftColour < 0 || in.WeftColour > doc.JacquardWeftLayers - 1) return "IDS_5";
      doc.LatTable[std::size_t(y)][std::size_t(x)] = in.WeftColour;
    } else {
      for (int j = y + 1; j < h; ++j)
        for (int c = 0; c < 10; ++c)
          doc.LatTable[std::size_t(j)][std::size_t(c)] = doc.LatTable[std::size_t(j % (y + 1))][std::size_t(c)];
    }
    return {};
  }
  if (alt && HoldsPicture(doc.TowelLayerImage)) {
    // The lat of this slot ends a pile run; the strip itself is left.
    if (x >= 10) return {};
    // The flags may cover fewer lines than the strip, so they are extended before y is used as an
    // index.
    if (int(doc.TowelLayerRows.size()) < h) doc.TowelLayerRows.resize(std::size_t(h));
    auto& flag = doc.TowelLayerRows[std::size_t(y)][std::size_t(x)];
    flag = flag ? 0 : 1;
    return {};
  }
  // The other flags are excluded so that a drag begun in another column does not write pile
  // heights when it passes over column 14.
  if (doc.TowelMode && (x == 14 || drag.PileHeight) && !drag.PileZone && !drag.Density && !drag.Selvedge) {
    // r was computed from the strip's height and only fits a towel layer of the same height.
    if (!HoldsPicture(doc.TowelLayerImage) || doc.TowelLayerImage->Height() != h) return {};
    TZDataBitMap& t = *doc.TowelLayerImage;
    if (!ctrl) {
      drag.PileHeight = true;
      t.SetByte(1, r, std::uint8_t(StripMarkBase + in.HeightItem));
    } else {
      for (int j = y + 1; j < h; ++j) t.SetByte(1, h - 1 - j, t.GetByte(1, h - 1 - (j % (y + 1))));
    }
    return {};
  }
  if (doc.TowelMode && (x == 13 || drag.PileZone) && !drag.Density && !drag.Selvedge) {
    if (!HoldsPicture(doc.TowelLayerImage) || doc.TowelLayerImage->Height() != h) return {};
    TZDataBitMap& t = *doc.TowelLayerImage;
    if (!ctrl) {
      drag.PileZone = true;
      // WeftStatusText reads 255 as the "galon" zone and other values as the "boucle" zone.
      t.SetByte(0, r, button == TLattageButton::Left ? 254 : 255);
    } else {
      for (int j = y + 1; j < h; ++j) t.SetByte(0, h - 1 - j, t.GetByte(0, h - 1 - (j % (y + 1))));
    }
    return {};
  }
  // Column 10 holds the density mark of the line and column 11, below, the selvedge mark; Ctrl
  // repeats just that one column.
  if ((x == 10 || drag.Density) && !drag.Selvedge) {
    if (!ctrl) {
      drag.Density = true;
      s.SetByte(10, r, std::uint8_t(StripMarkBase + in.DensityItem));
    } else {
      repeatUp(10, 10);
    }
    return {};
  }
  if (x == 11 || drag.Selvedge) {
    if (!ctrl) {
      drag.Selvedge = true;
      s.SetByte(11, r, std::uint8_t(StripMarkBase + in.SelvedgeItem));
    } else {
      repeatUp(11, 11);
    }
    return {};
  }
  // Column 12, and the towel columns when no branch above took them, accept nothing.
  if (x > 9) return {};
  // No-weft mode writes no lat, so the selected colour does not matter there.
  if (button == TLattageButton::Left && !in.NoWeftMode && in.WeftColour > doc.JacquardWeftLayers - 1) return "IDS_5";
  if (ctrl && in.ReplicationMode) return "IDS_2";
  if (!ctrl) {
    if (button == TLattageButton::Right) {
      // Clears the rest of the line too, since the lat count stops at the first end code.
      for (int c = x; c < 10; ++c) s.SetByte(c, r, StripCodeEnd);
    } else if (in.NoWeftMode) {
      // An empty pick is marked in column 0 wherever the press fell, and the other nine slots are
      // closed.
      s.SetByte(0, r, EmptyPickCode);
      for (int c = 1; c < 10; ++c) s.SetByte(c, r, StripCodeEnd);
    } else {
      // As with the ends, a slot can be filled only when those before it are.
      for (int c = 0; c < x; ++c)
        if (s.GetByte(c, r) == StripCodeEnd) return "IDS_7";
      // The strip and the lat table are written together; a press with keyC can later change the
      // table alone.
      s.SetByte(x, r, std::uint8_t(LatCodeBase + in.WeftColour));
      doc.LatTable[std::size_t(y)][std::size_t(x)] = in.WeftColour;
    }
  } else {
    // The strip and the lat table must repeat together. The table is indexed by line, so it needs
    // no flip of the row.
    repeatUp(0, 9);
    for (int j = y + 1; j < h; ++j) doc.LatTable[std::size_t(j)] = doc.LatTable[std::size_t(j % (y + 1))];
  }
  const auto& cls = in.PickClasses;
  // The pick classes are indexed by map row, so r and j are compared here, not y.
  if (in.ReplicationMode && !cls.empty() && r < int(cls.size()))
    for (int j = 0; j < std::min(h, int(cls.size())); ++j)
      if (j != r && cls[std::size_t(j)] == cls[std::size_t(r)]) {
        for (int c = 0; c < 10; ++c) s.SetByte(c, j, s.GetByte(c, r));
        // j is a map row while the table counts lines from the bottom, hence h - 1 - j.
        doc.LatTable[std::size_t(h - 1 - j)] = doc.LatTable[std::size_t(y)];
      }
  return {};
}

void CopyMapRows(const TZDataBitMap& src, TZDataBitMap& dst, int srcRow, int srcCol, int rows, int cols, int dstRow,
                 int dstCol) {
  // Clips cell by cell, so the block keeps its alignment when it overhangs: with dstCol = -2 the
  // first two source columns are dropped and the third lands in column 0.
  for (int i = 0; i < rows; ++i) {
    const int sy = srcRow + i, dy = dstRow + i;
    if (sy < 0 || sy >= src.Height() || dy < 0 || dy >= dst.Height()) continue;
    for (int j = 0; j < cols; ++j) {
      const int sx = srcCol + j, dx = dstCol + j;
      if (sx < 0 || sx >= src.Width() || dx < 0 || dx >= dst.Width()) continue;
      dst.SetByte(dx, dy, src.GetByte(sx, sy));
    }
  }
}

namespace {

// The new map takes the palette of the old one, so the copied indices keep their colours.
std::shared_ptr<TZDataBitMap> PpeNewLike(const TZDataBitMap& like, int w, int h, std::uint8_t fill) {
  auto m = std::make_shared<TZDataBitMap>();
  m->AllocateInMemory(w, h, pf8bit, false, like.Palette());
  m->FillBytes(fill);
  return m;
}

// Rows are counted from the bottom here: row 0 of the copy is the bottom line.
std::shared_ptr<TZDataBitMap> PpeInsertRows(const TZDataBitMap& old, int after, int count, std::uint8_t fill) {
  const int w = old.Width(), h = old.Height(), nh = h + count;
  auto m = PpeNewLike(old, w, nh, fill);
  for (int k = 0; k < h; ++k) {
    const int nk = k < after ? k : k + count;
    for (int x = 0; x < w; ++x) m->SetByte(x, nh - 1 - nk, old.GetByte(x, h - 1 - k));
  }
  return m;
}

// Copies the part left of the band and the part right of it; when after is the full width, the
// second copy is empty and the band ends up at the right edge.
std::shared_ptr<TZDataBitMap> PpeInsertColumns(const TZDataBitMap& old, int after, int count, std::uint8_t fill) {
  const int w = old.Width(), h = old.Height();
  auto m = PpeNewLike(old, w + count, h, fill);
  CopyMapRows(old, *m, 0, 0, h, after, 0, 0);
  CopyMapRows(old, *m, 0, after, h, w - after, 0, after + count);
  return m;
}

}  // namespace

// Nothing is changed until all checks have passed, so a refusal leaves the strips, tables and
// picture in step.
std::string InsertPointPaperBand(TFabricDocument& doc, bool lines, int after, int count, int fill) {
  if (!HoldsPicture(doc.DesignImage) || doc.DesignImage->PixelFormat() != pf8bit) return {};
  const TZDataBitMap& design = *doc.DesignImage;
  auto& separated = doc.SeparationPixels;
  // The separated layer is moved only if it has one column per end and one entry per line;
  // otherwise it is left alone, as the offsets below would not fit it.
  const bool separatedFits =
      !separated.empty() && int(separated.size()) == design.Width() &&
      std::all_of(separated.begin(), separated.end(), [&](const auto& column) { return int(column.size()) == design.Height(); });
  const int colours = std::max(1, doc.DesignColourCount);
  if (fill < 0 || fill >= colours) return "IDS_44";
  if (count <= 0) return {};
  const int side = lines ? design.Height() : design.Width();
  // after may equal the side, which puts the band beyond the last line or end.
  if (after < 0 || after > side) return {};
  // Added in 64 bits, so a huge count is refused instead of overflowing int.
  if (std::int64_t(side) + count > MaxPointPaperSide) return "IDS_45";
  if (lines) {
    if (HoldsPicture(doc.DesignPickStrip)) {
      const TZDataBitMap& strip = *doc.DesignPickStrip;
      auto ns = PpeInsertRows(strip, after, count, StripCodeEnd);
      const int nh = ns->Height();
      for (int k = after; k < after + count; ++k) {
        // Each new line gets a first lat and a selvedge mark; its other columns stay at the end
        // code from the fill.
        ns->SetByte(0, nh - 1 - k, LatCodeBase);
        ns->SetByte(11, nh - 1 - k, StripMarkBase);
      }
      // The table is brought up to the strip's old height first, so that the insertion point falls
      // at the same line in both.
      PpeEnsureLatRows(doc, strip.Height());
      // The band weaves lat 0, as its pattern says, not the lats of the moved lines.
      doc.LatTable.insert(doc.LatTable.begin() + std::min<std::ptrdiff_t>(after, std::ptrdiff_t(doc.LatTable.size())),
                          std::size_t(count), std::vector<std::int32_t>(10, 0));
      doc.DesignPickStrip = ns;
    }
    // The pile data belong to their lines: the band's lines are flat, of the
    // first height, without pile ends.
    if (HoldsPicture(doc.TowelLayerImage) && doc.TowelLayerImage->Height() == side) {
      // The fill 255 is the value a right press writes for the pile zone; column 1 then gets its
      // height mark.
      auto nt = PpeInsertRows(*doc.TowelLayerImage, after, count, 255);
      for (int k = after; k < after + count; ++k) nt->SetByte(1, nt->Height() - 1 - k, StripMarkBase);
      doc.TowelLayerImage = nt;
      // A list that stops at or before the band has no entries to move.
      if (doc.TowelLayerRows.size() > std::size_t(after))
        doc.TowelLayerRows.insert(doc.TowelLayerRows.begin() + after, std::size_t(count), {});
    }
    // A colour-shade design's separated layer grows with it (columns top-down):
    // the band takes the fill colour without shade.
    if (separatedFits)
      for (auto& column : separated)
        column.insert(column.begin() + (design.Height() - after), std::size_t(count), std::uint16_t(fill));
    // The picture is replaced last: design refers to the one the document still holds, and the
    // offsets above need its old height.
    doc.DesignImage = PpeInsertRows(design, after, count, std::uint8_t(fill));
  } else {
    // The outer vector holds one column per end, so whole columns of the fill colour are inserted
    // here.
    if (separatedFits)
      separated.insert(separated.begin() + after, std::size_t(count),
                       std::vector<std::uint16_t>(std::size_t(design.Height()), std::uint16_t(fill)));
    if (HoldsPicture(doc.DesignEndStrip))
      doc.DesignEndStrip = PpeInsertColumns(*doc.DesignEndStrip, after, count, StripCodeEnd);
    doc.DesignImage = PpeInsertColumns(design, after, count, std::uint8_t(fill));
  }
  return {};
}

std::string PointPaperMessage(const std::string& key) {
  static const std::pair<const char*, const char*> texts[] = {
      {"IDS_1", "Chaine supperieur au nombre de chaine désiré"},
      {"IDS_2", "Affectation du raccord en mode automatique, veuillez passez en mode manuel"},
      {"IDS_3", "Vous ne pouvez pas laisser de blanc dans votre sequence, utilisez les rangées dans l'ordre"},
      {"IDS_5", "Lat supperieur au nombre de lat désiré"},
      {"IDS_7", "Vous ne pouvez pas laisser de blanc dans votre sequence, utilisez les colonnes dans l'ordre"},
      {"IDS_44", "La couleur de remplissage n'est pas une couleur du dessin"},
      {"IDS_45", "Le dessin dépasserait 50000 rangées ou colonnes"},
  };
  for (const auto& [k, t] : texts)
    if (key == k) return t;
  // An unknown key comes back as it is, and so does the empty key of an applied press.
  return key;
}

// Uses the same columns and line direction as PressWeftPattern. Outside the strip just the
// one-based line number is given.
std::string WeftStatusText(const TFabricDocument& doc, int x, int y) {
  const std::string line = "Coup : " + std::to_string(y + 1);
  if (!HoldsPicture(doc.DesignPickStrip) || y < 0 || y >= doc.DesignPickStrip->Height() || x < 0) return line;
  const TZDataBitMap& s = *doc.DesignPickStrip;
  const int r = s.Height() - 1 - y;
  if (x < PpeStripLatCount(s, r)) {
    // The number shown comes from the strip's code and the letter from the lat table, so they can
    // differ after a press with keyC. A missing table entry counts as lat 0.
    int lat = 0;
    if (std::size_t(y) < doc.LatTable.size() && std::size_t(x) < doc.LatTable[std::size_t(y)].size())
      lat = doc.LatTable[std::size_t(y)][std::size_t(x)];
    const int code = s.GetByte(x, r) - LatCodeBase;
    const std::string letter = lat >= 0 && lat < 256 ? doc.ColourLetters[std::size_t(lat)] : std::string();
    return line + " | Lat " + std::to_string(code + 1) + " | Trame " + letter;
  }
  if (x == 10) return line + " densité " + std::to_string(s.GetByte(10, r) - 229);
  if (x == 11) return line + " lisiere " + std::to_string(s.GetByte(11, r) - 229);
  // The strip's row r is used on the towel layer too, which works only if both have the same
  // height.
  const bool towel = HoldsPicture(doc.TowelLayerImage) && doc.TowelLayerImage->Height() == s.Height();
  if (x == 13 && towel) return doc.TowelLayerImage->GetByte(0, r) == 255 ? " Zone galon" : " Zone boucle";
  if (x == 14 && towel) return " Hauteur boucle " + std::to_string(doc.TowelLayerImage->GetByte(1, r) - 229);
  return line;
}
