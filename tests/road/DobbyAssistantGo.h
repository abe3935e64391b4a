// The road's answer to the new dobby fabric's assistant: the user presses
// "Go" on its start values. Restored to the modal dialog afterwards.
#pragma once

#include <gtest/gtest.h>

#include <QDialog>
#include <QPushButton>

#include "assistants/ui/DobbyWF.h"
#include "assistants/ui/FabricAssistantCommands.h"

namespace {

struct TDobbyAssistantGo {
  int Shown = 0;
  TDobbyAssistantGo() {
    FabricAssistantDialogRunner() = [this](QDialog& d) {
      auto* wizard = dynamic_cast<TDobbyWizardFrom*>(&d);
      EXPECT_NE(wizard, nullptr);
      ++Shown;
      if (!wizard) return int(QDialog::Rejected);
      wizard->GoBtn->click();
      return d.result();
    };
  }
  ~TDobbyAssistantGo() {
    FabricAssistantDialogRunner() = [](QDialog& d) { return d.exec(); };
  }
};

}  // namespace
