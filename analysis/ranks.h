// The ranks that a process's runs are shared among. The plain program is one rank alone; a
// cluster program sets its own ranks before any run. Every rank runs the same command over the
// same inputs and calls the same shared runs in the same order, so each shared run is
// collective: the blocks of its launches are dealt out among the ranks while they fly, and each
// rank gets back the same figures, whatever the number of ranks.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace pel {

// Blocks first .. last - 1 of a run.
struct BlockSpan {
    uint64_t first, last;
};

// One shared run's dealing of its blocks over the ranks, driven by the run's calling thread
// alone: the threads that fly never talk to the other ranks.
class BlockDealer {
public:
    virtual ~BlockDealer() = default;
    // Does what is due without waiting for anyone: rank 0 answers the asks of the other ranks.
    // want: this rank has room for more blocks (an ask goes out unless one is under way); quit:
    // it takes no more (cancelled). Appends the blocks that came for this rank since the last
    // call; over becomes true once no more will come. workDone: units this rank has done.
    virtual void poll(bool want, bool quit, uint64_t workDone, std::vector<BlockSpan>& got, bool& over) = 0;
    // This rank's part of the dealing is over: no block is left for it, and on rank 0 every
    // other rank has been told so too.
    virtual bool settled() = 0;
    // The units done by all ranks together as far as this rank knows (rank 0: as the asks
    // reported them), given its own.
    virtual uint64_t workDone(uint64_t mine) = 0;
};

class Ranks {
public:
    virtual ~Ranks() = default;
    virtual int count() const = 0;
    // 0 .. count() - 1. Rank 0 reads the inputs, writes every output and prints.
    virtual int self() const = 0;
    // The cores given to this rank: its threads unless told otherwise.
    virtual int cores() const = 0;
    // Rank 0's bytes, on every rank.
    virtual void broadcast(std::string& bytes) = 0;
    // Each rank's bytes, in rank order, on every rank.
    virtual std::vector<std::string> gather(const std::string& mine) = 0;
    // Element by element, the sums over the ranks, on every rank.
    virtual void sum(uint64_t* values, size_t count) = 0;
    // The dealing of a shared run of this many blocks, on this rank's threads.
    virtual std::unique_ptr<BlockDealer> deal(uint64_t blocks, int threads) = 0;
};

// One rank alone, with the cores it may run on: the ranks of every run that is given none.
Ranks& aloneRanks();
// The ranks given, or one rank alone where none are.
inline Ranks& ranksOr(Ranks* given) { return given != nullptr ? *given : aloneRanks(); }

// The ranks the program runs on, set by its main before any run and kept until after the last
// (nullptr: one rank alone again). Only the program's commands read them here, to pass them to
// the runs they ask for.
Ranks& programRanks();
void setProgramRanks(Ranks* shared);

// Rank 0's answer, on every rank: for a choice made by the clock or a signal, which each rank
// would otherwise make for itself, and then the ranks would part ways.
bool rankZeroSays(Ranks& ranks, bool mine);

// The blocks the dealer hands a rank of threads threads per ask, with remaining blocks not yet
// dealt out among ranks ranks: a 256th of each rank's share of what remains, at least a block
// per thread and at most eight. The launches of a trap (flights held to the frame cap, hundreds
// of times as long as the others) lie side by side in the complete set's order, so a chunk is
// kept a small part of a rank's share: then even a chunk of nothing but such blocks cannot
// outlast the rest of the run. Where blocks are many, eight a thread keeps the asks few.
uint64_t chunkBlocks(uint64_t remaining, int ranks, int threads);

// Plain records (integers, doubles, arrays of them) and vectors of them as bytes, for what the
// ranks send each other. All ranks run the same program, so the bytes need no other format.
template <typename T>
void putPlain(std::string& out, const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}
template <typename T>
void putPlain(std::string& out, const std::vector<T>& values) {
    static_assert(std::is_trivially_copyable_v<T>);
    putPlain(out, static_cast<uint64_t>(values.size()));
    out.append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
}
template <typename T>
void putPlain(std::string& out, const T* values, size_t count) {
    static_assert(std::is_trivially_copyable_v<T>);
    out.append(reinterpret_cast<const char*>(values), count * sizeof(T));
}

// Reads back what putPlain wrote, in the same order.
struct PlainReader {
    const std::string& in;
    size_t at = 0;
    template <typename T>
    void take(T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        std::memcpy(&value, in.data() + at, sizeof value);
        at += sizeof value;
    }
    template <typename T>
    void take(std::vector<T>& values) {
        uint64_t n = 0;
        take(n);
        values.resize(n);
        take(values.data(), n);
    }
    template <typename T>
    void take(T* values, size_t count) {
        static_assert(std::is_trivially_copyable_v<T>);
        if (count > 0) std::memcpy(values, in.data() + at, count * sizeof(T));
        at += count * sizeof(T);
    }
};

}  // namespace pel
