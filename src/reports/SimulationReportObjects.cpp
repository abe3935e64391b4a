// The 3D fill renders the report picture (mode 4) at the object's size; the
// 2D fill draws the colour drawdown at the finished densities. Both hand
// the picture over as display pixels, so every back end shows it.
#include "reports/SimulationReportObjects.h"

#include <cmath>
#include <mutex>

#include "document/DM.h"
#include "imaging/DibImage.h"
#include "platform/ScopeGuard.h"
#include "reports/ReportDisplayList.h"
#include "reports/ReportRun.h"
#include "simulation/SimulationExports.h"
#include "simulation/SimulationOutputs.h"

namespace {

// Gives the two fabric report objects their pictures shortly before they are drawn.
// InstallSimulationReportFill registers both kinds and chains FillSimulationReportObject into the
// run's BeforePrint; the fill renders from the document and leaves its result in the object's
// Picture and, for the 3D kind, in Filename and the background fields. Draw reads those fields
// later, so the fill has to come first. Size travels from the object's box in report units through
// ReportUnitsToMillimetres to the renderers.
std::shared_ptr<const TDisplayPixels> SimObjectPixels(const TDibImage& image) {
  if (!image.IsValid() || image.GetWidth() <= 0 || image.GetHeight() <= 0) return nullptr;
  auto px = std::make_shared<TDisplayPixels>();
  px->Width = image.GetWidth();
  px->Height = image.GetHeight();
  px->Rgba.resize(std::size_t(px->Width) * px->Height * 4);
  std::vector<std::uint8_t> row(image.GetRgb24RowSize());
  for (int y = 0; y < px->Height; ++y) {
    image.RowToRgb24(y, row.data());
    std::uint8_t* out = &px->Rgba[std::size_t(y) * px->Width * 4];
    for (int x = 0; x < px->Width; ++x) {
      // The row arrives blue, green, red, so the outer two bytes change places and an opaque alpha
      // is added: 10, 20, 30 becomes 30, 20, 10, 255.
      out[x * 4] = row[x * 3 + 2];
      out[x * 4 + 1] = row[x * 3 + 1];
      out[x * 4 + 2] = row[x * 3];
      out[x * 4 + 3] = 255;
    }
  }
  return px;
}

// The document's 0x00BBGGRR as the report's 0xRRGGBB.
TReportColor SimObjectColour(TColor c) { return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF); }

}  // namespace

// A box side of 100 units gives 26.46, so 26 mm; a side of 1 unit gives 0, which the 3D fill
// treats as nothing to render.
int ReportUnitsToMillimetres(double units) { return int(std::nearbyint(units * 0.2645833)); }

void TReportSimulation3D::Load(const TReportProps& props) {
  TReportPictureObject::Load(props);
  Scale = props.Number("Scale", 100);
  BackSide = props.Flag("BackSide");
  RemoveScisors = props.Flag("RemoveScisors");
  OnlyOneRepeat = props.Flag("OnlyOneRepeat");
}

void TReportSimulation3D::Draw(TReportContext& context, const TReportRect& box, TDisplayPage& page) {
  // The item count tells whether the base class added anything. Without the comparison, an object
  // that drew nothing would hang its print file on the image of the object before it.
  const std::size_t before = page.Items.size();
  TReportPictureObject::Draw(context, box, page);
  if (page.Items.size() == before || page.Items.back().Kind != TDisplayKind::Image) return;
  // The preview shows the picture; a print takes the high-resolution file.
  auto file = std::make_shared<TDisplayPrintFile>();
  file->FileName = Filename;
  file->UseBackground = UseCustomBackGround;
  file->Background = CustomBackGroundColor;
  page.Items.back().PrintFile = std::move(file);
}

void TReportSimulation2D::Load(const TReportProps& props) {
  TReportPictureObject::Load(props);
  Contrast = int(props.Number("Contrast", 0));
}

void RegisterSimulationReportObjects() {
  // Each installed run calls this, but the kinds are registered once per process.
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterReportObject("simulation3d", [] { return std::make_unique<TReportSimulation3D>(); });
    RegisterReportObject("simulation2d", [] { return std::make_unique<TReportSimulation2D>(); });
  });
}

void FillSimulationReportObject(TDM& dm, TReportObject& object, std::vector<std::string>& tempFiles,
                                double designZoom) {
  auto* sim3d = dynamic_cast<TReportSimulation3D*>(&object);
  // The first fill records the box in TemplateWidth and TemplateHeight, which start at -1; later
  // fills start again from that record, so resizing does not build up from one record to the next.
  if (sim3d) {
    // Every fill renders the template's size, also after a needle-loom fill resized the box.
    if (sim3d->TemplateWidth < 0) sim3d->TemplateWidth = object.Box.W, sim3d->TemplateHeight = object.Box.H;
    object.Box.W = sim3d->TemplateWidth;
    object.Box.H = sim3d->TemplateHeight;
  }
  const int widthMm = ReportUnitsToMillimetres(object.Box.W), heightMm = ReportUnitsToMillimetres(object.Box.H);
  if (auto* sim2d = dynamic_cast<TReportSimulation2D*>(&object)) {
    dm.UpdateWeftDensities();
    const TFabricDocument& d = dm.Doc();
    // The density counts threads per centimetre, hence the division by 10: 200 mm at 30 ends gives
    // 600 ends, one pixel each.
    const double ends = std::nearbyint(widthMm * double(d.WarpFinishedDensity) / 10);
    const double picks = std::nearbyint(heightMm * double(d.WeftFinishedDensity) / 10);
    // Written as a negated range so that a density that is not a number also ends here, with no
    // picture.
    if (!(ends >= 1 && picks >= 1 && ends <= 50000 && picks <= 50000)) {
      sim2d->Picture = nullptr;
      return;
    }
    TDibImage bitmap;
    dm.DrawColourDrawdown(bitmap, int(ends), sim2d->Contrast, int(picks));
    sim2d->Picture = SimObjectPixels(bitmap);
    return;
  }
  if (!sim3d) return;
  // Cleared before any early return, so a fill that fails cannot show the previous record's
  // picture or print its file.
  sim3d->Picture = nullptr;
  sim3d->Filename.clear();
  if (widthMm <= 0 || heightMm <= 0) return;
  // The pinking edges are the settings'; the object may leave them out of
  // its own picture.
  const bool scissorCut = dm.Settings.ScissorCut;
  // The guard is set before the flag changes and restores it on every way out, the failed render
  // included.
  TScopeGuard restoreScissors([&dm, scissorCut] { dm.Settings.ScissorCut = scissorCut; });
  if (sim3d->RemoveScisors) dm.Settings.ScissorCut = false;
  // A zoom that is zero, negative or not finite counts as 1. A design zoom of 2 with Scale 50
  // renders at 1.
  const double zoom = (std::isfinite(designZoom) && designZoom > 0 ? designZoom : 1.0) * sim3d->Scale / 100;
  TReportPicture picture;
  if (!SimulateReportPicture(dm, widthMm, heightMm, sim3d->BackSide, true, false, picture, zoom)) return;
  if (!picture.FileName.empty()) tempFiles.push_back(picture.FileName);
  sim3d->Filename = picture.FileName;
  const TColor background = dm.FabricOptions.SimulationBackgroundColour;
  // White counts as no custom background, and the colour field then keeps its earlier value.
  sim3d->UseCustomBackGround = background != 0xFFFFFF;
  if (sim3d->UseCustomBackGround) sim3d->CustomBackGroundColor = SimObjectColour(background);
  if (picture.Picture) sim3d->Picture = SimObjectPixels(*picture.Picture);
  // A needle loom's sheet shows the size simulated, 3.6 units a millimetre.
  if (dm.Settings.NeedleLoomMode && picture.SimulatedWidthMm > 0 && picture.SimulatedHeightMm > 0) {
    sim3d->Box.W = std::nearbyint(double(picture.SimulatedWidthMm) * 18 / 5);
    sim3d->Box.H = std::nearbyint(double(picture.SimulatedHeightMm) * 18 / 5);
  }
}

void InstallSimulationReportFill(TReportRun& run, TDM& dm, std::function<double()> designZoom) {
  RegisterSimulationReportObjects();
  auto previous = run.BeforePrint;
  // The earlier handler is copied first, because this assignment replaces it, and it runs before
  // the fill. The run and the document are held by reference and must outlive the handler.
  run.BeforePrint = [previous, &run, &dm, designZoom = std::move(designZoom)](TReportObject& object,
                                                                               TReportContext& context) {
    if (previous) previous(object, context);
    FillSimulationReportObject(dm, object, run.TempFiles, designZoom ? designZoom() : 1.0);
  };
}
