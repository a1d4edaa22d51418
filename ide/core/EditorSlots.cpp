/*
 * Hands out numbered places for editor windows and searches them. TakeSlot raises slotCount_,
 * which bounds the searches, and Free leaves it alone, so freed slots are reused before the table
 * grows. ClosedAll brings the count down again.
 */
#include "EditorSlots.h"

namespace quorvel {

void TEditorSlots::ReserveFirst() {
  slotCount_ = 1;
  slots_[1] = {nullptr, true};
}

int TEditorSlots::TakeSlot() {
  if (slotCount_ > MaxSlots || slotCount_ < 0) slotCount_ = 0;
  for (int i = 1; i <= slotCount_; ++i)
    if (!slots_[i].inUse) {
      slots_[i] = {nullptr, true};
      return i;
    }
  if (slotCount_ == MaxSlots) return 0;
  ++slotCount_;
  slots_[slotCount_] = {nullptr, true};
  return slotCount_;
}

// Does not raise slotCount_, so a slot must first come from TakeSlot or ReserveFirst for the
// searches to reach it.
void TEditorSlots::Put(int slot, TEditorWindow* window) {
  if (slot < 1 || slot > MaxSlots) return;
  slots_[slot] = {window, true};
}

void TEditorSlots::Free(int slot) {
  if (slot < 1 || slot > MaxSlots) return;
  slots_[slot].inUse = false;
  slots_[slot].window = nullptr;
}

void TEditorSlots::ClosedAll() {
  int highest = 0;
  for (int i = 1; i <= MaxSlots; ++i)
    if (slots_[i].inUse) highest = i;
  slotCount_ = highest;
}

int TEditorSlots::ActiveEditor() const {
  for (int i = 1; i <= slotCount_; ++i)
    if (slots_[i].inUse && slots_[i].window && slots_[i].window->IsActiveChild()) return i;
  return 0;
}

int TEditorSlots::FindOpenEditor(const std::string& path) const {
  for (int i = 1; i <= slotCount_; ++i)
    if (slots_[i].inUse && slots_[i].window && slots_[i].window->FilePath() == path) return i;
  return 0;
}

// Steps down from the active slot and wraps from slot 1 to the highest: with slots 1 to 3 open the
// order is 3, 2, 1, 3.
int TEditorSlots::NextWindow() const {
  if (slotCount_ < 2) return 0;
  int k = ActiveEditor();
  if (k > 1) {
    for (int i = k - 1; i >= 1; --i)
      if (slots_[i].inUse && slots_[i].window) return i;
  } else if (k == 1) {
    for (int i = slotCount_; i >= 2; --i)
      if (slots_[i].inUse && slots_[i].window) return i;
  }
  return 0;
}

}  // namespace quorvel
