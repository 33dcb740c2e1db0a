// The frame's side of the search never waits: the request is handed over with the worker's
// try-lock, again next frame when that fails, and the status is read from the triple buffer.
#include "live/search_desk.h"

#include "live/tune_request.h"

namespace pel {

// Runs at most one search at a time, known by serial_, where 0 means none. start() builds the
// request, follow() offers it to the worker until it is accepted, and take() or drop() ends the
// search. PlayedDesk starts nothing and answers from what the script player holds for the current
// frame.
std::string SearchDesk::start(const NailTable& nails, const std::string& text) {
    TuneTarget target{};
    std::string why;
    if (!readTuneTarget(text, target, why)) return why;
    // Only after the text has read well, so a mistyped target leaves the running search alone.
    drop();
    target_ = target;
    request_ = tuneRequestFor(nails, target, kLiveThreads);
    request_.budget = budget_;
    serial_ = ++next_;
    due_ = true;
    follow();
    return {};
}

bool SearchDesk::follow() {
    if (due_ && worker_.search(request_, serial_)) due_ = false;
    // A status published for an earlier search is still taken from the buffer, but shown() rejects
    // its serial and the result is false.
    return worker_.takeSearch() && shown() != nullptr;
}

const TuneShown* SearchDesk::shown() const {
    const TuneShown& s = worker_.searchFront();
    return serial_ != 0 && s.serial == serial_ ? &s : nullptr;
}

bool SearchDesk::take(std::vector<TakenMove>& moves) {
    if (serial_ == 0) return false;
    moves.clear();
    if (const TuneShown* s = shown()) {
        for (const NailMove& m : s->status.confirmed) moves.push_back(TakenMove{m.slot, m.toX, m.toY});
    }
    // Must follow the copying: it zeroes serial_, after which shown() gives nullptr.
    drop();
    return true;
}

void SearchDesk::drop() {
    if (serial_ == 0) return;
    worker_.stopSearch(serial_);
    serial_ = 0;
    due_ = false;
}

std::string PlayedDesk::start(const NailTable& /*nails*/, const std::string& text) {
    TuneTarget target{};
    std::string why;
    if (!readTuneTarget(text, target, why)) return why;
    return player_.tuneNow() != nullptr ? std::string() : "the search needs pelmora --live";
}

bool PlayedDesk::take(std::vector<TakenMove>& moves) { return due(moves); }

bool PlayedDesk::due(std::vector<TakenMove>& moves) {
    const std::vector<int>* take = player_.takeNow();
    // Compares addresses, not contents, so asking again about the same take line yields false.
    if (take == nullptr || take == taken_) return false;
    taken_ = take;
    moves.clear();
    for (size_t i = 0; i + 2 < take->size(); i += 3)
        moves.push_back(TakenMove{(*take)[i], (*take)[i + 1], (*take)[i + 2]});
    return true;
}

}  // namespace pel
