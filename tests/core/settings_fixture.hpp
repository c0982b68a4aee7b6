// SPDX-License-Identifier: MIT
#pragma once
// A fresh folder per test for the settings file, and a session of the test's own whose
// settings file is in it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "core/device_identity.hpp"
#include "core/runtime_config.hpp"
#include "core/session_state.hpp"
#include "core/settings.hpp"
#include "test_files.hpp"

namespace torvane::testing {

inline std::filesystem::path make_temp_dir() {
    std::random_device rd;
    for (;;) {
        std::ostringstream name;
        name << "torvane-settings-test-" << std::hex << rd() << rd();
        const auto dir = std::filesystem::temp_directory_path() / name.str();
        if (std::filesystem::create_directory(dir)) return dir;
    }
}

inline void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// What a program's start and then a run's start do with the file as it is now: the settings
// loaded (their lines logged), then the run's configuration taken from them.
inline SimulatorConfig load_and_start_run(SessionState& session) {
    load_settings(session);
    return load_config(session);
}

class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = make_temp_dir();
        file_ = dir_ / "torvane.ini";
        session.settings.set_file(file_);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    void write_file(const std::string& bytes) { write_bytes(file_, bytes); }
    std::string file_text() const { return read_whole_file(file_); }

    std::filesystem::path dir_;
    std::filesystem::path file_;
    SessionState session;  // its settings file is file_
};

}  // namespace torvane::testing
