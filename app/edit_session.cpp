// The --edit step. The editor step itself stays as it is; what it changed is found by comparing
// the table with the one the last edit step left, so the plain game's frame is untouched.
#include "app/edit_session.h"

#include "board/mirror.h"
#include "board/nail_moves.h"

namespace pel {

namespace {

bool held(const KeyCounters& keys, int a, int b) { return keys.count[a] >= 1 || keys.count[b] >= 1; }

// Records every slot the editor step changed; a placement is an edit of its own, removals gather
// into the right-button stroke under way. Mirror images follow, in the same edit.
void noteEditorChanges(EditSession& s, NailTable& nails, const MouseState& mouse) {
    if (!sameNails(s.last, nails)) {
        int placed[kNailSlots];
        int removed[kNailSlots];
        int placedCount = 0;
        int removedCount = 0;
        for (int i = 0; i < kNailSlots; ++i) {
            const Nail& was = s.last.slot[i];
            const Nail& now = nails.slot[i];
            if (was.active == now.active && was.x == now.x && was.y == now.y) continue;
            if (was.active != 1 && now.active == 1) placed[placedCount++] = i;
            if (was.active == 1 && now.active != 1) removed[removedCount++] = i;
        }
        const EditKind kind = placedCount > 0 ? EditKind::Place : EditKind::Remove;
        if (kind == EditKind::Place) closeEdit(s.history);
        for (int i = 0; i < kNailSlots; ++i) recordChange(s.history, kind, -1, i, s.last.slot[i], nails.slot[i]);
        if (s.mirror) {
            for (int k = 0; k < placedCount; ++k) {
                const Nail n = nails.slot[placed[k]];
                if (n.active != 1) continue;
                const int free = findFreeNail(nails);
                const Nail before = free >= 0 ? nails.slot[free] : Nail{};
                if (placeMirrorImage(nails, n.x, n.y, placed[k]) >= 0)
                    recordChange(s.history, kind, -1, free, before, nails.slot[free]);
            }
            for (int k = 0; k < removedCount; ++k) {
                const Nail& n = s.last.slot[removed[k]];
                const int image = mirrorImageOf(nails, n.x, n.y, -1);
                if (image < 0) continue;
                const Nail before = nails.slot[image];
                removeMirrorImage(nails, n.x, n.y);
                recordChange(s.history, kind, -1, image, before, nails.slot[image]);
            }
        }
        if (kind == EditKind::Place) closeEdit(s.history);
    }
    // A stroke ends when the right button is let go.
    if (mouse.buttons[1] == 0 && editOpen(s.history, EditKind::Remove, -1)) closeEdit(s.history);
}

// Moves slot (and its image) to (x, y) as one edit of the given kind; false when refused.
bool moveAsEdit(EditSession& s, NailTable& nails, EditKind kind, int slot, int image, int32_t x, int32_t y) {
    const Nail before = nails.slot[slot];
    const Nail imageBefore = image >= 0 ? nails.slot[image] : Nail{};
    if (!moveNail(nails, slot, image, x, y)) return false;
    if (kind != EditKind::Nudge) closeEdit(s.history);
    const int32_t subject = kind == EditKind::Nudge ? slot : -1;
    recordChange(s.history, kind, subject, slot, before, nails.slot[slot]);
    if (image >= 0) recordChange(s.history, kind, subject, image, imageBefore, nails.slot[image]);
    if (kind != EditKind::Nudge) closeEdit(s.history);
    return true;
}

void moveCommand(EditSession& s, NailTable& nails, const GuideAnchor& guide, const MouseState& mouse) {
    if (s.carried < 0) {
        if (mouse.buttons[2] != 1) return;
        const int hit = nailUnderMouse(nails, mouse);
        if (hit < 0) return;
        s.carried = hit;
        const Nail& n = nails.slot[hit];
        s.carriedImage = s.mirror ? mirrorImageOf(nails, n.x, n.y, hit) : -1;
        return;
    }
    if (mouse.buttons[2] != 0) return;
    int32_t x = 0;
    int32_t y = 0;
    snapTarget(mouse, guide, x, y);
    moveAsEdit(s, nails, EditKind::Move, s.carried, s.carriedImage, x, y);
    s.carried = -1;
    s.carriedImage = -1;
}

int32_t arrowSteps(const KeyCounters& keys, int minus, int plus) {
    return (repeatFires(keys.count[plus]) ? 1 : 0) - (repeatFires(keys.count[minus]) ? 1 : 0);
}

void nudgeCommand(EditSession& s, NailTable& nails, const FrameInput& in) {
    int32_t dx = arrowSteps(in.keys, kKeyLeft, kKeyRight);
    int32_t dy = arrowSteps(in.keys, kKeyUp, kKeyDown);
    if (dx == 0 && dy == 0) return;
    const int32_t step = held(in.keys, kKeyLeftShift, kKeyRightShift) ? kShiftNudgeStep : kNudgeStep;
    if (s.nudged < 0) {
        s.nudged = nailUnderMouse(nails, in.mouse);
        if (s.nudged < 0) return;
        const Nail& n = nails.slot[s.nudged];
        s.nudgedImage = s.mirror ? mirrorImageOf(nails, n.x, n.y, s.nudged) : -1;
        s.nudgeX = in.mouse.x;
        s.nudgeY = in.mouse.y;
    }
    const Nail& n = nails.slot[s.nudged];
    moveAsEdit(s, nails, EditKind::Nudge, s.nudged, s.nudgedImage, n.x + dx * step, n.y + dy * step);
}

void keyCommands(EditSession& s, NailTable& nails, const KeyCounters& keys, bool lineOpen) {
    const bool ctrl = held(keys, kKeyLeftCtrl, kKeyRightCtrl);
    const bool shift = held(keys, kKeyLeftShift, kKeyRightShift);
    if (ctrl && keys.count[kKeyZ] == 1) {
        if (shift) {
            redoEdit(s.history, nails);
        } else {
            undoEdit(s.history, nails);
        }
    }
    if (ctrl && keys.count[kKeyY] == 1) redoEdit(s.history, nails);
    if (keys.count[kKeyM] == 1 && !lineOpen) s.mirror = !s.mirror;
    if (keys.count[kKeyH] == 1 && !lineOpen) s.help = !s.help;
    if (ctrl && keys.count[kKeyS] == 1) s.saveAsked = true;
}

// The search's moves as one edit: undo gives the board back as it was before them. A move of a
// slot that holds no nail, or off the board, is refused as a move by hand would be.
void takeMoves(EditSession& s, NailTable& nails, const std::vector<TakenMove>& moves) {
    closeEdit(s.history);
    for (const TakenMove& m : moves) {
        if (m.slot < 0 || m.slot >= kNailSlots || nails.slot[m.slot].active != 1 || !onBoard(m.x, m.y)) continue;
        const Nail before = nails.slot[m.slot];
        setNail(nails, m.slot, Nail{before.active, m.x, m.y});
        recordChange(s.history, EditKind::Move, -1, m.slot, before, nails.slot[m.slot]);
    }
    closeEdit(s.history);
    if (s.journal != nullptr) s.journal->noteTake(moves);
}

// Enter takes the search's moves when neither the target line nor a nail entry holds it; a
// journal's take comes at its own frame.
void takeCommand(EditSession& s, NailTable& nails, const KeyCounters& keys, bool entryBusy, bool lineOpen) {
    if (s.desk == nullptr) return;
    std::vector<TakenMove> moves;
    const bool asked = keys.count[kKeyEnter] == 1 && !entryBusy && !lineOpen;
    if ((asked && s.desk->take(moves)) || s.desk->due(moves)) takeMoves(s, nails, moves);
}

}  // namespace

int32_t targetStep(EditSession& s, const NailTable& nails, const FrameInput& in, bool entryBusy) {
    switch (targetLineStep(s.target, in, entryBusy)) {
        case LineStep::Closed: return in.typed;
        case LineStep::Open: return 0;
        case LineStep::Enter: break;
    }
    const std::string text(s.target.text);
    std::string why = s.desk != nullptr ? s.desk->start(nails, text) : "the search needs pelmora --live";
    if (!why.empty()) {
        s.target.error = why;
        return 0;
    }
    if (s.journal != nullptr) s.journal->noteTune(text);
    closeTargetLine(s.target);
    return 0;
}

void startEditing(EditSession& session, const NailTable& start) {
    session = EditSession{};
    session.last = start;
    cullNails(session.last);
    session.saved = session.last;
}

void editStep(EditSession& s, NailTable& nails, const GuideAnchor& guide, const FrameInput& in, bool entryBusy,
              bool lineOpen) {
    // The editor step culled before the typed entry: an entry committed off the board would stand
    // until the next frame's cull, and that removal is no edit of the user's.
    cullNails(nails);
    noteEditorChanges(s, nails, in.mouse);
    // The nudged nail is the one under the pointer until the pointer moves.
    if (s.nudged >= 0 && (in.mouse.x != s.nudgeX || in.mouse.y != s.nudgeY)) {
        if (editOpen(s.history, EditKind::Nudge, s.nudged)) closeEdit(s.history);
        s.nudged = -1;
        s.nudgedImage = -1;
    }
    if (!entryBusy) {
        moveCommand(s, nails, guide, in.mouse);
        if (!lineOpen) nudgeCommand(s, nails, in);
        keyCommands(s, nails, in.keys, lineOpen);
    }
    // Any edit but the taking of its moves leaves the search behind: its moves were for the board
    // it started from.
    if (s.desk != nullptr && !sameNails(s.last, nails)) s.desk->drop();
    takeCommand(s, nails, in.keys, entryBusy, lineOpen);
    if (s.savedShown > 0) --s.savedShown;
    s.last = nails;
    // What start-up found stays on the board until the user edits it.
    if (!s.history.done.empty()) s.notice.clear();
}

bool unsavedEdits(const EditSession& session, const NailTable& nails) { return !sameNails(session.saved, nails); }

void markSaved(EditSession& session, const NailTable& nails) { session.saved = nails; }

bool carryTarget(const EditSession& session, const MouseState& mouse, const GuideAnchor& guide, int32_t& x,
                 int32_t& y) {
    if (session.carried < 0) return false;
    snapTarget(mouse, guide, x, y);
    return onBoard(x, y);
}

}  // namespace pel
