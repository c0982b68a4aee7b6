// SPDX-License-Identifier: MIT
// The real hidapi (hidraw backend) used from several threads at once, as a run uses it:
// the key read waits on one thread while the display and the LEDs write from others. The
// device is /dev/full, which hidapi accepts as a panel here (full_device_as_hidraw_linux):
// every write fails as at an unplug, and each failure replaces hidapi's error text, whose
// replacement is slowed there to a millisecond. Two calls that met on one handle would free
// the same text twice; AddressSanitizer, and glibc's own check, end the program then.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "core/constants.hpp"
#include "core/errors.hpp"
#include "panel/hid_device.hpp"

namespace torvane {
namespace {

constexpr const char* FAILING_NODE = "/dev/full";
constexpr int WRITERS = 2;
constexpr int WRITES_PER_WRITER = 300;

TEST(HidapiThreads, FailingWritesBesideAWaitingKeyReadKeepEveryErrorIntact) {
    std::shared_ptr<HidDevice> panel = hidapi_backend().open_path(FAILING_NODE);
    ASSERT_TRUE(panel->set_nonblocking(true));

    std::atomic<bool> writing{true};
    std::atomic<long> reads{0};
    std::thread reader([&] {
        std::array<std::uint8_t, 64> buf{};
        while (writing.load()) {
            panel->read_timeout(buf, 50);
            reads.fetch_add(1);
        }
    });

    std::vector<std::thread> writers;
    std::atomic<long> failed_writes{0};
    std::atomic<long> wrong_errors{0};
    for (int w = 0; w < WRITERS; ++w) {
        writers.emplace_back([&] {
            const std::array<std::uint8_t, 64> report{0xF2};
            for (int i = 0; i < WRITES_PER_WRITER; ++i) {
                try {
                    panel->write(report);
                } catch (const IoError& e) {
                    failed_writes.fetch_add(1);
                    if (std::string(e.what()) != "HID write failed: No space left on device")
                        wrong_errors.fetch_add(1);
                }
            }
        });
    }
    for (auto& t : writers) t.join();
    writing = false;
    reader.join();
    panel->close();

    EXPECT_EQ(failed_writes.load(), long{WRITERS} * WRITES_PER_WRITER);
    EXPECT_EQ(wrong_errors.load(), 0);
    EXPECT_GT(reads.load(), 0) << "the key read never ran beside the writes";
}

TEST(HidapiThreads, FailedOpensAndScansOnSeveralThreadsEachReportTheirOwnError) {
    // A failed open leaves its text in hidapi's one error string for calls without a
    // handle, which every open and scan frees and replaces; a scan may run on the window's
    // thread while the supervisor scans or a run opens the panel.
    constexpr int OPENERS = 3;
    constexpr int OPENS_PER_OPENER = 300;
    std::atomic<bool> opening{true};
    std::atomic<long> scans{0};
    std::thread scanner([&] {
        while (opening.load()) {
            hidapi_backend().enumerate(WINCTRL_VENDOR_ID, 0);
            scans.fetch_add(1);
        }
    });
    std::atomic<long> refused{0};
    std::atomic<long> foreign_texts{0};
    std::vector<std::thread> openers;
    for (int t = 0; t < OPENERS; ++t) {
        openers.emplace_back([&, t] {
            const std::string path = "/dev/torvane-no-such-hidraw-" + std::to_string(t);
            for (int i = 0; i < OPENS_PER_OPENER; ++i) {
                try {
                    hidapi_backend().open_path(path);
                } catch (const IoError& e) {
                    refused.fetch_add(1);
                    const std::string what = e.what();
                    const std::string head = "cannot open HID device " + path + ": ";
                    // hidapi's own text names the path it failed to open.
                    if (!what.starts_with(head) || what.find(path, head.size()) == std::string::npos)
                        foreign_texts.fetch_add(1);
                }
            }
        });
    }
    for (auto& t : openers) t.join();
    opening = false;
    scanner.join();

    EXPECT_EQ(refused.load(), long{OPENERS} * OPENS_PER_OPENER);
    EXPECT_EQ(foreign_texts.load(), 0);
    EXPECT_GT(scans.load(), 0);
}

TEST(HidapiThreads, AClosedPanelRefusesReadsAndWritesAsNotOpen) {
    std::shared_ptr<HidDevice> panel = hidapi_backend().open_path(FAILING_NODE);
    panel->close();
    panel->close();
    std::array<std::uint8_t, 64> buf{};
    EXPECT_THROW(panel->read_timeout(buf, 10), InvalidValueError);
    EXPECT_THROW(panel->read(buf), InvalidValueError);
    EXPECT_THROW(panel->write(buf), InvalidValueError);
    EXPECT_FALSE(panel->set_nonblocking(true));
}

}  // namespace
}  // namespace torvane
