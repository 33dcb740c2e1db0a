// The whole-file writer's clearing up: which leftovers of killed writes it removes, and that it
// never touches a file that a writer still holds or that is not one of its own.
#include "core/atomic_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/session_folder.h"

namespace pel {
namespace {

namespace fs = std::filesystem;

class Leftovers : public test::SessionFolder {
protected:
    Leftovers() : SessionFolder("pel_atomic") {}

    // A file named name, last written ageSeconds ago.
    fs::path leftover(const std::string& name, int ageSeconds) {
        fs::path p = dir_ / name;
        std::ofstream(p, std::ios::binary) << "1,2,3\r\n1,";
        timespec times[2] = {{::time(nullptr) - ageSeconds, 0}, {::time(nullptr) - ageSeconds, 0}};
        ::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW);
        return p;
    }
};

constexpr int kHourAgo = 3600;

TEST_F(Leftovers, AWriteRemovesOnlyStaleUnlockedTemporariesOfItsOwn) {
    struct Case {
        const char* why;
        std::string name;
        int age;
        bool removed;
    };
    const Case cases[] = {
        {"stale and unlocked", ".nailData.dat.Ab3dE9.saving", kHourAgo, true},
        {"another stale one", ".nailData.dat.zzzzzz.saving", kHourAgo, true},
        {"written a minute ago", ".nailData.dat.Qq1234.saving", 60, false},
        {"a name a person could give", ".nailData.dat.backup", kHourAgo, false},
        {"no suffix of ours", ".nailData.dat.Ab3dE9", kHourAgo, false},
        {"not six random characters", ".nailData.dat.Ab3d.saving", kHourAgo, false},
        {"not mkstemp's characters", ".nailData.dat.Ab-dE9.saving", kHourAgo, false},
        {"another file's", ".other.dat.Ab3dE9.saving", kHourAgo, false},
        {"not hidden", "nailData.dat.Ab3dE9.saving", kHourAgo, false},
    };
    for (const Case& c : cases) leftover(c.name, c.age);
    // One that a writer still holds: old, but locked.
    fs::path held = leftover(".nailData.dat.HeLd00.saving", kHourAgo);
    int holder = ::open(held.c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    // A link and a directory under names of the pattern are never ours.
    fs::create_symlink(held, dir_ / ".nailData.dat.LiNk00.saving");
    fs::create_directory(dir_ / ".nailData.dat.DiR000.saving");
    // As root, a stale file of another user is left to that user.
    bool asRoot = ::geteuid() == 0;
    fs::path foreign = leftover(".nailData.dat.OtHeR0.saving", kHourAgo);
    if (asRoot) {
        ASSERT_EQ(::lchown(foreign.c_str(), 65534, 65534), 0);
    }

    WriteResult r = replaceFile((dir_ / "nailData.dat").c_str(), "0,0,0\r\n", "the layout");
    ASSERT_TRUE(r.ok) << r.error;
    for (const Case& c : cases) EXPECT_EQ(!fs::exists(dir_ / c.name), c.removed) << c.why;
    EXPECT_TRUE(fs::exists(held));
    EXPECT_TRUE(fs::is_symlink(dir_ / ".nailData.dat.LiNk00.saving"));
    EXPECT_TRUE(fs::is_directory(dir_ / ".nailData.dat.DiR000.saving"));
    EXPECT_EQ(fs::exists(foreign), asRoot);

    // Once its writer is gone, the held one is stale like any other.
    ::close(holder);
    EXPECT_EQ(removeStaleTemporaries(dir_.string(), "nailData.dat"), 1);
    EXPECT_FALSE(fs::exists(held));
}

// A write leaves nothing of its own behind, and the file it wrote is whole.
TEST_F(Leftovers, AWriteLeavesOnlyTheFile) {
    const fs::path file = dir_ / "picture.png";
    for (int i = 0; i < 3; ++i) {
        std::string bytes(1000 + static_cast<size_t>(i), static_cast<char>('a' + i));
        WriteResult r = replaceFile(file.c_str(), bytes, "the picture");
        ASSERT_TRUE(r.ok) << r.error;
        std::ifstream in(file, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes);
    }
    int entries = 0;
    for (const auto& e : fs::directory_iterator(dir_)) entries += e.path() == file ? 1 : 100;
    EXPECT_EQ(entries, 1);
}

// A copy kept aside never replaces a file: each goes under the next free name, and every earlier
// one keeps its bytes.
TEST_F(Leftovers, AFreeNameIsNeverAFileThatIsThere) {
    const std::string base = (dir_ / "x.dat.orig").string();
    std::ofstream(dir_ / "x.dat.orig.1", std::ios::binary) << "kept by hand";
    std::vector<std::string> names;
    for (const char* bytes : {"first", "second", "third"}) {
        std::string written;
        WriteResult r = writeFreeName(base, bytes, "the layout", written);
        ASSERT_TRUE(r.ok) << r.error;
        names.push_back(written);
    }
    EXPECT_EQ(names, (std::vector<std::string>{base, base + ".2", base + ".3"}));
    auto bytesOf = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(bytesOf(base), "first");
    EXPECT_EQ(bytesOf(base + ".1"), "kept by hand");
    EXPECT_EQ(bytesOf(base + ".3"), "third");
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_)) ++entries;
    EXPECT_EQ(entries, 4);  // no temporary file left
}

}  // namespace
}  // namespace pel
