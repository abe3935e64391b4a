/*
 * Maps hook numbers to cells of the harness picture and back, then paints the picture.
 * StaubliTieUpHookAt and StaubliTieUpCellOf are inverses and must change together: hook 200 lies
 * in block 1, column 5, row 8, so at x 14, y 26, and that cell gives 200 again.
 */
#include "production/StaubliTieUp.h"

#include "production/JacquardMachine.h"

int StaubliTieUpBlocks(int hooks) { return hooks <= 0 ? 0 : (hooks + 127) / 128; }
int StaubliTieUpWidth(int hooks) { return StaubliTieUpBlocks(hooks) * 9 + 1; }

int StaubliTieUpHookAt(int x, int y) {
  if (x <= 0 || y <= 0 || y >= TieUpHeight || x % 9 == 0 || y % 3 == 0) return -1;
  const int b = x / 9, c = x % 9, r = y / 3, a = y % 3;
  // Odd columns hold their hook in the lower cell of a row pair, even ones in the upper.
  if ((c % 2 == 1) != (a == 2)) return -1;
  return b * 128 + (c - 1) * 16 + r;
}

void StaubliTieUpCellOf(int hook, int& x, int& y) {
  const int b = hook / 128, c = (hook % 128) / 16 + 1, r = hook % 16;
  x = b * 9 + c;
  y = r * 3 + (c % 2 == 1 ? 2 : 1);
}

TStaubliTieUp BuildStaubliTieUp(const TJacquardMachine& m) {
  TStaubliTieUp t;
  t.Width = StaubliTieUpWidth(m.TotalHooks());
  t.Pixels.assign(std::size_t(t.Width) * std::size_t(t.Height), TieUpBackground);
  for (int y = 0; y < t.Height; ++y)
    for (int x = 0; x < t.Width; ++x) {
      std::uint8_t v = x % 9 == 0 || y % 3 == 0 ? TieUpGridLine : 0;
      const int hook = StaubliTieUpHookAt(x, y);
      // The cell lookup knows nothing of the hook count, so the cells of a partial last block past
      // the table must be stopped here before HookTypes is indexed.
      if (hook >= 0 && hook < m.TotalHooks()) v = std::uint8_t(HookColourIndex(m.HookTypes[std::size_t(hook)]) % 10);
      t.Pixels[std::size_t(y) * std::size_t(t.Width) + std::size_t(x)] = v;
    }
  return t;
}
