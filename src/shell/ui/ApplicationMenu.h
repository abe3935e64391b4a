// The application menu that the round button opens: the file commands in a
// left column (some with sub-menus), the panel "Ouvrir un document de type"
// on the right, and the buttons Quitter, Update and Préférences at the bottom.
#pragma once

#include <QFrame>

class QToolButton;
class TMainActions;
class TRibbon;

class TApplicationMenu : public QFrame {
  Q_OBJECT
public:
  TApplicationMenu(TMainActions& actions, TRibbon* ribbon);
  void PopUpBelow(QWidget* anchor);
  QList<QToolButton*> Buttons() const { return findChildren<QToolButton*>(); }

private:
  QToolButton* AddButton(QWidget* parent, QAction* action, const QString& note = {});
};
