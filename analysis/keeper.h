// What a run of the flights layer keeps of each flight, as one kind of thing: a keeper owns its
// buffer, its part on each thread that flies, and its exchange between ranks, so that a record
// kept of each launch is one keeper, and the layer's loop over flights never learns what any of
// them keeps. The layer calls a keeper in this order: begin (before any flight), part (once per
// thread, on the thread's flyer), each part's start, frame and keep around every flight of its
// thread, gather (this rank's parts, after the flights), put and take, then reduce, where the
// run is shared among ranks, and end.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/launch.h"
#include "analysis/ranks.h"

namespace pel {

// A place to watch: within contact (radius 0), or within radius of it (LaunchRecord::near).
struct Place {
    int32_t x, y;
    double radius = 0.0;
};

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

// The sinks a keeper's flights need on the step's observer of every thread, which the keepers
// of a run share: one bounce log, one watch (of one keeper's places).
struct KeeperNeeds {
    bool bounces = false;
    const std::vector<Place>* watch = nullptr;
    bool frames = false;  // its parts' frame() before every stepped frame
};

class KeeperPart {
public:
    virtual ~KeeperPart() = default;
    // Before each flight of its thread.
    virtual void start() {}
    // Before each stepped frame, where the keeper's needs ask for frames.
    virtual void frame(const Game& /*game*/) {}
    // After each flight; false: the rest of the flights of its block need not fly.
    virtual bool keep(const Flight& flight) = 0;
};

class Keeper {
public:
    virtual ~Keeper() = default;
    virtual KeeperNeeds needs() const { return {}; }
    virtual void begin(const FlightsPlan& plan) = 0;
    // A thread's part, its flyer's shared sinks set; a part may set sinks of its own on it.
    virtual std::unique_ptr<KeeperPart> part(Flyer& flyer) = 0;
    // This rank's parts, one per thread that flew, in worker order.
    virtual void gather(std::vector<std::unique_ptr<KeeperPart>>& parts) = 0;
    // What this rank kept of the positions it flew (mine), for the other ranks; and what another
    // rank kept of the positions it flew (theirs), read back in the order put wrote it.
    virtual void put(std::string& /*bytes*/, const std::vector<BlockSpan>& /*mine*/) const {}
    virtual void take(PlainReader& /*in*/, const std::vector<BlockSpan>& /*theirs*/) {}
    // Sums element by element over the ranks, after take (large counts travel better so).
    virtual void reduce(Ranks& /*ranks*/) {}
    // After the exchange, on every rank.
    virtual void end() {}
};

// A keeper's record of each position, for the exchange between ranks: the entries of the spans
// this rank flew put, and another rank's spans taken back in the same order.
template <typename T>
void putSpans(std::string& bytes, const std::vector<T>& kept, const std::vector<BlockSpan>& spans) {
    for (const BlockSpan& s : spans) putPlain(bytes, kept.data() + s.first, s.last - s.first);
}
template <typename T>
void takeSpans(PlainReader& in, std::vector<T>& kept, const std::vector<BlockSpan>& spans) {
    for (const BlockSpan& s : spans) in.take(kept.data() + s.first, s.last - s.first);
}

// A record of each flight (of every position): of(flight) on the thread that flew it, written
// to its own entry, brought to every rank. T: a plain record.
template <typename T>
class RecordsKeeper final : public Keeper {
public:
    using Of = std::function<T(const Flight&)>;
    RecordsKeeper(std::vector<T>& into, Of of, KeeperNeeds needs = {})
        : into_(into), of_(std::move(of)), needs_(needs) {}
    KeeperNeeds needs() const override { return needs_; }
    void begin(const FlightsPlan& plan) override { into_.assign(plan.count, T{}); }
    std::unique_ptr<KeeperPart> part(Flyer& /*flyer*/) override { return std::make_unique<Part>(*this); }
    void gather(std::vector<std::unique_ptr<KeeperPart>>& /*parts*/) override {}
    void put(std::string& bytes, const std::vector<BlockSpan>& mine) const override { putSpans(bytes, into_, mine); }
    void take(PlainReader& in, const std::vector<BlockSpan>& theirs) override { takeSpans(in, into_, theirs); }

private:
    struct Part final : KeeperPart {
        explicit Part(RecordsKeeper& k) : keeper(k) {}
        RecordsKeeper& keeper;
        bool keep(const Flight& f) override {
            keeper.into_[f.at] = keeper.of_(f);
            return true;
        }
    };
    std::vector<T>& into_;
    Of of_;
    KeeperNeeds needs_;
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

    KeeperNeeds needs() const override { return KeeperNeeds{bounces, nullptr, false}; }
    void begin(const FlightsPlan& plan) override {
        plan_ = plan;
        sums.clear();
    }
    std::unique_ptr<KeeperPart> part(Flyer& /*flyer*/) override { return std::make_unique<Part>(make(), add); }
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
