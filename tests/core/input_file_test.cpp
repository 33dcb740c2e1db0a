// Files the user names that are not plain layouts: devices, FIFOs with and without a writer,
// endless streams and very large files. The reader must return, keep its memory bounded and
// read an ordinary layout the same from any of them.
#include "core/input_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "board/layout_file.h"
#include "support/session_folder.h"
#include "tests/support/example_layouts.h"

namespace pel {
namespace {

namespace fs = std::filesystem;

std::string slotText(const Nail& n) {
    return std::to_string(n.active) + "," + std::to_string(n.x) + "," + std::to_string(n.y);
}

std::string denseLayoutBytes() {
    std::ifstream in(examples::sourcePath("layouts/classic.dat"), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

NailTable parsed(const std::string& bytes) {
    NailTable t{};
    parseNails(bytes.data(), bytes.size(), t);
    return t;
}

bool sameTable(const NailTable& a, const NailTable& b) {
    for (int i = 0; i < kNailSlots; ++i) {
        if (slotText(a.slot[i]) != slotText(b.slot[i])) return false;
    }
    return true;
}

// How much the largest resident set grows while fn runs, in KiB, measured in a child process so
// that the test process's own earlier peak hides nothing.
long peakGrowthKiB(const std::function<void()>& fn) {
    int out[2];
    if (::pipe(out) != 0) return -1;
    pid_t pid = ::fork();
    if (pid == 0) {
        rusage before{};
        rusage after{};
        ::getrusage(RUSAGE_SELF, &before);
        fn();
        ::getrusage(RUSAGE_SELF, &after);
        long growth = after.ru_maxrss - before.ru_maxrss;
        ::_exit(::write(out[1], &growth, sizeof growth) == sizeof growth ? 0 : 1);
    }
    ::close(out[1]);
    long growth = -1;
    if (::read(out[0], &growth, sizeof growth) != sizeof growth) growth = -1;
    ::close(out[0]);
    ::waitpid(pid, nullptr, 0);
    return growth;
}

class Sources : public test::SessionFolder {
protected:
    Sources() : SessionFolder("pel_sources") {}
    void SetUp() override {
        SessionFolder::SetUp();
        fifo = dir_ / "fifo";
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        oldPipe = ::signal(SIGPIPE, SIG_IGN);  // the writers below see EPIPE when the reader stops
    }
    void TearDown() override {
        ::signal(SIGPIPE, oldPipe);
        SessionFolder::TearDown();
    }

    // A writer on the FIFO in a thread of its own: opens it (waiting for the reader), hands the
    // descriptor to body, closes it.
    std::thread writer(std::function<void(int)> body) {
        return std::thread([this, body] {
            int fd = ::open(fifo.c_str(), O_WRONLY);
            if (fd < 0) return;
            body(fd);
            ::close(fd);
        });
    }

    fs::path fifo;
    sighandler_t oldPipe = SIG_DFL;
};

void writeAll(int fd, const std::string& bytes) {
    for (size_t at = 0; at < bytes.size();) {
        ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
        if (n <= 0) return;
        at += static_cast<size_t>(n);
    }
}

// Writes blanks until the reader goes away.
void blanksForever(int fd) {
    const std::string blanks(4096, ' ');
    while (::write(fd, blanks.data(), blanks.size()) > 0) {
    }
}

TEST_F(Sources, DevicesAndDirectories) {
    NailTable nails{};
    nails.slot[0] = {1, 5, 5};
    std::string error;
    // Endless NUL bytes: the first one stops the scanner, so nothing more is read.
    LayoutRead read;
    EXPECT_TRUE(loadNails(nails, "/dev/zero", error, &read)) << error;
    EXPECT_EQ(slotText(nails.slot[0]), "1,5,5");
    EXPECT_FALSE(read.complete);
    EXPECT_EQ(read.line * 1000 + read.column, 1001);
    EXPECT_TRUE(loadNails(nails, "/dev/null", error)) << error;
    EXPECT_EQ(slotText(nails.slot[0]), "1,5,5");

    EXPECT_FALSE(loadNails(nails, dir_.c_str(), error));
    EXPECT_EQ(error, "Is a directory");
    EXPECT_FALSE(loadNails(nails, (dir_ / "missing").c_str(), error));
    EXPECT_EQ(error, "No such file or directory");
    EXPECT_EQ(slotText(nails.slot[0]), "1,5,5");
}

TEST_F(Sources, AFifoIsReadLikeTheFileItCarries) {
    const std::string bytes = denseLayoutBytes();
    // In small pieces, as a slow writer would send them.
    std::thread w = writer([&](int fd) {
        for (size_t at = 0; at < bytes.size(); at += 97) writeAll(fd, bytes.substr(at, 97));
    });
    NailTable nails{};
    std::string error;
    EXPECT_TRUE(loadNails(nails, fifo.c_str(), error)) << error;
    w.join();
    EXPECT_TRUE(sameTable(nails, parsed(bytes)));
}

// A writer that sends a whole layout and keeps the FIFO open: the reader is done after the last
// record and does not wait for the end of the stream.
TEST_F(Sources, ReadingStopsWhereTheScannerStops) {
    const std::string bytes = denseLayoutBytes();
    std::atomic<bool> readerDone{false};
    std::atomic<bool> writerGaveUp{false};
    std::thread w = writer([&](int fd) {
        writeAll(fd, bytes);
        for (int i = 0; i < 3000 && !readerDone; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        writerGaveUp = !readerDone;
    });
    NailTable nails{};
    std::string error;
    LayoutRead read;
    EXPECT_TRUE(loadNails(nails, fifo.c_str(), error, &read)) << error;
    readerDone = true;
    // Nothing is read beyond what had come for a look past the last record.
    EXPECT_TRUE(read.complete);
    w.join();
    EXPECT_FALSE(writerGaveUp) << "the reader waited for the writer to close";
    EXPECT_TRUE(sameTable(nails, parsed(bytes)));
}

TEST_F(Sources, AFifoWithNoWriterIsGivenUpOn) {
    InputFile in(fifo.c_str(), 100);
    EXPECT_FALSE(in.ok());
    EXPECT_NE(in.error().find("no one opened for writing"), std::string::npos) << in.error();
    EXPECT_EQ(in.peek(), -1);
}

TEST_F(Sources, AnEndlessStreamOfBlanksStopsAtTheLimitInBoundedMemory) {
    NailTable nails{};
    nails.slot[0] = {1, 5, 5};
    std::string error;
    std::thread w = writer([&](int fd) {
        writeAll(fd, "1,2,3\r\n");
        blanksForever(fd);
    });
    long growth = peakGrowthKiB([&] {
        InputFile in(fifo.c_str());
        while (!in.chunk().empty()) in.take(in.chunk().size());
    });
    w.join();
    EXPECT_GE(growth, 0);
    EXPECT_LT(growth, 4096);

    w = writer([&](int fd) {
        writeAll(fd, "1,2,3\r\n");
        blanksForever(fd);
    });
    bool ok = loadNails(nails, fifo.c_str(), error);
    w.join();
    EXPECT_FALSE(ok);
    EXPECT_NE(error.find("not a regular file, and still going after 16 MiB"), std::string::npos) << error;
    EXPECT_EQ(slotText(nails.slot[0]), "1,5,5");  // a failed read changes nothing
}

// A regular file has an end, so it is read through however many blanks it holds.
TEST_F(Sources, ALargeRegularFileIsReadThroughInBoundedMemory) {
    const fs::path big = dir_ / "big.dat";
    {
        std::ofstream out(big, std::ios::binary);
        const std::string blanks(1 << 20, ' ');
        for (uint64_t i = 0; i <= kStreamByteLimit >> 20; ++i) out << blanks;
        out << "\r\n1,2,3\r\n";
    }
    NailTable nails{};
    long growth = peakGrowthKiB([&] {
        NailTable t{};
        if (!loadNails(t, big.c_str()) || slotText(t.slot[0]) != "1,2,3") ::_exit(3);
    });
    EXPECT_GE(growth, 0);
    EXPECT_LT(growth, 4096);
    std::string error;
    EXPECT_TRUE(loadNails(nails, big.c_str(), error)) << error;
    EXPECT_EQ(slotText(nails.slot[0]), "1,2,3");
}

TEST_F(Sources, WholeReadsAreBounded) {
    const fs::path small = dir_ / "small.txt";
    std::ofstream(small, std::ios::binary) << "frame 3\n";
    std::string text;
    std::string error;
    EXPECT_TRUE(readWholeInput(small.c_str(), 8, text, error)) << error;
    EXPECT_EQ(text, "frame 3\n");
    EXPECT_FALSE(readWholeInput(small.c_str(), 7, text, error));
    EXPECT_EQ(error, "larger than 7 bytes");
    EXPECT_TRUE(text.empty());

    std::thread w = writer(blanksForever);
    EXPECT_FALSE(readWholeInput(fifo.c_str(), 1 << 20, text, error));
    w.join();
    EXPECT_EQ(error, "larger than 1 MiB");
    EXPECT_TRUE(readWholeInput("/dev/null", 10, text, error)) << error;
    EXPECT_TRUE(text.empty());
}

}  // namespace
}  // namespace pel
