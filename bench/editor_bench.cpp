// The editor step in its costliest frame: a full table, left click, right button and Left Ctrl
// all down with the pointer over no nail, so every scan runs to the last slot and nothing changes.
// Also the --edit step after it: in a frame that changes nothing, and in a nudge frame, which
// moves a nail and its mirror image, records them and undoes them again (Ctrl+Z a frame later).
#include <benchmark/benchmark.h>

#include "app/edit_session.h"
#include "board/editor.h"

namespace {

void BM_EditorStepFullTable(benchmark::State& state) {
    pel::NailTable nails{};
    for (int i = 0; i < pel::kNailSlots; ++i) nails.slot[i] = {1, 4 * (i % 15) * 10 + 20, (i / 15) * 40 + 40};
    pel::GuideAnchor guide{};
    pel::EntryBuffer entry{};
    pel::KeyCounters keys{};
    keys.count[pel::kKeyLeftCtrl] = 1;
    pel::MouseState mouse{635, 5, {1, 1, 0}};
    const pel::Editor ed{nails, guide, entry, keys, mouse};
    for (auto _ : state) {
        pel::editorStep(ed, 0);
        benchmark::DoNotOptimize(nails);
    }
}
BENCHMARK(BM_EditorStepFullTable);

pel::NailTable fullTable() {
    pel::NailTable nails{};
    for (int i = 0; i < pel::kNailSlots; ++i) nails.slot[i] = {1, 4 * (i % 15) * 10 + 20, (i / 15) * 40 + 40};
    pel::touchNails(nails);
    return nails;
}

void BM_EditStepIdle(benchmark::State& state) {
    pel::NailTable nails = fullTable();
    pel::GuideAnchor guide{};
    pel::EditSession session;
    pel::startEditing(session, nails);
    pel::FrameInput input{};
    input.mouse = {635, 5, {0, 0, 0}};
    for (auto _ : state) {
        pel::editStep(session, nails, guide, input, false);
        benchmark::DoNotOptimize(nails);
    }
}
BENCHMARK(BM_EditStepIdle);

void BM_EditStepNudgeAndUndo(benchmark::State& state) {
    pel::NailTable nails = fullTable();
    nails.slot[0] = {1, 100, 40};
    nails.slot[1] = {1, 540, 40};
    pel::touchNails(nails);
    pel::GuideAnchor guide{};
    pel::EditSession session;
    pel::startEditing(session, nails);
    session.mirror = true;
    pel::FrameInput nudge{};
    nudge.mouse = {100, 40, {0, 0, 0}};
    nudge.keys.count[pel::kKeyRight] = 1;
    pel::FrameInput undo{};
    undo.mouse = nudge.mouse;
    undo.keys.count[pel::kKeyRightCtrl] = 1;
    undo.keys.count[pel::kKeyZ] = 1;
    for (auto _ : state) {
        pel::editStep(session, nails, guide, nudge, false);
        pel::editStep(session, nails, guide, undo, false);
        benchmark::DoNotOptimize(nails);
    }
}
BENCHMARK(BM_EditStepNudgeAndUndo);

}  // namespace

BENCHMARK_MAIN();
