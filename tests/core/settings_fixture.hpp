// SPDX-License-Identifier: MIT
#pragma once
// A fresh folder per test for the settings file, with CONFIG_FILE pointed into it and the
// program-wide values that load_config writes put back afterwards.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "core/device_identity.hpp"
#include "core/runtime_config.hpp"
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

class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        old_config_file_ = CONFIG_FILE.load();
        dir_ = make_temp_dir();
        file_ = dir_ / "torvane.ini";
        CONFIG_FILE.store(file_);
        RUNTIME_CONFIG.reset();
        UNSAVED_DEVICE_CHOICE.store(std::nullopt);
    }
    void TearDown() override {
        CONFIG_FILE.store(old_config_file_);
        RUNTIME_CONFIG.reset();
        set_device_identity(0xBB37, DestId{0x33, 0xBB});
        UNSAVED_DEVICE_CHOICE.store(std::nullopt);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    void write_file(const std::string& bytes) { write_bytes(file_, bytes); }
    std::string file_text() const { return read_whole_file(file_); }

    std::filesystem::path dir_;
    std::filesystem::path file_;

private:
    std::filesystem::path old_config_file_;
};

}  // namespace torvane::testing
