// The editor step in its costliest frame: a full table, left click, right button and Left Ctrl
// all down with the pointer over no nail, so every scan runs to the last slot and nothing changes.
#include <benchmark/benchmark.h>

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

}  // namespace

BENCHMARK_MAIN();
