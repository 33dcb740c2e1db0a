#!/usr/bin/env python3
"""The time an exact run would take on 2 .. 256 ranks, simulated from what each launch cost.

    pelmora-sim stats --exact --layout tests/data/lattice.dat --launches lattice.csv --json > lattice.json
    python3 scripts/cluster_scaling.py lattice.csv [--ns-per-frame NS] [--latency-ms MS] [--ranks 2,4,...]

A launch's cost is its stepped frames (the launches file's `frames`) plus the frames of its
set-up (the game started, the sweep frame and the launch frame: about two stepped frames'
worth). The launches are flown in blocks of 64 in the set's order, each rank on one thread, and
dealt out as pelmora-sim-mpi deals them (analysis/blocks.cpp, cluster/mpi_dealer.cpp): rank 0
hands a rank the next chunk of blocks (chunkBlocks in analysis/ranks.cpp: a 256th of a rank's
share of what remains, one to eight blocks per thread) whenever fewer than two blocks per
thread wait in that rank's queue; an ask is answered after the latency (rank 0
looks for asks every 0.5 ms), while rank 0 serves itself at once. For comparison, the static split: rank r flies the
r-th of N equal runs of consecutive launches.

Prints a Markdown table: per rank count, the simulated time of the flights, the efficiency (the
flights' time on one rank over N times the time on N), the asks that rank 0 answers, and the
static split's efficiency. What the simulation leaves out: the start of the job, the building
of the complete set (shared among the ranks as well), and bringing the ranks' figures together
at the end.
"""
import argparse
import csv
import heapq

BLOCK = 64
SETUP_FRAMES = 2


ASKS_PER_SHARE = 256
MOST_PER_THREAD = 8


def chunk_blocks(remaining, ranks, threads):
    share = ASKS_PER_SHARE * max(1, ranks)
    part = (remaining + share - 1) // share
    return min(remaining, max(threads, min(part, MOST_PER_THREAD * threads)))


def dealt(costs, ranks, latency, threads=1):
    """The time until the last rank's last block is done, the blocks dealt as the program deals
    them, and the asks rank 0 answered."""
    blocks = len(costs)
    low_water = 2 * threads
    dealt_out = 0
    queue = [[] for _ in range(ranks)]  # block numbers waiting on each rank
    busy = [0] * ranks  # threads flying on each rank
    asking = [False] * ranks
    over = [False] * ranks
    finish = 0.0
    asks = 0
    events = []  # (time, order, kind, rank, value)
    order = 0

    def push(time, kind, rank, value=0):
        nonlocal order
        heapq.heappush(events, (time, order, kind, rank, value))
        order += 1

    def answer(rank):
        nonlocal dealt_out
        n = chunk_blocks(blocks - dealt_out, ranks, threads)
        first = dealt_out
        dealt_out += n
        return range(first, first + n)

    def poll(rank, now):
        # Keep the rank's threads busy and its queue stocked, as its calling thread does.
        while busy[rank] < threads and queue[rank]:
            b = queue[rank].pop(0)
            busy[rank] += 1
            push(now + costs[b], "done", rank)
        if over[rank] or asking[rank] or len(queue[rank]) >= low_water:
            return
        if rank == 0:
            got = answer(0)
            if len(got) == 0:
                over[0] = True
            else:
                queue[0].extend(got)
                poll(0, now)
        else:
            asking[rank] = True
            push(now + latency, "answer", rank)

    for r in range(ranks):
        poll(r, 0.0)
    while events:
        now, _, kind, rank, _ = heapq.heappop(events)
        if kind == "done":
            busy[rank] -= 1
            finish = max(finish, now)
        else:
            asking[rank] = False
            asks += 1
            got = answer(rank)
            if len(got) == 0:
                over[rank] = True
            queue[rank].extend(got)
        poll(rank, now)
    return finish, asks


def static(launch_costs, ranks):
    n = len(launch_costs)
    worst = 0.0
    for r in range(ranks):
        worst = max(worst, sum(launch_costs[r * n // ranks:(r + 1) * n // ranks]))
    return worst


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("launches", help="the launches file of an exact stats run (--launches)")
    p.add_argument("--ns-per-frame", type=float, default=280.0,
                   help="what a stepped frame costs one thread (default 280: the lattice's 21,600 flights of "
                        "163 frames per CPU second on this machine)")
    p.add_argument("--latency-ms", type=float, default=0.5, help="from a rank's ask to its answer (default 0.5)")
    p.add_argument("--ranks", default="1,2,4,8,16,32,64,128,256")
    a = p.parse_args()

    with open(a.launches, newline="") as f:
        launch_costs = [int(row["frames"]) + SETUP_FRAMES for row in csv.DictReader(f)]
    costs = [sum(launch_costs[i:i + BLOCK]) for i in range(0, len(launch_costs), BLOCK)]
    total = sum(launch_costs)
    unit = a.ns_per_frame * 1e-9
    latency = a.latency_ms * 1e-3 / unit
    longest = max(launch_costs)
    print(f"{len(launch_costs):,} launches in {len(costs):,} blocks; {total:,} frames; the longest flight "
          f"{longest - SETUP_FRAMES:,} frames, the mean {total / len(launch_costs) - SETUP_FRAMES:.1f}, "
          f"the costliest block {max(costs) / (total / len(costs)):.1f} times the mean block")
    print()
    print("| ranks | time | efficiency | asks | static split's efficiency |")
    print("|---:|---:|---:|---:|---:|")
    for n in (int(x) for x in a.ranks.split(",")):
        t, asks = dealt(costs, n, latency)
        shown = f"{t * unit:.2f} s"
        print(f"| {n} | {shown} | {total / (n * t):.1%} | {asks:,} | {total / (n * static(launch_costs, n)):.1%} |")


if __name__ == "__main__":
    main()
