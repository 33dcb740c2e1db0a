// Keeping the board around the saves. The copies are written through the same writer as a save,
// under names that no file holds yet, so that no copy ever replaces another.
#include "app/layout_guard.h"

#include "core/atomic_file.h"
#include "core/input_file.h"
#include "core/system.h"

namespace pel {

namespace {

// A layout file larger than this is not copied: keeping it fails, and the save with it.
constexpr size_t kMaxKeptBytes = size_t{64} << 20;

std::string baseName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool keepOriginal(const char* path, SaveGuard& guard, std::string& why) {
    std::string bytes;
    if (!readWholeInput(path, kMaxKeptBytes, bytes, why)) return false;
    std::string kept;
    WriteResult r = writeFreeName(std::string(path) + ".orig", bytes, "the layout as it was", kept);
    if (!r.ok) {
        why = r.error;
        return false;
    }
    guard.keepOriginal = false;
    guard.said.push_back(std::string(path) + " was not read to its end: kept as it was in " + kept);
    return true;
}

// Where the board of a failed save went, for the end of the error.
std::string rescue(const NailTable& nails, const char* path, const SaveGuard& guard) {
    std::string kept;
    SaveResult beside = saveNailsAside(nails, std::string(path) + ".unsaved", kept);
    if (beside.ok) return "; the board is kept in " + kept;
    std::string why;
    if (!guard.rescueFolder.empty() && makeDirectory(guard.rescueFolder, why)) {
        SaveResult elsewhere = saveNailsAside(nails, guard.rescueFolder + "/" + baseName(path) + ".unsaved", kept);
        if (elsewhere.ok) return "; the board is kept in " + kept;
        why = elsewhere.error;
    } else if (!guard.rescueFolder.empty()) {
        why = guard.rescueFolder + ": " + why;
    } else {
        why = beside.error;
    }
    return "; the board could not be kept anywhere (" + why + ")";
}

}  // namespace

SaveGuard guardFor(const std::string& path, const LayoutRead& read, const std::string& rescueFolder) {
    SaveGuard g;
    g.keepOriginal = !read.complete && pathKind(path) == PathKind::Regular;
    g.rescueFolder = rescueFolder;
    return g;
}

SaveResult guardedSave(const NailTable& nails, const char* path, SaveGuard* guard) {
    if (guard == nullptr) return saveNails(nails, path);
    SaveResult r{true, {}};
    std::string why;
    if (guard->keepOriginal && !keepOriginal(path, *guard, why)) {
        // Saving now would destroy what the reader did not read.
        r = {false, std::string(path) + ": not saved: the file as it was cannot be kept beside it: " + why};
    } else {
        r = saveNails(nails, path);
    }
    if (!r.ok) r.error += rescue(nails, path, *guard);
    return r;
}

std::vector<std::string> startNotes(const std::string& path, const std::string& shown, const LayoutRead& read) {
    std::vector<std::string> notes;
    if (!read.complete) notes.push_back(readWarning(shown, read));
    if (newerThan(path + ".unsaved", path)) {
        notes.push_back(shown + ".unsaved is newer than " + shown +
                        ": a board an earlier session left unsaved; it is not loaded (--layout " + shown +
                        ".unsaved plays it)");
    }
    return notes;
}

std::string screenLines(const std::vector<std::string>& messages, size_t width) {
    std::string out;
    for (const std::string& m : messages) {
        size_t at = 0;
        while (at < m.size()) {
            size_t end = m.size();
            if (end - at > width) {
                end = m.rfind(' ', at + width);
                if (end == std::string::npos || end <= at) end = at + width;
            }
            out += m.substr(at, end - at) + "\n";
            at = end < m.size() && m[end] == ' ' ? end + 1 : end;
        }
    }
    return out;
}

}  // namespace pel
