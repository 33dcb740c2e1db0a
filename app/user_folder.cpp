// The per-user folder: found by the XDG rules, filled from the installed data on the first
// start, and never overwriting what the player keeps there.
#include "app/user_folder.h"

#include <system_error>

#include "board/layout_file.h"
#include "core/atomic_file.h"
#include "core/input_file.h"
#include "core/system.h"

namespace pel {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSpriteDir = "Graph/function";
constexpr const char* kSprites[] = {"ball.png", "shooter.png"};
constexpr const char* kDefaultBoard = "layouts/default.dat";
constexpr size_t kMaxBoardBytes = size_t{1} << 20;  // the installed board is a few kilobytes

bool failed(std::string& error, const std::string& what, const fs::path& path, const std::error_code& ec) {
    error = what + " " + path.string() + ": " + ec.message();
    return false;
}

// Nothing at all stands at path, not even a link whose target is gone.
bool nothingAt(const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() == fs::file_type::not_found;
}

// A link whose target is gone, as one to the data of an installation since removed or moved.
bool danglingLink(const fs::path& path) {
    std::error_code ec;
    return fs::is_symlink(fs::symlink_status(path, ec)) && !fs::exists(path, ec);
}

bool linkSprite(const fs::path& source, const fs::path& target, std::string& error) {
    std::error_code ec;
    if (!fs::exists(source, ec)) return true;
    if (danglingLink(target)) {
        fs::remove(target, ec);
        if (ec) return failed(error, "cannot replace the stale link", target, ec);
    }
    if (!nothingAt(target)) return true;
    fs::create_symlink(source, target, ec);
    if (ec) return failed(error, "cannot link", target, ec);
    return true;
}

// Written by the game's writer, beside the target first and renamed over it, so that an
// interrupted copy never leaves a part of a board for every later start to keep.
bool copyDefaultBoard(const fs::path& source, const fs::path& target, std::string& error) {
    std::error_code ec;
    if (!nothingAt(target) || !fs::exists(source, ec)) return true;
    std::string bytes;
    if (!readWholeInput(source.c_str(), kMaxBoardBytes, bytes, error)) {
        error = "cannot copy the default board " + source.string() + ": " + error;
        return false;
    }
    WriteResult w = replaceFile(target.c_str(), bytes, "the default board");
    if (!w.ok) error = w.error;
    return w.ok;
}

}  // namespace

fs::path installedDataDir(const char* fromProgram) {
    const std::string program = executablePath();
    if (program.empty()) return fs::path(fromProgram);
    return (fs::path(program).parent_path() / fromProgram).lexically_normal();
}

bool userFolderPath(fs::path& folder, std::string& error) {
    const std::string xdg = environment("XDG_DATA_HOME");
    if (!xdg.empty() && fs::path(xdg).is_absolute()) {
        folder = fs::path(xdg) / "pelmora";
        return true;
    }
    const std::string home = environment("HOME");
    if (home.empty()) {
        error = "cannot find the per-user folder: neither XDG_DATA_HOME nor HOME is set";
        return false;
    }
    folder = fs::path(home) / ".local" / "share" / "pelmora";
    return true;
}

bool prepareUserFolder(const fs::path& data, const fs::path& folder, std::string& error) {
    std::error_code ec;
    const fs::path sprites = folder / kSpriteDir;
    fs::create_directories(sprites, ec);
    if (ec) return failed(error, "cannot make the folder", sprites, ec);
    for (const char* name : kSprites) {
        if (!linkSprite(data / kSpriteDir / name, sprites / name, error)) return false;
    }
    return copyDefaultBoard(data / kDefaultBoard, folder / kLayoutFile, error);
}

bool enterUserFolder(std::string& error) {
    fs::path folder;
    if (!userFolderPath(folder, error)) return false;
    if (!prepareUserFolder(installedDataDir(PELMORA_DATA_FROM_PROGRAM), folder, error)) return false;
    std::string why;
    if (changeDirectory(folder.string(), why)) return true;
    error = "cannot enter the folder " + folder.string() + ": " + why;
    return false;
}

}  // namespace pel
