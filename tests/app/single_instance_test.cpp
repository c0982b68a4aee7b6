// SPDX-License-Identifier: MIT
// One program per settings file, within one process (the lock counts holders of this
// process too): a later claim of the same file asks the first to come to the front.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <random>

#include "app/panel_choice/panel_lock.hpp"
#include "app/instance/single_instance.hpp"

namespace torvane::testing {
namespace {

namespace fs = std::filesystem;

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("torvane_instance_" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path dir_;
};

TEST_F(SingleInstanceTest, ALaterStartWithTheSameFileAsksTheFirstAndOtherFilesRunSideBySide) {
    std::atomic<int> asked{0};
    auto first = SingleInstance::claim(dir_ / "locks", dir_ / "captain.ini");
    ASSERT_EQ(first->outcome(), SingleInstance::Outcome::First);
    EXPECT_EQ(first->problem(), "");
    first->listen([&] { ++asked; });

    for (int n = 1; n <= 2; ++n) {
        const auto again = SingleInstance::claim(dir_ / "locks", dir_ / "captain.ini");
        EXPECT_EQ(again->outcome(), SingleInstance::Outcome::AlreadyRunning);
        EXPECT_EQ(asked.load(), n) << "answered only after the request was handled";
    }
    // The same file by another name is the same file.
    EXPECT_EQ(SingleInstance::claim(dir_ / "locks", dir_ / "." / "captain.ini")->outcome(), SingleInstance::Outcome::AlreadyRunning);

    const auto other = SingleInstance::claim(dir_ / "locks", dir_ / "first_officer.ini");
    EXPECT_EQ(other->outcome(), SingleInstance::Outcome::First) << "a cockpit's other unit";

    first.reset();  // the first program ends: the file is free again
    EXPECT_EQ(SingleInstance::claim(dir_ / "locks", dir_ / "captain.ini")->outcome(), SingleInstance::Outcome::First);
}

// A holder that never answers (a program still starting, or hung) does not hold the second
// start for ever, and is not mistaken for a free file.
TEST_F(SingleInstanceTest, AHolderThatDoesNotAnswerIsToldApart) {
    const auto first = SingleInstance::claim(dir_ / "locks", dir_ / "captain.ini");
    ASSERT_EQ(first->outcome(), SingleInstance::Outcome::First);
    const auto again = SingleInstance::claim(dir_ / "locks", dir_ / "captain.ini");
    EXPECT_EQ(again->outcome(), SingleInstance::Outcome::NoAnswer);
}

TEST_F(SingleInstanceTest, AStoppedChannelCanBeListenedOnAgain) {
    std::atomic<int> asked{0};
    const auto first = SingleInstance::claim(dir_ / "locks", dir_ / "captain.ini");
    first->listen([&] { ++asked; });
    first->stop_listening();
    first->listen([&] { asked += 10; });
    EXPECT_EQ(SingleInstance::claim(dir_ / "locks", dir_ / "captain.ini")->outcome(), SingleInstance::Outcome::AlreadyRunning);
    EXPECT_EQ(asked.load(), 10);
}

}  // namespace
}  // namespace torvane::testing
