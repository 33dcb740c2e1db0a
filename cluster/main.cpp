// pelmora-sim-mpi: pelmora-sim with its runs shared among the ranks of an MPI job (mpirun,
// srun). Every rank runs the same command; rank 0 reads the inputs, writes the outputs and
// prints, and the others only fly their share. The exit status is rank 0's on every rank.
#include <mpi.h>

#include <cstdio>

#include "cluster/mpi_ranks.h"
#include "tools/commands.h"

int main(int argc, char** argv) {
    int provided = MPI_THREAD_SINGLE;
    MPI_Init_thread(&argc, &argv, MPI_THREAD_FUNNELED, &provided);
    int status = 1;
    {
        pel::MpiRanks ranks(MPI_COMM_WORLD);
        if (provided < MPI_THREAD_FUNNELED) {
            if (ranks.self() == 0)
                std::fprintf(stderr, "pelmora-sim: MPI gives no thread support; threads are needed\n");
            MPI_Abort(MPI_COMM_WORLD, 1);
        }
        // The report is rank 0's: whatever else reaches the other ranks' stdout (a --help) is not.
        if (ranks.self() != 0 && std::freopen("/dev/null", "w", stdout) == nullptr) MPI_Abort(MPI_COMM_WORLD, 1);
        status = pel::simMain(argc, argv, ranks);
        status = ranks.agreeStatus(status);
    }
    MPI_Finalize();
    return status;
}
