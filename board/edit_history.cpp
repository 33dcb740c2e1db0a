// The edit history. An edit keeps one entry per slot, with the slot's first "before" and last
// "after", so a slot touched many times in one stroke or nudge run still undoes in one step.
#include "board/edit_history.h"

#include <utility>

namespace pel {

namespace {

bool sameNail(const Nail& a, const Nail& b) { return a.active == b.active && a.x == b.x && a.y == b.y; }

}  // namespace

bool editOpen(const EditHistory& history, EditKind kind, int32_t subject) {
    return history.open && !history.done.empty() && history.done.back().kind == kind &&
           history.done.back().subject == subject;
}

void recordChange(EditHistory& history, EditKind kind, int32_t subject, int32_t slot, const Nail& before,
                  const Nail& after) {
    if (sameNail(before, after)) return;
    if (!editOpen(history, kind, subject)) {
        history.done.push_back(Edit{kind, subject, {}});
        history.open = true;
    }
    history.undone.clear();
    std::vector<SlotChange>& changes = history.done.back().changes;
    for (SlotChange& c : changes) {
        if (c.slot == slot) {
            c.after = after;
            return;
        }
    }
    changes.push_back(SlotChange{slot, before, after});
}

void closeEdit(EditHistory& history) { history.open = false; }

bool undoEdit(EditHistory& history, NailTable& nails) {
    history.open = false;
    if (history.done.empty()) return false;
    Edit edit = std::move(history.done.back());
    history.done.pop_back();
    for (auto c = edit.changes.rbegin(); c != edit.changes.rend(); ++c) setNail(nails, c->slot, c->before);
    history.undone.push_back(std::move(edit));
    return true;
}

bool redoEdit(EditHistory& history, NailTable& nails) {
    history.open = false;
    if (history.undone.empty()) return false;
    Edit edit = std::move(history.undone.back());
    history.undone.pop_back();
    for (const SlotChange& c : edit.changes) setNail(nails, c.slot, c.after);
    history.done.push_back(std::move(edit));
    return true;
}

}  // namespace pel
