// What the "Production" page asks of the hook-table form: resizing its hook
// grid for a new hook count, head count or depth, and repainting it. The
// export dialog is that form; tests put a recording one in its place.
#pragma once

class IHookTableForm {
public:
  virtual ~IHookTableForm() = default;
  // 0 or less: the machine's own value.
  virtual void ResizeHookTableForHooks(int hooks) = 0;
  virtual void ResizeHookTableForHeads(int heads) = 0;
  virtual void ResizeHookTableForDepth(int depth) = 0;
  // The hooks' kinds drawn again into the grid.
  virtual void PaintHookTable() = 0;
  // The whole grid picture again (the hook counter shown or hidden).
  virtual void RepaintHookGrid() = 0;
};
