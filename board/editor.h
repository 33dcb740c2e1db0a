// The editor step: mouse and Left Ctrl commands, culling, and the typed numeric entry
// ("x,y" then Enter) that places a nail at exact coordinates.
#pragma once

#include <cstdint>

#include "board/nails.h"
#include "board/placement.h"
#include "core/input.h"

namespace pel {

inline constexpr int kEntryMaxChars = 9;

struct EntryBuffer {
    char text[10];   // typed digits and commas, then NULs; the first character is always a digit
    int32_t length;  // 0..9
    int32_t active;  // 1 exactly while length >= 1
};

// The records the editor reads and writes.
struct Editor {
    NailTable& nails;
    GuideAnchor& guide;
    EntryBuffer& entry;
    const KeyCounters& keys;
    const MouseState& mouse;
};

// One frame of editing. typed is the oldest character typed since the last frame (0 for none);
// the caller discards the others, so at most one character a frame reaches the editor.
void editorStep(const Editor& ed, int typed);

// Feeds one character code (0: none came) to the entry in progress.
void entryChar(const Editor& ed, int code);

// Parses the entry as x,y and places a nail there, unsnapped and unchecked against the board.
void commitEntry(const Editor& ed);

}  // namespace pel
