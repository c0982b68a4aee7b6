// SPDX-License-Identifier: MIT
#pragma once
// A session's RUNTIME_CONFIG: the values that change while the program runs and that
// every thread of the session shares. One lock, held for one operation at a time; nothing
// else is called under it.

#include <mutex>
#include <string_view>

#include "core/cdu_config.hpp"

namespace torvane {

class RuntimeConfig {
public:
    // Upper-cases cdu; anything but "L", "C", "R" returns false and changes nothing.
    bool set_active_cdu(std::string_view cdu);
    char get_active_cdu() const;
    const CduConfig& get_active_cdu_config() const;

    // Clamps to 0..23, stores and returns the clamped step. mark_changed records that the
    // step was changed by the user (the forced set at LED start-up does not mark it).
    int set_brightness_step(int step, bool mark_changed = true);
    int get_brightness_step() const;
    bool brightness_changed() const;

    void set_from_qi248(bool nextgen_fmc, bool cdu_lcd);
    char get_cdu_color() const;
    bool get_nextgen_fmc() const;

    void set_cdu_atc_altn(int atc_altn);
    int get_cdu_atc_altn() const;       // effective value
    int get_cdu_atc_altn_user() const;  // the user's choice

    // Back to the program-start defaults (tests).
    void reset();

private:
    void recompute_atc_unlocked();

    mutable std::mutex lock_;
    char active_cdu_ = 'L';
    int brightness_step_ = 16;
    bool brightness_changed_ = false;
    char cdu_color_ = 'w';
    int cdu_atc_altn_user_ = 1;
    int cdu_atc_altn_ = 1;
    bool nextgen_fmc_ = true;
};

}  // namespace torvane
