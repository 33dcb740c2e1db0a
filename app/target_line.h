// The target line of pelmora --edit: T opens it under the board, the designer types the shares
// wanted (six percents separated by commas, or max:K / min:K) as the numeric entry types, and
// Enter asks for the search. While it is open it takes the frame's character before the editor
// does, so no digit starts a nail entry.
#pragma once

#include <cstdint>
#include <string>

#include "core/input.h"

namespace pel {

inline constexpr int kKeyT = 0x14;
inline constexpr int kKeyH = 0x23;
inline constexpr int kTargetLineMost = 47;  // characters: six shares with decimals fit

struct TargetLine {
    bool open = false;
    char text[kTargetLineMost + 1] = {};  // NUL after the last character
    int32_t length = 0;
    std::string error;  // why the last Enter started nothing, shown in red until the text changes
};

enum class LineStep {
    Closed,  // the line is closed and stays so: the frame's character goes to the editor
    Open,    // the line is (or just was) open: it took the frame's character
    Enter,   // Enter on the open line: its text asks for the search; the line is still open
};

// One frame of the line, before the editor's step: T opens or closes it (not while a nail entry
// is in progress), then an open line takes the frame's character (digits, comma, point, the
// letters of max:/min:; Backspace and Delete remove the last one, Backspace on an empty line
// closes it) or Enter.
LineStep targetLineStep(TargetLine& line, const FrameInput& input, bool entryBusy);

// Closes the line and forgets its text.
void closeTargetLine(TargetLine& line);

}  // namespace pel
