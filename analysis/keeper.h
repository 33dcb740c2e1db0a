// What a run of the flights layer keeps of each flight, as one kind of thing: a keeper owns its
// buffer, its part on each thread that flies, and its exchange between ranks, so that a record
// kept of each launch is one keeper, and the layer's loop over flights never learns what any of
// them keeps. The layer calls a keeper in this order: begin (before any flight), part (once per
// thread), each part's keep after every flight of its thread, gather (this rank's parts, after
// the flights), and put and take where the run is shared among ranks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/launch.h"
#include "analysis/ranks.h"

namespace pel {

// Where the request's flights stand: launch k of variant v (the request's own layout is the one
// variant 0 unless it flies variants) is position first[v] + k of count positions. The kept
// records of the layer are indexed by position, in this order.
struct FlightsPlan {
    std::vector<uint64_t> first;
    uint64_t count = 0;
    // The variant whose flights hold position at.
    size_t variantAt(uint64_t at) const;
};

// One flight as its keepers see it, just after it flew.
struct Flight {
    uint64_t at;              // its position among the request's flights
    size_t variant;           // 0 unless the request flies variants
    uint64_t k;               // its position among its variant's launches (at, for variant 0 alone)
    uint64_t launch;          // its index in the launch set
    uint64_t weight;          // the draws it stands for
    const NailTable& layout;  // what it flew over, as the request gave it
    const LaunchRecord& record;
    const Flyer& flyer;  // its launch, its end, and the sinks of the step's observer
};

class KeeperPart {
public:
    virtual ~KeeperPart() = default;
    // After each flight of its thread; false: the rest of the flights of its block need not fly.
    virtual bool keep(const Flight& flight) = 0;
};

class Keeper {
public:
    virtual ~Keeper() = default;
    // Whether the flights must log their bounces for it (Flight::flyer's observer.bounces).
    virtual bool needsBounces() const { return false; }
    virtual void begin(const FlightsPlan& plan) = 0;
    virtual std::unique_ptr<KeeperPart> part() = 0;
    // This rank's parts, one per thread that flew, in worker order.
    virtual void gather(std::vector<std::unique_ptr<KeeperPart>>& parts) = 0;
    // What this rank kept of the positions it flew (mine), for the other ranks; and what another
    // rank kept of the positions it flew (theirs), read back in the order put wrote it.
    virtual void put(std::string& bytes, const std::vector<BlockSpan>& mine) const = 0;
    virtual void take(PlainReader& in, const std::vector<BlockSpan>& theirs) = 0;
};

// A caller's own keeper, for sums an experiment adds up over its flights: one Sums per thread,
// made by make(), to which add(sums, flight) adds each flight of the thread (false: the rest of
// the block need not fly). After the run sums holds the part of every thread of every rank, in
// no fixed order: they must be sums of whole numbers. Sums travels between ranks as bytes (a
// plain record, or a vector of them). kept, when set: the caller's own record of each launch,
// (*kept)[variant][k], which add writes on the thread that flew it and which the run brings to
// every rank (Kept: a plain record).
template <typename Sums, typename Kept = uint8_t>
class SumsKeeper final : public Keeper {
public:
    std::function<Sums()> make;
    std::function<bool(Sums&, const Flight&)> add;
    std::vector<std::vector<Kept>>* kept = nullptr;
    bool bounces = false;  // add reads the flights' bounce logs
    std::vector<Sums> sums;

    bool needsBounces() const override { return bounces; }
    void begin(const FlightsPlan& plan) override {
        plan_ = plan;
        sums.clear();
    }
    std::unique_ptr<KeeperPart> part() override { return std::make_unique<Part>(make(), add); }
    void gather(std::vector<std::unique_ptr<KeeperPart>>& parts) override {
        for (auto& p : parts) sums.push_back(std::move(static_cast<Part&>(*p).sums));
    }
    void put(std::string& bytes, const std::vector<BlockSpan>& mine) const override {
        putPlain(bytes, static_cast<uint64_t>(sums.size()));
        for (const Sums& s : sums) putPlain(bytes, s);
        if (kept == nullptr) return;
        for (const BlockSpan& s : mine) putPlain(bytes, keptAt(s), s.last - s.first);
    }
    void take(PlainReader& in, const std::vector<BlockSpan>& theirs) override {
        uint64_t n = 0;
        in.take(n);
        for (uint64_t k = 0; k < n; ++k) in.take(sums.emplace_back());
        if (kept == nullptr) return;
        for (const BlockSpan& s : theirs) in.take(keptAt(s), s.last - s.first);
    }

private:
    struct Part final : KeeperPart {
        Part(Sums s, const std::function<bool(Sums&, const Flight&)>& a) : sums(std::move(s)), add(a) {}
        Sums sums;
        const std::function<bool(Sums&, const Flight&)>& add;
        bool keep(const Flight& flight) override { return add(sums, flight); }
    };
    // The caller's records of a span of positions (of one variant: a block never spans two).
    Kept* keptAt(const BlockSpan& s) const {
        const size_t v = plan_.variantAt(s.first);
        return (*kept)[v].data() + (s.first - plan_.first[v]);
    }
    FlightsPlan plan_;
};

}  // namespace pel
