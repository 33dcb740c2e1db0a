// What pelmora --edit draws with the editor overlay: the mirror line at x = 320 while mirror
// editing is on, the ghost of a nail being moved (and of its image), and the coordinate label
// that also gives the gap to the nearest nail.
#pragma once

#include <cstdint>

#include "board/nails.h"
#include "core/input.h"
#include "interfaces/canvas.h"

namespace pel {

inline constexpr uint32_t kMirrorLineColour = 0x3C8CFF;
inline constexpr uint32_t kGhostColour = 0xFFE040;
inline constexpr int kGhostRadius = 5;
inline constexpr uint32_t kNoticeColour = 0xFFC040;

// The editing marks of one frame, as the editing state gives them.
struct EditMarks {
    bool mirror;  // mirror editing is on
    bool ghost;   // a carried nail would land at (ghostX, ghostY)
    int32_t ghostX;
    int32_t ghostY;
    bool ghostImage;               // and its image at (640 - ghostX, ghostY)
    const char* notice = nullptr;  // lines ended by line ends, shown under the labels; nullptr: none
    // The coordinates shown when no nail is under the pointer: the nudged nail's (labelSlot),
    // else where a click or the carried nail would land (pointerShown).
    int32_t labelSlot = -1;
    bool pointerShown = false;
    int32_t pointerX = 0;
    int32_t pointerY = 0;
    bool carrying = false;              // the pointer's place is where the carried nail lands
    const char* target = nullptr;       // the open target line's text; nullptr: closed
    const char* targetError = nullptr;  // why its last Enter started nothing; nullptr: none
    bool help = false;                  // H: the keys over the board
    bool saved = false;                 // Ctrl+S saved a moment ago
    bool counted = false;               // say what the number above each pocket counts
};

// The mirror line, the ghosts and the notice, with blending off.
void drawEditMarks(const EditMarks& marks, Canvas& canvas);

// The label of the nail under the pointer: its coordinates at the top left, as the plain label,
// and on a line of its own further down the distance to its nearest neighbour and whether a ball
// passes between them. Nothing when no nail is under the pointer.
// With marks, when no nail is under the pointer: the nudged nail's label, else the pointer's place.
void drawGapLabel(const NailTable& nails, const MouseState& mouse, Canvas& canvas, const EditMarks* marks = nullptr);

// What --edit draws over everything else, after the sprites: the target line, the keys of H,
// "saved".
void drawEditTop(const EditMarks& marks, Canvas& canvas);

// The lines H shows, ended by NUL; the last is nullptr.
extern const char* const kHelpLines[];

// The label's text for the nail in slot, the coordinates first and a space after them; returns
// its length (formatted into out, no allocation).
int gapLabel(const NailTable& nails, int slot, char* out, int capacity);

}  // namespace pel
