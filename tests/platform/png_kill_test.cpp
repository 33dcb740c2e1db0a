// The PNG writer that every picture of pelmora-sim goes through, killed at random moments while
// it writes two pictures in turn: the file is always one of the two, whole. Encoding takes most
// of a write, so most kills land there, which is what a writer that streams into the file
// fails; the kills are counted from the child's start (within two writes' time) rather than
// from its first finished write, which makes a trial shorter. The file phase itself is the layout's writer,
// killed a thousand times in layout_file_test.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/headless_kit.h"
#include "support/files.h"
#include "support/kill_trials.h"

namespace pel {
namespace {

namespace fs = std::filesystem;

using test::readFile;

TEST(PngFile, KillingAWriteNeverLeavesAPartialPicture) {
    HeadlessKit a(false);
    HeadlessKit b(false);
    ASSERT_TRUE(a.ok() && b.ok()) << a.error();
    a.clearScreen();
    b.clearScreen();
    b.canvas().drawBox(100, 100, 300, 200, 0xFF0000, true);
    const fs::path dir = killtrials::scratchDirectory("png_kill");
    ASSERT_FALSE(dir.empty());
    const fs::path file = dir / "picture.png";
    ASSERT_TRUE(a.savePng(file.c_str()));
    const std::string pictureA = readFile(file);
    ASSERT_TRUE(b.savePng(file.c_str()));
    const std::string pictureB = readFile(file);
    ASSERT_NE(pictureA, pictureB);

    int seenA = 0;
    int seenB = 0;
    size_t leftovers = 0;
    killtrials::Outcome run = killtrials::killWhileWriting(
        1000, std::chrono::seconds(100), {false, 2}, [&](unsigned n) { (n % 2 ? b : a).savePng(file.c_str()); },
        [&](int trial) {
            std::string now = readFile(file);
            ASSERT_TRUE(now == pictureA || now == pictureB) << "trial " << trial << ": " << now.size() << " bytes";
            (now == pictureA ? seenA : seenB) += 1;
            leftovers = 0;
            for (const auto& e : fs::directory_iterator(dir)) {
                std::string name = e.path().filename().string();
                if (e.path() == file) continue;
                ++leftovers;
                ASSERT_EQ(name.rfind(".picture.png.", 0), 0u) << name;
                ASSERT_EQ(name.size(), std::string(".picture.png.XXXXXX.saving").size()) << name;
            }
        });
    fs::remove_all(dir);
    EXPECT_GE(run.trials, 250);
    EXPECT_GT(seenA, 0);
    EXPECT_GT(seenB, 0);
    RecordProperty("trials", run.trials);
    std::printf("png kill test: %d trials, %d A, %d B, %zu leftover temp files, write %lld us\n", run.trials, seenA,
                seenB, leftovers, static_cast<long long>(run.writeTime.count()));
}

}  // namespace
}  // namespace pel
