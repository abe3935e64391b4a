// A data module with a fresh fabric, its scratch database in a folder of
// its own and scripted answers, for the report tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>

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
