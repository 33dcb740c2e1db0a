// Reading a file that the user names, whatever it turns out to be. A regular file is finite and
// is read as far as the reader wants. A FIFO, a device or a pipe may never end, or never begin:
// the wait for a writer and the bytes taken from it are bounded. Memory is one fixed buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pel {

// How long a FIFO is waited on for a writer. A FIFO opened with no writer blocks in open() for
// ever, so it is opened without waiting and given this long for a writer to show up; one that
// starts alongside the reader takes milliseconds, and no one is a mistake worth saying at once.
inline constexpr int kWriterWaitMs = 2000;

// The most bytes taken from a source that is not a regular file. The readers here stop by
// themselves on every input but one that keeps sending what their rules skip (blanks between
// layout records, leading zeros): 16 MiB is thousands of times any real file and is read in a
// fraction of a second, so an endless source is told from a real one without a noticeable wait.
inline constexpr uint64_t kStreamByteLimit = uint64_t{16} << 20;

class InputFile {
public:
    explicit InputFile(const char* path, int writerWaitMs = kWriterWaitMs, uint64_t streamLimit = kStreamByteLimit);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // false once opening or a read failed, or a stream went past its limit; error() says why.
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    // Whether the file is a regular file (fstat), known once it is open.
    bool regular() const { return regular_; }
    // Bytes read so far, taken or not.
    uint64_t bytesRead() const { return read_; }

    // The bytes read and not yet taken, reading more when none are left; empty at the end of the
    // input and after a failure.
    std::string_view chunk();
    void take(size_t n) { at_ += n; }
    // The next byte (0..255) without taking it, or -1 where chunk() would be empty.
    int peek() {
        if (at_ == end_ && chunk().empty()) return -1;
        return static_cast<unsigned char>(buffer_[at_]);
    }
    // Whether bytes read are still waiting to be taken: peek() needs no read for them.
    bool buffered() const { return at_ < end_; }

private:
    bool waitForWriter(int waitMs);
    void fail(const std::string& why);

    static constexpr size_t kBufferSize = 64 * 1024;
    int fd_ = -1;
    bool regular_ = false;
    bool ended_ = false;
    uint64_t read_ = 0;
    uint64_t limit_;
    size_t at_ = 0;
    size_t end_ = 0;
    std::string error_;
    char buffer_[kBufferSize];
};

// The whole file, at most maxBytes of it. false, with why in error, when it cannot be opened or
// read or is longer than that.
bool readWholeInput(const char* path, size_t maxBytes, std::string& out, std::string& error);

}  // namespace pel
