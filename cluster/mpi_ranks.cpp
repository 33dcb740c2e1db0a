// The collectives, each as a non-blocking call that awaitRequest waits for. Bytes travel as
// 8-byte words, so that the counts and offsets, which MPI takes as int, reach 16 GiB.
#include "cluster/mpi_ranks.h"

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace pel {

namespace {

constexpr size_t kWord = sizeof(uint64_t);
constexpr size_t kPieceWords = size_t{1} << 27;  // 1 GiB a call at most

uint64_t words(uint64_t bytes) { return (bytes + kWord - 1) / kWord; }

[[noreturn]] void fail(MPI_Comm comm, const char* why) {
    std::fprintf(stderr, "pelmora-sim: %s\n", why);
    MPI_Abort(comm, 1);
    std::abort();
}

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
    std::vector<uint64_t> data(words(n));
    if (self_ == 0 && n > 0) std::memcpy(data.data(), bytes.data(), n);
    for (size_t at = 0; at < data.size(); at += kPieceWords) {
        const auto piece = static_cast<int>(std::min(kPieceWords, data.size() - at));
        MPI_Ibcast(data.data() + at, piece, MPI_UINT64_T, 0, comm_, &r);
        awaitRequest(r);
    }
    if (self_ != 0) bytes.assign(reinterpret_cast<const char*>(data.data()), n);
}

std::vector<std::string> MpiRanks::gather(const std::string& mine) {
    const auto ranks = static_cast<size_t>(count_);
    uint64_t n = mine.size();
    std::vector<uint64_t> sizes(ranks);
    MPI_Request r = MPI_REQUEST_NULL;
    MPI_Iallgather(&n, 1, MPI_UINT64_T, sizes.data(), 1, MPI_UINT64_T, comm_, &r);
    awaitRequest(r);
    std::vector<int> counts(ranks);
    std::vector<int> offsets(ranks);
    uint64_t total = 0;
    for (size_t k = 0; k < ranks; ++k) {
        if (total + words(sizes[k]) > static_cast<uint64_t>(INT_MAX)) fail(comm_, "the ranks' results exceed 16 GiB");
        counts[k] = static_cast<int>(words(sizes[k]));
        offsets[k] = static_cast<int>(total);
        total += words(sizes[k]);
    }
    std::vector<uint64_t> send(words(n));
    if (n > 0) std::memcpy(send.data(), mine.data(), n);
    std::vector<uint64_t> all(total);
    MPI_Iallgatherv(send.data(), counts[static_cast<size_t>(self_)], MPI_UINT64_T, all.data(), counts.data(),
                    offsets.data(), MPI_UINT64_T, comm_, &r);
    awaitRequest(r);
    send = {};
    std::vector<std::string> out(ranks);
    for (size_t k = 0; k < ranks; ++k) {
        out[k].assign(reinterpret_cast<const char*>(all.data() + offsets[k]), sizes[k]);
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
