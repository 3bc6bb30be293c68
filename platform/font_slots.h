// The fonts a backend has made, by the handles the game holds: 0, 1, ... in
// the order made, up to kMaxFonts, and the default font in a slot of its own
// that no handle counts into. `Font` is the backend's own record of a face.
#pragma once

#include "platform/backend.h"
#include "platform/platform.h"

namespace platform {

inline constexpr int kMaxFonts = 16;
inline constexpr int kDefaultSlot = kMaxFonts;

template <typename Font>
struct FontSlots {
    Font fonts[kMaxFonts + 1] = {};
    int count = 0;
    bool hasDefault = false;
};

// Asked before a face is opened, so that none is opened only to be dropped.
template <typename Font>
bool fontSlotsFull(const FontSlots<Font>& slots) {
    return slots.count >= kMaxFonts;
}

// The handle of the font just made; kNoHandle when every slot is taken.
template <typename Font>
Handle addFont(FontSlots<Font>& slots, const Font& font) {
    if (fontSlotsFull(slots)) return kNoHandle;
    slots.fonts[slots.count] = font;
    return slots.count++;
}

template <typename Font>
void setDefaultFont(FontSlots<Font>& slots, const Font& font) {
    slots.fonts[kDefaultSlot] = font;
    slots.hasDefault = true;
}

// The slot of the font a handle names, kDefaultFont included; -1 for a
// handle no font was made under.
template <typename Font>
int fontSlot(const FontSlots<Font>& slots, Handle handle) {
    if (handle == kDefaultFont) return slots.hasDefault ? kDefaultSlot : -1;
    // The default's slot is no handle of its own.
    return handle >= 0 && handle < slots.count ? handle : -1;
}

template <typename Font>
const Font* fontOf(const FontSlots<Font>& slots, Handle handle) {
    const int slot = fontSlot(slots, handle);
    return slot >= 0 ? &slots.fonts[slot] : nullptr;
}

// After the backend released what its fonts hold.
template <typename Font>
void forgetFonts(FontSlots<Font>& slots) {
    slots = FontSlots<Font>{};
}

}  // namespace platform
