// The collectives, each as a non-blocking call that awaitRequest waits for, in pieces of at
// most 1 GiB (MPI takes counts as int).
#include "cluster/mpi_ranks.h"

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace pel {

namespace {

constexpr size_t kPieceBytes = size_t{1} << 30;
constexpr size_t kPieceWords = kPieceBytes / sizeof(uint64_t);

// The cores of this rank: those it is bound to, divided among the ranks of its node bound to
// the very same ones (all of the node's ranks when none is bound), the first ones taking one
// more where they do not divide evenly.
int givenCores(MPI_Comm comm) {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (::sched_getaffinity(0, sizeof mask, &mask) != 0) return 1;
    const int mine = CPU_COUNT(&mask);
    MPI_Comm node = MPI_COMM_NULL;
    MPI_Comm_split_type(comm, MPI_COMM_TYPE_SHARED, 0, MPI_INFO_NULL, &node);
    int ranks = 1;
    int me = 0;
    MPI_Comm_size(node, &ranks);
    MPI_Comm_rank(node, &me);
    std::vector<cpu_set_t> masks(static_cast<size_t>(ranks));
    MPI_Allgather(&mask, sizeof mask, MPI_BYTE, masks.data(), sizeof mask, MPI_BYTE, node);
    MPI_Comm_free(&node);
    int same = 0;
    int before = 0;
    for (int r = 0; r < ranks; ++r) {
        if (!CPU_EQUAL(&masks[static_cast<size_t>(r)], &mask)) continue;
        ++same;
        if (r < me) ++before;
    }
    const int cores = mine / same + (before < mine % same ? 1 : 0);
    return std::clamp(cores, 1, 1024);
}

}  // namespace

void awaitRequest(MPI_Request& request) {
    auto pause = std::chrono::microseconds(10);
    for (;;) {
        int done = 0;
        MPI_Test(&request, &done, MPI_STATUS_IGNORE);
        if (done != 0) return;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(1000));
    }
}

MpiRanks::MpiRanks(MPI_Comm world) {
    MPI_Comm_dup(world, &comm_);
    MPI_Comm_size(comm_, &count_);
    MPI_Comm_rank(comm_, &self_);
    cores_ = givenCores(comm_);
}

MpiRanks::~MpiRanks() { MPI_Comm_free(&comm_); }

void MpiRanks::broadcast(std::string& bytes) {
    uint64_t n = bytes.size();
    MPI_Request r = MPI_REQUEST_NULL;
    MPI_Ibcast(&n, 1, MPI_UINT64_T, 0, comm_, &r);
    awaitRequest(r);
    bytes.resize(n);
    for (size_t at = 0; at < n; at += kPieceBytes) {
        const auto piece = static_cast<int>(std::min<uint64_t>(kPieceBytes, n - at));
        MPI_Ibcast(bytes.data() + at, piece, MPI_BYTE, 0, comm_, &r);
        awaitRequest(r);
    }
}

// Each rank's bytes broadcast from it in turn, straight into their place: no buffer of all the
// ranks' bytes together beside the strings handed back, which matters when they are every
// launch's records.
std::vector<std::string> MpiRanks::gather(const std::string& mine) {
    const auto ranks = static_cast<size_t>(count_);
    uint64_t n = mine.size();
    std::vector<uint64_t> sizes(ranks);
    MPI_Request r = MPI_REQUEST_NULL;
    MPI_Iallgather(&n, 1, MPI_UINT64_T, sizes.data(), 1, MPI_UINT64_T, comm_, &r);
    awaitRequest(r);
    std::vector<std::string> out(ranks);
    for (size_t k = 0; k < ranks; ++k) {
        if (static_cast<int>(k) == self_) {
            out[k] = mine;
        } else {
            out[k].resize(sizes[k]);
        }
        for (size_t at = 0; at < sizes[k]; at += kPieceBytes) {
            const auto piece = static_cast<int>(std::min<uint64_t>(kPieceBytes, sizes[k] - at));
            MPI_Ibcast(out[k].data() + at, piece, MPI_BYTE, static_cast<int>(k), comm_, &r);
            awaitRequest(r);
        }
    }
    return out;
}

void MpiRanks::sum(uint64_t* values, size_t count) {
    for (size_t at = 0; at < count; at += kPieceWords) {
        const auto piece = static_cast<int>(std::min(kPieceWords, count - at));
        MPI_Request r = MPI_REQUEST_NULL;
        MPI_Iallreduce(MPI_IN_PLACE, values + at, piece, MPI_UINT64_T, MPI_SUM, comm_, &r);
        awaitRequest(r);
    }
}

int MpiRanks::agreeStatus(int status) {
    int shared = status;
    MPI_Request r = MPI_REQUEST_NULL;
    MPI_Ibcast(&shared, 1, MPI_INT, 0, comm_, &r);
    awaitRequest(r);
    return shared;
}

}  // namespace pel
