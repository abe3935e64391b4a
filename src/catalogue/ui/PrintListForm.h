// The window of a list of prints, which the several-fabrics list and the
// batch print share: the fabrics' thumbnails, the colourways of the chosen
// fabric to tick, the list below them shown flat or grouped by fabric, and
// the actions both windows have. Each window adds its own left pane, its
// toolbar and what its list holds.
#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>
#include <initializer_list>
#include <string>

class QAction;
class QListWidget;
class QTreeWidget;
class QVBoxLayout;
class TDM;
class TXPThumbsView;

class TPrintListForm : public QWidget {
public:
  // form: the translation table of the captions; none, the captions as written.
  TPrintListForm(TDM& dm, QWidget* parent, const char* form);

  TXPThumbsView* thumbs = nullptr;
  QListWidget* VarianteList = nullptr;
  QTreeWidget* Recap = nullptr;
  QAction *ActAddMatrix, *ActPrint, *ActClear, *ActSave, *ActOpen, *ActGroup, *ActUngroup, *ActContract, *ActExpand,
      *ActSelectAllColorways, *ActDeselectAllColorways;

  // The fabric whose colourways are listed (a thumbnail click).
  void ChooseFabric(const std::string& fabricFile);
  void Group(bool grouped);
  bool Grouped() const { return grouped_; }

  virtual void AddMatrix() = 0;
  virtual void Print() = 0;
  virtual bool Clear() = 0;  // false when the user declined
  virtual void Save() = 0;
  virtual void Open() = 0;
  virtual void UpdateActions() = 0;

protected:
  using TActionRows = std::initializer_list<std::initializer_list<QAction*>>;
  QString Caption(const char* key, const char* french) const;
  QAction* NewAction(const char* name, const char* caption, std::function<void()> slot);
  // The actions of every list; the list files' captions differ.
  void NewListActions(const char* saveCaption, const char* openCaption);
  // The colourways with their toolbars, then the list with its headers and toolbars.
  void BuildLists(QWidget* side, QVBoxLayout* layout, TActionRows colourwayBars, const QStringList& headers,
                  TActionRows listBars);
  virtual QString ColourwayText(int colourway) const = 0;
  virtual void Rebuild() = 0;
  bool AnyColourwayTicked() const;
  // What every list enables alike, from whether it holds prints.
  void UpdateListActions(bool hasPrints);

  TDM& dm_;
  std::string fabric_;
  bool grouped_ = false;

private:
  const char* form_;
};

// Creates the window on first use, else brings it to the front.
template <class TForm>
TForm* ShowPrintListForm(TForm*& shown, QWidget* mainWindow, TDM& dm) {
  if (!shown) {
    shown = new TForm(dm, mainWindow);
    shown->show();
  }
  shown->raise();
  shown->activateWindow();
  return shown;
}
