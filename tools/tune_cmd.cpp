// The tune sub-command: options and the target, the checks that --out and --png can be written
// (and that --out is not the start itself) before any flight, a progress line from the first
// second, Ctrl+C that ends the search with the best confirmed layout and says so at once, the
// proof, the layout written the way the game saves, the picture and the report.
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include "analysis/tune.h"
#include "board/layout_file.h"
#include "core/system.h"
#include "tools/commands.h"
#include "tools/picture/tune_picture.h"
#include "tools/report/layout_read.h"
#include "tools/report/numfmt.h"
#include "tools/report/tune_report.h"

namespace pel {

namespace {

struct Options {
    std::string layout;
    std::string target;
    std::string out;
    int radius = kTuneRadius;
    int moves = -1;
    uint64_t balls = kTuneSearchBalls;
    uint64_t checkBalls = 0;  // 0: the exact proof
    uint64_t budget = kTuneBudget;
    double seconds = 0.0;
    std::string seed = "1";
    int threads = defaultThreads();
    bool json = false;
    std::string png;
    std::string phases;  // "A..B": the exact set of the confirmations and the proof, a part of it
};

std::atomic<bool> interrupted{false};

// Whether two paths name one file: the same canonical path, or (when both exist) one file
// under two names.
bool sameFile(const std::string& a, const std::string& b) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::exists(b, ec) && fs::equivalent(a, b, ec)) return true;
    const fs::path ca = fs::weakly_canonical(a, ec);
    if (ec) return false;
    const fs::path cb = fs::weakly_canonical(b, ec);
    return !ec && ca == cb;
}

std::string millions(uint64_t n) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f M", static_cast<double>(n) / 1e6);
    return buf;
}

// Where the search stands, as one line on a terminal.
std::string statusLine(const TuneTarget& target, const TuneStatus& st) {
    std::string line = "tune: ";
    if (!st.startKnown) {
        line += "flying the start over every draw";
    } else {
        char buf[96];
        if (target.shares)
            std::snprintf(buf, sizeof buf, "exact distance %.2f", st.distance);
        else
            std::snprintf(buf, sizeof buf, "pocket %d exactly at %.2f %%", target.pocket, st.distance);
        line += buf;
        line += ", " + std::to_string(st.confirmed.size()) + (st.confirmed.size() == 1 ? " nail" : " nails") +
                " moved and confirmed";
    }
    line += ", " + millions(st.flights) + " of " + millions(st.budget) + " flights";
    if (st.secondsLeft >= 0.0) line += ", at most about " + std::to_string(std::lround(st.secondsLeft)) + " s left";
    return line;
}

// The progress line and the Ctrl+C notice, from a thread of their own so that the notice comes
// at once, even in the middle of a long flight of the search.
class Watcher {
public:
    Watcher(const TuneTarget& target, bool terminal, uint64_t checkBalls, uint64_t exactLaunches)
        : target_(target), terminal_(terminal), checkBalls_(checkBalls), exactLaunches_(exactLaunches), thread_([this] {
              watch();
          }) {}
    ~Watcher() {
        {
            std::lock_guard<std::mutex> lock(m_);
            over_ = true;
        }
        wake_.notify_all();
        thread_.join();
        if (terminal_ && shown_) std::fprintf(stderr, "\r\033[K");
    }
    void update(const TuneStatus& st) {
        std::lock_guard<std::mutex> lock(m_);
        last_ = st;
        known_ = true;
        if (terminal_ && !told_) show();
    }

private:
    void show() {
        std::fprintf(stderr, "\r%s\033[K", statusLine(target_, last_).c_str());
        std::fflush(stderr);
        shown_ = true;
    }
    // What the proof still has to fly once the search stops: nothing for the exact proof of a
    // search that has flown the start (its flights are the proof's), else A and B over the
    // check balls or over every draw, at the rate of the search so far.
    long proofSeconds() const {
        const double perFlight = known_ && last_.flights > 0 ? last_.seconds / static_cast<double>(last_.flights) : 0.0;
        double flights = 0.0;
        if (checkBalls_ > 0)
            flights = 2.0 * static_cast<double>(checkBalls_);
        else if (!known_ || !last_.startKnown)
            flights = 2.0 * static_cast<double>(exactLaunches_);
        return std::max(1L, std::lround(perFlight * flights));
    }
    void watch() {
        std::unique_lock<std::mutex> lock(m_);
        while (!over_) {
            wake_.wait_for(lock, std::chrono::milliseconds(100));
            if (!told_ && interrupted.load()) {
                told_ = true;
                if (ownsOutputs()) {
                    std::fprintf(stderr, "%sstopping: proving the best confirmed layout, about %ld s\n",
                                 terminal_ && shown_ ? "\r\033[K" : "", proofSeconds());
                    std::fflush(stderr);
                }
                shown_ = false;
            }
        }
    }

    TuneTarget target_;
    bool terminal_;
    uint64_t checkBalls_, exactLaunches_;
    std::mutex m_;
    std::condition_variable wake_;
    TuneStatus last_{};
    bool known_ = false, told_ = false, shown_ = false, over_ = false;
    std::thread thread_;
};

int tune(const Options& o) {
    TuneRequest req{};
    std::string why;
    if (!readTuneTarget(o.target, req.target, why)) return usageError("--target: " + why);
    if (o.radius < 1) return usageError("--radius: must be at least 1, got " + std::to_string(o.radius));
    if (!readSeedOption(o.seed, req.seed)) return 2;
    NailTable raw{};
    LayoutRead read;
    if (!loadSharedNails(o.layout, raw, why, &read))
        return usageError("--layout: cannot read '" + o.layout + "': " + why);
    req.layout = raw;
    cullNails(req.layout);
    if (sameFile(o.layout, o.out)) return unwritable("--out", o.out, "is the --layout file: the start would be lost");
    if (!outWritable(o.out, why)) return unwritable("--out", o.out, why);
    if (!o.png.empty() && !outWritable(o.png, why)) return unwritable("--png", o.png, why);
    req.radius = o.radius;
    req.maxMoves = o.moves;
    req.balls = o.balls;
    req.threads = o.threads;
    req.cancel = &interrupted;
    req.ranks = &programRanks();
    req.budget = o.budget;
    req.seconds = o.seconds;
    // Listing every draw's launch takes a few seconds: said first, so that a terminal shows at
    // once what the command does.
    if (ownsOutputs() && stderrIsTerminal()) {
        std::fprintf(stderr, "\rtune: listing the launches of every draw\033[K");
        std::fflush(stderr);
    }
    LaunchOptions exactOptions{true, o.phases, nullptr, nullptr};
    LaunchSet exactSet{};
    req.exact = readLaunchOptions(exactOptions, 0, "", exactSet);
    if (req.exact == nullptr) return 2;

    interrupted.store(false);
    // A second Ctrl+C ends the program at once.
    catchInterrupt(interrupted);
    TuneResult r{o.layout, o.out, req.target, o.radius, o.moves, req.seed, o.balls, o.budget, o.seconds, {}, {}};
    {
        Watcher watcher(req.target, ownsOutputs() && stderrIsTerminal(), o.checkBalls, req.exact->size());
        r.search = searchTune(req, [&watcher](const TuneStatus& st) { watcher.update(st); });
    }
    defaultInterrupt();
    r.budget = r.search.budget;

    // B is A as read with the moved nails' places changed: every slot, free or odd, as it was.
    NailTable b = raw;
    for (const NailMove& m : r.search.moves) setNail(b, m.slot, Nail{b.slot[m.slot].active, m.toX, m.toY});
    // The exact proof is the search's own: A as its first flight left it, B as its
    // confirmations did. Only a search cancelled before it had flown A, or a proof on check
    // balls, flies again.
    const LaunchSet check = o.checkBalls > 0 ? sampledLaunches(o.checkBalls, checkSeed(req.seed)) : LaunchSet{};
    if (o.checkBalls == 0 && r.search.proved)
        r.proof = r.search.proof;
    else
        r.proof = proveTune(req.layout, r.search.layout, req.target, o.checkBalls > 0 ? check : *req.exact, o.threads,
                            &programRanks());
    // Written once the proof is done: a second Ctrl+C, which ends the program at once during
    // the proof, then leaves --out as it was, and the save's rename puts the whole file there or
    // nothing.
    SaveResult saved = ownsOutputs() ? saveNails(b, o.out.c_str()) : SaveResult{true, {}};
    if (!saved.ok) {
        std::fprintf(stderr, "pelmora-sim: --out: %s\n", saved.error.c_str());
        return 1;
    }

    int status = 0;
    if (!o.png.empty() && ownsOutputs()) {
        std::string error;
        status = pictureStatus(writeTunePicture(req.layout, r, o.png, error), "--png", error);
    }
    std::string report;
    if (o.json) {
        nlohmann::ordered_json j = tuneJson(r);
        j["layout_read"] = layoutReadJson(read);
        report = jsonReport(std::move(j));
    } else {
        report = withReadLines(tuneText(r), layoutReadText(read), 1);
    }
    return printReport(report) ? status : 1;
}

}  // namespace

void addTuneCommand(CLI::App& app, Command& run) {
    auto o = std::make_shared<Options>();
    CLI::App* cmd = app.add_subcommand(
        "tune",
        "Search for nail moves that bring the pocket shares towards a target; write the new layout and prove it.");
    cmd->add_option("--layout", o->layout, "Starting layout file (the game's format)")->required();
    cmd->add_option("--target", o->target, "Six shares in percent (10,15,25,25,15,10), or max:K / min:K")->required();
    cmd->add_option("--out", o->out, "The tuned layout file to write")->required();
    cmd->add_option("--radius", o->radius, "Pixels a nail may move in each of x and y (default 6)");
    cmd->add_option("--moves", o->moves, "Nails that may move (default: no limit)")->check(wholeNumber(0, kNailSlots));
    cmd->add_option("--balls", o->balls, "Balls the search measures with (default 10000)")
        ->check(wholeNumber(uint64_t{1}, uint64_t{10000000}));
    cmd->add_option("--check-balls", o->checkBalls,
                    "Prove on this many held-out sampled balls instead of every draw (default: exact)")
        ->check(wholeNumber(uint64_t{1}, uint64_t{10000000}));
    cmd->add_option("--budget", o->budget,
                    "Flights the search may fly (default: " + fmtDouble(kTuneBudgetSets) +
                        " times the launches it confirms on, 6,877,350 for every draw)")
        ->check(wholeNumber(uint64_t{1}, uint64_t{1} << 40));
    cmd->add_option("--time", o->seconds,
                    "Stop the search after about this many seconds (the result then depends on the machine)")
        ->check(CLI::PositiveNumber);
    cmd->add_option("--seed", o->seed, "Seed of the search's balls; the proof's differ (default 1)");
    cmd->add_option("--threads", o->threads, "Threads (default: allowed cores)")->check(wholeNumber(1, kMaxThreads));
    cmd->add_option("--phases", o->phases,
                    "Confirm and prove on the exact set of the sweep phases A..B only (within " +
                        std::to_string(firstLaunchPhase()) + ".." + std::to_string(lastLaunchPhase()) +
                        "), a part of every draw");
    cmd->add_flag("--json", o->json, "Print the report as one JSON object");
    cmd->add_option("--png", o->png, "Write a PNG: the moves as arrows, the shares of A, B and the target as bars");
    cmd->callback([o, &run] { run = [o] { return tune(*o); }; });
}

}  // namespace pel
