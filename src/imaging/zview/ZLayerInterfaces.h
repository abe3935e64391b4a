// The interfaces by which layers reach the views and windows they are
// attached to. A view implements them by handing every call to its layer
// support; an object without one of them is skipped without a word.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "imaging/zview/ZViewTypes.h"

class TCustomZGraphLayer;
class TZComponent;

class IZLayerList {
public:
  virtual ~IZLayerList() = default;
  virtual int GetLayerCount() = 0;
  // Null when index is not below the count.
  virtual TCustomZGraphLayer* GetLayer(int index) = 0;
  virtual void AddLayer(TZComponent* layer) = 0;
  virtual void RemoveLayer(TZComponent* layer) = 0;
};

class IZLayerSupport : public IZLayerList {
public:
  virtual void SetActiveLayer(TCustomZGraphLayer* layer) = 0;
  virtual TCustomZGraphLayer* GetActiveLayer() = 0;
  // code -200 lays the bar out, -100 refreshes the glyph, else the button state.
  virtual void UpdateLayerButton(TCustomZGraphLayer* layer, int code) = 0;
  virtual void InvalidateOrder() = 0;
  virtual void RepaintLayerButton(TCustomZGraphLayer* layer) = 0;
  virtual void AddCommandButton(TCustomZGraphLayer* layer, const std::string& caption, const std::string& imageName,
                                TNotifyEvent onClick, int groupIndex, bool allowAllUp, bool down, bool enabled,
                                bool visible, std::shared_ptr<const TZGraphic> glyph, int tag) = 0;
  virtual void SetHostFlags(std::uint8_t flags) = 0;
  virtual std::uint8_t GetHostFlags() = 0;
};

// A window holding zoom views (its image controls), maybe a stereo pair, maybe with a lens.
class IZWorkWindow {
public:
  virtual ~IZWorkWindow() = default;
  virtual int GetImageControlCount() = 0;
  virtual TZComponent* GetImageControl(int index) = 0;
  virtual TZComponent* GetLens() = 0;
  virtual bool IsStereo() = 0;
};

// A layer that takes part in the clipboard chain of its view while active.
class IZClipboard {
public:
  virtual ~IZClipboard() = default;
  virtual bool UsesClipboard() = 0;
  virtual void StartClipboard() = 0;
  virtual void StopClipboard() = 0;
  virtual void ClipboardChanged() = 0;
};
