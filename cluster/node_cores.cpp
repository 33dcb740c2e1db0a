// Plain sets of cores, so that the rules can be tried without an MPI job.
#include "cluster/node_cores.h"

#include <algorithm>

namespace pel {

int shareOfCores(const std::vector<CoreSet>& masks, int me) {
    const CoreSet& mine = masks[static_cast<size_t>(me)];
    const auto cores = static_cast<int>(mine.count());
    int same = 0;
    int before = 0;
    for (size_t r = 0; r < masks.size(); ++r) {
        if (masks[r] != mine) continue;
        ++same;
        if (static_cast<int>(r) < me) ++before;
    }
    same = std::max(same, 1);  // rank me's own mask is among them
    const int share = cores / same + (before < cores % same ? 1 : 0);
    return std::clamp(share, 1, kMaxCores);
}

std::string idleCoresWarning(const std::vector<CoreSet>& masks, const CoreSet& allowed, const std::string& host) {
    CoreSet used;
    for (const CoreSet& m : masks) used |= m;
    const size_t given = allowed.count();
    const size_t covered = (used & allowed).count();
    if (given == 0 || covered >= given) return "";
    const size_t ranks = masks.size();
    std::string out = "pelmora-sim-mpi: on " + host + " the " + std::to_string(ranks) +
                      (ranks == 1 ? " rank runs" : " ranks run") + " on " + std::to_string(covered) + " of the " +
                      std::to_string(given) + " cores the job may use there; the other " +
                      std::to_string(given - covered) +
                      " stay idle. Give each rank its share with mpirun --bind-to none";
    // A mapping by cores serves only where mpirun maps within the job's cores: it does not
    // where it bound the ranks outside them (it took the machine's cores, not the cores it was
    // started with).
    const size_t each = given / ranks;
    if (each >= 2 && (used & ~allowed).none()) out += " (or --map-by slot:PE=" + std::to_string(each) + ")";
    return out + "\n";
}

}  // namespace pel
