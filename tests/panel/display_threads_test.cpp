// SPDX-License-Identifier: MIT
// Frames sent from several threads at once, with LED messages and key reads on the same
// device, reach the panel whole: no report of one frame falls inside another.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "panel/display_sender.hpp"
#include "panel/led_controller.hpp"
#include "panel_test_support.hpp"

namespace torvane {
namespace {

using testing::MemoryPanel;

TEST(DisplayFrames, FramesFromSeveralThreadsNeverInterleave) {
    auto panel = std::make_shared<MemoryPanel>();
    Mutex hid_lock;
    DirectHidDisplaySender sender(panel, hid_lock, DestId{0x33, 0xBB});
    sender.set_sleep([](double) {});
    sender.use_font_payload(testing::base64_lines(testing::font_container()));
    sender.start();
    PfpLedController leds(panel, &hid_lock, DestId{0x33, 0xBB});
    panel->clear_written();

    // Each thread's frames are filled with one character of its own; the characters take
    // 1, 2 and 3 bytes, so the frames are 16, 22 and 27 reports long.
    constexpr int kThreads = 4;
    constexpr int kFrames = 200;
    const std::array<char, kThreads> fill{'A', 'o', 'b', 'Z'};
    const std::array<std::string, kThreads> shown{"A", "\u00B0", "\u2610", "Z"};

    std::atomic<bool> done{false};
    std::vector<std::thread> senders;
    for (int t = 0; t < kThreads; ++t) {
        senders.emplace_back([&, t] {
            const std::vector<std::string> lines(14, std::string(24, fill[t]));
            for (int i = 0; i < kFrames; ++i) sender.send_lines(lines, nullptr);
        });
    }
    std::thread lights([&] {
        // One pass over every light word even when the senders are done before this thread
        // gets going (threads start late under Wine), then on for as long as they send.
        for (std::int64_t word = 1; word < 2000 && (word <= 31 || !done.load()); ++word) {
            leds.apply_psx_cdu_lights_bitmask(word & 31);
            std::this_thread::yield();
        }
    });
    std::thread keys([&] {
        std::array<std::uint8_t, 64> buf{};
        while (!done.load()) {
            panel->push_report(MemoryPanel::key_report({{1, 0}}));
            std::lock_guard lk(hid_lock);
            panel->read(buf);
            std::this_thread::yield();
        }
    });
    for (auto& th : senders) th.join();
    done.store(true);
    lights.join();
    keys.join();

    // Reassemble: a frame is consecutive F2 reports until 336 cells have been decoded.
    std::map<std::string, int> frames_by_char;
    int led_messages = 0;
    Bytes stream;
    std::size_t pos = 0;
    int cells = 0;
    std::string frame_char;
    for (const auto& w : panel->written()) {
        if (w.bytes[0] == 0x02) {
            ++led_messages;
            continue;
        }
        ASSERT_EQ(w.bytes[0], 0xF2);
        stream.insert(stream.end(), w.bytes.begin() + 1, w.bytes.end());
        testing::DecodedCell cell;
        while (cells < FMC_CELLS && testing::decode_cell(stream, pos, cell)) {
            // Every format value here is a multiple of 33; the markers add 1 and 2.
            const int marker = cell.value % COLOR_STEP;
            if (cells == 0) {
                ASSERT_EQ(marker, 1) << "first cell without its marker";
                frame_char = cell.utf8;
            } else if (cells == FMC_CELLS - 1) {
                ASSERT_EQ(marker, 2) << "last cell without its marker";
            } else {
                ASSERT_EQ(marker, 0) << "marker inside a frame at cell " << cells;
            }
            ASSERT_EQ(cell.utf8, frame_char) << "cells of two frames mixed at cell " << cells;
            ++cells;
        }
        if (cells == FMC_CELLS) {
            // The rest of the last report is padding.
            for (std::size_t i = pos; i < stream.size(); ++i) ASSERT_EQ(stream[i], 0) << "frame overran its end";
            ++frames_by_char[frame_char];
            stream.clear();
            pos = 0;
            cells = 0;
        }
    }
    EXPECT_EQ(cells, 0) << "an unfinished frame at the end";
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(frames_by_char[shown[t]], kFrames) << shown[t];
    EXPECT_GT(led_messages, 0);
}

}  // namespace
}  // namespace torvane
