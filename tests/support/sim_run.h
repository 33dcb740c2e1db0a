// Running pelmora-sim (or another program) from a test: exit status, stdout, and stderr (sent to a
// file, so that it is never a terminal and no progress line appears); and the checks that every
// sub-command's tests make alike.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/files.h"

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

using pel::test::readFile;

// command is a whole shell command line, quoted for the shell; its stderr goes to a file.
inline Result run(const std::string& command) {
    std::string errPath = tempPath("stderr.txt");
    std::string line = command + " 2>'" + errPath + "'";
    Result r{-1, {}, {}};
    FILE* p = ::popen(line.c_str(), "r");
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

#ifdef PELMORA_SIM
// args are already quoted for the shell.
inline Result sim(const std::string& args) { return run(std::string(PELMORA_SIM) + " " + args); }

// The report of "ARGS --json", which must exit with expectedStatus and print nothing on stderr
// (no progress line when stderr is not a terminal).
inline nlohmann::json runJson(const std::string& args, int expectedStatus = 0) {
    Result r = sim(args + " --json");
    EXPECT_EQ(r.status, expectedStatus) << args << "\n" << r.err;
    EXPECT_EQ(r.err, "") << args;
    return nlohmann::json::parse(r.out);
}

// The report without what depends on the machine (time, threads, ranks).
inline nlohmann::json machineFree(nlohmann::json j) {
    for (const char* k : {"threads", "seconds", "balls_per_second", "ranks"}) j.erase(k);
    return j;
}

// Unusable input: exit 2, nothing on stdout, and a message on stderr that names what was wrong.
struct BadInput {
    std::string args;
    std::string named;  // the flag, file or sub-command the message must name
};
inline void expectBadInput(const std::vector<BadInput>& cases) {
    for (const BadInput& c : cases) {
        Result r = sim(c.args);
        EXPECT_EQ(r.status, 2) << c.args << "\n" << r.err;
        EXPECT_EQ(r.out, "") << c.args;
        EXPECT_NE(r.err.find(c.named), std::string::npos) << c.args << "\n" << r.err;
    }
}

// "ARGS --help" exits 0 with a usage that mentions each of mentions.
inline void expectHelp(const std::string& args, const std::vector<std::string>& mentions = {}) {
    Result r = sim(args + " --help");
    EXPECT_EQ(r.status, 0) << args;
    EXPECT_NE(r.out.find("Usage"), std::string::npos) << args;
    for (const std::string& m : mentions) EXPECT_NE(r.out.find(m), std::string::npos) << args << ": " << m;
}
#endif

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
