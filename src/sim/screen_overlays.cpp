// SPDX-License-Identifier: MIT
// The two overlays on the simulator's screen: the brightness bar and the about screen.
#include <algorithm>

#include "core/constants.hpp"
#include "sim/screen_relay.hpp"

namespace torvane {

std::string brightness_overlay_line(int step) {
    const int clamped = std::clamp(step, 0, PFP_SCREEN_BRIGHTNESS_STEPS - 1);
    const int blocks = clamped + 1;
    std::string bar;
    for (int i = 0; i < blocks; ++i) bar += BRIGHTNESS_BLOCK;
    if (blocks < FMC_WIDTH) {
        bar.append(static_cast<std::size_t>(FMC_WIDTH - 1 - blocks), ' ');
        bar += '+';
    }
    return bar;
}

void ScreenRelay::show_brightness_overlay(int step) {
    const int clamped = std::clamp(step, 0, PFP_SCREEN_BRIGHTNESS_STEPS - 1);
    {
        MutexLock lk(fmc_lock_);
        brightness_overlay_step_ = clamped;
        brightness_overlay_until_ = clock_.now() + BRIGHTNESS_OVERLAY_SECONDS;
        fmc_dirty_ = true;
        if (brightness_overlay_timer_ != 0) timers_.cancel(brightness_overlay_timer_);
        brightness_overlay_timer_ = 0;
        if (!stop_evt_.is_set()) start_brightness_timer(BRIGHTNESS_OVERLAY_SECONDS);
    }
    send_fmc_frame();
}

void ScreenRelay::start_brightness_timer(double delay_s) {
    const std::uint64_t generation = ++brightness_timer_generation_;
    brightness_overlay_timer_ = timers_.schedule("FMC brightness", delay_s,
                                                 [this, generation] { brightness_overlay_expired(generation); });
}

void ScreenRelay::brightness_overlay_expired(std::uint64_t generation) {
    {
        MutexLock lk(fmc_lock_);
        // A timer cancelled while it was already waking up is no longer the bar's timer.
        if (generation != brightness_timer_generation_ || brightness_overlay_timer_ == 0) return;
        const double now = clock_.now();
        if (brightness_overlay_until_ && now < *brightness_overlay_until_) {
            start_brightness_timer(*brightness_overlay_until_ - now);
            return;
        }
        brightness_overlay_step_.reset();
        brightness_overlay_until_.reset();
        brightness_overlay_timer_ = 0;
        fmc_dirty_ = true;
    }
    send_fmc_frame_logged("brightness");
}

void ScreenRelay::show_about_overlay() {
    {
        MutexLock lk(fmc_lock_);
        about_overlay_active_ = true;
    }
    // Wait for a frame that is on its way, so it cannot land on top of the welcome screen.
    MutexLock one_frame(frame_lock_);
    if (display_ != nullptr) display_->show_welcome_screen(VERSION, 0.0);
}

void ScreenRelay::hide_about_overlay() {
    {
        MutexLock lk(fmc_lock_);
        about_overlay_active_ = false;
        fmc_dirty_ = true;
    }
    send_fmc_frame();
}

}  // namespace torvane
