// The dealing of a shared run's blocks. Rank 0 holds the count of blocks dealt out so far; every
// other rank asks it for more when its queue runs low, and each answer is the next chunk
// (chunkBlocks), or none left. Rank 0 takes its own chunks from the count directly. A rank asks
// only once its previous ask was answered, and rank 0 stays in the run until every other rank
// has been told that none are left, so no ask or answer of one run is ever left over for the
// next. The run's number travels with every message all the same, and a mismatch ends the job.
#include <vector>

#include "cluster/mpi_ranks.h"

namespace pel {

namespace {

constexpr int kAskTag = 7101;
constexpr int kDealTag = 7102;

struct Ask {
    uint64_t run;
    uint64_t want;  // 0: this rank takes no more
    uint64_t threads;
    uint64_t done;  // units of work this rank has done
};

struct Deal {
    uint64_t run;
    uint64_t first, last;  // first == last: none left
};

constexpr int kAskWords = sizeof(Ask) / sizeof(uint64_t);
constexpr int kDealWords = sizeof(Deal) / sizeof(uint64_t);

class MpiDealer final : public BlockDealer {
public:
    MpiDealer(MPI_Comm comm, int self, int ranks, uint64_t run, uint64_t blocks, int threads)
        : comm_(comm),
          self_(self),
          ranks_(ranks),
          run_(run),
          blocks_(blocks),
          threads_(threads),
          reported_(static_cast<size_t>(ranks), 0) {}

    MpiDealer(const MpiDealer&) = delete;
    MpiDealer& operator=(const MpiDealer&) = delete;

    void poll(bool want, bool quit, uint64_t workDone, std::vector<BlockSpan>& got, bool& over) override {
        if (self_ == 0) {
            serve();
            if (!over_ && (quit || next_ >= blocks_)) over_ = true;
            if (!over_ && want) {
                const uint64_t first = next_;
                next_ += chunkBlocks(blocks_ - next_, ranks_, threads_);
                got.push_back(BlockSpan{first, next_});
            }
            over = over_;
            return;
        }
        if (asking_) {
            int came = 0;
            MPI_Test(&reply_, &came, MPI_STATUS_IGNORE);
            if (came != 0) {
                asking_ = false;
                if (deal_.run != run_) MPI_Abort(comm_, 1);
                if (deal_.first == deal_.last) {
                    over_ = true;
                } else {
                    got.push_back(BlockSpan{deal_.first, deal_.last});
                }
            }
        }
        if (!asking_ && !over_ && (want || quit)) {
            MPI_Irecv(&deal_, kDealWords, MPI_UINT64_T, 0, kDealTag, comm_, &reply_);
            Ask ask{run_, quit ? 0u : 1u, static_cast<uint64_t>(threads_), workDone};
            MPI_Send(&ask, kAskWords, MPI_UINT64_T, 0, kAskTag, comm_);
            asking_ = true;
        }
        over = over_;
    }

    bool settled() override { return self_ == 0 ? over_ && told_ == ranks_ - 1 : over_ && !asking_; }

    uint64_t workDone(uint64_t mine) override {
        uint64_t all = mine;
        for (size_t r = 1; r < reported_.size(); ++r) all += reported_[r];
        return all;
    }

private:
    // Answers every ask that has come.
    void serve() {
        for (;;) {
            int waiting = 0;
            MPI_Status status;
            MPI_Iprobe(MPI_ANY_SOURCE, kAskTag, comm_, &waiting, &status);
            if (waiting == 0) return;
            Ask ask{};
            MPI_Recv(&ask, kAskWords, MPI_UINT64_T, status.MPI_SOURCE, kAskTag, comm_, MPI_STATUS_IGNORE);
            if (ask.run != run_) MPI_Abort(comm_, 1);
            reported_[static_cast<size_t>(status.MPI_SOURCE)] = ask.done;
            Deal deal{run_, next_, next_};
            if (ask.want != 0 && next_ < blocks_) {
                next_ += chunkBlocks(blocks_ - next_, ranks_, static_cast<int>(ask.threads));
                deal.last = next_;
            } else {
                ++told_;
            }
            MPI_Send(&deal, kDealWords, MPI_UINT64_T, status.MPI_SOURCE, kDealTag, comm_);
        }
    }

    MPI_Comm comm_;
    int self_, ranks_;
    uint64_t run_, blocks_;
    int threads_;
    bool over_ = false;
    // Rank 0: the blocks dealt out so far, the ranks told that none are left, and the work each
    // rank reported with its last ask.
    uint64_t next_ = 0;
    int told_ = 0;
    std::vector<uint64_t> reported_;
    // The other ranks: the ask under way and its answer.
    bool asking_ = false;
    MPI_Request reply_ = MPI_REQUEST_NULL;
    Deal deal_{};
};

}  // namespace

std::unique_ptr<BlockDealer> MpiRanks::deal(uint64_t blocks, int threads) {
    return std::make_unique<MpiDealer>(comm_, self_, count_, runs_++, blocks, threads);
}

}  // namespace pel
