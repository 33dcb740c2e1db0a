// The one temporary folder of the tests: a folder of the test's own, removed after it with the
// working folder put back as it was.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "support/files.h"

namespace pel::test {

// dir_ is made afresh before each test under the system's temporary folder, named after prefix
// and made unique by mkdtemp, so the test programs that run at once keep out of each other's way.
// A test may move into it (or below it): the working folder it started in is restored before
// dir_ is removed.
class SessionFolder : public ::testing::Test {
protected:
    explicit SessionFolder(std::string prefix) : prefix_(std::move(prefix)) {}

    void SetUp() override {
        old_ = std::filesystem::current_path();
        std::string tmpl = (std::filesystem::temp_directory_path() / (prefix_ + "-XXXXXX")).string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr) << tmpl;
        dir_ = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::current_path(old_, ec);
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }

    std::string prefix_;
    std::filesystem::path old_;
    std::filesystem::path dir_;
};

}  // namespace pel::test
