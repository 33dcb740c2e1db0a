// The edit history: every edit of the nail table as the slots it changed, each with its contents
// before and after, so that undo and redo put back exactly the slots (and slot numbers) there were.
// An edit may stay open while one user action goes on (a right-button stroke, a run of nudges)
// and gathers that action's changes into one step.
#pragma once

#include <cstdint>
#include <vector>

#include "board/nails.h"

namespace pel {

struct SlotChange {
    int32_t slot;
    Nail before;  // the slot's contents before the edit
    Nail after;   // and after it
};

// What one edit kind is, so that an open edit only takes changes of the same action.
enum class EditKind : int32_t { Place, Remove, Move, Nudge };

struct Edit {
    EditKind kind;
    int32_t subject;                  // Nudge: the slot being nudged; -1 otherwise
    std::vector<SlotChange> changes;  // in the order made; one entry per slot
};

struct EditHistory {
    std::vector<Edit> done;    // oldest first; the last one is what undo takes back
    std::vector<Edit> undone;  // most recently undone last; any new edit drops them
    bool open = false;         // the last of done still takes changes
};

// Adds one slot's change to the open edit when it is of this kind and subject, else to a new
// one (which stays open until closeEdit). A change that changes nothing is dropped.
void recordChange(EditHistory& history, EditKind kind, int32_t subject, int32_t slot, const Nail& before,
                  const Nail& after);

// Ends the open edit: the next change starts a new one.
void closeEdit(EditHistory& history);

// Whether the open edit is of this kind and subject.
bool editOpen(const EditHistory& history, EditKind kind, int32_t subject);

// Takes back the last edit (closing it first) and writes its slots' earlier contents into nails;
// false when there is nothing to undo.
bool undoEdit(EditHistory& history, NailTable& nails);

// Does the last undone edit again; false when there is nothing to redo.
bool redoEdit(EditHistory& history, NailTable& nails);

}  // namespace pel
