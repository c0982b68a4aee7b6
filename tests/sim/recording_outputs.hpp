// SPDX-License-Identifier: MIT
#pragma once
// Recording stand-ins for the panel's display and LED controller, as the simulator link
// sees them: every frame and light word is kept with its time, and a display can be told
// to fail its next writes.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "panel/panel_outputs.hpp"

namespace torvane::testing {

// One send_lines call as it was stored: colors stays empty when the call passed no color rows, and
// at is read from the steady clock while the lock is held.
struct RecordedFrame {
    std::vector<std::string> lines;
    std::optional<std::vector<std::string>> colors;
    std::chrono::steady_clock::time_point at;
};

class RecordingScreen : public ScreenOutput {
public:
    void send_lines(const std::vector<std::string>& lines, const std::vector<std::string>* color_lines) override {
        // The hook is copied under the lock but run outside it. A hook that throws stops the call
        // before anything is recorded, and readers are not blocked while it runs.
        std::function<void()> fail;
        {
            std::lock_guard lk(m_);
            fail = fail_;
        }
        if (fail) fail();
        std::lock_guard lk(m_);
        RecordedFrame f{lines, std::nullopt, std::chrono::steady_clock::now()};
        if (color_lines) f.colors = *color_lines;
        frames_.push_back(std::move(f));
        // Wakes wait_for_frames callers, which check the frame count again under m_.
        cv_.notify_all();
    }
    void show_welcome_screen(std::string_view version, double seconds) override {
        std::lock_guard lk(m_);
        welcome_.emplace_back(std::string(version), seconds);
        cv_.notify_all();
    }
    // Every send_lines call runs this first; it may throw (nullptr: no failure).
    void set_failure(std::function<void()> fail) {
        std::lock_guard lk(m_);
        fail_ = std::move(fail);
    }
    std::vector<RecordedFrame> frames() const {
        std::lock_guard lk(m_);
        return frames_;
    }
    std::size_t frame_count() const {
        std::lock_guard lk(m_);
        return frames_.size();
    }
    RecordedFrame last_frame() const {
        std::lock_guard lk(m_);
        // With no frame yet this gives a default frame: no lines, no colors and the clock's epoch
        // as its time.
        return frames_.empty() ? RecordedFrame{} : frames_.back();
    }
    std::size_t welcome_count() const {
        std::lock_guard lk(m_);
        return welcome_.size();
    }
    // The predicate is checked first, so a count already reached, or zero, returns true at once.
    // It returns false only if the timeout passes with fewer frames.
    bool wait_for_frames(std::size_t count, std::chrono::milliseconds timeout) const {
        std::unique_lock lk(m_);
        return cv_.wait_for(lk, timeout, [&] { return frames_.size() >= count; });
    }
    // Only frames are dropped; welcome records and any failure hook stay.
    void clear() {
        std::lock_guard lk(m_);
        frames_.clear();
    }

private:
    // Mutable so the const readers can lock, and wait_for_frames can wait on cv_.
    mutable std::mutex m_;
    mutable std::condition_variable cv_;
    std::vector<RecordedFrame> frames_;
    std::vector<std::pair<std::string, double>> welcome_;
    std::function<void()> fail_;
};

class RecordingLights : public LightOutput {
public:
    // Each word is appended in call order, repeats included, with no time kept.
    void apply_psx_cdu_lights_bitmask(std::int64_t state) override {
        std::lock_guard lk(m_);
        words_.push_back(state);
    }
    std::vector<std::int64_t> words() const {
        std::lock_guard lk(m_);
        return words_;
    }

private:
    mutable std::mutex m_;
    std::vector<std::int64_t> words_;
};

}  // namespace torvane::testing
