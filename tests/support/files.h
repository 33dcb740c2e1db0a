// A file of the tests read whole or written whole, bytes as they stand: the one copy that every
// test and test helper uses.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace pel::test {

// The whole file, or "" when it cannot be read.
inline std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeFile(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

}  // namespace pel::test
