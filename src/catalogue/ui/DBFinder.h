// Two data-aware controls that find a record of a table from what the user
// types (the finder edit) or picks (the finder combo, filled with the values
// of a field). Finders on one parent with one non-zero group index search
// together on their fields. When the table moves by other means each finder
// shows the current record's value.
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <functional>
#include <string>
#include <vector>

#include "platform/Errors.h"

class TDataSet;

class EDBFinderError : public EWeaveError {
public:
  using EWeaveError::EWeaveError;
};

enum class TFinderFilterMode { ApplyFilter, IgnoreFilter, RemoveFilter };

struct TDBFinderInfo {
  std::string DataField;
  unsigned GroupIndex = 0;
  bool IsFinder = false;
  int TabOrder = 0;
  std::string Text;
};

// The finder information of any control; the flag is set only for the two finder classes.
TDBFinderInfo GetFinderInfo(QWidget* control);
// An edit gets an empty text, a combo no selection; any other control throws "Unknown DBFinder type".
void ClearFinder(QWidget* control);

// The part both finders share: the table, the field, the group and the events.
struct TDBFinderSettings {
  std::string DataField;
  unsigned GroupIndex = 0;
  bool AutoClear = false;
  bool EnterAsTab = false;
  TFinderFilterMode FilterMode = TFinderFilterMode::IgnoreFilter;
  bool LocateCaseInsensitive = true;
  bool LocatePartialKey = true;
  std::function<void()> OnFound, OnNotFound, OnFoundElsewhere;
};

class TDBFinderEdit : public QLineEdit {
  Q_OBJECT
public:
  explicit TDBFinderEdit(QWidget* parent = nullptr);
  ~TDBFinderEdit() override;
  void SetDataSet(TDataSet* table);
  TDataSet* DataSet() const { return table_; }
  TDBFinderSettings S;
  bool IncrementalSearch = true;
  bool MustFind = false;

  void ClearFollowingFinders();
  bool FindRecord();
  void DataChange();
  bool Found() const { return found_; }

protected:
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

private:
  TDataSet* table_ = nullptr;
  int watcher_ = 0;
  bool found_ = false;
  bool ownChange_ = false;
};

class TDBFinderCombo : public QComboBox {
  Q_OBJECT
public:
  explicit TDBFinderCombo(QWidget* parent = nullptr);
  ~TDBFinderCombo() override;
  void SetDataSet(TDataSet* table);
  TDataSet* DataSet() const { return table_; }
  TDBFinderSettings S;
  // Setting a display field puts the group index to 0.
  void SetDisplayField(const std::string& field);
  const std::string& DisplayField() const { return displayField_; }
  // Above 0 while a display field is set, the user is asked whether to empty it.
  void SetGroupIndex(unsigned index);
  std::function<void()> OnPopulate, OnChange;

  void Populate();
  void ClearFollowingFinders();
  bool FindRecord();
  void DataChange();
  const std::vector<std::string>& Keys() const { return keys_; }

protected:
  void keyPressEvent(QKeyEvent* e) override;

private:
  TDataSet* table_ = nullptr;
  int watcher_ = 0;
  std::string displayField_;
  std::vector<std::string> keys_;
  bool filling_ = false;
};
