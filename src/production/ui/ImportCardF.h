// The card import window "Importation de cartons": a card read from a JC3
// or JC4 floppy, a card file, the JC5/JC6 controller or the serial card
// reader, shown first pick at the bottom, then written into the fabric's
// weave straight or through a chosen machine configuration. One window,
// not modal, freed when closed.
#pragma once

#include <QDialog>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "production/CardImport.h"

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTableWidget;
class TDM;
class TMainWindow;
class TZDataBitMap;
class TZImageBox;

// The serial card reader: reads `picks` picks into card and answers the
// link's result (0 read; another value is shown as the error number), or
// nullopt while no reader link is installed. lights are the form's three
// port status lights; progress advances the form's progress bar by one.
struct TCardReaderRequest {
  QWidget* Parent = nullptr;
  int Picks = 100;
  std::array<QLabel*, 3> Lights{};
  std::function<void()> Progress;
};
using TCardReaderSource = std::function<std::optional<int>(const TCardReaderRequest& request, TCardBits& card)>;
void InstallCardReaderSource(TCardReaderSource source);

class TImportCardFrom : public QDialog {
  Q_OBJECT
public:
  TImportCardFrom(TMainWindow& form, TDM& dm, QWidget* parent = nullptr);
  ~TImportCardFrom() override;

  // The buttons' commands, each guarded.
  void ReadFloppyList();
  void ReadFloppyCardLine();
  void ReadCardFile(const std::string& fileName);
  void ReadFileButton();
  void GetControllerList();
  void OpenControllerCard();
  void ReadFromCardReader();
  void ImportCard();
  void Deselect();
  void ShowJC6Images();

  const TImportedCard& Card() const { return card_; }
  // The card picture as shown: 8 bits, 0 raised, the first pick at the bottom.
  TZDataBitMap* Picture() const { return picture_.get(); }
  TBinaryLattage& Lattage() { return lattage_; }
  void SetCard(TImportedCard card);

private:
  QWidget* BuildSources();
  QWidget* BuildCardTab();
  QWidget* BuildLattageTab();
  void ShowCard();
  void ShowLattage();
  void FillColletageList();
  void SetLattageVisible(bool on);
  void SetZonesVisible(bool on);

  TMainWindow& form_;
  TDM& dm_;
  TImportedCard card_;
  std::unique_ptr<TZDataBitMap> picture_;
  TBinaryLattage lattage_;
  bool firstImport_ = true;
  QString cardCaption_;

  QComboBox* drive_ = nullptr;
  QListWidget* floppyList_ = nullptr;
  QPushButton* readFloppyCard_ = nullptr;
  QLineEdit* address_ = nullptr;
  QListWidget* controllerList_ = nullptr;
  QAction* actGetList_ = nullptr;
  QAction* actOpen_ = nullptr;
  QAction* actShowImage_ = nullptr;
  std::array<QLabel*, 3> lights_{};
  QListWidget* colletage_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  QWidget* lattageTab_ = nullptr;
  QCheckBox* useLattage_ = nullptr;
  QTableWidget* lattageGrid_ = nullptr;
  QGroupBox* cardBox_ = nullptr;
  TZImageBox* box_ = nullptr;
  QLabel* sizeLabel_ = nullptr;
  QLabel* hookLabel_ = nullptr;
  QTableWidget* zones_ = nullptr;
};

// The pictures a JC6 card carries, as thumbnails; a double click shows one.
class TJC6ImageForm : public QDialog {
  Q_OBJECT
public:
  explicit TJC6ImageForm(QWidget* parent = nullptr);
  void SetPictures(const std::vector<TBytes>& pictures, const std::string& cardName);
  QListWidget* Thumbnails() const { return thumbs_; }
  void ShowPicture(int index);
  QLabel* PictureBox() const { return picture_; }

private:
  std::vector<TBytes> pictures_;
  QListWidget* thumbs_ = nullptr;
  QLabel* picture_ = nullptr;
};
