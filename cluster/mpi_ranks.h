// The ranks of an MPI job as the engine's ranks (analysis/ranks.h): the collectives the flights
// layer brings its ranks' figures together with, the dealing of a shared run's blocks, and the
// cores each rank is given. Only the calling thread of a run talks MPI (MPI_THREAD_FUNNELED);
// the threads that fly never do.
#pragma once

#include <mpi.h>

#include "analysis/ranks.h"

namespace pel {

class MpiRanks final : public Ranks {
public:
    // Over a duplicate of world, so that nothing else of the job's messages can meet ours.
    explicit MpiRanks(MPI_Comm world);
    ~MpiRanks() override;
    MpiRanks(const MpiRanks&) = delete;
    MpiRanks& operator=(const MpiRanks&) = delete;

    int count() const override { return count_; }
    int self() const override { return self_; }
    int cores() const override { return cores_; }
    void broadcast(std::string& bytes) override;
    std::vector<std::string> gather(const std::string& mine) override;
    void sum(uint64_t* values, size_t count) override;
    std::unique_ptr<BlockDealer> deal(uint64_t blocks, int threads) override;

    // Rank 0's exit status, on every rank.
    int agreeStatus(int status);

private:
    // Returns once every rank has come here. Open MPI's blocking calls keep their core busy
    // until they complete, and a rank waiting for the others would take that core from a rank
    // still flying on it: so this wait is a test and a short sleep, the sleeps growing while
    // the others are not there, and the collective after it finds every rank ready.
    void meet();

    MPI_Comm comm_;
    int count_ = 1;
    int self_ = 0;
    int cores_ = 1;
    uint64_t runs_ = 0;  // shared runs dealt so far: the same on every rank
};

}  // namespace pel
