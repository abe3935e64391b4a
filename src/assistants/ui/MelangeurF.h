// "Melangeur Weft": for each of the 16 weft colours, the weft colours the
// loom feeds in its place. Edits go straight into the document's mixer
// picture; "OK" keeps them and "Annuler" gives the opened mixer back.
#pragma once

#include <memory>

#include <QDialog>
#include <QWidget>

class TDM;
class TZBitmap;

// The mixer picture at 20 x 20 pixels a cell, with its grid and letters;
// left click places the chosen colour, right click empties.
class TMelangeurView : public QWidget {
  Q_OBJECT
public:
  TMelangeurView(TDM& dm, QWidget* parent = nullptr);
  static constexpr int Scale = 20;
  int Colour = 0;  // the palette's foreground index
  void Click(int x, int y, Qt::MouseButton button);

protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;

private:
  TDM& dm_;
};

// The 16 weft colours; a click chooses the one to place.
class TMelangeurColours : public QWidget {
  Q_OBJECT
public:
  TMelangeurColours(TDM& dm, TMelangeurView& view, QWidget* parent = nullptr);

protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;

private:
  TDM& dm_;
  TMelangeurView& view_;
};

class TMelangeurForm : public QDialog {
  Q_OBJECT
public:
  explicit TMelangeurForm(TDM& dm, QWidget* parent = nullptr);
  TMelangeurView* Z;
  TMelangeurColours* ColorGrid1;
  void ResetBtnClick();
  void SaveBtnClick();
  void OpenBtnClick();

  void reject() override;

private:
  TDM& dm_;
  // What "Annuler" gives back: the mixer and the fabric's changed mark as opened.
  std::shared_ptr<TZBitmap> opened_;
  bool openedModified_ = false;
};
