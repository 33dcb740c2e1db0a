// The target line's keys. Its characters are the ones a target can hold; any other is dropped,
// T's own 't' among them, so a key that opens or closes the line never types into it.
#include "app/target_line.h"

#include <cstring>

namespace pel {

namespace {

bool targetChar(int c) {
    return (c >= '0' && c <= '9') || c == ',' || c == '.' || c == ':' || c == 'm' || c == 'a' || c == 'x' || c == 'i' ||
           c == 'n';
}

void edited(TargetLine& line) { line.error.clear(); }

}  // namespace

void closeTargetLine(TargetLine& line) {
    line.open = false;
    std::memset(line.text, 0, sizeof line.text);
    line.length = 0;
    line.error.clear();
}

LineStep targetLineStep(TargetLine& line, const FrameInput& in, bool entryBusy) {
    if (in.keys.count[kKeyT] == 1 && !entryBusy) {
        if (line.open) {
            closeTargetLine(line);
            return LineStep::Open;  // the 't' of the closing press is the line's, dropped
        }
        line.open = true;
        return LineStep::Open;
    }
    if (!line.open) return LineStep::Closed;
    const int c = in.typed;
    if (targetChar(c) && line.length < kTargetLineMost) {
        line.text[line.length++] = static_cast<char>(c);
        line.text[line.length] = '\0';
        edited(line);
    } else if (in.keys.count[kKeyEnter] == 1) {
        return LineStep::Enter;
    } else if (c == kCharBackspace || c == kCharDelete) {
        if (line.length == 0) {
            if (c == kCharBackspace) closeTargetLine(line);
        } else {
            line.text[--line.length] = '\0';
            edited(line);
        }
    }
    return LineStep::Open;
}

}  // namespace pel
