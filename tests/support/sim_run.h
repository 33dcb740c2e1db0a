// Running pelmora-sim as a program from a test: exit status, stdout, and stderr (sent to a
// file, so that it is never a terminal and no progress line appears).
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace simrun {

struct Result {
    int status;
    std::string out;
    std::string err;
};

inline std::string source(const std::string& path) { return std::string(PELMORA_SOURCE_DIR) + "/" + path; }

inline std::string tempPath(const std::string& name) {
    return ::testing::TempDir() + "pelmora_sim_" + std::to_string(::getpid()) + "_" + name;
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A shell command line (already quoted), its stderr sent to a file.
inline Result run(const std::string& commandLine) {
    std::string errPath = tempPath("stderr.txt");
    std::string command = commandLine + " 2>'" + errPath + "'";
    Result r{-1, {}, {}};
    FILE* p = ::popen(command.c_str(), "r");
    if (p == nullptr) return r;
    char buf[4096];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int raw = ::pclose(p);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.err = readFile(errPath);
    std::remove(errPath.c_str());
    return r;
}

// args are already quoted for the shell.
inline Result sim(const std::string& args) { return run(std::string(PELMORA_SIM) + " " + args); }

// The width and height a PNG file declares, or 0 x 0 when it is not a PNG.
inline std::pair<uint32_t, uint32_t> pngSize(const std::string& path) {
    std::string bytes = readFile(path);
    if (bytes.size() < 24 || bytes.substr(0, 8) != std::string("\x89PNG\r\n\x1a\n", 8)) return {0, 0};
    auto be32 = [&](size_t at) {
        uint32_t v = 0;
        for (size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<uint8_t>(bytes[at + i]);
        return v;
    };
    return {be32(16), be32(20)};
}

}  // namespace simrun
