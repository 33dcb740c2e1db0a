// The editing marks. The label formats into a fixed buffer, as every text of the frame does, so
// a frame still allocates nothing.
#include "render/edit_draw.h"

#include <cstdio>
#include <cstring>

#include "board/mirror.h"
#include "board/placement.h"
#include "sim/nail_gap.h"

namespace pel {

namespace {
constexpr uint32_t kLabelColour = 0xFFFFFF;  // white, as the plain label
constexpr uint32_t kWhiteText = 0xFFFFFF;
// Beside the coordinates the gap would run under the shooter, whose sprite covers rows 8 to 31
// from x = 225 at the left end of its sweep, and most labels are wider than that. Its own line
// starts below the shooter and below the typed entry's echo (rows 15 to 30), so it never hides
// behind one nor covers the other.
constexpr int kGapLineTop = 32;
// The notice starts below the gap's line and keeps to the rows above the nails of most boards.
constexpr int kNoticeTop = 52;
constexpr int kNoticeLineHeight = 18;
// The target line lies in the free rows between the pocket counts (to row 413) and the walls
// (from row 432), across the board.
constexpr int kTargetTop = 414;
constexpr int kTargetBottom = 432;
constexpr uint32_t kTargetBack = 0x101828;
constexpr uint32_t kTargetColour = 0xFFFFFF;
constexpr uint32_t kErrorColour = 0xFF4040;
constexpr uint32_t kPointerColour = 0xB0B0B0;  // a place, not a nail: dimmer than a nail's label
constexpr uint32_t kSavedColour = 0x60E070;
constexpr uint32_t kHelpBack = 0x181818;
constexpr int kHelpLeft = 40;
constexpr int kHelpTop = 60;
constexpr int kHelpLineHeight = 17;
constexpr int kCountLegendTop = 392;  // beside the pocket counts, left of the first wall

// Line by line through a fixed buffer: no allocation in the frame.
void drawNotice(const char* notice, Canvas& canvas) {
    int y = kNoticeTop;
    for (const char* at = notice; *at != '\0'; y += kNoticeLineHeight) {
        const char* end = std::strchr(at, '\n');
        const size_t n = end != nullptr ? static_cast<size_t>(end - at) : std::strlen(at);
        char line[128];
        const size_t kept = n < sizeof line - 1 ? n : sizeof line - 1;
        std::memcpy(line, at, kept);
        line[kept] = '\0';
        canvas.drawText(0, y, line, kNoticeColour);
        at += n;
        if (*at == '\n') ++at;
    }
}
}  // namespace

const char* const kHelpLines[] = {
    "Space launch a ball   D remove it   Escape save and quit",
    "left click  place a nail    right button  remove nails",
    "Left Ctrl over a nail  guide lines to snap to",
    "x,y Enter   place a nail at x,y",
    "middle button  move a nail   arrows  nudge it (Shift: 10 px)",
    "Ctrl+Z undo   Ctrl+Y redo   M mirror editing   Ctrl+S save",
    "T  target line: 6 shares in %, or max:K / min:K; Enter",
    "   searches (with --live); Enter again takes its moves",
    "H  these keys, until H again",
    nullptr,
};

void drawEditMarks(const EditMarks& marks, Canvas& canvas) {
    if (marks.notice != nullptr) drawNotice(marks.notice, canvas);
    if (marks.counted) canvas.drawText(0, kCountLegendTop, "balls this run", kPointerColour);
    if (marks.mirror) canvas.drawLine(kMirrorAxis, 0, kMirrorAxis, kBoardHeight - 1, kMirrorLineColour, 1);
    if (!marks.ghost) return;
    canvas.drawCircle(marks.ghostX, marks.ghostY, kGhostRadius, kGhostColour, false, 1);
    if (marks.ghostImage)
        canvas.drawCircle(mirroredX(marks.ghostX), marks.ghostY, kGhostRadius, kGhostColour, false, 1);
}

int gapLabel(const NailTable& nails, int slot, char* out, int capacity) {
    const Nail& n = nails.slot[slot];
    const Neighbour near = nearestNail(nails, slot);
    int len = 0;
    if (near.slot < 0) {
        len = std::snprintf(out, static_cast<size_t>(capacity), "[%d,%d] no other nail", n.x, n.y);
    } else {
        const Nail& m = nails.slot[near.slot];
        len = std::snprintf(out, static_cast<size_t>(capacity), "[%d,%d] %.1f px to [%d,%d]: %s", n.x, n.y,
                            near.distance, m.x, m.y, ballPassesBetween(n, m) ? "a ball passes" : "no ball passes");
    }
    return len < capacity ? len : capacity - 1;
}

void drawGapLabel(const NailTable& nails, const MouseState& mouse, Canvas& canvas, const EditMarks* marks) {
    int hit = nailUnderMouse(nails, mouse);
    if (hit < 0 && marks != nullptr && marks->labelSlot >= 0) hit = marks->labelSlot;
    if (hit < 0) {
        if (marks == nullptr || !marks->pointerShown) return;
        char place[48];
        std::snprintf(place, sizeof place, marks->carrying ? "to [%d,%d]" : "[%d,%d]", marks->pointerX,
                      marks->pointerY);
        canvas.drawText(0, 0, place, kPointerColour);
        return;
    }
    char label[96];
    gapLabel(nails, hit, label, sizeof label);
    // The coordinates stand where the plain label has them; what follows them goes on its own line.
    char* gap = std::strchr(label, ' ');
    if (gap != nullptr) *gap++ = '\0';
    canvas.drawText(0, 0, label, kLabelColour);
    if (gap != nullptr) canvas.drawText(0, kGapLineTop, gap, kLabelColour);
}

void drawEditTop(const EditMarks& marks, Canvas& canvas) {
    if (marks.help) {
        int rows = 0;
        while (kHelpLines[rows] != nullptr) ++rows;
        canvas.drawBox(kHelpLeft - 8, kHelpTop - 6, kBoardWidth - kHelpLeft + 8, kHelpTop + rows * kHelpLineHeight + 6,
                       kHelpBack, true);
        for (int i = 0; i < rows; ++i)
            canvas.drawText(kHelpLeft, kHelpTop + i * kHelpLineHeight, kHelpLines[i], kWhiteText);
    }
    if (marks.target != nullptr) {
        canvas.drawBox(0, kTargetTop, kBoardWidth, kTargetBottom, kTargetBack, true);
        char line[160];
        std::snprintf(line, sizeof line, "target: %s_", marks.target);
        canvas.drawText(2, kTargetTop + 1, line, kTargetColour);
        if (marks.targetError != nullptr) {
            // The reason follows the text, in red, as far as the board goes.
            const int at = 2 + 8 * static_cast<int>(std::strlen(line)) + 8;
            canvas.drawText(at, kTargetTop + 1, marks.targetError, kErrorColour);
        }
    }
    if (marks.saved) canvas.drawText(kBoardWidth - 48, 0, "saved", kSavedColour);
}

}  // namespace pel
