// The collectives: every rank first meets the others (meet), then the collective itself runs
// with every rank there, in pieces of at most 1 GiB (MPI takes counts as int).
#include "cluster/mpi_ranks.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "cluster/node_cores.h"
#include "core/system.h"

namespace pel {

namespace {

constexpr size_t kPieceBytes = size_t{1} << 30;
constexpr size_t kPieceWords = kPieceBytes / sizeof(uint64_t);

// The cores of this rank, its share of those of its node (cluster/node_cores.h). The node's
// first rank says so on stderr when the node's ranks leave cores of the job idle.
int givenCores(MPI_Comm comm) {
    MPI_Comm node = MPI_COMM_NULL;
    MPI_Comm_split_type(comm, MPI_COMM_TYPE_SHARED, 0, MPI_INFO_NULL, &node);
    int ranks = 1;
    int me = 0;
    MPI_Comm_size(node, &ranks);
    MPI_Comm_rank(node, &me);
    // Each rank's own cores and its launcher's, side by side.
    const std::array<CoreSet, 2> mine{processCores(), parentCores()};
    std::vector<std::array<CoreSet, 2>> all(static_cast<size_t>(ranks));
    MPI_Allgather(&mine, sizeof mine, MPI_BYTE, all.data(), sizeof mine, MPI_BYTE, node);
    MPI_Comm_free(&node);
    std::vector<CoreSet> masks;
    CoreSet allowed;
    for (const auto& [own, launcher] : all) {
        masks.push_back(own);
        allowed |= launcher;
    }
    if (me == 0) std::fputs(idleCoresWarning(masks, allowed, hostName()).c_str(), stderr);
    return shareOfCores(masks, me);
}

}  // namespace

void MpiRanks::meet() {
    MPI_Request request = MPI_REQUEST_NULL;
    MPI_Ibarrier(comm_, &request);
    auto pause = std::chrono::microseconds(10);
    for (;;) {
        int done = 0;
        MPI_Test(&request, &done, MPI_STATUS_IGNORE);
        if (done != 0) break;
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
    meet();
    uint64_t n = bytes.size();
    MPI_Bcast(&n, 1, MPI_UINT64_T, 0, comm_);
    bytes.resize(n);
    for (size_t at = 0; at < n; at += kPieceBytes) {
        const auto piece = static_cast<int>(std::min<uint64_t>(kPieceBytes, n - at));
        MPI_Bcast(bytes.data() + at, piece, MPI_BYTE, 0, comm_);
    }
}

// Each rank's bytes broadcast from it in turn, straight into their place: no buffer of all the
// ranks' bytes together beside the strings handed back, which matters when they are every
// launch's records.
std::vector<std::string> MpiRanks::gather(const std::string& mine) {
    meet();
    const auto ranks = static_cast<size_t>(count_);
    uint64_t n = mine.size();
    std::vector<uint64_t> sizes(ranks);
    MPI_Allgather(&n, 1, MPI_UINT64_T, sizes.data(), 1, MPI_UINT64_T, comm_);
    std::vector<std::string> out(ranks);
    for (size_t k = 0; k < ranks; ++k) {
        if (static_cast<int>(k) == self_) {
            out[k] = mine;
        } else {
            out[k].resize(sizes[k]);
        }
        for (size_t at = 0; at < sizes[k]; at += kPieceBytes) {
            const auto piece = static_cast<int>(std::min<uint64_t>(kPieceBytes, sizes[k] - at));
            MPI_Bcast(out[k].data() + at, piece, MPI_BYTE, static_cast<int>(k), comm_);
        }
    }
    return out;
}

void MpiRanks::sum(uint64_t* values, size_t count) {
    meet();
    for (size_t at = 0; at < count; at += kPieceWords) {
        const auto piece = static_cast<int>(std::min(kPieceWords, count - at));
        MPI_Allreduce(MPI_IN_PLACE, values + at, piece, MPI_UINT64_T, MPI_SUM, comm_);
    }
}

int MpiRanks::agreeStatus(int status) {
    meet();
    int shared = status;
    MPI_Bcast(&shared, 1, MPI_INT, 0, comm_);
    return shared;
}

}  // namespace pel
