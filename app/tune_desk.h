// Who answers the target line of pelmora --edit: in a live session the search in the live
// worker, in a playback the journal's record of what the search gave. The edit step asks it
// from the frame's thread, which it never makes wait.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/nails.h"

namespace pel {

// A nail's new place, in the layout the search started from.
struct TakenMove {
    int32_t slot;
    int32_t x, y;
};

class TuneDesk {
public:
    virtual ~TuneDesk() = default;
    // Enter on the target line: a search towards text from nails starts. "" when it did, else
    // why not (shown in red; nothing starts).
    virtual std::string start(const NailTable& nails, const std::string& text) = 0;
    // Enter with the line closed: the moves confirmed so far, the search stopped. false when
    // there is no search to take from.
    virtual bool take(std::vector<TakenMove>& moves) = 0;
    // Moves to take in this frame without an Enter (a journal's take); false for none.
    virtual bool due(std::vector<TakenMove>& /*moves*/) { return false; }
    // Any other edit: the search stops and its moves are dropped.
    virtual void drop() = 0;
};

}  // namespace pel
