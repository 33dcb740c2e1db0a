// Shared by the tests that play whole sessions on disk: a folder of the test's own, removed
// after it with the working folder put back as it was, and a file read whole.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace pel::test {

inline std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// dir_ is made before each test under the system's temporary folder; the process id in its name
// keeps the test programs that run at once out of each other's way. A test may move into it
// (or below it): the working folder it started in is restored before dir_ is removed.
class SessionFolder : public ::testing::Test {
protected:
    explicit SessionFolder(const std::string& prefix)
        : dir_(std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(::getpid()))) {}

    void SetUp() override {
        old_ = std::filesystem::current_path();
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(dir_);
    }

    std::filesystem::path old_;
    std::filesystem::path dir_;
};

}  // namespace pel::test
