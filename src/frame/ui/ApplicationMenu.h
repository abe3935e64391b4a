// The application menu that the round button opens: the file commands in a
// left column (some with sub-menus), the panel "Ouvrir un document de type"
// on the right, and the buttons Quitter, Update and Préférences at the bottom.
#pragma once

#include <QFrame>
#include <functional>
#include <vector>

class QToolButton;
class TMainActions;
class TRibbon;

class TApplicationMenu : public QFrame {
  Q_OBJECT
public:
  TApplicationMenu(TMainActions& actions, TRibbon* ribbon);
  void PopUpBelow(QWidget* anchor);
  QList<QToolButton*> Buttons() const { return findChildren<QToolButton*>(); }
  // The texts the menu holds itself (the actions' follow them): text(key,
  // own text) gives each one's text in the active language.
  using TTextOf = std::function<QString(const QString& key, const QString& formText)>;
  void Retranslate(const TTextOf& text);

private:
  QToolButton* AddButton(QWidget* parent, QAction* action, const QString& note = {});

  struct TOwnText {
    QString Key;
    QString FormText;
    std::function<void(const QString&)> Set;
  };
  std::vector<TOwnText> texts_;
};
