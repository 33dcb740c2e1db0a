// Editor commands and the numeric entry. Mouse and Left Ctrl commands are suspended while an
// entry is typed, so a stray click cannot move the nail the user is placing by hand.
#include "board/editor.h"

#include <cstring>

namespace pel {

namespace {
bool isDigit(int c) { return c >= '0' && c <= '9'; }

void mouseCommands(const Editor& ed) {
    if (ed.mouse.buttons[0] == 1) placeNail(ed.nails, ed.mouse, ed.guide);
    if (ed.mouse.buttons[1] >= 1) {
        int hit = nailUnderMouse(ed.nails, ed.mouse);
        if (hit >= 0) setNail(ed.nails, hit, Nail{0, ed.nails.slot[hit].x, ed.nails.slot[hit].y});
    }
    if (ed.keys.count[kKeyLeftCtrl] >= 1) {
        // The anchor stays fixed while Left Ctrl is held, even when the pointer crosses other nails.
        if (ed.guide.guideMode == 0) {
            int hit = nailUnderMouse(ed.nails, ed.mouse);
            if (hit >= 0) {
                ed.guide.guideMode = 1;
                ed.guide.x = static_cast<double>(ed.nails.slot[hit].x);
                ed.guide.y = static_cast<double>(ed.nails.slot[hit].y);
            }
        }
    } else {
        ed.guide.guideMode = 0;
    }
}
}  // namespace

void editorStep(const Editor& ed, int typed) {
    if (ed.entry.active == 0) mouseCommands(ed);
    cullNails(ed.nails);
    if (isDigit(typed)) {
        ed.entry.active = 1;
        entryChar(ed, typed);
    } else if (ed.entry.active == 1) {
        entryChar(ed, typed);
    }
}

void entryChar(const Editor& ed, int code) {
    EntryBuffer& e = ed.entry;
    if ((isDigit(code) || code == ',') && e.length < kEntryMaxChars) {
        e.text[e.length] = static_cast<char>(code);
        e.length += 1;
        e.text[e.length] = '\0';
    } else if (ed.keys.count[kKeyEnter] == 1) {
        commitEntry(ed);
        std::memset(e.text, 0, sizeof e.text);
        e.length = 0;
        e.active = 0;
    } else if (code == kCharBackspace || code == kCharDelete) {
        e.length -= 1;
        e.text[e.length] = '\0';
        if (e.length == 0) e.active = 0;
    }
}

void commitEntry(const Editor& ed) {
    constexpr int kNotGiven = -1000;
    int x = kNotGiven;
    int y = kNotGiven;
    int number = 0;
    int digits = 0;
    // The whole buffer is scanned, NULs included: each NUL sets y again to the same number.
    for (char c : ed.entry.text) {
        if (isDigit(c)) {
            if (digits == 4) return;  // a fifth digit: the entry does not parse
            number = number * 10 + (c - '0');
            ++digits;
        } else if (c == ',') {
            x = number;
            number = 0;
            digits = 0;
        } else if (c == '\0') {
            y = number;
        }
    }
    if (x == kNotGiven || y == kNotGiven) return;
    int slot = findFreeNail(ed.nails);
    if (slot < 0) return;
    setNail(ed.nails, slot, Nail{1, x, y});
}

}  // namespace pel
