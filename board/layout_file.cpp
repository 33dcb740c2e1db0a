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
    bool buffered() const { return p < end; }
};

// A source that counts where it stands, so that a reading can say where it stopped. It only
// watches the bytes taken: the scanner sees the source's bytes and calls unchanged.
template <typename Source>
struct Counted {
    Source& in;
    uint64_t offset = 0;
    int64_t line = 1;
    int64_t column = 1;
    int peek() { return in.peek(); }
    void take(size_t n) {
        for (size_t i = 0; i < n; ++i) {
            if (in.peek() == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
            in.take(1);
            ++offset;
        }
    }
    bool buffered() const { return in.buffered(); }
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
// A slot's match is counted by the numbers it took: three is a record read whole, one or two a
// record read in part.
template <typename Source>
void scanNails(Source& bytes, NailTable& nails, LayoutRead& read) {
    Scanner<Source> in{bytes};
    for (int32_t slot = 0; slot < kNailSlots; ++slot) {
        Nail& n = nails.slot[slot];
        in.skipBlanks();
        if (bytes.peek() < 0) return;  // end of input: the remaining slots are not touched
        int numbers = 0;
        if (in.number(n.active)) {
            ++numbers;
            if (in.literal(',') && in.number(n.x)) {
                ++numbers;
                if (in.literal(',') && in.number(n.y)) ++numbers;
            }
        }
        if (numbers == 3) ++read.slots;
        if (numbers > 0 && numbers < 3 && read.partial < 0) read.partial = slot;
    }
}

// After the scan: the end of the input, or the first byte that is not a blank, or the end of the
// look-ahead, whichever comes first. Only a regular file (or memory) is read on for it.
template <typename Source>
void findStop(Counted<Source>& in, bool mayReadOn, LayoutRead& read) {
    size_t ahead = 0;
    int c = -1;
    for (;; ++ahead) {
        if (!mayReadOn && !in.buffered()) return;
        c = in.peek();
        if (c < 0) return;
        if (!isBlank(c) || ahead == kLayoutLookAhead) break;
        in.take(1);
    }
    read.complete = false;
    read.line = in.line;
    read.column = in.column;
    read.offset = in.offset;
    read.stopByte = c;
}

int32_t nailsAfterCull(const NailTable& nails) {
    NailTable culled = nails;
    cullNails(culled);
    int32_t n = 0;
    for (const Nail& nail : culled.slot) n += nail.active == 1 ? 1 : 0;
    return n;
}

}  // namespace

LayoutRead parseNails(const char* bytes, size_t size, NailTable& nails) {
    MemoryBytes memory{bytes, bytes + size};
    Counted<MemoryBytes> in{memory};
    LayoutRead read;
    scanNails(in, nails, read);
    findStop(in, true, read);
    touchNails(nails);
    read.nails = nailsAfterCull(nails);
    return read;
}

bool loadNails(NailTable& nails, const char* path, std::string& error, LayoutRead* read) {
    InputFile file(path);
    Counted<InputFile> in{file};
    // Into a copy: a read that fails midway leaves the table as it was, like a missing file.
    NailTable table = nails;
    LayoutRead what;
    if (file.ok()) scanNails(in, table, what);
    if (file.ok()) findStop(in, file.regular(), what);
    if (!file.ok()) {
        error = file.error();
        return false;
    }
    nails = table;
    touchNails(nails);
    what.nails = nailsAfterCull(nails);
    if (read != nullptr) *read = what;
    return true;
}

std::string readStopText(const LayoutRead& read) {
    const int c = read.stopByte;
    std::string byte;
    if (c > ' ' && c < 127) {
        byte = std::string("'") + static_cast<char>(c) + "'";
    } else if (c == ' ') {
        byte = "a blank";
    } else if (c == '\t') {
        byte = "a tab";
    } else if (c == '\r') {
        byte = "CR";
    } else if (c == '\n') {
        byte = "LF";
    } else {
        char hex[16];
        std::snprintf(hex, sizeof hex, "byte 0x%02X", static_cast<unsigned>(c & 0xFF));
        byte = hex;
    }
    return "line " + std::to_string(read.line) + ", column " + std::to_string(read.column) + " (" + byte + ")";
}

std::string readWarning(const std::string& path, const LayoutRead& read) {
    std::string s = path + ": reading stopped at " + readStopText(read) + ": " + std::to_string(read.slots) +
                    (read.slots == 1 ? " record" : " records") + " read whole";
    if (read.partial >= 0) s += ", slot " + std::to_string(read.partial) + " half-read";
    return s + ", the rest of the file is not in the board";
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

SaveResult saveNailsAside(const NailTable& nails, const std::string& base, std::string& written) {
    char bytes[kLayoutMaxBytes];
    size_t size = formatNails(nails, bytes, sizeof bytes);
    WriteResult r = writeFreeName(base, std::string_view(bytes, size), "the layout", written);
    return {r.ok, r.error};
}

}  // namespace pel
