// The modeless property dialog of a marker layer: its objects with type, node
// count, smoothness and angle; the nodes of the chosen object; and the
// layer's drawing settings as keys and values. Changes apply at once; Cancel
// assigns the layer back from the copy taken when the dialog was activated.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>

#include "imaging/zview/ZMarkerLayer.h"

class QPushButton;
class QTableWidget;

class TfrmGraphProperties : public QDialog, public IZMarkerPropertiesForm {
public:
  // Rows of the value list (row 0 holds the captions).
  enum TValueRow { vrLineWidth = 1, vrLineColor, vrLineStyle, vrActiveColor, vrShowNumbers, vrShowNodes,
                   vrMarkerStyle, vrMarkerSize, vrSmoothness, vrZOrder, vrCount };

  explicit TfrmGraphProperties(QWidget* parent = nullptr);
  ~TfrmGraphProperties() override;

  // The layer shown; it learns of the dialog and is told when the dialog goes.
  void SetSubject(TCustomMarkerLayer* layer);
  TCustomMarkerLayer* Subject() const { return subject_; }
  TZMarkerLayer& Backup() { return *backup_; }

  // Takes the copy Cancel returns to and shows the layer's values.
  void Activate();
  void FillGrids() override;
  void SubjectDestroyed() override;
  // Row r of the object grid chosen: 0 is the caption row.
  void SelectObjectRow(int row);
  // The value of a row as text; setting it applies it as the user's edit.
  QString Value(int row) const;
  void SetValue(int row, const QString& text);
  // The "..." button of the colour rows.
  void EditButtonClick(int row);
  // The chosen object's own colour (double click or "Color").
  void ChangeObjectColor();
  void Cancel();

  QTableWidget* ObjectGrid() const { return objects_; }
  QTableWidget* NodeGrid() const { return nodes_; }
  QTableWidget* ValueList() const { return values_; }
  QPushButton* ColorButton() const { return colorButton_; }
  QPushButton* OkButton() const { return okButton_; }
  QPushButton* CancelButton() const { return cancelButton_; }
  // The colour dialog: false when the user cancels. Tests put their own.
  std::function<bool(TColor& color)> ChooseColor;

protected:
  bool event(QEvent* e) override;
  void showEvent(QShowEvent* e) override;

private:
  void ValueChanged(int row);
  void SetValueText(int row, const QString& text);
  void RepaintHosts();

  TCustomMarkerLayer* subject_ = nullptr;
  std::unique_ptr<TZMarkerLayer> backup_;
  bool updating_ = false;
  QTableWidget* objects_;
  QTableWidget* nodes_;
  QTableWidget* values_;
  QPushButton* okButton_;
  QPushButton* cancelButton_;
  QPushButton* colorButton_;
};

// Makes the layers' "Properties" command open the dialog.
void InstallMarkerProperties();
