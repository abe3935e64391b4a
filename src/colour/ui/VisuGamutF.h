// The gamut view: a colour profile's solid in CIELAB space, which the user
// turns and zooms, with a comparison profile's solid over it, the points of
// a colour list and two markers (a colour and its reproduction).
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include <memory>
#include <string>

#include "colour/GamutScene.h"

class QAction;
class QComboBox;
class QLabel;
class QSlider;
class TCMProfile;
class TGamutSceneView;

class TVisuGamutForm : public QDialog {
  Q_OBJECT
public:
  explicit TVisuGamutForm(QWidget* parent = nullptr);
  ~TVisuGamutForm() override;

  // What the colour picker's profile button does: the open view or a new
  // one, the profile, the colour as the green marker and the colour as the
  // profile reproduces it as the red one. The caller shows it modally.
  static TVisuGamutForm& OpenForColour(TCMProfile* profile, float L, float a, float b, QWidget* parent = nullptr);

  // The profile is its owner's; its converters are selected again.
  void SetProfile(TCMProfile* profile);
  void ShowMarker1(float L, float a, float b);
  void ShowMarker2(float L, float a, float b);

  // Loads the comparison profile from a file; the one shown stays when the
  // file is missing or refused. True when loaded.
  bool LoadCompareProfile(const std::string& fileName);
  // Shows the list's colours as points; a file that is not a list shows none.
  bool LoadColourList(const std::string& fileName);

  TCMProfile* CurrentProfile() const { return currentProfile_; }
  const TCMProfile* CompareProfile() const { return compareProfile_.get(); }
  float Opacity1() const { return opacity1_; }
  float Opacity2() const { return opacity2_; }
  int LibraryCount() const { return scene_.LibraryCount(); }
  TGamutScene& Scene() { return scene_; }
  // The 3D viewer, or a notice in its place where OpenGL is missing.
  QWidget& Viewer() { return *viewer_; }
  TGamutSceneView* GLViewer() const { return glViewer_; }
  TGamutMouse& Mouse() { return mouse_; }
  // The form's translation language, taken from GamutViewLanguage at creation.
  int Language() const { return language_; }
  // Where the comparison profile dialog opens: the installed profiles.
  static std::string ProfilesFolder();

protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  std::string Text(const char* key, const char* french) const;
  void BuildCompareSolid();
  void OpenCompareProfile();
  void OpenColourList();
  void Tick();
  void FillBackColours();
  void Redraw();

  TGamutScene scene_;
  TCMProfile* currentProfile_ = nullptr;
  std::shared_ptr<TCMProfile> compareProfile_;
  float opacity1_ = 1.0f, opacity2_ = 1.0f;
  int language_ = 1;

  TGamutMouse mouse_;
  QWidget* viewer_ = nullptr;
  TGamutSceneView* glViewer_ = nullptr;
  QLabel* labeProfCourant_ = nullptr;
  QLabel* labeProfCompar_ = nullptr;
  QSlider* opacite1TB_ = nullptr;
  QSlider* opacite2TB_ = nullptr;
  QComboBox* backColorBox_ = nullptr;
  QAction* actOpen_ = nullptr;
  QAction* actModeFilaire1_ = nullptr;
  QAction* actModeFilaire2_ = nullptr;
  QAction* actRotate_ = nullptr;
  QAction* actOpenCLR_ = nullptr;
  QTimer cadencer_;
  QElapsedTimer clock_;
};

// The open gamut view, or none.
extern TVisuGamutForm* VisuGamutForm;
