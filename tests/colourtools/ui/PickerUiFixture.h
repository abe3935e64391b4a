// What the picker's ui tests share: both profiles from the standard profile,
// a scripted user, the data module's chart put back, and scripted
// instruments installed as drivers for the life of a test.
#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QPalette>
#include <QWidget>

#include <memory>

#include "colour/CMProfile.h"
#include "colour/StandardProfile.h"
#include "colourtools/BaseSpectro.h"
#include "colourtools/PickerColour.h"
#include "document/DM.h"
#include "platform/UserInterface.h"

inline std::shared_ptr<TCMProfile> PickerUiProfile() {
  static const std::shared_ptr<TCMProfile> p = [] {
    auto profile = std::make_shared<TCMProfile>();
    profile->LoadFromBytes(MakeStandardProfileBytes(true, 17), StandardProfileFileName, 0);
    return profile;
  }();
  return p;
}

class TPickerUiFixture : public ::testing::Test {
protected:
  void SetUp() override {
    DisplayProfile = PrinterProfile = PickerUiProfile();
    SetUserInterface(&ui_);
    PickerLabColour = {128, 128, 128};
  }
  void TearDown() override {
    SetUserInterface(nullptr);
    DM().Settings.OptimizedColourChart = false;
    DM().ColourChartTable.clear();
    DisplayProfile.reset();
    PrinterProfile.reset();
    TSpectroRegistry::Instance().Unregister(TSpectroKind::EyeOne);
    TSpectroRegistry::Instance().Unregister(TSpectroKind::SpectroCam);
  }
  static QColor PanelColour(QWidget* w) { return w->palette().color(QPalette::Window); }

  // The next instrument of kind created is a scripted one; the pointer
  // stays valid while the form keeps it.
  TScriptedSpectro* InstallScripted(TSpectroKind kind, bool hasSpectra = false) {
    auto device = std::make_shared<std::unique_ptr<TScriptedSpectro>>(std::make_unique<TScriptedSpectro>(hasSpectra));
    TScriptedSpectro* raw = device->get();
    TSpectroRegistry::Instance().Register(kind, [device, hasSpectra]() -> std::unique_ptr<TBaseSpectro> {
      // Later creations get fresh instruments with an empty script.
      if (*device) return std::move(*device);
      return std::make_unique<TScriptedSpectro>(hasSpectra);
    });
    return raw;
  }

  TScriptedUserInterface ui_;
};
