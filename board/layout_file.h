// The layout file "nailData.dat": 150 lines "active,x,y" ended by CR LF, slot 0 first.
#pragma once

#include <cstddef>
#include <string>

#include "board/nails.h"

namespace pel {

inline constexpr const char* kLayoutFile = "nailData.dat";
// A line is at most three 11-character numbers, two commas and CR LF.
inline constexpr size_t kLayoutMaxLine = 3 * 11 + 2 + 2;
inline constexpr size_t kLayoutMaxBytes = kNailSlots * kLayoutMaxLine;

// Matches "%d,%d,%d\n" slot by slot against bytes, by the rules of formatted input: each number
// may be preceded by white space, a comma must follow a number at once, white space after the
// third number is skipped. A slot's match stops at the first byte that does not fit, and the next
// slot starts at that same byte, so a bad byte ends the reading for good. Numbers beyond the
// 32-bit range are clamped to it. Slots not reached keep their contents.
void parseNails(const char* bytes, size_t size, NailTable& nails);

// Reads the file at path into nails, reading only as far as the scanner goes; the file may be
// anything (a FIFO, a device) and memory stays bounded (core/input_file.h). A file that cannot
// be opened or read leaves nails as they are and gives false, with why in error (the game starts
// with an empty board then; the tools report it).
bool loadNails(NailTable& nails, const char* path, std::string& error);
bool loadNails(NailTable& nails, const char* path = kLayoutFile);

// The file's exact bytes for a table; returns the number written into out (no NUL).
size_t formatNails(const NailTable& nails, char* out, size_t capacity);

struct SaveResult {
    bool ok;
    std::string error;  // what failed, for the one line on stderr
};

// Writes the table so that the file at path holds either its old contents or the whole new
// layout, never a part (core/atomic_file.h).
SaveResult saveNails(const NailTable& nails, const char* path = kLayoutFile);

}  // namespace pel
