// A window platform of plain numbers for the zoom windows: it records
// invalidations, cursors and the clipboard, and paints on request through
// the window's own paint routine with a canvas that records its calls.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ZViewFakes.h"
#include "imaging/ZDataBitMap.h"
#include "imaging/zview/ZImageWindow.h"


class TFakePlatform : public IZWindowPlatform {
public:
  explicit TFakePlatform(TZScrollWindow& window) : window_(window) { window.SetPlatform(this); }
  ~TFakePlatform() override { window_.SetPlatform(nullptr); }

  int Invalidations = 0, Paints = 0, ScrollStates = 0;
  int CursorId = crDefault;
  std::vector<TRecordingCanvas*> Canvases;
  std::optional<std::vector<std::uint8_t>> ZCopy;
  bool Drops = false;
  // Called for every frame that RefreshNow paints.
  std::function<void()> OnFrame;

  bool HasHandle() override { return true; }
  void Invalidate(const TRect*) override { ++Invalidations; }
  void UpdateNow() override {}
  void ProcessEvents() override {
    PaintAll();
    if (OnFrame) OnFrame();
  }
  int Cursor() override { return CursorId; }
  void SetCursor(int c) override { CursorId = c; }
  void ScrollStateChanged() override { ++ScrollStates; }
  std::unique_ptr<TZCanvas> MakeCanvas(TZBitmap&) override {
    auto c = std::make_unique<TRecordingCanvas>();
    Canvases.push_back(c.get());
    return c;
  }
  void JoinClipboardChain() override {}
  void LeaveClipboardChain() override {}
  void PutBufferOnClipboard(const TZBitmap&) override {}
  bool AskSaveFileName(std::string&) override { return false; }
  bool ClipboardHasZCopy() override { return ZCopy.has_value(); }
  std::optional<std::vector<std::uint8_t>> ClipboardZCopy() override { return ZCopy; }
  void SetClipboardZCopy(const std::vector<std::uint8_t>& b) override { ZCopy = b; }
  void AcceptDrops(bool a) override { Drops = a; }

  void PaintAll() {
    ++Paints;
    window_.PaintControls({0, 0, window_.ClientWidth() - 1, window_.ClientHeight() - 1},
                          [](TZControl&, const TRect&) {});
  }
  TRecordingCanvas* LastCanvas() const { return Canvases.empty() ? nullptr : Canvases.back(); }

private:
  TZScrollWindow& window_;
};

// A ramp picture of 24-bit pixels: blue = x, green = y (mod 256), red constant.
inline std::unique_ptr<TZDataBitMap> MakePicture(int w, int h, std::uint8_t red = 128) {
  auto m = std::make_unique<TZDataBitMap>();
  m->AllocateDataInMemory(w, h, 3, dt24bit, true);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = m->Rows()[static_cast<std::size_t>(y)] + 3 * x;
      p[0] = static_cast<std::uint8_t>(x);
      p[1] = static_cast<std::uint8_t>(y);
      p[2] = red;
    }
  return m;
}

// An image window of the given client size with the fake platform.
struct TBoxFixture {
  TZImageWindow Box;
  TFakePlatform Platform{Box};
  explicit TBoxFixture(int w = 400, int h = 300) { Box.SetClientSize(w, h); }
  TZBitmapControl& View() { return Box.Image(); }
};
