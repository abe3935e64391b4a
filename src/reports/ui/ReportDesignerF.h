// The report designer window: a modal dialog on one ".vrt" template with
// the object palette, the page's bands drawn on a canvas where objects are
// placed, moved and sized with the mouse, the object inspector and the
// data tree of the run's data sets and the weaving functions. The editing
// rules are TReportDesigner's; this window draws them and routes input.
#pragma once

#include <QAction>
#include <QDialog>
#include <QPointer>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "reports/ReportDesigner.h"

class QAction;
class QLabel;
class QScrollArea;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class QFormLayout;
class TDesignCanvas;

struct TReportDesignerSetup {
  TReportDesignKind Kind = TReportDesignKind::Normal;
  // Where Open and Save start.
  std::string Folder;
  // The template to open; empty: a new one.
  std::string FileName;
  std::vector<TDesignDataSet> DataSets;
  bool WeavingFunctions = true;
  // Runs the saved template (a file of the private temporary folder) on the
  // open fabric and shows it, owned by the given window; unset: no preview.
  std::function<void(const std::string& templateFile, QWidget* owner)> Preview;
};

class TReportDesignerForm : public QDialog {
  Q_OBJECT
public:
  explicit TReportDesignerForm(TReportDesignerSetup setup, QWidget* parent = nullptr);
  ~TReportDesignerForm() override;

  TReportDesigner& Designer() { return designer_; }
  const std::string& FileName() const { return fileName_; }
  QAction* Action(const char* name) const;
  TDesignCanvas* Canvas() const { return canvas_; }
  QTreeWidget* DataTree() const { return dataTree_; }
  QTreeWidget* Palette() const { return palette_; }
  QWidget* Inspector() const { return inspector_; }

  // False (told, designer unchanged) when the file is refused.
  bool OpenFile(const std::string& fileName);
  // False (told) when the file could not be written; the old one stays.
  bool SaveTo(const std::string& fileName);
  // Arms the palette's kind: the next click or drag on the canvas places it.
  void ArmInsert(const std::string& kind);
  const std::string& ArmedKind() const { return armed_; }
  // Places a kind in a band, showing its notice; the new object.
  TDesignRef InsertObject(const std::string& kind, int band, TDesignBox box);
  // A text object showing DataSet."Field" where the data tree's field is
  // dropped: the band and its band-relative place.
  TDesignRef InsertDataField(const std::string& dataSet, const std::string& field, int band, double x, double y);
  // The inspector's edit of the selection (objects), or of the band or page
  // shown when nothing is selected; key "#text" is the text.
  void EditProperty(const std::string& key, const std::string& value);
  // The band the canvas last pointed at (insertion of data fields, paste).
  int CurrentBand() const { return currentBand_; }
  void SetCurrentBand(int band, double x = 0, double y = 0);
  // Everything shown follows the model.
  void Refresh();

protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  friend class TDesignCanvas;
  void BuildActions();
  void BuildPalette();
  void BuildDataTree();
  void RebuildInspector();
  void Retranslate();
  void CommitLater(const std::string& key, const std::string& value);
  void UpdateActions();
  void UpdateTitle();
  bool AskSave();
  void OpenCommand();
  bool SaveCommand(bool as);
  void PreviewCommand();
  void DataTreeActivated(QTreeWidgetItem* item);

  TReportDesignerSetup setup_;
  TReportDesigner designer_;
  std::string fileName_;
  std::string armed_;
  int currentBand_ = 0;
  double insertX_ = 0, insertY_ = 0;
  std::map<std::string, QAction*> actions_;
  QToolBar* toolBar_ = nullptr;
  TDesignCanvas* canvas_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QTreeWidget* palette_ = nullptr;
  QTreeWidget* dataTree_ = nullptr;
  QWidget* inspector_ = nullptr;
  QFormLayout* inspectorLayout_ = nullptr;
  QLabel* status_ = nullptr;
  QLabel* inspectorTitle_ = nullptr;
  bool rebuilding_ = false;
  // The actions with their keys and French texts, written again in each language.
  std::vector<std::tuple<QPointer<QAction>, const char*, const char*>> translated_;
  int languageListener_ = 0;
};

// The canvas: the page's bands and objects at one pixel a report unit times
// the zoom, the grid, the selection's handles and the rubber band.
class TDesignCanvas : public QWidget {
  Q_OBJECT
public:
  explicit TDesignCanvas(TReportDesignerForm& form);
  double Zoom = 1.0;
  QSize sizeHint() const override;
  // Canvas units of a widget point and back.
  QPointF ToUnits(QPointF p) const;
  QPointF ToPixels(double x, double y) const;
  // The hint shown while moving or sizing ("12, 40", "120 x 22").
  QString Hint() const { return hint_; }

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

private:
  enum class TMode { None, Move, Size, Rubber, Place, BandSize };
  TReportDesignerForm& form_;
  TMode mode_ = TMode::None;
  TDesignHandle handle_ = TDesignHandle::None;
  QPointF pressUnits_, lastUnits_;
  QString hint_;
};
