/*
 * Keeps the links between components two-sided: whichever partner dies first takes itself off the
 * other's list, then sends it opRemove so that it can clear its pointers.
 */
#include "imaging/zview/ZComponent.h"

#include <algorithm>

TZComponent::~TZComponent() { NotifyDestruction(); }

void TZComponent::NotifyDestruction() {
  if (notifiedDestruction_) return;
  // Set before anyone is told, because the base destructor calls this again after a descendant has
  // done so.
  notifiedDestruction_ = true;
  state_ |= csDestroying;
  // Each one told may drop its own link back while we walk.
  std::vector<TZComponent*> others;
  others.swap(notified_);
  for (TZComponent* other : others) {
    auto& back = other->notified_;
    back.erase(std::remove(back.begin(), back.end(), this), back.end());
  }
  // A separate pass, so the back links are gone before the first handler runs.
  for (TZComponent* other : others) other->Notification(this, opRemove);
}

void TZComponent::FreeNotification(TZComponent* other) {
  if (!other || other == this) return;
  if (std::find(notified_.begin(), notified_.end(), other) == notified_.end()) notified_.push_back(other);
  if (std::find(other->notified_.begin(), other->notified_.end(), this) == other->notified_.end())
    other->notified_.push_back(this);
}

void TZComponent::RemoveFreeNotification(TZComponent* other) {
  if (!other) return;
  notified_.erase(std::remove(notified_.begin(), notified_.end(), other), notified_.end());
  other->notified_.erase(std::remove(other->notified_.begin(), other->notified_.end(), this), other->notified_.end());
}
