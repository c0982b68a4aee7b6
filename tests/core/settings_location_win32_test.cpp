// SPDX-License-Identifier: MIT
// The installed copy's rule with the real environment and program folder (run under Wine).
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/platform/settings_location.hpp"
#include "core/settings.hpp"

namespace torvane {
namespace {

// Sets the three Program Files variables for one test and puts them back afterwards.
class ProgramFilesEnvironment : public ::testing::Test {
protected:
    void SetUp() override {
        for (const wchar_t* name : NAMES) {
            const wchar_t* value = _wgetenv(name);
            saved_.push_back(value ? std::wstring(value) : std::wstring());
        }
    }
    void TearDown() override {
        for (std::size_t i = 0; i < NAMES.size(); ++i) set(NAMES[i], saved_[i]);
    }
    static void set(const wchar_t* name, const std::wstring& value) {
        _wputenv((std::wstring(name) + L"=" + value).c_str());
    }
    static void set_all(const std::wstring& value) {
        for (const wchar_t* name : NAMES) set(name, value);
    }
    static constexpr std::array<const wchar_t*, 3> NAMES{L"ProgramFiles", L"ProgramW6432", L"ProgramFiles(x86)"};
    std::vector<std::wstring> saved_;
};

TEST_F(ProgramFilesEnvironment, AProgramUnderProgramFilesAlwaysUsesTheUserFolder) {
    // The test program's own folder plays Program Files, then its parent does.
    set_all(L"C:\\Nowhere");
    set(L"ProgramFiles", get_app_dir().wstring());
    EXPECT_TRUE(settings_always_in_user_folder());
    set(L"ProgramFiles", get_app_dir().parent_path().wstring());
    EXPECT_TRUE(settings_always_in_user_folder());
    set_all(L"C:\\Nowhere");
    set(L"ProgramFiles(x86)", get_app_dir().wstring());
    EXPECT_TRUE(settings_always_in_user_folder());
}

TEST_F(ProgramFilesEnvironment, APortableCopyElsewhereKeepsItsSettingsBesideItself) {
    set_all(L"C:\\Nowhere");
    EXPECT_FALSE(settings_always_in_user_folder());
    set_all(L"");
    EXPECT_FALSE(settings_always_in_user_folder());
}

}  // namespace
}  // namespace torvane
