// SPDX-License-Identifier: MIT
// Settings updates and runtime-configuration calls from many threads at once.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/platform/settings_location.hpp"
#include "settings_fixture.hpp"

namespace torvane {
namespace {

using testing::SettingsFileTest;

class ConcurrentSaves : public SettingsFileTest {};

// Eight threads save 25 distinct keys each, even threads to FMC and odd ones to GUI, into a file
// that already holds a comment and a PSX key; afterwards every key and the earlier content must
// still be there, so no save may drop another's work.
TEST_F(ConcurrentSaves, EightThreadsOfTwentyFiveKeysAllSurvive) {
    write_file("# user comment\n[PSX]\nhost = sim\n");
    constexpr int threads = 8;
    constexpr int keys = 25;
    std::vector<std::thread> workers;
    std::atomic<int> failures{0};
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([this, t, &failures] {
            const std::string section = (t % 2 == 0) ? "FMC" : "GUI";
            for (int k = 0; k < keys; ++k) {
                try {
                    // The value encodes thread and key, e.g. thread 3 saves 307 under K3_7, so
                    // each key can be checked against the number it should hold.
                    session.settings.store().save(section, "K" + std::to_string(t) + "_" + std::to_string(k), t * 100LL + k);
                } catch (...) {
                    ++failures;
                }
            }
        });
    }
    for (auto& w : workers) w.join();
    // Any exception thrown by a save is counted here, before the file is read back.
    ASSERT_EQ(failures.load(), 0);

    const auto r = read_ini_file(file_);
    EXPECT_TRUE(r.problems.empty());
    EXPECT_EQ(r.document.get("PSX", "host"), "sim");
    for (int t = 0; t < threads; ++t)
        for (int k = 0; k < keys; ++k) {
            const std::string section = (t % 2 == 0) ? "FMC" : "GUI";
            EXPECT_EQ(r.document.get(section, "K" + std::to_string(t) + "_" + std::to_string(k)),
                      std::to_string(t * 100 + k));
        }
    // A save writes the system's own line ends (CR LF on Windows) and keeps the comment.
    EXPECT_TRUE(file_text().starts_with("# user comment" + std::string(native_line_end()))) << file_text().substr(0, 40);
}

// Eight threads write the same key ten times each; the last save wins, so only a problem-free
// parse and the key's presence are checked, not its value.
TEST_F(ConcurrentSaves, SameKeyFromManyThreadsEndsWithOneLine) {
    std::vector<std::thread> workers;
    for (int t = 0; t < 8; ++t)
        workers.emplace_back([this, t] {
            for (int k = 0; k < 10; ++k) session.settings.store().save("FMC", "BRIGHTNESS", static_cast<long long>(t));
        });
    for (auto& w : workers) w.join();
    const auto r = read_ini_file(file_);
    EXPECT_TRUE(r.problems.empty()) << r.problems.front();
    ASSERT_TRUE(r.document.get("FMC", "BRIGHTNESS"));
}

// One thread sets the state from qi248 flags and another the user's ATC/ALTN choice, while a
// reader checks that the effective value stays 0 or 1 and calls the other setters at the same
// time.
TEST(RuntimeConfigThreads, InvariantHoldsUnderConcurrentUpdates) {
    RuntimeConfig rc;
    std::atomic<bool> stop{false};
    std::atomic<int> violations{0};
    std::thread fmc([&] {
        for (int i = 0; i < 20000; ++i) rc.set_from_qi248(i % 3 != 0, i % 2 == 0);
    });
    std::thread user([&] {
        for (int i = 0; i < 20000; ++i) rc.set_cdu_atc_altn(i % 2);
    });
    std::thread reader([&] {
        while (!stop.load()) {
            const int effective = rc.get_cdu_atc_altn();
            if (effective != 0 && effective != 1) ++violations;
            // effective % 3 indexes "lcr", so 0 picks l and 1 picks c.
            rc.set_active_cdu(std::string(1, "lcr"[effective % 3]));
            (void)rc.get_active_cdu_config();
            (void)rc.set_brightness_step(effective * 30);
        }
    });
    fmc.join();
    user.join();
    stop.store(true);
    reader.join();
    EXPECT_EQ(violations.load(), 0);
    // With both threads done, both flags true and the choice set to 1, the effective value must
    // read back as 1.
    rc.set_from_qi248(true, true);
    rc.set_cdu_atc_altn(1);
    EXPECT_EQ(rc.get_cdu_atc_altn(), 1);
}

}  // namespace
}  // namespace torvane
