// A bar of ten buttons that moves through the records of a table and edits
// it: first, prior, next, last, insert, delete, edit, post, cancel and
// refresh. The buttons follow the table's position and state.
#pragma once

#include <QFrame>
#include <QStringList>
#include <array>
#include <functional>
#include <vector>

class QToolButton;
class TDataSet;

enum TNavigateBtn { nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh };
inline constexpr int NavButtonCount = 10;

// The widths of n visible buttons in a bar of the given width: width div n
// each, the spare pixels one each to buttons spread from the middle.
std::vector<int> NavigatorButtonWidths(int width, int n);

class TZQNavigator : public QFrame {
  Q_OBJECT
public:
  explicit TZQNavigator(QWidget* parent = nullptr);
  ~TZQNavigator() override;

  void SetDataSet(TDataSet* table);
  TDataSet* DataSet() const { return table_; }
  void SetVisibleButtons(std::vector<TNavigateBtn> buttons);
  bool IsButtonVisible(int index) const { return visible_[std::size_t(index)]; }
  // One line per button in button order; an empty line keeps the default hint.
  void SetHints(const QStringList& hints);
  const QStringList& Hints() const { return hints_; }
  static const std::array<QString, NavButtonCount>& DefaultHints();
  bool ConfirmDelete = true;
  // A bar in a layout fills its width; one that is not is cut to a multiple
  // of the visible button count.
  bool Aligned = false;
  std::function<void(TNavigateBtn)> BeforeAction;
  std::function<void(TNavigateBtn)> OnClick;

  void BtnClick(int index);
  QToolButton* Button(int index) const { return buttons_[std::size_t(index)]; }
  int FocusedButton() const { return focused_; }
  // The buttons' enabling from the table's position and state.
  void UpdateButtons();

protected:
  void resizeEvent(QResizeEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void changeEvent(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

private:
  void LayoutButtons();
  void ApplyHints();
  int VisibleCount() const;
  TDataSet* table_ = nullptr;
  int watcher_ = 0;
  std::array<QToolButton*, NavButtonCount> buttons_{};
  std::array<bool, NavButtonCount> visible_{};
  QStringList hints_;
  int focused_ = 0;
  int languageListener_ = 0;
};
