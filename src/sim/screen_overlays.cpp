// The two overlays on the simulator's screen: the brightness bar and the about screen.
#include <algorithm>

#include "core/constants.hpp"
#include "sim/psx_sender.hpp"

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

void PsxSender::show_brightness_overlay(int step) {
    const int clamped = std::clamp(step, 0, PFP_SCREEN_BRIGHTNESS_STEPS - 1);
    {
        std::lock_guard lk(fmc_lock_);
        brightness_overlay_step_ = clamped;
        brightness_overlay_until_ = clock_.now() + BRIGHTNESS_OVERLAY_SECONDS;
        fmc_dirty_ = true;
        if (brightness_overlay_timer_) brightness_overlay_timer_->cancel();
        brightness_overlay_timer_.reset();
        if (!stop_evt_.is_set()) {
            const std::uint64_t generation = ++brightness_timer_generation_;
            brightness_overlay_timer_ =
                OneshotTimer::start(timers_, "FMC brightness", BRIGHTNESS_OVERLAY_SECONDS,
                                    [this, generation] { _brightness_overlay_expired(generation); });
        }
    }
    _send_fmc_frame();
}

void PsxSender::_brightness_overlay_expired(std::uint64_t generation) {
    {
        std::lock_guard lk(fmc_lock_);
        // A timer cancelled while it was already waking up is no longer the bar's timer.
        if (generation != brightness_timer_generation_ || !brightness_overlay_timer_) return;
        const double now = clock_.now();
        if (brightness_overlay_until_ && now < *brightness_overlay_until_) {
            const double left = *brightness_overlay_until_ - now;
            const std::uint64_t next = ++brightness_timer_generation_;
            brightness_overlay_timer_ = OneshotTimer::start(timers_, "FMC brightness", left,
                                                            [this, next] { _brightness_overlay_expired(next); });
            return;
        }
        brightness_overlay_step_.reset();
        brightness_overlay_until_.reset();
        brightness_overlay_timer_.reset();
        fmc_dirty_ = true;
    }
    _send_fmc_frame_logged("brightness");
}

void PsxSender::show_about_overlay() {
    {
        std::lock_guard lk(fmc_lock_);
        about_overlay_active_ = true;
    }
    // Wait for a frame that is on its way, so it cannot land on top of the welcome screen.
    std::lock_guard one_frame(frame_lock_);
    if (pfp_display_ != nullptr) pfp_display_->show_welcome_screen(VERSION, 0.0);
}

void PsxSender::hide_about_overlay() {
    {
        std::lock_guard lk(fmc_lock_);
        about_overlay_active_ = false;
        fmc_dirty_ = true;
    }
    _send_fmc_frame();
}

}  // namespace torvane
