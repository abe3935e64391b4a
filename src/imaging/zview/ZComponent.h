// The component base of the view kit: a name, a tag, loading and designing
// states and free notifications, so that a layer, a view or a menu that is
// destroyed is forgotten by every object that keeps a pointer to it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum TOperation : std::uint8_t { opInsert, opRemove };

using TComponentState = std::uint8_t;
enum : TComponentState { csLoading = 1, csDesigning = 2, csDestroying = 4 };

class TZComponent {
public:
  TZComponent() = default;
  virtual ~TZComponent();
  TZComponent(const TZComponent&) = delete;
  TZComponent& operator=(const TZComponent&) = delete;

  std::string Name;
  std::int32_t Tag = 0;

  TComponentState ComponentState() const { return state_; }
  void SetComponentState(TComponentState s) { state_ = s; }
  // Both sides are told when the other is destroyed.
  void FreeNotification(TZComponent* other);
  void RemoveFreeNotification(TZComponent* other);
  virtual void Notification(TZComponent* component, TOperation operation) {}
  // Ends streaming: clears csLoading and lets the component finish its set-up.
  virtual void Loaded() { state_ &= static_cast<TComponentState>(~csLoading); }

protected:
  // Descendants call it first in their destructor, while they are whole.
  void NotifyDestruction();

private:
  TComponentState state_ = 0;
  std::vector<TZComponent*> notified_;
  bool notifiedDestruction_ = false;
};
