// The seeds of the production, list and link targets, from the program's
// own writers (called by WriteFuzzSeeds).
#include <algorithm>
#include <filesystem>
#include <string>

#include "platform/Files.h"
#include "production/CardFiles.h"
#include "production/MachineConfigFile.h"
#include "production/VDIPacket.h"
#include "production/WarpingGrid.h"
#include "reports/BatchPrint.h"
#include "reports/MultiFabricJobs.h"
#include "shell/ModuleSwitcher.h"

namespace {

bool SeedBytes(const std::string& root, const std::string& target, const std::string& name, std::span<const std::uint8_t> bytes) {
  const std::string folder = root + "/" + target;
  std::filesystem::create_directories(folder);
  return WriteFileAtomic(folder + "/" + name, bytes);
}

TCardBits SeedCard(int columns, int picks) {
  TCardBits c;
  c.Resize(columns, picks);
  for (int p = 0; p < picks; ++p)
    for (int x = 0; x < columns; ++x) c.SetLifted(p, x, (x * 7 + p * 3) % 5 == 0);
  return c;
}

// The card target's input: the reader's number, then the file.
TBytes CardSeed(std::uint8_t reader, std::span<const std::uint8_t> file) {
  TBytes b{reader};
  b.insert(b.end(), file.begin(), file.end());
  return b;
}

// A floppy image less its unused end, which the target fills again.
TBytes FloppyStart(const TBytes& image) {
  auto end = image.end();
  while (end != image.begin() && end[-1] == 0xF6) --end;
  return TBytes(image.begin(), end);
}

}  // namespace

bool WriteProductionFuzzSeeds(const std::string& root) {
  bool ok = true;
  // Card files of every kind the import reads.
  {
    TJC5Card c;
    c.Name = "CARD";
    c.Zones = {{1, 16, JC5ZoneLabel(1, 16)}, {3, 40, JC5ZoneLabel(3, 40)}};
    c.Card = SeedCard(56, 6);
    ok &= SeedBytes(root, "cardfile", "jc5", CardSeed(0, WriteJC5Parts(c, false).front()));
    ok &= SeedBytes(root, "cardfile", "zc5", CardSeed(1, WriteZC5(c)));
    const TCardBits card = SeedCard(48, 5);
    ok &= SeedBytes(root, "cardfile", "bonas", CardSeed(2, WriteBonasFiles(card, "F.EP", true).front().Bytes));
    const auto actrom = WriteActromFiles(card, "C.S01");
    TBytes pair{std::uint8_t(actrom[0].Bytes.size()), std::uint8_t(actrom[0].Bytes.size() >> 8)};
    pair.insert(pair.end(), actrom[0].Bytes.begin(), actrom[0].Bytes.end());
    pair.insert(pair.end(), actrom[1].Bytes.begin(), actrom[1].Bytes.end());
    ok &= SeedBytes(root, "cardfile", "actrom", CardSeed(3, pair));
    ok &= SeedBytes(root, "cardfile", "wea", CardSeed(4, WriteGrosseWea(SeedCard(64 + 16, 4), {2026, 12, 18, 5, 30, 0})));
    const std::array<std::uint8_t, 8> salt{1, 2, 3, 4, 5, 6, 7, 8};
    ok &= SeedBytes(root, "cardfile", "zqc", CardSeed(5, WriteZqcCard(card, "fuzz", salt)));
    ok &= SeedBytes(root, "cardfile", "bmp", CardSeed(6, CardBitsToBmp(card)));
  }
  // Machine configurations: the default machine and a JC6 with functions on the right.
  {
    TJacquardMachine m;
    m.HookTypes.assign(64, HookDesign);
    m.HookTypes[0] = HookLeftBorder;
    m.HookTypes[63] = HookRightBorder;
    ok &= SeedBytes(root, "importconfig", "plain-64", WriteMachineConfig(m));
    m.MachineType = mtJC6;
    m.LoomConfiguration = lcDornier;
    m.FunctionsOnRight = true;
    ok &= SeedBytes(root, "importconfig", "jc6-functions", WriteMachineConfig(m));
  }
  // Floppies: a JC4 card, a JC3 card, and a JC4 image as the maker's utility keeps it.
  {
    const TFloppyTime when{2026, 12, 18, 5, 5, 30};
    const auto jc4 = BuildJC4FloppyImages(SeedCard(1344, 12), 14, "CARD", when);
    ok &= SeedBytes(root, "floppy", "jc4", FloppyStart(jc4.front()));
    ok &= SeedBytes(root, "floppy", "jc4-zlib", CompressFloppyImage(jc4.front()));
    const auto jc3 = BuildJC3FloppyImages(SeedCard(1344, 12), 14, "CARD", when);
    ok &= SeedBytes(root, "floppy", "jc3", FloppyStart(jc3.front()));
  }
  // A warping grid of two beams.
  {
    TWarpingGrid g;
    g.Rows = 2;
    g.Columns = 3;
    g.Cells = {"1", "A", "", "2", "B", "12"};
    g.Values = {2, 6, 4, 3, 0, 12, 2};
    ok &= SeedBytes(root, "warpgrid", "two-beams", WriteWarpingGridFile(g));
  }
  // The serial link: a line bid, an acknowledgement, and two data frames, one with a DLE.
  {
    TVDIDataPacket p;
    p.SetData({'C', 'A', 'R', 'D', vdi::DLE, '1'});
    p.SetLast(false);
    TBytes stream{vdi::ENQ, vdi::DLE, vdi::Ack0};
    const TBytes frame = p.Encode();
    stream.insert(stream.end(), frame.begin(), frame.end());
    ok &= SeedBytes(root, "vdi", "frame", frame);
    p.SetData({'E', 'N', 'D'});
    p.SetLast(true);
    const TBytes last = p.Encode();
    stream.insert(stream.end(), last.begin(), last.end());
    stream.push_back(vdi::EOT);
    ok &= SeedBytes(root, "vdi", "transfer", stream);
  }
  // The list files.
  {
    TMultiPrintTaskList tasks;
    tasks.Add("/data/fabrics/twill.dff", "/data/sheets/sheet.rpt", {0, 2});
    tasks.Add("/data/fabrics/satin.dff", "/data/sheets/sheet.rpt", {1});
    ok &= SeedBytes(root, "tasklist", "two", tasks.Serialize());
    TMultiFabricJobList jobs;
    jobs.LayoutFile = "/data/sheets/layout.rpt";
    jobs.Add("/data/fabrics/twill.dff", 0);
    jobs.Add("/data/fabrics/twill.dff", 3);
    ok &= SeedBytes(root, "fabriclist", "two", jobs.Serialize());
  }
  // A sibling program's command.
  ok &= SeedBytes(root, "sibling", "copydata",
                  SiblingWindows::EncodeWindowMessage(SiblingWindows::CopyDataMessage("PRINT=OPEN|/data/f.dff", 4242)));
  return ok;
}
