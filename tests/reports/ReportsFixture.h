// A data module with a fresh fabric, its scratch database in a folder of
// its own and scripted answers, for the report tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "../document/DataModuleFixture.h"
#include "document/DM.h"
#include "platform/UserInterface.h"

struct TReportsFixture {
  TScopedScriptedUI Ui;
  std::string Folder = FreshFolder("reports");
  TDM Dm{std::make_unique<TFabricDocument>(7)};
  TReportsFixture() {
    Dm.ActiveLanguageNumber = 2;
    Dm.Settings.TempFolder = Folder;
  }
  ~TReportsFixture() {
    if (Dm.DatabaseOpen()) Dm.CloseDatabase();
    std::error_code ec;
    std::filesystem::remove_all(Folder, ec);
  }
  bool OpenDatabase() { return Dm.OpenDatabase(Folder); }
  TFabricDocument& D() { return Dm.Doc(); }
};

template <class Seq, class T>
void SetEntries(Seq& seq, std::int32_t& repeat, std::initializer_list<T> values) {
  repeat = std::int32_t(values.size());
  std::size_t i = 0;
  for (T v : values) seq[i++] = static_cast<typename Seq::value_type>(v);
}

// Four warp yarns in use, each named as long as a yarn's record holds (40
// characters) in every colourway.
inline const std::vector<std::string> LongWarpYarnNames = {
    "MOHAIR KID SOIE BOUCLETTE GRIS MOYEN FIN", "COTON PEIGNE RETORS DEUX BOUTS ECRU PALE",
    "LAINE MERINOS PEIGNEE FLAMME BLEU MARINE", "VISCOSE ET LIN MELANGE CHINE VERT AMANDE"};
inline void UseLongWarpYarnNames(TReportsFixture& f) {
  auto& d = f.D();
  d.WarpColourCount = 4;
  d.WarpRepeat = 4;
  for (std::size_t s = 0; s < 4; ++s) {
    d.WarpSequence[s] = std::uint8_t(s);
    for (auto& files : d.WarpYarnFiles) files[s] = LongWarpYarnNames[s];
  }
  f.Dm.RepeatAllSequences();
}
