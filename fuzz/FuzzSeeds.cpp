// Writes the seed corpora of the targets whose files the program itself can
// make ("fuzz_replay --write-seeds <root>": one folder per target). The
// text formats and the document fixtures are seeded from elsewhere (see
// scripts/fuzz-seeds.sh).
#include <cstdio>
#include <filesystem>
#include <string>

#include "../tests/colour/ProfileFixture.h"
#include "FuzzTarget.h"
#include "colour/ColorLib.h"
#include "colour/Colorimetry.h"
#include "colour/SpectralCurve.h"
#include "document/Checksum.h"
#include "document/DM.h"
#include "document/formats/FabricFileWriter.h"
#include "document/formats/PegPlanCardFile.h"
#include "document/formats/VirtualYarnFile.h"
#include "imaging/DibImage.h"
#include "imaging/PictureCodecs.h"
#include "platform/Files.h"

namespace {

bool SeedFile(const std::string& root, const std::string& target, const std::string& name, std::span<const std::uint8_t> bytes) {
  const std::string folder = root + "/" + target;
  std::filesystem::create_directories(folder);
  return WriteFileAtomic(folder + "/" + name, bytes);
}

}  // namespace

bool WriteProductionFuzzSeeds(const std::string& root);
bool WriteReaderFuzzSeeds(const std::string& root);

// The fabric of the seeds: a straight-drafted 4-shaft twill.
void SeedTwillFabric(TFabricDocument& d) {
  d.ShaftCount = 4;
  d.DraftingRepeat = 4;
  for (int i = 0; i < 4; ++i) d.Drafting[std::size_t(i)] = i;
  d.PegPlanPicks = 4;
  d.PegPlan = {{1, 0, 0, 1}, {1, 1, 0, 0}, {0, 1, 1, 0}, {0, 0, 1, 1}};
}

int WriteFuzzSeeds(const std::string& root) {
  bool ok = WriteProductionFuzzSeeds(root) && WriteReaderFuzzSeeds(root);
  InitialiseColourScience();
  TDM dm(std::make_unique<TFabricDocument>(1));
  auto& d = dm.Doc();
  SeedTwillFabric(d);

  TDibImage thumbnail, preview;
  CreateDib24(thumbnail, 32, 32);
  CreateDib24(preview, 123, 123);
  ok &= SeedFile(root, "fabric", "twill-4", TFabricFileWriter(d, TFabricOptions{}).Write(thumbnail, preview));

  // The harness file: version, checksum, body.
  {
    TBinaryWriter body;
    dm.WriteHarnessBody(body);
    TBinaryWriter w;
    w.WriteI32(2);
    w.WriteU32(HarnessChecksum(body.Bytes()));
    w.WriteBytes(body.Bytes());
    ok &= SeedFile(root, "harness", "twill-4", w.Bytes());
  }
  ok &= SeedFile(root, "pegplan", "twill-4", WritePegPlanCard(d));
  // Virtual yarns: a two-colour plain twisted one and a speckled one of three colours.
  {
    TVirtualYarnValues v;
    v.Name = "Mouline";
    v.Used[0] = v.Used[3] = true;
    v.Colours[0] = {90, 170, 150};
    v.Colours[3] = {210, 120, 100};
    v.Shares[0] = 10;
    v.Shares[3] = 4;
    ok &= SeedFile(root, "zqy", "mouline-2", WriteVirtualYarnFile(v));
    v.Name = "Chine";
    v.YarnType = 1;
    v.TwistDirection = 1;
    v.Irregularity = 2;
    v.OrientedFibres = true;
    v.Materials = {{"Laine", 60}, {"Soie", 40}};
    v.Used[6] = true;
    v.Colours[6] = {40, 128, 200};
    v.Shares[6] = 7;
    ok &= SeedFile(root, "zqy", "chine-3", WriteVirtualYarnFile(v));
  }

  // A colour list with and without spectra, in both curve forms.
  {
    TColorLibList list;
    for (int i = 0; i < 3; ++i) {
      list.push_back(std::make_unique<TColorLib>());
      list.back()->Name = "colour " + std::to_string(i);
    }
    TSpectralCurveSingle s;
    s.SetGrid(400, 700, 20);
    s.SetCount(16);
    for (int i = 0; i < 16; ++i) s.SetSample(i, 0.1f + 0.05f * i);
    float L, a, b;
    SpectrumToLab(s, L, a, b);
    list[1]->SetColor(&s, "measured", L, a, b);
    ok &= SeedFile(root, "clr", "three", ColorLibFileBytes(list));
  }
  // Small profiles: grids of bytes and of Singles, with reference colours.
  for (int v : {1, 4, 5, 7}) {
    TProfileLayout layout;
    layout.Version = v;
    layout.LabToRGB.X = layout.LabToRGB.Y = layout.LabToRGB.Z = 3;
    ok &= SeedFile(root, "cmp", "grid-v" + std::to_string(v), ProfileBytes(layout));
  }

  // The pictures, from an 8 x 8 ramp.
  {
    std::vector<std::uint8_t> px(8 * 8 * 4);
    for (std::size_t i = 0; i < px.size(); ++i) px[i] = std::uint8_t(i * 5);
    TPixels32 p;
    p.Width = p.Height = 8;
    p.Top = px.data();
    p.Step = 32;
    ok &= SeedFile(root, "png", "ramp", picture::WritePng(p, 96, 96));
    ok &= SeedFile(root, "jpeg", "ramp", picture::WriteJpeg(p, 96, 96));
    ok &= SeedFile(root, "tiff", "ramp", picture::WriteTiff(p, 96, 96));
    ok &= SeedFile(root, "gif", "ramp", picture::WriteGif(p));
    ok &= SeedFile(root, "bmp", "ramp-32", picture::WriteBmp(p, 96, 96));
    for (int bits : {1, 4, 8, 24}) {
      TDibImage dib;
      dib.CreateDib(8, 8, bits);
      std::vector<std::uint8_t> b;
      dib.SaveToBitmap(b);
      ok &= SeedFile(root, "bmp", "plain-" + std::to_string(bits), b);
    }
  }
  std::printf("seeds %s\n", ok ? "written" : "NOT all written");
  return ok ? 0 : 1;
}
