// The per-user folder that the desktop entry's game plays in: where it is, and what it gets
// from the installed data on the first start.
#pragma once

#include <filesystem>
#include <string>

namespace pel {

// The installed data directory (sprites under Graph/function/, boards under layouts/), found
// beside the running program as fromProgram, a path relative to the program's own directory.
std::filesystem::path installedDataDir(const char* fromProgram);

// ${XDG_DATA_HOME}/pelmora, or ~/.local/share/pelmora where XDG_DATA_HOME is unset, empty or
// relative (as the XDG base directory rules ask). false with a reason when HOME is not set
// either.
bool userFolderPath(std::filesystem::path& folder, std::string& error);

// Makes folder ready to play in: the directory and Graph/function/ exist, each sprite is a link
// to the installed one unless something else stands there, and nailData.dat is a copy of the
// installed layouts/default.dat unless the folder already has one, which is never touched.
// Missing installed files are not an error: the game then plays without them, as it does in
// any directory. false with a reason when the folder cannot be made or written.
bool prepareUserFolder(const std::filesystem::path& data, const std::filesystem::path& folder, std::string& error);

// All of the above for the running program and the data installed with it, then the folder
// becomes the working directory.
bool enterUserFolder(std::string& error);

}  // namespace pel
