// The layout file "nailData.dat": 150 lines "active,x,y" ended by CR LF, slot 0 first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "board/nails.h"

namespace pel {

inline constexpr const char* kLayoutFile = "nailData.dat";
// A line is at most three 11-character numbers, two commas and CR LF.
inline constexpr size_t kLayoutMaxLine = 3 * 11 + 2 + 2;
inline constexpr size_t kLayoutMaxBytes = kNailSlots * kLayoutMaxLine;

// What a reading took in. complete: the reader reached the end of the input, or after the last
// slot's record found nothing but blanks up to the end within kLayoutLookAhead bytes (in a pipe
// or a device, up to the end of what had been read: such a source is never read on for this).
// Otherwise line and column (1-based, in bytes) are those of the byte the reading stopped at,
// offset the bytes before it.
struct LayoutRead {
    bool complete = true;
    int64_t line = 0;
    int64_t column = 0;
    uint64_t offset = 0;
    int32_t stopByte = -1;  // the byte it stopped at, 0..255; -1 when complete
    int32_t slots = 0;      // records matched whole
    int32_t partial = -1;   // the first slot whose record was matched only in part; -1 for none
    int32_t nails = 0;      // slots active after the first frame's cull
};
inline constexpr size_t kLayoutLookAhead = 4096;

// Matches "%d,%d,%d\n" slot by slot against bytes, by the rules of formatted input: each number
// may be preceded by white space, a comma must follow a number at once, white space after the
// third number is skipped. A slot's match stops at the first byte that does not fit, and the next
// slot starts at that same byte, so a bad byte ends the reading for good. Numbers beyond the
// 32-bit range are clamped to it. Slots not reached keep their contents.
// What was read is returned; bytes in memory are looked ahead of like a regular file.
LayoutRead parseNails(const char* bytes, size_t size, NailTable& nails);

// Reads the file at path into nails, reading only as far as the scanner goes; the file may be
// anything (a FIFO, a device) and memory stays bounded (core/input_file.h). A file that cannot
// be opened or read leaves nails as they are and gives false, with why in error (the game starts
// with an empty board then; the tools report it).
bool loadNails(NailTable& nails, const char* path, std::string& error, LayoutRead* read = nullptr);
bool loadNails(NailTable& nails, const char* path = kLayoutFile);

// "line 30, column 2 (';')": where an incomplete reading stopped, the byte shown as it stands
// when printable, else named.
std::string readStopText(const LayoutRead& read);
// One line for stderr about a reading that stopped before the end, naming the file:
// "x.dat: reading stopped at line 30, column 2 (';'): 29 records read whole, slot 29 half-read,
// the rest of the file is not in the board".
std::string readWarning(const std::string& path, const LayoutRead& read);

// The file's exact bytes for a table; returns the number written into out (no NUL).
size_t formatNails(const NailTable& nails, char* out, size_t capacity);

struct SaveResult {
    bool ok;
    std::string error;  // what failed, for the one line on stderr
};

// Writes the table so that the file at path holds either its old contents or the whole new
// layout, never a part (core/atomic_file.h).
SaveResult saveNails(const NailTable& nails, const char* path = kLayoutFile);

// Writes the table as saveNails does, to base or, when a file stands there, to the first free
// base.1, base.2, ...: never over a file. written is the name used.
SaveResult saveNailsAside(const NailTable& nails, const std::string& base, std::string& written);

}  // namespace pel
