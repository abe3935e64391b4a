// The technical data form ("Données Techniques"): reed, widths, ends and
// selvedges, densities per density index, beams, lengths, names, texts,
// comments and production costs of the open fabric, shown in the user's
// units. The derived figures follow while the user types; OK writes the rest
// back in a fixed order. Its layout can be rearranged at run time (Ctrl+F10)
// and six name fields remember what was typed in them.
#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QRect>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/PickList.h"
#include "catalogue/TechnicalData.h"
#include "settings/SettingsFolders.h"

class QAction;
class QDateEdit;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTableWidget;
class QToolButton;
class TDM;
class TFormDesigner;
class TFormTranslator;
class TMainWindow;
class TUnitSpinEdit;

// A line edit that completes from its pick list while the user types and
// adds what was typed to the list when the user leaves it.
class TLookupEdit : public QLineEdit {
  Q_OBJECT
public:
  explicit TLookupEdit(QWidget* parent = nullptr);
  // Without a list the edit is a plain one.
  TPickList* List = nullptr;

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

private:
  void Complete(const QString& text);
  bool deleting_ = false;
};

// An edit with its caption above it, moved and sized as one control.
class TLabeledEdit : public QWidget {
  Q_OBJECT
public:
  explicit TLabeledEdit(QWidget* parent = nullptr);
  QLabel* EditLabel;
  QLineEdit* Edit;

protected:
  void resizeEvent(QResizeEvent*) override;
};

class TDataForm : public QDialog {
  Q_OBJECT
public:
  TDataForm(TDM& dm, TSettingsFolders folders, QWidget* parent = nullptr);
  ~TDataForm() override;

  // Controls, by the names the layout file keeps.
  TUnitSpinEdit *ED_DentsCm, *ED_DentsCmFini, *Ed_Largeur_au_peigne, *ED_LaizeEcrue, *Ed_LaizeFinie;
  TUnitSpinEdit *Ed_separateur, *Ed_NbFilsChaine, *Ed_Fils, *Ed_FilsFini, *Ed_PiquageLisieres;
  TUnitSpinEdit *Ed_LisiereGauche, *Ed_LisiereDroite, *Ed_duites, *Ed_duitesFini, *RetraitEdit;
  TUnitSpinEdit *Ed_DechetTrame, *Longfinie;
  // The grids' in-place editors.
  TUnitSpinEdit *ReductionSpinEdit, *PertesSpinEdit, *RouleauSpinEdit, *PSpinEdit;
  QPushButton* suiButton1;
  QTableWidget *DensiteGrid, *RouleauGrid;
  TLookupEdit *EditArmure, *EditDessin, *RentrageNameEdit, *QualiteEdit, *FinitionEdit, *ClientEdit;
  QLineEdit* CartonNameEdit;
  QDateEdit* LivraisonEdit;
  std::array<TLabeledEdit*, ArticleTextCount> Texts{};
  QPlainTextEdit *OurdissageMemo, *RentrageMemo, *TissageMemo, *FinitionMemo;
  QGroupBox* CostsBox;
  // Coefficient and amount: warping, drafting, weaving, visiting, dying, finishing.
  std::array<TUnitSpinEdit*, 6> CostCoeffs{}, CostAmounts{};
  QLabel *Label1, *Label2, *Label3, *Label5, *Label6, *Label14, *Label41, *Label42;
  QPushButton *OKBtn, *CancelBtn, *dxButton1, *SetupBtn;
  QToolButton *TntBitBtn1, *TntBitBtn2;
  QAction *ActEntretien, *ActBarCode, *ActSetup;
  TFormDesigner* FD;

  std::array<long double, DataFormIndices> WorkDensities{}, WorkBeamLengths{}, WorkBeamLosses{};
  int EditedDensityRow = 0, EditedBeamColumn = 0;

  // The live rules.
  void ED_DentsCmChange();
  void Ed_NBFilsChaineChange();
  void ED_LaizeEcrueChange();
  void Ed_LaizeFinieChange();
  void RetraitEditChange();
  void Ed_duitesExit();
  void DensiteGridCellsChanged();
  void RecomputeBeamLengths();
  long double FinishedWeftDensity(int index) const;
  long double MeanFinishedWeftDensity() const;

  void suiButton1Click();
  void dxButton1Click();
  void OKBtnClick();
  void ActEntretienExecute();
  void ActBarCodeExecute();
  void ActSetupExecute();
  void LoadLayout();
  void SaveLayout();
  // The controls stand on this page, the size the layout keeps; the window
  // shows it whole where the screen has room, and scrolls it where not.
  QWidget* Page() const { return page_; }
  QSize PageSize() const { return page_->minimumSize(); }
  void SetPageSize(QSize size);

  // The form's grid cells as texts (column, row).
  QString Cell(QTableWidget* grid, int column, int row) const;
  void SetCell(QTableWidget* grid, int column, int row, const QString& text);
  // A grid cell edited as the user would: the editor takes the text, then gives it back.
  void EditCell(QTableWidget* grid, int column, int row, const QString& text);

  std::array<TPickList, 6> PickLists;

protected:
  void showEvent(QShowEvent* event) override;

private:
  void BuildControls();
  void FormCreate();
  void FillBeamGrid();
  void ApplyGridCaptions();
  void ApplyUnitCaptions();
  void Tr(const std::string& key, const char* french, std::function<void(const QString&)> set);
  // Widens the captions that their language makes longer than their place.
  void FitCaptions();
  void SavePickLists();
  char DecimalSeparator() const;
  std::optional<long double> CellNumber(QTableWidget* grid, int column, int row) const;
  // What the edit's text says in base units (the text the user typed last).
  long double ValueOf(const TUnitSpinEdit* edit) const;

  TDM& dm_;
  TSettingsFolders folders_;
  QScrollArea* scroll_ = nullptr;
  QWidget* page_ = nullptr;
  bool lookup_ = false;
  // The controls stand where a layout file put them.
  bool layoutFromFile_ = false;
  bool movedByHand_ = false;
  std::vector<std::pair<QPointer<QWidget>, QRect>> builtPlaces_;
  std::unique_ptr<TFormTranslator> translator_;
  int retraitDepth_ = 0;
  int shown_ = 0;
};

// The form while it is open.
extern QPointer<TDataForm> DataForm;
// Runs the form and the dialogs it opens modally; tests replace it.
std::function<int(QDialog&)>& DataFormDialogRunner();
// The repeat sizes dialog as the form opens it; true on OK.
std::function<bool(TDM&, QWidget*)>& DataFormRepeatDialog();

// ActData.
void AttachDataFormCommands(TMainWindow& form, TDM& dm);
