// The full repeat view ("Vue du rapport entier"): the simulation of a whole
// repeat, which can be far larger than memory allows as a bitmap. The
// renderer writes it into strip files; the view encodes each into a JPEG in
// memory, 16 rows at a time, deletes the file, and decodes only the visible
// part at the zoom. Ctrl-click zooms in, Alt-click out: divisors 1 to 8 from
// the first picture, 16 to 128 from the second, 16 times smaller one.
#pragma once

#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "imaging/zview/ZControl.h"
#include "imaging/zview/ZScrollWindow.h"
#include "imaging/zview/ui/ZScrollBox.h"

class TFormTranslator;
class TFullRepeatView;

// The one view of the window: as large as the picture at the zoom, it
// decodes into the window's back buffer only the part being painted.
class TFullRepeatImage : public TZControl {
public:
  explicit TFullRepeatImage(TFullRepeatView& box) : box_(box) {}
  void Paint() override;

private:
  TFullRepeatView& box_;
};

class TFullRepeatWindow : public TZScrollWindow {
public:
  explicit TFullRepeatWindow(TFullRepeatView& box);
  ~TFullRepeatWindow() override;
  TFullRepeatImage& Image() { return *image_; }

private:
  std::unique_ptr<TFullRepeatImage> image_;
};

class TFullRepeatView : public TZScrollBox {
public:
  explicit TFullRepeatView(QWidget* parent = nullptr);
  ~TFullRepeatView() override;

  // The JPEG and whether it may be painted, per picture.
  std::vector<std::uint8_t> Jpeg[2];
  bool Ready[2] = {false, false};
  int Divisor = 1;
  int MaxDivisor = 8;

  // Sets the virtual size to the picture at the divisor and repaints.
  void ApplyDivisor();
  // The click of the form: Ctrl halves the divisor, Alt doubles it.
  void Click(Qt::KeyboardModifiers modifiers);
  // The picture's size at the divisor (the view covers at least the window).
  QSize VirtualSize() const { return picture_; }
  TFullRepeatImage& Image() { return static_cast<TFullRepeatWindow&>(Window()).Image(); }

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void FitImage();
  QSize picture_;
};

class TFullRepeatForm : public QWidget {
public:
  explicit TFullRepeatForm(QWidget* parent = nullptr);
  ~TFullRepeatForm() override;

  // Mode 100 (quality 80) or 101 (70): the full-size picture. The file is
  // deleted in every case; false when it could not be read.
  bool LoadRepeatImageFile(const std::string& fileName, int renderMode);
  // Mode 101: the small picture (quality 90), without resizing the view.
  bool LoadSecondRepeatImageFile(const std::string& fileName);

  TFullRepeatView& View() { return *view_; }
  // Why the last load failed.
  const std::string& LoadError() const { return error_; }

private:
  bool Load(const std::string& fileName, int picture, int quality);
  TFullRepeatView* view_;
  std::string error_;
  std::unique_ptr<TFormTranslator> translator_;
};

// The one open full repeat view, or null; cleared when it closes.
inline TFullRepeatForm* FullRepeatForm = nullptr;

// Encodes a 32-bit strip file (sizes checked against its header before
// anything is allocated) into a JPEG; throws EFileError.
std::vector<std::uint8_t> EncodeRepeatStripFile(const std::string& fileName, int quality);
