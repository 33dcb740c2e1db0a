// The editing that pelmora --edit adds after the editor step of each frame: the undo history of
// every edit, mirror editing, moving a nail with the middle button, nudging one with the arrows,
// and the saving of the layout without quitting. Its keys are read through the frame's input
// record like every other key, so a recorded session replays them.
#pragma once

#include <cstdint>
#include <string>

#include "app/input.h"
#include "app/target_line.h"
#include "app/tune_desk.h"
#include "board/edit_history.h"
#include "board/nails.h"
#include "board/placement.h"
#include "core/input.h"

namespace pel {

// Kit key codes of the editing keys: by their place on a US keyboard.
inline constexpr int kKeyZ = 0x2C;
inline constexpr int kKeyY = 0x15;
inline constexpr int kKeyS = 0x1F;
inline constexpr int kKeyM = 0x32;
inline constexpr int kKeyUp = 0xC8;
inline constexpr int kKeyDown = 0xD0;
inline constexpr int kKeyLeft = 0xCB;
inline constexpr int kKeyRight = 0xCD;
inline constexpr int kKeyRightCtrl = 0x9D;
inline constexpr int kKeyLeftShift = 0x2A;
inline constexpr int kKeyRightShift = 0x36;

// Frames "saved" stays on the board after Ctrl+S: about two seconds.
inline constexpr int32_t kSavedFrames = 120;

inline constexpr int32_t kNudgeStep = 1;
inline constexpr int32_t kShiftNudgeStep = 10;

struct EditSession {
    EditHistory history;
    NailTable last;             // the table as the last edit step left it: what the next one compares with
    NailTable saved;            // as loaded (and culled) or last saved: anything else is unsaved
    bool mirror = false;        // M: placements, removals and moves take the mirror image along
    int32_t carried = -1;       // the slot the middle button holds, -1 for none
    int32_t carriedImage = -1;  // its mirror image, moved with it; -1 for none
    int32_t nudged = -1;        // the slot the arrows move until the pointer moves; -1: pick again
    int32_t nudgedImage = -1;
    int32_t nudgeX = 0;  // the pointer when the nudged nail was picked
    int32_t nudgeY = 0;
    bool saveAsked = false;           // Ctrl+S in this frame: the frame saves once it is simulated
    std::string notice;               // lines shown over the board until the first edit (what start-up found)
    bool help = false;                // H: the keys shown over the board until H again
    int32_t savedShown = 0;           // frames "saved" is still shown after a save without quitting
    TargetLine target;                // T: the shares the designer asks the board for
    TuneDesk* desk = nullptr;         // who searches for the target (nullptr: no search can start)
    InputJournal* journal = nullptr;  // told the targets searched for and the moves taken
};

// Before the editor step: the target line's keys and character. Returns the character the
// editor gets (0 while the line is open: it took it).
int32_t targetStep(EditSession& session, const NailTable& nails, const FrameInput& input, bool entryBusy);

// Whether the target line was open at the start of this frame's edit step (its keys then
// belong to it).
inline bool lineHolds(const EditSession& session) { return session.target.open; }

// Before the first frame, with the table as start-up left it: its culled contents count as saved
// (the cull of nails off the board is no edit).
void startEditing(EditSession& session, const NailTable& start);

// After the editor step: takes the editor's placements and removals into the history (with
// their mirror images), then, unless a numeric entry was in progress when the frame began, the
// move, the nudges, undo and redo, mirror on or off, and Ctrl+S.
// lineOpen: the target line was open in this frame (M, H and the arrows do nothing then, and
// Enter is the line's).
void editStep(EditSession& session, NailTable& nails, const GuideAnchor& guide, const FrameInput& input, bool entryBusy,
              bool lineOpen = false);

// Whether the table differs from the one last loaded or saved.
bool unsavedEdits(const EditSession& session, const NailTable& nails);

// The table was written to the layout file.
void markSaved(EditSession& session, const NailTable& nails);

// Where the carried nail would land now, snapped as a placement would be: false while nothing
// is carried or the place is off the board (a drop there is refused).
bool carryTarget(const EditSession& session, const MouseState& mouse, const GuideAnchor& guide, int32_t& x, int32_t& y);

}  // namespace pel
