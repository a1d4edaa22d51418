#pragma once
#include <array>
#include <string>

namespace quorvel {

// What the slot table needs to know of an editor window.
class TEditorWindow {
 public:
  virtual ~TEditorWindow() = default;
  virtual std::string FilePath() const = 0;
  virtual bool IsActiveChild() const = 0;
};

// The main window's table of editor windows: slots 1 to 64, each with a window and an in-use flag.
class TEditorSlots {
 public:
  static constexpr int MaxSlots = 64;

  // Start-up reserves slot 1 for the first editor window.
  void ReserveFirst();
  // The slot a new window takes, marked in use; 0 when all 64 are in use.
  int TakeSlot();
  void Put(int slot, TEditorWindow* window);
  void Free(int slot);
  // After Close All: the count drops to the highest slot still in use (0 when every window closed).
  void ClosedAll();

  int ActiveEditor() const;
  // Paths compare exactly, as Linux file names do.
  int FindOpenEditor(const std::string& path) const;
  // The slot Next window shows, 0 for none.
  int NextWindow() const;

  bool InUse(int slot) const { return slot >= 1 && slot <= MaxSlots && slots_[slot].inUse; }
  TEditorWindow* Window(int slot) const { return InUse(slot) ? slots_[slot].window : nullptr; }
  int SlotCount() const { return slotCount_; }
  // The first slot reserved at start-up that has no window yet, or 0.
  int ReservedWithoutWindow() const { return slots_[1].inUse && !slots_[1].window ? 1 : 0; }

 private:
  struct Slot {
    TEditorWindow* window = nullptr;
    bool inUse = false;
  };
  std::array<Slot, MaxSlots + 1> slots_{};
  int slotCount_ = 0;
};

}  // namespace quorvel
