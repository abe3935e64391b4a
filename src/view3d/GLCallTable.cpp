/*
 * Keeps two process-wide pointers, the GL call table and the rendering context made current last,
 * and owns neither. Drawing code fetches the table through GLCalls and gets null until one is
 * installed. PresentCurrentContext presents the context that the pointer names.
 */
#include "view3d/GLCallTable.h"

#include <cstring>

namespace {
TGLCallTable* installedTable = nullptr;
}

TGLCallTable* GLCalls() { return installedTable; }
bool GLCallTableReady() { return installedTable != nullptr; }
void SetGLCallTable(TGLCallTable* table) { installedTable = table; }

// Swaps rows from the outside in through one spare row: of five rows, 0 and 4 change places, then
// 1 and 3.
void FlipRows(std::uint8_t* pixels, std::size_t rowBytes, int height) {
  std::vector<std::uint8_t> row(rowBytes);
  for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
    std::uint8_t* t = pixels + std::size_t(top) * rowBytes;
    std::uint8_t* b = pixels + std::size_t(bottom) * rowBytes;
    std::memcpy(row.data(), t, rowBytes);
    std::memcpy(t, b, rowBytes);
    std::memcpy(b, row.data(), rowBytes);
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
