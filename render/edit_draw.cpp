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
// Beside the coordinates the gap would run under the shooter, whose sprite covers rows 8 to 31
// from x = 225 at the left end of its sweep, and most labels are wider than that. Its own line
// starts below the shooter and below the typed entry's echo (rows 15 to 30), so it never hides
// behind one nor covers the other.
constexpr int kGapLineTop = 32;
// The notice starts below the gap's line and keeps to the rows above the nails of most boards.
constexpr int kNoticeTop = 52;
constexpr int kNoticeLineHeight = 18;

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

void drawEditMarks(const EditMarks& marks, Canvas& canvas) {
    if (marks.notice != nullptr) drawNotice(marks.notice, canvas);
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

void drawGapLabel(const NailTable& nails, const MouseState& mouse, Canvas& canvas) {
    const int hit = nailUnderMouse(nails, mouse);
    if (hit < 0) return;
    char label[96];
    gapLabel(nails, hit, label, sizeof label);
    // The coordinates stand where the plain label has them; what follows them goes on its own line.
    char* gap = std::strchr(label, ' ');
    if (gap != nullptr) *gap++ = '\0';
    canvas.drawText(0, 0, label, kLabelColour);
    if (gap != nullptr) canvas.drawText(0, kGapLineTop, gap, kLabelColour);
}

}  // namespace pel
