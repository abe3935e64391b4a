/*
 * Builds the pictures for a JC6 card: a simulation of the fabric is drawn on an 800 by 600 sheet
 * with its weft colours, name and density, then packed as JPEG bytes. InstallJC6Pictures registers
 * a source that hands each request to MakeJC6Pictures, which runs the supplied simulation per
 * colourway, has BuildJC6Picture lay out the sheet and encodes it. The document's current
 * colourway and the simulation background are shared state, changed for the run and put back
 * afterwards.
 */
#include "production/ui/JC6Pictures.h"

#include <QFont>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "document/DM.h"
#include "imaging/DibImage.h"
#include "imaging/PictureCodecs.h"
#include "platform/Files.h"
#include "production/ui/CardFileExport.h"
#include "production/ui/CardPrevF.h"
#include "production/ui/ColletageStaubF.h"
#include "production/ui/FunctionsF.h"
#include "production/ui/MecanicF.h"

namespace {

// Must match the sheet's fill in BuildJC6Picture, so that the simulation's ground blends into it.
// Its three channels are equal, so their order does not matter.
constexpr std::uint32_t JC6Background = 0x141414;

// Pixels are read as blue, green, red; a fourth byte is skipped. Any depth other than 24 or 32
// bits gives a black image of the same size.
QImage JC6DibToImage(const TDibImage& dib) {
  const int w = dib.GetWidth(), h = dib.GetHeight(), bits = dib.GetBitCount();
  QImage out(w, h, QImage::Format_RGB32);
  out.fill(Qt::black);
  if (bits != 24 && bits != 32) return out;
  const int step = bits / 8;
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* src = dib.GetScanLine(y);
    auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < w; ++x) dst[x] = qRgb(src[x * step + 2], src[x * step + 1], src[x * step]);
  }
  return out;
}

// The pixels are borrowed, not copied, so rgb32 must hold 32-bit pixels and stay alive until the
// encoder returns.
std::vector<std::uint8_t> JC6Jpeg(const QImage& rgb32, int quality) {
  TPixels32 px;
  px.Width = rgb32.width();
  px.Height = rgb32.height();
  px.Top = rgb32.constBits();
  px.Step = rgb32.bytesPerLine();
  px.HasAlpha = false;
  return picture::WriteJpeg(px, 96, 96, quality);
}

// Cuts at the last dot only: "red.2.yrn" gives "red.2".
std::string JC6YarnName(const std::string& file) {
  const std::string name = ExtractFileName(file);
  const auto dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// Keeps five significant digits and drops trailing zeros: 12.34567 gives 12.346, 20.0 gives 20.
std::string JC6Number(long double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.5g", double(v));
  return text;
}

}  // namespace

QImage BuildJC6Picture(TDM& dm, const TDibImage& simulation) {
  const auto& d = dm.Doc();
  QImage out(800, 600, QImage::Format_RGB32);
  out.fill(QColor(0x14, 0x14, 0x14));
  QPainter p(&out);
  p.drawImage(72, 79, JC6DibToImage(simulation));
  // The frame of our own: a border round the picture's place.
  p.setPen(QPen(QColor(200, 200, 200), 2));
  p.drawRect(70, 77, 800 - 140, 600 - 79 - 2);

  // The clamp keeps the slot index within the colour arrays, and the panel below grows by 40
  // pixels a slot.
  const int weftSlots = std::clamp(d.WeftColourCount, 0, MaxColourSlots);
  p.fillRect(QRect(QPoint(669, 79), QPoint(799, 89 + 40 * weftSlots)), QColor(0, 0, 0, 180));
  QFont bold = p.font();
  bold.setBold(true);
  QFont plain = p.font();
  // An out-of-range colourway falls back to the nearest valid one, since it indexes the yarn file
  // table.
  const int cw = std::clamp(d.WeftColourway, 0, MaxColourways - 1);
  for (int i = 0; i < weftSlots; ++i) {
    const int y = 89 + 40 * i;
    p.setFont(bold);
    p.setPen(Qt::white);
    p.drawText(671, y + 4 + p.fontMetrics().ascent(), QString::fromStdString(d.ColourLetters[std::size_t(i)]));
    const TColor c = dm.GetWeftYarnColor(cw, i);
    p.fillRect(QRect(QPoint(679, y), QPoint(789, y + 20)), QColor(RedOf(c), GreenOf(c), BlueOf(c), 128));
    p.drawRect(QRect(QPoint(679, y), QPoint(789, y + 20)));
    p.setFont(plain);
    p.drawText(679, y + 21 + p.fontMetrics().ascent(),
               QString::fromStdString(JC6YarnName(d.WeftYarnFiles[std::size_t(cw)][std::size_t(i)])));
  }

  QFont title = bold;
  title.setUnderline(true);
  title.setPointSize(10);
  p.setFont(title);
  p.setPen(Qt::red);
  std::string caption = JC6YarnName(d.FabricFilePath);
  p.drawText(300, 25 + p.fontMetrics().ascent(), QString::fromStdString(caption));

  const long double factor = dm.Settings.DensityUnitFactor;
  const char* unit = factor == 0.1L ? "Pics / mm" : factor == 2.54L ? "Pics / Inch" : "Pics / cm";
  // A factor of zero or less counts as 1. With 2.54, a stored 20 is shown as 50.8 Pics / Inch.
  const long double density = d.WeftDensities[0] * (factor > 0 ? factor : 1);
  p.setPen(Qt::white);
  p.setFont(plain);
  p.drawText(600, 5 + p.fontMetrics().ascent(), "Warp threads :");
  p.drawText(600, 50 + p.fontMetrics().ascent(), "Weft density :");
  p.setFont(bold);
  p.drawText(600, 20 + p.fontMetrics().ascent(), QString::number(d.TotalEnds));
  p.drawText(600, 65 + p.fontMetrics().ascent(), QString::fromStdString(JC6Number(density) + " " + unit));
  // Painting has to end before the image is handed back.
  p.end();
  return out;
}

// The result holds a 160 by 120 thumbnail first, then the full pictures in colourway order: three
// colourways give four entries. It is empty if any simulation fails.
std::vector<std::vector<std::uint8_t>> MakeJC6Pictures(TDM& dm, bool allColourways, const TJC6Simulate& simulate) {
  auto& d = dm.Doc();
  const double dwv = dm.Settings.DisplayWidthValue > 0 ? dm.Settings.DisplayWidthValue : 50;
  // Trunc(729 / s) x Trunc(522 / s) pixels, s = 150 / DisplayWidthValue; the
  // run draws 150 / DisplayWidthValue pixels a millimetre.
  const double s = 150.0 / dwv;
  // With a display width of 50, s is 3: 243 by 174 whole pixels, hence 81 by 58 mm.
  const double widthMm = std::trunc(729 / s) * dwv / 150.0, heightMm = std::trunc(522 / s) * dwv / 150.0;
  const std::uint32_t savedBackground = dm.FabricOptions.SimulationBackgroundColour;
  const int savedColourway = d.CurrentColourway;
  const int count = allColourways ? std::clamp(d.ColourwayCount, 1, MaxColourways) : 1;
  std::vector<std::vector<std::uint8_t>> out;
  dm.FabricOptions.SimulationBackgroundColour = JC6Background;
  for (int k = 0; k < count; ++k) {
    if (allColourways) {
      d.CurrentColourway = k;
      dm.SelectColourway();
    }
    const auto sim = simulate(dm, widthMm, heightMm);
    if (!sim || !sim->IsValid()) {
      // One failure discards the pictures already made; leaving by break still reaches the
      // restoring code below.
      out.clear();
      break;
    }
    const QImage picture = BuildJC6Picture(dm, *sim);
    // Only the first colourway finds the list empty, so it alone supplies the thumbnail.
    if (out.empty()) out.push_back(JC6Jpeg(picture.scaled(160, 120, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), 100));
    out.push_back(JC6Jpeg(picture, 85));
  }
  dm.FabricOptions.SimulationBackgroundColour = savedBackground;
  if (allColourways) {
    // Restoring the index is not enough: the colourway is selected again, as in the loop.
    d.CurrentColourway = savedColourway;
    dm.SelectColourway();
  }
  return out;
}

// The closure owns the simulation function, so it lives as long as the registered source.
void InstallJC6Pictures(TJC6Simulate simulate) {
  SetJC6PictureSource([simulate = std::move(simulate)](TCardExportContext& c, bool all) {
    return MakeJC6Pictures(c.Dm, all, simulate);
  });
}
