/*
 * Builds and edits a tree of menu items in which each item owns its children, so removing an item
 * frees everything below it. Pointers from Add and Find are borrowed and last only as long as the
 * item stays in its parent.
 */
#include "imaging/zview/ZMenu.h"

TZMenuItem* TZMenuItem::Add(std::unique_ptr<TZMenuItem> item) {
  items_.push_back(std::move(item));
  return items_.back().get();
}

TZMenuItem* TZMenuItem::AddSeparator() {
  auto item = std::make_unique<TZMenuItem>();
  item->Caption.assign(1, '-');  // (a literal here trips a false warning of GCC 12)
  return Add(std::move(item));
}

// Searches direct children only, by exact caption; the first of several equal captions wins.
TZMenuItem* TZMenuItem::Find(const std::string& caption) const {
  for (const auto& item : items_)
    if (item->Caption == caption) return item.get();
  return nullptr;
}

void TZMenuItem::Delete(int index) {
  // An index out of range is ignored. Later items move down by one.
  if (index >= 0 && index < Count()) items_.erase(items_.begin() + index);
}

void TZMenuItem::Clear() {
  // Depth first, last to first, as the shared menu is emptied.
  while (!items_.empty()) {
    // The child is emptied before it is destroyed.
    items_.back()->Clear();
    items_.pop_back();
  }
}

std::unique_ptr<TZMenuItem> NewMenuItem(std::string caption, TShortCut shortCut, bool checked, bool enabled,
                                        TNotifyEvent onClick, std::int32_t helpContext, std::string name,
                                        std::int32_t tag, std::int32_t imageIndex) {
  auto item = std::make_unique<TZMenuItem>();
  item->Caption = std::move(caption);
  item->ShortCut = shortCut;
  item->Checked = checked;
  item->Enabled = enabled;
  item->OnClick = std::move(onClick);
  item->HelpContext = helpContext;
  item->Name = std::move(name);
  item->Tag = tag;
  item->ImageIndex = imageIndex;
  return item;
}
