// Every file pelmora-sim writes, under faults: a full disk (a small tmpfs, when run as root),
// a file-size limit, errors injected into write, fsync, close and rename, and devices in place of
// the file. Each time: exit status 1, a message naming the file and the cause, the old file as
// it was, no temporary file left behind, and the report on stdout all the same.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/sim_run.h"

namespace {

namespace fs = std::filesystem;
using pel::test::writeFile;
using simrun::readFile;
using simrun::Result;
using simrun::source;

const std::string kOld = "the old contents, which must survive\n";

// One program run that writes one file. The file is dir/name; command(dir) is the command line
// after the program's name. report is a text that its stdout holds when the report got out.
struct Writer {
    const char* label;
    const char* name;
    std::string (*command)(const fs::path& dir, const std::string& target);
    const char* report;
};

// The game's save on Escape: a nail placed, then Escape, in the directory of the layout.
std::string replaySave(const fs::path& dir, const std::string& /*target*/) {
    const fs::path script = dir.parent_path() / (dir.filename().string() + ".script");
    writeFile(script, "mouse 100 100\ndown lmb\nframe\nup lmb\ndown esc\nframe\n");
    return "replay '" + script.string() + "' --dir '" + dir.string() + "'";
}
std::string replayPng(const fs::path& dir, const std::string& target) {
    return "replay /dev/null --dir '" + dir.parent_path().string() + "' --png '" + target + "'";
}
std::string statsHeatmap(const fs::path& /*dir*/, const std::string& target) {
    return "stats --balls 20 --threads 1 --layout " + source("layouts/sparse.dat") + " --heatmap '" + target + "'";
}
std::string compareHeatmap(const fs::path& /*dir*/, const std::string& target) {
    return "stats --balls 20 --threads 1 --layout " + source("layouts/sparse.dat") + " --compare " +
           source("layouts/funnel.dat") + " --heatmap '" + target + "'";
}
std::string phasePlot(const fs::path& /*dir*/, const std::string& target) {
    return "stats --balls 20 --threads 1 --layout " + source("layouts/sparse.dat") + " --by-phase 3 --plot '" + target +
           "'";
}
std::string sensitivityPng(const fs::path& /*dir*/, const std::string& target) {
    return "sensitivity --balls 20 --threads 1 --layout " + source("layouts/sparse.dat") + " --png '" + target + "'";
}

void PrintTo(const Writer& w, std::ostream* os) { *os << w.label; }

const Writer kWriters[] = {
    {"replay's save on Escape", "nailData.dat", replaySave, "\"end\":\"escape\""},
    {"replay --png", "last.png", replayPng, "\"frames\""},
    {"stats --heatmap", "heat.png", statsHeatmap, "no_pocket"},
    {"stats --compare --heatmap", "diff.png", compareHeatmap, "layout B"},
    {"stats --by-phase --plot", "plot.png", phasePlot, "no_pocket"},
    {"sensitivity --png", "nails.png", sensitivityPng, "nail"},
};

struct Fault {
    const char* label;
    std::string prefix;  // put before the program on the command line
    const char* cause;   // strerror of what the program is told
};

const std::string kPreload = std::string("LD_PRELOAD='") + PELMORA_FAULT_LIB + "' ";

const Fault kFaults[] = {
    {"disk full at the first write", kPreload + "PEL_FAULT=write:28 ", "No space left on device"},
    {"disk full midway", kPreload + "PEL_FAULT=write:28 PEL_FAULT_AFTER=100 ", "No space left on device"},
    {"I/O error in write", kPreload + "PEL_FAULT=write:5 ", "Input/output error"},
    {"I/O error in fsync", kPreload + "PEL_FAULT=fsync:5 ", "Input/output error"},
    {"I/O error in close", kPreload + "PEL_FAULT=close:5 ", "Input/output error"},
    {"rename fails", kPreload + "PEL_FAULT=rename:5 ", "Input/output error"},
    // 512-byte blocks in the shell's ulimit; started with the signal ignored, and with its
    // default, which would kill a program that does not ignore it.
    {"file size limit", "trap '' XFSZ; ulimit -f 1; exec ", "File too large"},
    {"file size limit, signal not ignored", "trap - XFSZ; ulimit -f 1; exec ", "File too large"},
};

class OutputFaults : public ::testing::TestWithParam<Writer> {
protected:
    void SetUp() override {
        root = simrun::tempPath("faults");
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }

    // Runs the writer over an old file in a fresh directory under base and checks the outcome;
    // beforeRun, when given, runs once the old file is in place.
    void expectFailureKeepsTheOldFile(const fs::path& base, const std::string& prefix, const char* cause,
                                      const std::function<void()>& beforeRun = {}) {
        const Writer& w = GetParam();
        const fs::path dir = base / "out";
        fs::create_directories(dir);
        const fs::path target = dir / w.name;
        writeFile(target, kOld);
        const std::string command = prefix + PELMORA_SIM + " " + w.command(dir, target.string());
        if (beforeRun) beforeRun();
        Result r = simrun::run(command);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find(w.name), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(cause), std::string::npos) << r.err;
        EXPECT_NE(r.out.find(w.report), std::string::npos) << r.out;
        EXPECT_EQ(readFile(target), kOld);
        std::vector<std::string> entries;
        for (const auto& e : fs::directory_iterator(dir)) entries.push_back(e.path().filename().string());
        std::vector<std::string> expected = {w.name};
        std::sort(entries.begin(), entries.end());
        EXPECT_EQ(entries, expected);
        fs::remove_all(dir);
    }

    fs::path root;
};

TEST_P(OutputFaults, AFailedWriteSaysSoAndKeepsTheOldFile) {
    for (const Fault& f : kFaults) {
        SCOPED_TRACE(f.label);
        expectFailureKeepsTheOldFile(root, f.prefix, f.cause);
    }
}

// A device or a FIFO named as the output is written into, never replaced by a regular file. As
// root, replacing would succeed, so the devices are nodes of the test's own (the kernel's null
// and full devices under another name): a faulty writer cannot harm the machine's /dev.
TEST_P(OutputFaults, ADeviceOrAFifoIsWrittenInPlace) {
    const Writer& w = GetParam();
    struct Node {
        const char* name;
        mode_t type;
        dev_t device;
        int status;
        const char* cause;
    };
    const Node nodes[] = {
        {"full", S_IFCHR, makedev(1, 7), 1, "No space left on device"},
        {"null", S_IFCHR, makedev(1, 3), 0, nullptr},
        {"fifo", S_IFIFO, 0, 1, "a FIFO that no one reads"},
    };
    struct statvfs fsInfo {};
    const bool devicesWork = ::statvfs(root.c_str(), &fsInfo) == 0 && (fsInfo.f_flag & ST_NODEV) == 0;
    for (const Node& n : nodes) {
        SCOPED_TRACE(n.name);
        const fs::path dir = root / "device";
        fs::create_directories(dir);
        const fs::path node = dir / n.name;
        if (::mknod(node.c_str(), n.type | 0666, n.device) != 0 || (n.type == S_IFCHR && !devicesWork)) {
            fs::remove_all(dir);
            continue;  // not root, or devices cannot be opened here
        }
        // The layout is always DIR/nailData.dat: a link to the node stands in for it.
        std::string target = node.string();
        if (std::string(w.name) == "nailData.dat") {
            fs::create_symlink(node, dir / w.name);
            target = (dir / w.name).string();
        }
        Result r = simrun::sim(w.command(dir, target));
        EXPECT_EQ(r.status, n.status) << r.err;
        if (n.cause != nullptr) {
            EXPECT_NE(r.err.find(n.cause), std::string::npos) << r.err;
        }
        EXPECT_NE(r.out.find(w.report), std::string::npos) << r.out;
        struct stat st {};
        ASSERT_EQ(::lstat(node.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & S_IFMT, n.type);
        EXPECT_EQ(st.st_rdev, n.device);
        fs::remove_all(dir);
    }
}

// A real full disk: a tmpfs of its own, mounted in a mount namespace of this test process alone
// (so nothing outside sees it, and it goes with the process), filled to the last block.
TEST_P(OutputFaults, AFullDiskKeepsTheOldFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
    if (::unshare(CLONE_NEWNS) != 0) GTEST_SKIP() << "no mount namespace: " << std::strerror(errno);
    ASSERT_EQ(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0) << std::strerror(errno);
    const fs::path disk = root / "disk";
    fs::create_directories(disk);
    ASSERT_EQ(::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=1m"), 0) << std::strerror(errno);
    // The old file goes in first; then a filler takes every block that is left.
    expectFailureKeepsTheOldFile(disk, "", "No space left on device", [&] {
        int fd = ::open((disk / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        const std::string block(4096, 'f');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        ::close(fd);
    });
    ::umount(disk.c_str());
}

INSTANTIATE_TEST_SUITE_P(EveryWriter, OutputFaults, ::testing::ValuesIn(kWriters),
                         [](const ::testing::TestParamInfo<Writer>& writer) {
                             std::string name;
                             for (const char* c = writer.param.label; *c != '\0'; ++c) {
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             }
                             return name;
                         });

// stdout is the shell's: a report that cannot be written there is said on stderr, exit 1.
TEST(ReportOutput, AFailedWriteOfStdoutIsSaid) {
    const std::string layout = " --layout " + source("layouts/sparse.dat");
    for (const std::string& args :
         {"stats --balls 20" + layout, "stats --json --balls 20" + layout, "trace --ball 320,40,0,5" + layout,
          "replay /dev/null --dir " + ::testing::TempDir(), "sensitivity --balls 10" + layout,
          "check --balls 10" + layout}) {
        Result r = simrun::sim(args + " >/dev/full");
        EXPECT_EQ(r.status, 1) << args;
        EXPECT_NE(r.err.find("cannot write the report to standard output: No space left on device"), std::string::npos)
            << args << "\n"
            << r.err;
    }
}

}  // namespace
