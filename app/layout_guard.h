// What keeps a board from being lost around the window program's saves: the layout file as it
// was, kept beside it before the first save over a file the reader did not read to its end, and
// the board of a save that failed, kept in FILE.unsaved or in the per-user folder. And what the
// program says at start about the file it plays: a reading that stopped early, a FILE.unsaved
// newer than FILE.
#pragma once

#include <string>
#include <vector>

#include "board/layout_file.h"
#include "board/nails.h"

namespace pel {

struct SaveGuard {
    bool keepOriginal = false;      // the file was not read to its end: keep it before the first save
    std::string rescueFolder;       // where a failed save's board goes when FILE.unsaved cannot be written
    std::vector<std::string> said;  // lines for stderr (what was kept where), taken by the driver
};

// The guard for the layout file at path as read: keepOriginal for a regular file that was not
// read to its end.
SaveGuard guardFor(const std::string& path, const LayoutRead& read, const std::string& rescueFolder);

// saveNails, and with a guard: first the file as it was kept as FILE.orig (or the next free
// FILE.orig.N), without which nothing is saved; and when the save cannot be made, the board
// written to FILE.unsaved (the next free FILE.unsaved.N), else to the rescue folder, the error
// then saying where it went.
SaveResult guardedSave(const NailTable& nails, const char* path, SaveGuard* guard);

// What the program says at start of its layout file, shown as path, one message each (without
// the program's name): a reading that stopped before the end, and a FILE.unsaved newer than the
// file, which is not loaded on its own.
std::vector<std::string> startNotes(const std::string& path, const std::string& shown, const LayoutRead& read);

// The messages cut into lines of at most width characters at blanks, for the screen.
std::string screenLines(const std::vector<std::string>& messages, size_t width);

}  // namespace pel
