// The preferences dialog: twelve pages over "Vexa.ini". There is no OK or
// Cancel: any close writes every key and applies the running values
// (TPrefValues and its two step lists do the work).
#pragma once

#include <QDialog>
#include <QGroupBox>
#include <QPushButton>
#include <array>
#include <string>

#include "document/DMSettings.h"
#include "settings/SettingsFolders.h"
#include "shell/Preferences.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;
class QTabWidget;
class TDM;
class TMainForm;

// A captioned group of radio buttons laid out in columns; ItemIndex -1 when none is checked.
class TPrefRadioGroup : public QGroupBox {
  Q_OBJECT
public:
  TPrefRadioGroup(const QString& caption, const QStringList& items, int columns, QWidget* parent);
  int ItemIndex() const;
  void SetItemIndex(int index);
  int Count() const;
signals:
  void Clicked();

private:
  QButtonGroup* group_;
};

// A folder: the path as text and a button that opens a folder browser.
class TPrefFolderEdit : public QWidget {
  Q_OBJECT
public:
  explicit TPrefFolderEdit(QWidget* parent);
  QString Text() const;
  void SetText(const QString& text);
  QLineEdit* Edit() const { return edit_; }
  QPushButton* Button() const { return button_; }

private:
  QLineEdit* edit_;
  QPushButton* button_;
};

// A colour of the hook table, shown as a swatch; a click opens the colour chooser.
class TPrefColourBox : public QPushButton {
  Q_OBJECT
public:
  explicit TPrefColourBox(QWidget* parent);
  std::uint32_t Colour() const { return colour_; }  // $00BBGGRR
  void SetColour(std::uint32_t colour);

private:
  std::uint32_t colour_ = 0;
};

class TPrefForm : public QDialog {
  Q_OBJECT
public:
  // fabric may be null; running must outlive the form.
  TPrefForm(QWidget* parent, std::string settingsFileName, TSettingsFolders folders, TDMSettings& running,
            TFabricDocument* fabric);

  TPrefValues Values() const;
  void SetValues(const TPrefValues& values);
  QTabWidget* Pages() const { return pages_; }
  // The enabling handlers.
  void EditTypeCBClick();
  void OptimizedDPICBClick();
  void SimulationMethodeRGClick();
  void SaveBtnClick();

  void done(int result) override;

  // The controls, by the names of the table of pages.
  std::array<TPrefFolderEdit*, 5> GeneralFolders{};  // DEMain, DEYarns, DEProd, DEImp, DEMultiFabric
  QLineEdit* IgnoreFolderEdit = nullptr;
  std::array<QLineEdit*, PrefFieldCount> Text{};
  QPushButton* SaveBtn = nullptr;
  TPrefRadioGroup *LisiereRG = nullptr, *FilRG = nullptr, *CartonRG = nullptr, *cadreRG = nullptr;
  QCheckBox* CadreColorweaveCB = nullptr;
  TPrefRadioGroup* ShowWeaveRepeatCB = nullptr;
  QSpinBox* LigneEdit = nullptr;
  QCheckBox *FilColorCB = nullptr, *EditTypeCB = nullptr, *SameVarCB = nullptr, *shinycb = nullptr;
  QCheckBox *MultipleCB = nullptr, *YarnUsedCB = nullptr, *MultipleOurdCB = nullptr, *ImpairCB = nullptr,
            *ShaftnotUsedCB = nullptr, *MultipleLisCB = nullptr;
  QSpinBox* WeftLimitEdit = nullptr;
  std::array<TPrefColourBox*, PrefHookColourCount> HookColourBoxes{};
  QCheckBox* plainWeavingCB = nullptr;
  TPrefRadioGroup* ShadedRG = nullptr;
  TPrefFolderEdit* CodeHarnaisEdit = nullptr;
  QCheckBox *ActiveWindowsCB = nullptr, *cbLookup = nullptr;
  QComboBox* CoreCB = nullptr;
  QCheckBox* RaizedCB = nullptr;
  QSpinBox* RandomRaisingEdit = nullptr;
  QCheckBox *RubanCB = nullptr, *CrantageCB = nullptr;
  QSpinBox *MappingEdit = nullptr, *YarnSizeEdit = nullptr, *YarnVariationEdit = nullptr;
  TPrefRadioGroup* SimulationMethodeRG = nullptr;
  QSpinBox *DisplayResolutionEdit = nullptr, *PrinterResolutionEdit = nullptr;
  QCheckBox *OptimizedDPICB = nullptr, *PreciseDensityCB = nullptr, *YarnFMCB = nullptr, *CompressYarnCB = nullptr,
            *UseFileMappingCB = nullptr, *MemoryLimitCb = nullptr;
  QSpinBox *MemoryLimitEdit = nullptr, *ReliefBoucleEdit = nullptr, *FRCacheEdit = nullptr;
  QCheckBox *percentCB = nullptr, *color2D = nullptr, *antimoirrageCB = nullptr, *ZQSpoolCB = nullptr,
            *PermanentMemoryCheckCB = nullptr, *ServerCB = nullptr, *CompoEcrueCB = nullptr;
  std::array<TPrefFolderEdit*, 4> JacquardFolders{};  // DEImage, DEMEC, DELisage, DEColletage
  std::array<TPrefRadioGroup*, PrefUnitCount> UnitGroups{};  // UnitDensiteRG .. UniPoidsMatRG

private:
  void BuildPages();
  TSettingsFile OpenFile() const;

  std::string fileName_;
  TSettingsFolders folders_;
  TDMSettings& running_;
  TFabricDocument* fabric_;
  QTabWidget* pages_ = nullptr;
  TPrefValues loaded_;  // kept for values a control cannot show
  bool closed_ = false;
};

// Attaches "ActPref": closes the application menu, then shows a fresh dialog.
void AttachPreferencesCommand(TMainForm& form, TDM& dm);
