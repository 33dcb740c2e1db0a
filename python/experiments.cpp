// Each function here builds the request its sub-command builds (tools/*_cmd.cpp), runs it as a
// job, and gives back the sub-command's JSON object as a dict, with the per-launch records when
// asked for. Where the command line writes a picture or a file, the module gives values back.
#include "python/experiments.h"

#include <pybind11/stl.h>

#include <memory>
#include <optional>

#include "analysis/check.h"
#include "analysis/kept_compare.h"
#include "analysis/sensitivity.h"
#include "analysis/tune.h"
#include "board/layout_file.h"
#include "core/system.h"
#include "python/launch_choice.h"
#include "python/launches.h"
#include "python/layout.h"
#include "python/results.h"
#include "tools/report/check_report.h"
#include "tools/report/compare_report.h"
#include "tools/report/layout_read.h"
#include "tools/report/phase_report.h"
#include "tools/report/sensitivity_report.h"
#include "tools/report/stats_report.h"
#include "tools/report/tune_report.h"

namespace pel::py {

namespace {

namespace pyb = pybind11;
using Json = nlohmann::ordered_json;

// A stats run kept for comparisons against its layout (stats(..., keep=True)).
struct Kept {
    // Shared, because compareKept reads the launches again for its report and records after stats
    // has returned.
    std::shared_ptr<const LaunchSet> set;
    // Filled in place by runKeptStats, which stats hands a reference to this member.
    KeptBase base;
    std::string path;
    LayoutRead read{};
    bool fromFile = false;
};

// None means every usable core. A number outside 1 to 1024 raises ValueError instead of being
// clamped, so 0 is not a way to ask for the default.
int threadsOf(const pyb::object& threads) {
    if (threads.is_none()) return usableCores();
    int t = threads.cast<int>();
    if (t < 1 || t > 1024) throw pyb::value_error("threads: expected 1 to 1024, got " + std::to_string(t));
    return t;
}

// The engine's progress into the job: the stage's work done so far.
RunProgress stageProgress(Job& job, const char* stage, uint64_t total) {
    job.begin(stage, total);
    // The callback holds job by reference, so the Job must outlive the run that reports into it.
    // The callers declare theirs before runWaiting and use the callback only inside the work.
    return [&job](uint64_t done, double) { job.done = done; };
}

// The engine's two stages into the job: the first begun here, the second as the engine moves on.
StageProgress twoStages(Job& job, const char* first, uint64_t firstTotal, const char* second) {
    job.begin(first, firstTotal);
    // shown remembers the last stage reported, which is why the lambda is mutable. Reports for
    // stage 0 only update done; the first report for stage 1 differs from shown, begins the second
    // stage with the total the engine gives, and later reports for stage 1 only update done again.
    return [&job, second, shown = 0](int stage, uint64_t done, uint64_t total, double) mutable {
        if (stage != shown) job.begin(second, total);
        shown = stage;
        job.done = done;
    };
}

pyb::dict asDict(const Json& j) { return toPython(j).cast<pyb::dict>(); }

// What pelmora-sim's reports say of reading a layout file (a board made here was read from none).
void addRead(Json& j, const char* key, bool fromFile, const LayoutRead& read) {
    // For a board made in memory the key is left out altogether, not set to null.
    if (fromFile) j[key] = layoutReadJson(read);
}
void addRead(Json& j, const char* key, const Layout& l) { addRead(j, key, l.fromFile, l.read); }

pyb::dict stats(const Layout& layout, bool exact, const pyb::object& balls, const pyb::object& seed,
                const pyb::object& phases, const pyb::object& threads, bool launches, bool keep, int byPhase,
                const pyb::object& progress) {
    // The Python arguments are turned into C++ values before the job starts, so bad input raises
    // here and the work itself handles no Python objects.
    const LaunchChoice choice = launchChoice(exact, balls, seed, phases, 10000);
    // 0 passes this test and means no binning: by_phase is then left out of the result.
    if (byPhase < 0 || byPhase > 150) throw pyb::value_error("by_phase: expected 1 to 150 bins");
    StatsRequest req{};
    req.layout = layout.table;
    // The culling works on the request's copy; the caller's Layout keeps all its slots.
    cullNails(req.layout);
    req.threads = threadsOf(threads);
    req.phaseBins = byPhase;
    req.keepOutcomes = launches;
    Job job;
    req.cancel = &job.cancel;
    std::shared_ptr<const LaunchSet> set;
    std::shared_ptr<Kept> kept;
    StatsRun run{};
    runWaiting(
        job,
        [&] {
            // Building the launches is part of the job, so it can report and be cancelled like the
            // flights. A null set ends the work before its size or address is used.
            set = launchSetOf(choice, job);
            if (!set) return;
            // The request only borrows the set. The shared_ptr outside the lambda keeps it alive
            // through the run and for the report after it.
            req.launches = set.get();
            RunProgress shown = stageProgress(job, "flights", set->size());
            if (!keep) {
                run = runStats(req, shown);
                return;
            }
            // The braces follow the member order of Kept. Path and read result are copied, so a
            // later compare_kept can describe the base without the Layout object it came from.
            kept = std::make_shared<Kept>(Kept{set, {}, layout.path, layout.read, layout.fromFile});
            run = runKeptStats(req, kept->base, shown);
        },
        progress);
    Json j = statsJson(layout.path, *set, run);
    if (byPhase > 0) j["by_phase"] = phaseJson(run);
    addRead(j, "layout_read", layout);
    pyb::dict d = asDict(j);
    if (launches) d["launches"] = launchRecords(*set, run.launched, run.outcomes);
    // The cast works only because bindExperiments registers Kept with a shared_ptr holder. The
    // dict and any later compare_kept call then share one object.
    if (keep) d["_kept"] = pyb::cast(kept);
    return d;
}

pyb::dict compare(const Layout& a, const Layout& b, bool exact, const pyb::object& balls, const pyb::object& seed,
                  const pyb::object& phases, const pyb::object& threads, bool launches, const pyb::object& progress) {
    const LaunchChoice choice = launchChoice(exact, balls, seed, phases, 10000);
    CompareRequest req{};
    req.a = a.table;
    req.b = b.table;
    // Both tables are culled, as stats culls its one, so a comparison against a kept base and a
    // fresh one start from the same kind of table.
    cullNails(req.a);
    cullNails(req.b);
    req.threads = threadsOf(threads);
    req.keepOutcomes = launches;
    Job job;
    req.cancel = &job.cancel;
    std::shared_ptr<const LaunchSet> set;
    CompareRun run{};
    runWaiting(
        job,
        [&] {
            set = launchSetOf(choice, job);
            if (!set) return;
            req.launches = set.get();
            run = runCompare(req, twoStages(job, "layout A", set->size(), "layout B"));
        },
        progress);
    Json j = compareJson(a.path, b.path, *set, run);
    addRead(j, "layout_read", a);
    addRead(j, "layout_b_read", b);
    pyb::dict d = asDict(j);
    if (launches) d["launches"] = launchRecords(*set, run.launched, run.outcomesA, &run.outcomesB);
    return d;
}

pyb::dict compareKept(const std::shared_ptr<Kept>& kept, const Layout& b, const pyb::object& threads, bool launches,
                      const pyb::object& progress) {
    // An empty base.launched with a non-empty set means that the base was kept without its
    // per-launch records, and side A's could not be given. With an empty set there is nothing to
    // record, so the request is allowed.
    if (launches && kept->base.launched.empty() && kept->set->size() > 0)
        throw pyb::value_error("launches: keep the base with stats(..., keep=True, launches=True)");
    NailTable tb = b.table;
    cullNails(tb);
    const int t = threadsOf(threads);
    Job job;
    CompareRun run{};
    runWaiting(
        job,
        [&] {
            // Only layout B is reported as a stage, as side A comes from the kept base. The total
            // is passed as 0, so this stage starts without a known amount of work.
            RunProgress shown = stageProgress(job, "layout B", 0);
            run = compareWithBase(kept->base, tb, t, &job.cancel, launches, shown);
        },
        progress);
    // The report names the base's own launch set; no launch choice is taken here, as B has to meet
    // the same launches as the base.
    Json j = compareJson(kept->path, b.path, *kept->set, run);
    addRead(j, "layout_read", kept->fromFile, kept->read);
    addRead(j, "layout_b_read", b);
    pyb::dict d = asDict(j);
    if (launches) d["launches"] = launchRecords(*kept->set, run.launched, run.outcomesA, &run.outcomesB);
    return d;
}

pyb::dict sensitivity(const Layout& layout, bool exact, const pyb::object& balls, const pyb::object& seed,
                      const pyb::object& phases, const pyb::object& threads, bool everyBall,
                      const pyb::object& progress) {
    const LaunchChoice choice = launchChoice(exact, balls, seed, phases, 10000);
    SensitivityRequest req{};
    req.layout = layout.table;
    cullNails(req.layout);
    req.threads = threadsOf(threads);
    req.everyBall = everyBall;
    Job job;
    req.cancel = &job.cancel;
    std::shared_ptr<const LaunchSet> set;
    SensitivityRun run{};
    runWaiting(
        job,
        [&] {
            set = launchSetOf(choice, job);
            if (!set) return;
            // Balls and seed are read from the set and not from the choice, so the request agrees
            // with the launches it carries.
            req.balls = set->balls;
            req.seed = set->seed;
            req.launches = set.get();
            run = runSensitivity(req, twoStages(job, "full layout", set->size(), "without each nail"));
        },
        progress);
    Json j = sensitivityJson(layout.path, *set, run);
    addRead(j, "layout_read", layout);
    return asDict(j);
}

pyb::dict check(const Layout& layout, bool exact, const pyb::object& balls, const pyb::object& seed,
                const pyb::object& phases, const pyb::object& threads, int64_t frames, const pyb::object& progress) {
    const LaunchChoice choice = launchChoice(exact, balls, seed, phases, kCheckBalls);
    // The limit tested is kStuckFrames while the message spells out 100000, so the two must change
    // together.
    if (frames < 1 || frames > kStuckFrames) throw pyb::value_error("frames: expected 1 to 100000");
    CheckRequest req{};
    req.raw = layout.table;  // as read: the culling would hide the slots that check is meant to find
    if (layout.fromFile) req.read = layout.read;
    // With exact launches the choice's ball count is passed over and kCheckBalls is put in the
    // request.
    req.balls = exact ? kCheckBalls : choice.balls;
    req.seed = choice.seed;
    req.threads = threadsOf(threads);
    req.frameCap = frames;
    Job job;
    req.cancel = &job.cancel;
    std::shared_ptr<const LaunchSet> set;
    CheckReport report{};
    runWaiting(
        job,
        [&] {
            set = launchSetOf(choice, job);
            if (!set) return;
            // Only a complete set is handed over. Otherwise req.launches stays as initialised, and
            // the progress total is req.balls instead of the set's size.
            if (set->complete) req.launches = set.get();
            report = runCheck(req, stageProgress(job, "flights", set->complete ? set->size() : req.balls));
        },
        progress);
    Json j = checkJson(layout.path, report);
    addRead(j, "layout_read", layout);
    return asDict(j);
}

TuneTarget targetOf(const std::string& text) {
    TuneTarget t{};
    std::string why;
    // readTuneTarget explains a refusal in why, which becomes the text of the ValueError.
    if (!readTuneTarget(text, t, why)) throw pyb::value_error("target: " + why);
    return t;
}

pyb::dict tune(const Layout& layout, const std::string& target, const std::string& out, int radius,
               const pyb::object& moves, uint64_t balls, uint64_t checkBalls, uint64_t budget, double seconds,
               uint64_t seed, const pyb::object& threads, const pyb::object& phases, const pyb::object& progress) {
    TuneRequest req{};
    req.target = targetOf(target);
    if (radius < 1) throw pyb::value_error("radius: must be at least 1, got " + std::to_string(radius));
    req.layout = layout.table;
    cullNails(req.layout);
    req.radius = radius;
    // None is passed on as -1, and the same value goes into the result below.
    req.maxMoves = moves.is_none() ? -1 : moves.cast<int>();
    req.balls = balls;
    req.seed = seed;
    req.threads = threadsOf(threads);
    req.budget = budget;
    req.seconds = seconds;
    // The choice is fixed to exact launches, with only the phases left to the caller; balls and
    // seed go into the request for the search instead.
    const LaunchChoice choice = launchChoice(true, pyb::none(), pyb::none(), phases, 0);
    Job job;
    req.cancel = &job.cancel;
    std::shared_ptr<const LaunchSet> exactSet;
    // Optional because the result is first built inside the job, once the search has run.
    std::optional<TuneResult> r;
    // A copy, so the caller's Layout stays as it was and the tuned one is returned beside it.
    Layout tuned = layout;
    std::string failed;
    runWaiting(
        job,
        [&] {
            exactSet = launchSetOf(choice, job);
            if (!exactSet) return;
            req.exact = exactSet.get();
            job.begin("search", budget);
            // Positional, so the order must match TuneResult's members. The search runs while this
            // list is evaluated, with its progress counted in flights against the budget; the
            // last, empty element is the proof, filled in further down.
            r = TuneResult{layout.path,
                           out,
                           req.target,
                           radius,
                           req.maxMoves,
                           seed,
                           balls,
                           budget,
                           seconds,
                           searchTune(req, [&job](const TuneStatus& st) { job.done = st.flights; }),
                           {}};
            // After a cancel neither the moves nor the proof are worked out, and no file is
            // written.
            if (job.cancel) return;
            // The tuned layout is the one given with the moved nails' places changed: every slot,
            // free or odd, as it was.
            for (const NailMove& m : r->search.moves)
                setNail(tuned.table, m.slot, Nail{tuned.table.slot[m.slot].active, m.toX, m.toY});
            job.begin("proof", 0);
            // The budget reported is the one the search gives back, which replaces the requested
            // one set above.
            r->budget = r->search.budget;
            // The exact proof is the search's own flights, as pelmora-sim tune's.
            const LaunchSet check = checkBalls > 0 ? sampledLaunches(checkBalls, checkSeed(seed)) : LaunchSet{};
            if (checkBalls == 0 && r->search.proved)
                r->proof = r->search.proof;
            else
                r->proof = proveTune(req.layout, r->search.layout, req.target, checkBalls > 0 ? check : *exactSet,
                                     req.threads);
            // An empty out means that the result is only returned. The cancel is looked at again
            // because it may have come during the proof.
            if (job.cancel || out.empty()) return;
            SaveResult saved = saveNails(tuned.table, out.c_str());
            // The error is only noted here and raised after runWaiting has returned, since setting
            // a Python exception belongs to the calling side and not to the work.
            if (!saved.ok) failed = saved.error;
            tuned.path = out;
        },
        progress);
    if (!failed.empty()) {
        // pybind11's way to raise a Python type it has no C++ exception for: set the error first,
        // then throw error_already_set, which picks up the pending one. The caller sees an OSError
        // and gets no dict, even though the search succeeded.
        PyErr_SetString(PyExc_OSError, ("out: " + failed).c_str());
        throw pyb::error_already_set();
    }
    Json j = tuneJson(*r);
    addRead(j, "layout_read", layout);
    pyb::dict d = asDict(j);
    d["tuned"] = pyb::cast(tuned);
    return d;
}

}  // namespace

void bindExperiments(pyb::module_& m) {
    using pyb::arg;
    // Registered, not used here: a kept base travels through Python as an opaque object.
    const pyb::class_<Kept, std::shared_ptr<Kept>> kept(m, "_Kept");
    // None of the arguments has a default, so the Python caller must pass each of them. The names
    // are matched to the C++ parameters by position alone: swapping two of the same type would
    // still compile.
    m.def("stats", &stats, arg("layout"), arg("exact"), arg("balls"), arg("seed"), arg("phases"), arg("threads"),
          arg("launches"), arg("keep"), arg("by_phase"), arg("progress"));
    m.def("compare", &compare, arg("a"), arg("b"), arg("exact"), arg("balls"), arg("seed"), arg("phases"),
          arg("threads"), arg("launches"), arg("progress"));
    m.def("compare_kept", &compareKept, arg("kept"), arg("b"), arg("threads"), arg("launches"), arg("progress"));
    m.def("sensitivity", &sensitivity, arg("layout"), arg("exact"), arg("balls"), arg("seed"), arg("phases"),
          arg("threads"), arg("every_ball"), arg("progress"));
    m.def("check", &check, arg("layout"), arg("exact"), arg("balls"), arg("seed"), arg("phases"), arg("threads"),
          arg("frames"), arg("progress"));
    // Two names differ from the C++ side: check_balls is checkBalls, and time is the parameter
    // seconds.
    m.def("tune", &tune, arg("layout"), arg("target"), arg("out"), arg("radius"), arg("moves"), arg("balls"),
          arg("check_balls"), arg("budget"), arg("time"), arg("seed"), arg("threads"), arg("phases"), arg("progress"));
}

}  // namespace pel::py
