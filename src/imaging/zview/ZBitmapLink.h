// The channel through which one picture source feeds several views: a link
// holds a frame source, and the views of the same owner that name the link
// are handed its current frame whenever it changes. Sources with several
// frames add playback commands to the views' context menus; the playback
// itself belongs to descendants.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "imaging/zview/ZComponent.h"
#include "imaging/zview/ZViewTypes.h"

class TCustomBitmapLink;
class TZDataBitMap;
class TZMenuItem;

using TBLArray = std::vector<TCustomBitmapLink*>;

// A view that follows bitmap links.
class IZBitmapLink {
public:
  virtual ~IZBitmapLink() = default;
  virtual void LinkStateChanged(bool active) = 0;
  // The link at position index of the view's links has the frame map (null: gone).
  virtual bool LinkBitmapChanged(int index, TZDataBitMap* map) = 0;
  virtual void GetBitmapLinks(TBLArray& links) = 0;
};

// A view that also follows the start and stop of a sequence.
class IZBitmapLinkSequence {
public:
  virtual ~IZBitmapLinkSequence() = default;
  virtual void SequenceReserved() {}
  virtual void SequenceStart() = 0;
  virtual void SequenceStop() = 0;
};

// What the playback items are sent to besides the link.
class IZBitmapLinkTarget {
public:
  virtual ~IZBitmapLinkTarget() = default;
  virtual void LinkCommand(int command) = 0;
};

// The components of a form, in creation order; a link searches only these.
class TZComponentOwner {
public:
  void InsertComponent(TZComponent* component);
  void RemoveComponent(TZComponent* component);
  int ComponentCount() const { return static_cast<int>(components_.size()); }
  TZComponent* Component(int index) const { return components_[static_cast<std::size_t>(index)]; }

private:
  std::vector<TZComponent*> components_;
};

// Where the frames come from: supplied by descendants of the link.
class IZFrameSource {
public:
  virtual ~IZFrameSource() = default;
  virtual int FrameCount() = 0;
  virtual TZDataBitMap* CurrentFrame() = 0;
};

using TLinkCommands = std::uint8_t;
inline constexpr std::uint8_t lcPlay = 1, lcPlayBack = 2, lcPingPong = 3, lcFirst = 4, lcNext = 5, lcPrev = 6;
inline constexpr TLinkCommands LinkCommandBit(int command) { return static_cast<TLinkCommands>(1u << (command - 1)); }
inline constexpr TLinkCommands AllLinkCommands = 0x3F;

class TCustomBitmapLink : public TZComponent {
public:
  explicit TCustomBitmapLink(TZComponentOwner* owner);
  ~TCustomBitmapLink() override;

  TZComponentOwner* Owner() const { return owner_; }
  bool ShowMenu = true;
  bool Locked = false;
  bool Playing = false;
  TLinkCommands Commands = AllLinkCommands;
  TNotifyEvent OnChange;

  bool Active() const { return active_; }
  virtual void SetActive(bool value);
  IZFrameSource* FrameSource() const { return frameSource_.get(); }
  void SetFrameSource(std::unique_ptr<IZFrameSource> source);

  // The current frame, null without a frame source.
  TZDataBitMap* GetBitmap();
  // Kind 0 a new frame, 1 a change of Active, 2 and 3 the start and stop of a sequence.
  void NotifyLinks(int kind, TZDataBitMap* map);
  virtual void Changed();
  virtual int ExecuteCommand(std::uint8_t command);
  virtual void BuildPopupMenu(IZBitmapLink* view, IZBitmapLinkTarget* target, TZMenuItem& menu);
  void CommandClick(TZComponent* sender);
  void Notification(TZComponent* component, TOperation operation) override;

  IZBitmapLink* MenuView() const { return menuView_; }
  IZBitmapLinkTarget* MenuTarget() const { return menuTarget_; }

private:
  TZComponentOwner* owner_;
  std::unique_ptr<IZFrameSource> frameSource_;
  bool active_ = false;
  IZBitmapLink* menuView_ = nullptr;
  IZBitmapLinkTarget* menuTarget_ = nullptr;
};
