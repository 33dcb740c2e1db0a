// The layout file: what the reader makes of hand-edited and damaged files, the exact bytes the
// writer puts back, and that a save which fails or is killed never costs the old layout.
#include "board/layout_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>

#include "support/kill_trials.h"
#include "support/session_folder.h"

namespace pel {
namespace {

namespace fs = std::filesystem;

std::string slotText(const Nail& n) {
    return std::to_string(n.active) + "," + std::to_string(n.x) + "," + std::to_string(n.y);
}

// A whole file of 150 CR LF lines: the given slots as written, every other slot "0,0,0".
std::string fileOf(const std::map<int, std::string>& lines) {
    std::string out;
    for (int i = 0; i < kNailSlots; ++i) {
        auto it = lines.find(i);
        out += (it == lines.end() ? "0,0,0" : it->second) + "\r\n";
    }
    return out;
}

using test::readFile;
using test::writeFile;

class LayoutFile : public test::SessionFolder {
protected:
    LayoutFile() : SessionFolder("pel_layout") {}
    void SetUp() override {
        SessionFolder::SetUp();
        file = dir_ / "nailData.dat";
    }

    // Everything in the directory apart from the layout file itself.
    std::vector<std::string> strays() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir_)) {
            if (e.path() != file) out.push_back(e.path().filename().string());
        }
        return out;
    }

    fs::path file;
};

struct LoadCase {
    const char* name;
    std::string file;
    std::map<int, std::string> table;      // slots read as non-zero; all others must read 0,0,0
    std::map<int, std::string> savedDiff;  // lines that the first frame's culling changes
};

const LoadCase kLoadCases[] = {
    {"three lines fill slots 0 to 2",
     "1,10,20\r\n1,30,40\r\n0,50,60\r\n",
     {{0, "1,10,20"}, {1, "1,30,40"}, {2, "0,50,60"}},
     {}},
    {"LF alone reads like CR LF", "1,10,20\n1,30,40\n0,50,60\n", {{0, "1,10,20"}, {1, "1,30,40"}, {2, "0,50,60"}}, {}},
    {"blank lines, blanks around records, no final line end",
     "\r\n\n  1,1,1 \t\r\n\r\n1,2,2",
     {{0, "1,1,1"}, {1, "1,2,2"}},
     {}},
    {"blanks after the commas are skipped", "1, 100,\t200\r\n", {{0, "1,100,200"}}, {}},
    {"a letter in the fifth line ends the reading",
     "1,1,1\r\n1,2,2\r\n1,3,3\r\n1,4,4\r\n1,abc,7\r\n1,6,6\r\n",
     {{0, "1,1,1"}, {1, "1,2,2"}, {2, "1,3,3"}, {3, "1,4,4"}, {4, "1,0,0"}},
     {}},
    {"a blank before a comma ends the reading", "1 ,100,200\r\n1,5,5\r\n", {{0, "1,0,0"}}, {}},
    {"a two-number line, then a full one", "1,100\r\n1,200,300\r\n", {{0, "1,100,0"}, {1, "1,200,300"}}, {}},
    {"a fourth number ends the reading", "1,2,3,4\r\n1,5,5\r\n", {{0, "1,2,3"}}, {}},
    {"off the board: loaded, then freed with its coordinates kept",
     "1,700,100\r\n",
     {{0, "1,700,100"}},
     {{0, "0,700,100"}}},
    {"the board's bounds are inclusive",
     "1,640,480\r\n1,0,0\r\n1,641,480\r\n1,640,481\r\n1,-1,0\r\n1,0,-1\r\n",
     {{0, "1,640,480"}, {1, "1,0,0"}, {2, "1,641,480"}, {3, "1,640,481"}, {4, "1,-1,0"}, {5, "1,0,-1"}},
     {{2, "0,641,480"}, {3, "0,640,481"}, {4, "0,-1,0"}, {5, "0,0,-1"}}},
    {"an active value other than 0 and 1 is kept as read",
     "2,100,100\r\n-7,5,5\r\n",
     {{0, "2,100,100"}, {1, "-7,5,5"}},
     {}},
    {"numbers beyond 32 bits are clamped",
     "0,99999999999,-99999999999\r\n0,2147483647,-2147483648\r\n0,2147483648,-2147483649\r\n"
     "99999999999999999999999,0,-000000000000000000001\r\n",
     {{0, "0,2147483647,-2147483648"},
      {1, "0,2147483647,-2147483648"},
      {2, "0,2147483647,-2147483648"},
      {3, "2147483647,0,-1"}},
     {}},
    {"plus signs and leading zeros", "+1,+0020,-0\r\n", {{0, "1,20,0"}}, {}},
    // A sign with no digit after it is used up by the failed number, so the next slot starts
    // after it; a second sign is not a digit and stops everything.
    {"a lone sign is consumed",
     "1,-\r\n1,2,3\r\n1,--5\r\n",
     {{0, "1,0,0"}, {1, "1,2,3"}, {2, "1,0,0"}, {3, "-5,0,0"}},
     {}},
    {"an empty file", "", {}, {}},
    {"a NUL byte is no blank",
     std::string("1,1,1\r\n\0"
                 "1,2,2\r\n",
                 15),
     {{0, "1,1,1"}},
     {}},
};

TEST_F(LayoutFile, ReadsEdgeCasesAndWritesThemBack) {
    for (const LoadCase& c : kLoadCases) {
        SCOPED_TRACE(c.name);
        writeFile(file, c.file);
        NailTable nails{};
        loadNails(nails, file.c_str());
        for (int i = 0; i < kNailSlots; ++i) {
            auto it = c.table.find(i);
            EXPECT_EQ(slotText(nails.slot[i]), it == c.table.end() ? "0,0,0" : it->second) << "slot " << i;
        }
        cullNails(nails);
        SaveResult r = saveNails(nails, file.c_str());
        ASSERT_TRUE(r.ok) << r.error;
        std::map<int, std::string> saved = c.table;
        for (const auto& [slot, line] : c.savedDiff) saved[slot] = line;
        EXPECT_EQ(readFile(file), fileOf(saved));
    }
}

TEST_F(LayoutFile, ReadsOnlyTheFirst150Records) {
    std::string bytes;
    for (int i = 0; i < kNailSlots + 5; ++i) bytes += "1," + std::to_string(i) + ",7\r\n";
    writeFile(file, bytes);
    NailTable nails{};
    loadNails(nails, file.c_str());
    EXPECT_EQ(slotText(nails.slot[kNailSlots - 1]), "1,149,7");
}

// What a reading says it took in, from a file and from memory alike: where it stopped (line and
// column of the byte, 1-based), the records read whole, the first one read in part, and the
// nails that stand after the cull.
TEST_F(LayoutFile, SaysWhereTheReadingStopped) {
    std::string typo = readFile(fs::path(PELMORA_SOURCE_DIR) / "layouts/default.dat");
    typo[typo.find("\n1,291,100") + 2] = ';';
    std::string full;
    for (int i = 0; i < kNailSlots; ++i) full += "1," + std::to_string(i) + ",7\r\n";
    struct Case {
        const char* name;
        std::string bytes;
        LayoutRead read;  // offset and stopByte are not compared
    };
    const Case cases[] = {
        {"a ';' for the first comma of line 30", typo, {false, 30, 2, 0, 0, 29, 29, 30}},
        {"an empty file", "", {true, 0, 0, 0, -1, 0, -1, 0}},
        {"blanks only", " \r\n\t\r\n", {true, 0, 0, 0, -1, 0, -1, 0}},
        {"150 records and blank lines", full + "\r\n\r\n  \r\n", {true, 0, 0, 0, -1, 150, -1, 150}},
        {"text after the 150th record", full + "\r\n1,5,5\r\n", {false, 152, 1, 0, 0, 150, -1, 150}},
        {"text beyond the look-ahead",
         full + std::string(kLayoutLookAhead, '\n') + "1,5,5",
         {false, 149 + static_cast<int64_t>(kLayoutLookAhead), 1, 0, 0, 150, -1, 150}},
        {"a two-number line, then a full one", "1,100\r\n1,200,300\r\n", {true, 0, 0, 0, -1, 1, 0, 2}},
        {"a fourth number", "1,2,3,4\r\n", {false, 1, 6, 0, 0, 1, -1, 1}},
        {"a NUL byte", std::string("\r\n 1,1\0", 8), {false, 2, 5, 0, 0, 0, 0, 1}},
    };
    auto same = [](const LayoutRead& a, const LayoutRead& b) {
        return a.complete == b.complete && a.line == b.line && a.column == b.column && a.slots == b.slots &&
               a.partial == b.partial && a.nails == b.nails;
    };
    auto text = [](const LayoutRead& r) {
        return std::to_string(r.complete) + " line " + std::to_string(r.line) + " col " + std::to_string(r.column) +
               " slots " + std::to_string(r.slots) + " partial " + std::to_string(r.partial) + " nails " +
               std::to_string(r.nails);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(file, c.bytes);
        NailTable fromFile{};
        NailTable fromMemory{};
        LayoutRead read;
        std::string error;
        ASSERT_TRUE(loadNails(fromFile, file.c_str(), error, &read)) << error;
        EXPECT_TRUE(same(read, c.read)) << text(read);
        const LayoutRead inMemory = parseNails(c.bytes.data(), c.bytes.size(), fromMemory);
        EXPECT_TRUE(same(inMemory, read)) << text(inMemory);
        if (!read.complete) {
            EXPECT_EQ(read.stopByte, static_cast<unsigned char>(c.bytes[read.offset]));
        }
    }
    writeFile(file, typo);
    LayoutRead read;
    NailTable nails{};
    std::string error;
    loadNails(nails, file.c_str(), error, &read);
    EXPECT_EQ(readWarning("x.dat", read),
              "x.dat: reading stopped at line 30, column 2 (';'): 29 records read whole, slot 29 half-read, the "
              "rest of the file is not in the board");
}

TEST_F(LayoutFile, NoFileGivesAnEmptyBoardAndAFileOfFreeSlots) {
    NailTable nails{};
    loadNails(nails, file.c_str());
    for (const Nail& n : nails.slot) EXPECT_EQ(slotText(n), "0,0,0");
    SaveResult r = saveNails(nails, file.c_str());
    ASSERT_TRUE(r.ok) << r.error;
    std::string expected;
    for (int i = 0; i < kNailSlots; ++i) expected += "0,0,0\r\n";
    EXPECT_EQ(readFile(file), expected);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask);
    EXPECT_TRUE(strays().empty());
}

TEST_F(LayoutFile, WritesAPlacedAndARemovedNail) {
    NailTable nails{};
    nails.slot[0] = {1, 320, 150};
    nails.slot[1] = {0, 100, 200};
    ASSERT_TRUE(saveNails(nails, file.c_str()).ok);
    std::string expected = "1,320,150\r\n0,100,200\r\n";
    for (int i = 2; i < kNailSlots; ++i) expected += "0,0,0\r\n";
    EXPECT_EQ(readFile(file), expected);
}

TEST_F(LayoutFile, WritesAndReadsTheLongestLinesWhole) {
    NailTable nails{};
    for (Nail& n : nails.slot) n = {INT32_MIN, INT32_MIN, INT32_MIN};
    ASSERT_TRUE(saveNails(nails, file.c_str()).ok);
    std::string expected;
    for (int i = 0; i < kNailSlots; ++i) expected += "-2147483648,-2147483648,-2147483648\r\n";
    EXPECT_EQ(readFile(file), expected);
    NailTable back{};
    loadNails(back, file.c_str());
    EXPECT_EQ(slotText(back.slot[kNailSlots - 1]), "-2147483648,-2147483648,-2147483648");
}

TEST_F(LayoutFile, KeepsThePermissionsOfTheFileItReplaces) {
    writeFile(file, "1,1,1\r\n");
    ASSERT_EQ(::chmod(file.c_str(), 0604), 0);
    NailTable nails{};
    ASSERT_TRUE(saveNails(nails, file.c_str()).ok);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
}

TEST_F(LayoutFile, ASymlinkedLayoutIsReplacedWhereItLies) {
    fs::create_directories(dir_ / "kept");
    fs::path real = dir_ / "kept" / "board.dat";
    writeFile(real, "1,1,1\r\n");
    fs::create_symlink(real, file);
    NailTable nails{};
    nails.slot[0] = {1, 320, 150};
    ASSERT_TRUE(saveNails(nails, file.c_str()).ok);
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(readFile(real).substr(0, 11), "1,320,150\r\n");
}

TEST_F(LayoutFile, AFailedSaveNamesTheFileAndLeavesNoTrace) {
    NailTable nails{};
    nails.slot[0] = {1, 5, 5};

    // No directory to put the file in.
    fs::path nowhere = dir_ / "missing" / "nailData.dat";
    SaveResult r = saveNails(nails, nowhere.c_str());
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find(nowhere.string()), std::string::npos) << r.error;

    // The name is taken by a directory: the new layout is complete but cannot be renamed onto it.
    fs::create_directory(file);
    writeFile(file / "keep", "x");
    r = saveNails(nails, file.c_str());
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find(file.string()), std::string::npos) << r.error;
    EXPECT_EQ(readFile(file / "keep"), "x");
    EXPECT_TRUE(strays().empty());
}

// A write that runs out of room midway (here a file-size limit stands in for a full disk).
TEST_F(LayoutFile, ASaveThatRunsOutOfRoomKeepsTheOldFile) {
    const std::string old = fileOf({{0, "1,320,150"}, {1, "0,100,200"}});
    writeFile(file, old);
    NailTable nails{};
    for (Nail& n : nails.slot) n = {1, 123, 456};

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit tight = saved;
    tight.rlim_cur = 100;
    auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
    SaveResult r = saveNails(nails, file.c_str());
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find(file.string()), std::string::npos) << r.error;
    EXPECT_EQ(readFile(file), old);
    EXPECT_TRUE(strays().empty());
}

// A child saves two layouts in turn as fast as it can and is killed at random moments, anywhere
// in the four saves after its first; after every kill the file must hold one of the two
// layouts whole. A killed save may leave its
// hidden temporary file behind, and nothing else.
TEST_F(LayoutFile, KillingASaveNeverLeavesAPartialFile) {
    NailTable a{};
    NailTable b{};
    for (int i = 0; i < kNailSlots; ++i) {
        a.slot[i] = {1, i, 2 * i};
        b.slot[i] = {0, -1000000 - i, 7};
    }
    char bytesA[kLayoutMaxBytes];
    char bytesB[kLayoutMaxBytes];
    const std::string fileA(bytesA, formatNails(a, bytesA, sizeof bytesA));
    const std::string fileB(bytesB, formatNails(b, bytesB, sizeof bytesB));
    ASSERT_NE(fileA.size(), fileB.size());
    fs::remove_all(dir_);
    dir_ = killtrials::scratchDirectory("layout_kill");
    ASSERT_FALSE(dir_.empty());
    file = dir_ / "nailData.dat";

    int seenA = 0;
    int seenB = 0;
    killtrials::Outcome run = killtrials::killWhileWriting(
        1000, std::chrono::seconds(100), {true, 4}, [&](unsigned n) { saveNails(n % 2 ? b : a, file.c_str()); },
        [&](int trial) {
            std::string now = readFile(file);
            ASSERT_TRUE(now == fileA || now == fileB) << "trial " << trial << ": " << now.size() << " bytes";
            (now == fileA ? seenA : seenB) += 1;
            for (const std::string& name : strays()) {
                ASSERT_EQ(name.rfind(".nailData.dat.", 0), 0u) << name;
                ASSERT_EQ(name.size(), std::string(".nailData.dat.XXXXXX.saving").size()) << name;
                ASSERT_EQ(name.substr(name.size() - 7), ".saving") << name;
            }
        });
    EXPECT_GE(run.trials, 250);
    // Both layouts turned up, so the kills did land while the child was saving.
    EXPECT_GT(seenA, 0);
    EXPECT_GT(seenB, 0);
    RecordProperty("trials", run.trials);
    RecordProperty("leftover_temp_files", static_cast<int>(strays().size()));
    std::printf("kill test in %s: %d trials, %d A, %d B, %zu leftover temp files, save %lld us\n", dir_.c_str(),
                run.trials, seenA, seenB, strays().size(), static_cast<long long>(run.writeTime.count()));
}

}  // namespace
}  // namespace pel
