// The jacquard export around the main window: the one machine description,
// its kind colours, the windows that edit it (the export dialog, the function
// table editor, the Stäubli harness plan), the "Production" ribbon page that
// carries its settings, and the card export of each machine type.
#pragma once

#include <QObject>
#include <QPointer>
#include <array>
#include <functional>
#include <map>
#include <string>

#include "production/JacquardMachine.h"

class QAction;
class TCardBuilder;
class TColletageStaubliForm;
class TDM;
class TDibImage;
class TFunctionsForm;
class TMainWindow;
class TMecanicForm;
class IHookTableForm;

// What an export of one machine type gets: the machine, the fabric, a
// builder set up for this export (design order and mixer reset), and the
// dialog's file question and card preview.
struct TCardExportContext {
  TJacquardMachine& Machine;
  TDM& Dm;
  TCardBuilder& Builder;
  // The save dialog in the production folder; empty when cancelled.
  std::function<std::string(const std::string& title, const std::string& filter, const std::string& defaultExt)> AskFile;
  // The card preview ("BMP", "JC3", "JC4", "JC5", "Bonas", "ACTROM"); false for "Annuler".
  std::function<bool(const TDibImage& card, const std::string& kind)> Preview;
};
using TCardExporter = std::function<void(TCardExportContext&)>;

class TJacquardExport : public QObject {
  Q_OBJECT
public:
  TJacquardExport(TMainWindow& form, TDM& dm);
  ~TJacquardExport() override;

  TMainWindow& Form;
  TDM& Dm;
  TJacquardMachine Machine;
  // Colours of the kinds 0..8, 254 black, 255 white, as 0xRRGGBB.
  std::array<std::uint32_t, 256> HookTypeColours{};

  // The export dialog, made on first use (its hook table initialised).
  TMecanicForm* OpenMecanicForm();
  TMecanicForm* MecanicForm() const { return mecanic_; }
  // The hook-table form the page's controls resize and repaint: the export
  // dialog while it exists, or the one a test put in its place; null: none.
  IHookTableForm* HookTable() const;
  void SetHookTableForm(IHookTableForm* form) { hookTableForm_ = form; }
  void OpenFunctionsForm();
  TFunctionsForm* FunctionsForm() const { return functions_; }
  void OpenStaubliForm();
  TColletageStaubliForm* StaubliForm() const { return staubli_; }

  // The hook table back to its start state and the colours from the settings.
  void InitHookTable();
  // The ribbon page's controls show the machine (no change handler runs).
  void PushToRibbon();
  void ShowProductionPage(bool shown);
  // Redraws what shows the hook table: the dialog's grid and the harness plan.
  void HookTableChanged();
  void AddRecentConfiguration(const std::string& path);

  // The export of a machine type; a type with none is refused with a message.
  // The card file writers of the other machine types register here, for
  // this main window only: their functions hold on to it.
  void SetCardExporter(int machineType, TCardExporter exporter);
  const TCardExporter* CardExporter(int machineType) const;

private:
  void AttachCommands();
  void BuildRecentMenu();

  QPointer<TMecanicForm> mecanic_;
  IHookTableForm* hookTableForm_ = nullptr;
  QPointer<TFunctionsForm> functions_;
  QPointer<TColletageStaubliForm> staubli_;
  bool pushing_ = false;
  std::map<int, TCardExporter> exporters_;
};

// The export attached to the main window, or null.
TJacquardExport* JacquardExportOf(TMainWindow& form);
// The BMP export of machine type "Bitmap": the generic card picture, previewed, saved.
void ExportCardBitmap(TCardExportContext& c);
