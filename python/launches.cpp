// Plain rows that numpy reads as they lie in memory: the array's buffer is the rows'.
#include "python/launches.h"

#include "tools/report/launches_csv.h"

namespace pel::py {

namespace {

// Lays the results of a run out as fixed C++ structs and fills a numpy array of them directly.
// bindLaunchRecords has to run before launchRecords, because an array of a struct can be created
// only once its dtype is registered. launchRecords picks the row type by whether a second set of
// records is given, and both types share fillCommon.
struct LaunchRow {
    double x, vx, vy;
    uint64_t weight;
    int32_t frames;
    bool stuck;
    int32_t v0, v1, v2, v3, v4, v5;
    uint64_t launch;
    int8_t pocket;
};

struct CompareRow {
    double x, vx, vy;
    uint64_t weight;
    int32_t frames;
    bool stuck;
    int32_t v0, v1, v2, v3, v4, v5;
    int32_t frames_b;
    bool stuck_b;
    int32_t b0, b1, b2, b3, b4, b5;
    uint64_t launch;
    int8_t pocket, pocket_b;
};

template <typename Row>
void fillCommon(Row& r, const LaunchSet& set, uint64_t i, const std::vector<uint64_t>& index, const Launched& l,
                const LaunchRecord& o) {
    r.x = l.x;
    r.vx = l.vx;
    r.vy = l.vy;
    r.weight = set.weight(i);
    r.frames = o.frames;
    r.stuck = o.stuck;
    r.v0 = o.visits[0];
    r.v1 = o.visits[1];
    r.v2 = o.visits[2];
    r.v3 = o.visits[3];
    r.v4 = o.visits[4];
    r.v5 = o.visits[5];
    // An empty index means that launch i is simply numbered i; otherwise the number is looked up.
    r.launch = index.empty() ? i : index[i];
    r.pocket = static_cast<int8_t>(firstPocket(o));
}

}  // namespace

void bindLaunchRecords() {
    // The field names here become the numpy names, so a field added to the struct must be listed
    // as well or Python will not see it.
    PYBIND11_NUMPY_DTYPE(LaunchRow, x, vx, vy, weight, frames, stuck, v0, v1, v2, v3, v4, v5, launch, pocket);
    PYBIND11_NUMPY_DTYPE(CompareRow, x, vx, vy, weight, frames, stuck, v0, v1, v2, v3, v4, v5, frames_b, stuck_b, b0,
                         b1, b2, b3, b4, b5, launch, pocket, pocket_b);
}

pybind11::array launchRecords(const LaunchSet& set, const std::vector<Launched>& launched,
                              const std::vector<LaunchRecord>& a, const std::vector<LaunchRecord>* b) {
    const auto n = static_cast<pybind11::ssize_t>(a.size());
    std::vector<uint64_t> index;
    {
        pybind11::gil_scoped_release free;
        index = launchIndices(set);  // as the launches file numbers them, so that the two join
    }
    if (b == nullptr) {
        pybind11::array_t<LaunchRow> out(n);
        LaunchRow* rows = out.mutable_data();
        // Only raw memory is written from here on, so other Python threads can run; the array was
        // created before this because that needs the GIL.
        pybind11::gil_scoped_release free;
        for (size_t i = 0; i < a.size(); ++i) fillCommon(rows[i], set, i, index, launched[i], a[i]);
        return out;
    }
    pybind11::array_t<CompareRow> out(n);
    CompareRow* rows = out.mutable_data();
    pybind11::gil_scoped_release free;
    for (size_t i = 0; i < a.size(); ++i) {
        CompareRow& r = rows[i];
        fillCommon(r, set, i, index, launched[i], a[i]);
        // The loop counts by a, so launched and b need at least as many entries, with i meaning
        // the same launch in each.
        const LaunchRecord& o = (*b)[i];
        r.frames_b = o.frames;
        r.stuck_b = o.stuck;
        r.b0 = o.visits[0];
        r.b1 = o.visits[1];
        r.b2 = o.visits[2];
        r.b3 = o.visits[3];
        r.b4 = o.visits[4];
        r.b5 = o.visits[5];
        r.pocket_b = static_cast<int8_t>(firstPocket(o));
    }
    return out;
}

}  // namespace pel::py
