// Reading and writing the layout file. The reader is a scanner of its own over the file's bytes,
// with the behaviour of formatted input but no undefined behaviour on out-of-range numbers.
#include "board/layout_file.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "core/atomic_file.h"
#include "core/input_file.h"

namespace pel {

namespace {

bool isBlank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isDigit(int c) { return c >= '0' && c <= '9'; }

// The bytes of a layout already in memory, read through the same two calls as a file.
struct MemoryBytes {
    const char* p;
    const char* end;
    int peek() const { return p < end ? static_cast<unsigned char>(*p) : -1; }
    void take(size_t n) { p += n; }
};

// Source gives peek() (the next byte, -1 at the end) and take(1); the scanner asks for no byte
// beyond the one that stops it, so a file is read only as far as the scanner goes.
template <typename Source>
struct Scanner {
    Source& in;

    void skipBlanks() {
        while (isBlank(in.peek())) in.take(1);
    }
    // A "%d" conversion. The sign, once taken, is consumed even if no digit follows, as
    // formatted input does; the first byte that does not fit stays unread.
    bool number(int32_t& out) {
        skipBlanks();
        int c = in.peek();
        if (c < 0) return false;
        bool negative = false;
        if (c == '+' || c == '-') {
            negative = c == '-';
            in.take(1);
            c = in.peek();
        }
        if (!isDigit(c)) return false;
        int64_t magnitude = 0;
        constexpr int64_t kLimit = int64_t{INT32_MAX} + 1;
        for (; isDigit(c); in.take(1), c = in.peek()) {
            if (magnitude < kLimit) magnitude = magnitude * 10 + (c - '0');
        }
        if (magnitude > kLimit) magnitude = kLimit;
        int64_t value = negative ? -magnitude : magnitude;
        if (value > INT32_MAX) value = INT32_MAX;
        out = static_cast<int32_t>(value);
        return true;
    }
    bool literal(char c) {
        if (in.peek() != c) return false;
        in.take(1);
        return true;
    }
};

// The blanks after the last slot's record are never asked for: nothing reads them, and a source
// that goes on sending blanks is not waited on.
template <typename Source>
void scanNails(Source& bytes, NailTable& nails) {
    Scanner<Source> in{bytes};
    for (Nail& n : nails.slot) {
        in.skipBlanks();
        if (bytes.peek() < 0) return;  // end of input: the remaining slots are not touched
        if (!in.number(n.active) || !in.literal(',')) continue;
        if (!in.number(n.x) || !in.literal(',')) continue;
        in.number(n.y);
    }
}

}  // namespace

void parseNails(const char* bytes, size_t size, NailTable& nails) {
    MemoryBytes in{bytes, bytes + size};
    scanNails(in, nails);
    touchNails(nails);
}

bool loadNails(NailTable& nails, const char* path, std::string& error) {
    InputFile in(path);
    // Into a copy: a read that fails midway leaves the table as it was, like a missing file.
    NailTable read = nails;
    if (in.ok()) scanNails(in, read);
    if (!in.ok()) {
        error = in.error();
        return false;
    }
    nails = read;
    touchNails(nails);
    return true;
}

bool loadNails(NailTable& nails, const char* path) {
    std::string error;
    return loadNails(nails, path, error);
}

size_t formatNails(const NailTable& nails, char* out, size_t capacity) {
    size_t used = 0;
    for (const Nail& n : nails.slot) {
        // Each line goes through a buffer of its own: snprintf needs room for a NUL that the
        // file does not hold, and without it a table of all longest lines lost its last line.
        char line[kLayoutMaxLine + 1];
        int len = std::snprintf(line, sizeof line, "%d,%d,%d\r\n", n.active, n.x, n.y);
        if (len < 0 || static_cast<size_t>(len) > capacity - used) return used;
        std::memcpy(out + used, line, static_cast<size_t>(len));
        used += static_cast<size_t>(len);
    }
    return used;
}

SaveResult saveNails(const NailTable& nails, const char* path) {
    char bytes[kLayoutMaxBytes];
    size_t size = formatNails(nails, bytes, sizeof bytes);
    WriteResult r = replaceFile(path, std::string_view(bytes, size), "the layout");
    return {r.ok, r.error};
}

}  // namespace pel
