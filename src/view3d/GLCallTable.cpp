#include "view3d/GLCallTable.h"

namespace {
TGLCallTable* installedTable = nullptr;
}

TGLCallTable* GLCalls() { return installedTable; }
bool GLCallTableReady() { return installedTable != nullptr; }
void SetGLCallTable(TGLCallTable* table) { installedTable = table; }

void CopyRgbaToBitmap(const std::uint8_t* rgba, int width, int height, TGLBitmap& bitmap) {
  if (bitmap.BytesPerPixel != 3 && bitmap.BytesPerPixel != 4) return;
  const int bpp = bitmap.BytesPerPixel;
  const std::uint8_t* s = rgba;
  for (int y = height - 1; y >= 0; --y) {
    std::uint8_t* d = bitmap.Row(y);
    for (int x = 0; x < width; ++x, s += 4, d += bpp) {
      d[0] = s[2];
      d[1] = s[1];
      d[2] = s[0];
      if (bpp == 4) d[3] = s[3];
    }
  }
}

void CopyRgbToBitmap(const std::uint8_t* rgb, int width, int height, TGLBitmap& bitmap) {
  if (bitmap.BytesPerPixel != 3) return;
  const std::uint8_t* s = rgb;
  for (int y = height - 1; y >= 0; --y) {
    std::uint8_t* d = bitmap.Row(y);
    for (int x = 0; x < width; ++x, s += 3, d += 3) {
      d[0] = s[2];
      d[1] = s[1];
      d[2] = s[0];
    }
  }
}

T3DRenderingContext*& CurrentRenderingContext() {
  static T3DRenderingContext* current = nullptr;
  return current;
}

void T3DRenderingContext::BecomeCurrent() { CurrentRenderingContext() = this; }
void T3DRenderingContext::ForgetIfCurrent() {
  if (CurrentRenderingContext() == this) CurrentRenderingContext() = nullptr;
}

bool PresentCurrentContext() {
  T3DRenderingContext* c = CurrentRenderingContext();
  if (!c) return false;
  c->Present();
  return true;
}
