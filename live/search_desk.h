// The desks behind the target line of pelmora --edit. In a live session the search runs in the
// live worker, with the request pelmora-sim tune makes of the same layout and target; the frame
// only hands it over and reads what it published. In a playback (pelmora --play, pelmora-sim
// replay) no search runs: the journal's tune and take lines say what the search did.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/tune.h"
#include "app/script_player.h"
#include "app/tune_desk.h"
#include "live/worker.h"

namespace pel {

class SearchDesk final : public TuneDesk {
public:
    // budget: the flights of each search (pelmora-sim tune's --budget).
    SearchDesk(LiveWorker& worker, uint64_t budget) : worker_(worker), budget_(budget) {}

    std::string start(const NailTable& nails, const std::string& text) override;
    bool take(std::vector<TakenMove>& moves) override;
    void drop() override;

    // Each frame, before drawing: hands over a request the worker was too busy to take, and
    // takes what the worker published. true when a new status of the current search came.
    bool follow();
    // The current search's status; nullptr while there is none (or none has come yet).
    const TuneShown* shown() const;
    // The current search's target; valid while searching() is true.
    const TuneTarget& target() const { return target_; }
    bool searching() const { return serial_ != 0; }

private:
    LiveWorker& worker_;
    uint64_t budget_;
    uint64_t serial_ = 0;  // the current search's, 0 for none
    uint64_t next_ = 0;
    bool due_ = false;  // request_ waits to be handed over
    TuneRequest request_{};
    TuneTarget target_{};
};

class PlayedDesk final : public TuneDesk {
public:
    explicit PlayedDesk(const ScriptPlayer& player) : player_(player) {}

    // As the live desk answers a target that does not read; else what the journal says: a
    // search started when its tune line is in this frame, none when not (the session had no
    // --live).
    std::string start(const NailTable& nails, const std::string& text) override;
    bool take(std::vector<TakenMove>& moves) override;
    bool due(std::vector<TakenMove>& moves) override;
    void drop() override {}

private:
    const ScriptPlayer& player_;
    const std::vector<int>* taken_ = nullptr;  // the take line already taken
};

}  // namespace pel
