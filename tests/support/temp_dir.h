#pragma once
// A fresh directory per test, removed afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/storage/files.h"

// A fresh directory for one scope, removed with it (made by mkdtemp: under node every program
// is process 42, so a process id names nothing apart).
struct TempDir {
    explicit TempDir(const char* prefix = "echoband-test-") : path(platform::makeTempDir(prefix)) {}
    ~TempDir() { std::filesystem::remove_all(path); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string path;
};

class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = platform::makeTempDir("echoband-audio-");
        ASSERT_FALSE(dir_.empty()) << "cannot create a temporary directory";
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string path(const std::string& file) const { return (dir_ / file).string(); }

    std::filesystem::path dir_;
};
