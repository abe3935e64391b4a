// Menus of the view kit as plain objects: the context menus and the layer
// commands are built here without a display, and the user-interface layer
// turns a finished menu into a real pop-up.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "imaging/zview/ZComponent.h"
#include "imaging/zview/ZViewTypes.h"

class TZGlyphList;

class TZMenuItem : public TZComponent {
public:
  std::string Caption;  // "-" is a separator
  TShortCut ShortCut = 0;
  bool Checked = false;
  bool Enabled = true;
  bool Visible = true;
  std::int32_t HelpContext = 0;
  std::int32_t ImageIndex = -1;
  std::shared_ptr<const TZGraphic> Bitmap;  // the item's own image
  TNotifyEvent OnClick;

  bool IsSeparator() const { return Caption == "-"; }
  int Count() const { return static_cast<int>(items_.size()); }
  TZMenuItem* Item(int index) const { return items_[static_cast<std::size_t>(index)].get(); }
  TZMenuItem* Add(std::unique_ptr<TZMenuItem> item);
  TZMenuItem* AddSeparator();
  // The first sub-item captioned exactly caption, or null.
  TZMenuItem* Find(const std::string& caption) const;
  void Delete(int index);
  void Clear();
  // What a click on the item does.
  void Click() {
    if (OnClick) OnClick(this);
  }

private:
  std::vector<std::unique_ptr<TZMenuItem>> items_;
};

class TZPopupMenu : public TZComponent {
public:
  TZMenuItem Items;
  TZGlyphList* Images = nullptr;
};

// The item of the given values; the kit passes an empty name everywhere.
std::unique_ptr<TZMenuItem> NewMenuItem(std::string caption, TShortCut shortCut, bool checked, bool enabled,
                                        TNotifyEvent onClick, std::int32_t helpContext, std::string name,
                                        std::int32_t tag, std::int32_t imageIndex);
