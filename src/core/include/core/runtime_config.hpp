// SPDX-License-Identifier: MIT
#pragma once
// A session's runtime configuration: the values that change while the program runs and that
// every thread of the session shares. One lock, held for one operation at a time; nothing
// else is called under it, so it is a leaf: the LED controller stores the backlight step
// holding its own lock.

#include <string_view>

#include "core/cdu_config.hpp"
#include "core/thread_annotations.hpp"

namespace torvane {

class RuntimeConfig {
public:
    // Upper-cases cdu; anything but "L", "C", "R" returns false and changes nothing.
    bool set_active_cdu(std::string_view cdu) EXCLUDES(lock_);
    char get_active_cdu() const EXCLUDES(lock_);
    const CduConfig& get_active_cdu_config() const EXCLUDES(lock_);

    // Clamps to 0..23, stores and returns the clamped step. mark_changed records that the
    // step was changed by the user (the forced set at LED start-up does not mark it).
    int set_brightness_step(int step, bool mark_changed = true) EXCLUDES(lock_);
    int get_brightness_step() const EXCLUDES(lock_);
    bool brightness_changed() const EXCLUDES(lock_);

    void set_from_qi248(bool nextgen_fmc, bool cdu_lcd) EXCLUDES(lock_);
    char get_cdu_color() const EXCLUDES(lock_);
    bool get_nextgen_fmc() const EXCLUDES(lock_);

    void set_cdu_atc_altn(int atc_altn) EXCLUDES(lock_);
    int get_cdu_atc_altn() const EXCLUDES(lock_);       // effective value
    int get_cdu_atc_altn_user() const EXCLUDES(lock_);  // the user's choice

    // Back to the program-start defaults (tests).
    void reset() EXCLUDES(lock_);

private:
    void recompute_atc_unlocked() REQUIRES(lock_);

    mutable Mutex lock_;
    char active_cdu_ GUARDED_BY(lock_) = 'L';
    int brightness_step_ GUARDED_BY(lock_) = 16;
    bool brightness_changed_ GUARDED_BY(lock_) = false;
    char cdu_color_ GUARDED_BY(lock_) = 'w';
    int cdu_atc_altn_user_ GUARDED_BY(lock_) = 1;
    int cdu_atc_altn_ GUARDED_BY(lock_) = 1;
    bool nextgen_fmc_ GUARDED_BY(lock_) = true;
};

}  // namespace torvane
