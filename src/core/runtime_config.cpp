// SPDX-License-Identifier: MIT
#include "core/runtime_config.hpp"

#include <algorithm>

#include "core/constants.hpp"
#include "core/text.hpp"

namespace torvane {

// The one process-wide instance; every accessor below takes lock_, so threads may share it.
RuntimeConfig RUNTIME_CONFIG;

// Only a one-character text is accepted. It is upper-cased ("r" becomes 'R') and checked with
// find_cdu_config before the lock is taken. On false the previous active CDU stays.
bool RuntimeConfig::set_active_cdu(std::string_view cdu) {
    if (cdu.size() != 1) return false;
    const char letter = text::ascii_upper(cdu[0]);
    if (find_cdu_config(letter) == nullptr) return false;
    MutexLock lk(lock_);
    active_cdu_ = letter;
    return true;
}

char RuntimeConfig::get_active_cdu() const {
    MutexLock lk(lock_);
    return active_cdu_;
}

// The result is dereferenced without a check; the stored letter comes from set_active_cdu, which
// only stores letters find_cdu_config accepts, or from reset's DEFAULT_CDU.
const CduConfig& RuntimeConfig::get_active_cdu_config() const { return *find_cdu_config(get_active_cdu()); }

// Clamps into 0..PFP_SCREEN_BRIGHTNESS_STEPS-1 and returns what was stored, so a caller asking for
// 99 learns the top step. A false mark_changed leaves the flag as it was; only reset clears it.
int RuntimeConfig::set_brightness_step(int step, bool mark_changed) {
    const int clamped = std::clamp(step, 0, PFP_SCREEN_BRIGHTNESS_STEPS - 1);
    MutexLock lk(lock_);
    brightness_step_ = clamped;
    if (mark_changed) brightness_changed_ = true;
    return clamped;
}

int RuntimeConfig::get_brightness_step() const {
    MutexLock lk(lock_);
    return brightness_step_;
}

bool RuntimeConfig::brightness_changed() const {
    MutexLock lk(lock_);
    return brightness_changed_;
}

// An LCD CDU selects colour 'w', otherwise 'g'. The effective ATC value is recomputed because
// turning the next-generation FMC off forces it to 0.
void RuntimeConfig::set_from_qi248(bool nextgen_fmc, bool cdu_lcd) {
    MutexLock lk(lock_);
    cdu_color_ = cdu_lcd ? 'w' : 'g';
    nextgen_fmc_ = nextgen_fmc;
    recompute_atc_unlocked();
}

char RuntimeConfig::get_cdu_color() const {
    MutexLock lk(lock_);
    return cdu_color_;
}

bool RuntimeConfig::get_nextgen_fmc() const {
    MutexLock lk(lock_);
    return nextgen_fmc_;
}

void RuntimeConfig::set_cdu_atc_altn(int atc_altn) {
    MutexLock lk(lock_);
    // Any value other than 1 is stored as 0.
    cdu_atc_altn_user_ = atc_altn == 1 ? 1 : 0;
    recompute_atc_unlocked();
}

int RuntimeConfig::get_cdu_atc_altn() const {
    MutexLock lk(lock_);
    return cdu_atc_altn_;
}

int RuntimeConfig::get_cdu_atc_altn_user() const {
    MutexLock lk(lock_);
    return cdu_atc_altn_user_;
}

void RuntimeConfig::reset() {
    MutexLock lk(lock_);
    active_cdu_ = DEFAULT_CDU;
    brightness_step_ = PFP_SCREEN_BRIGHTNESS_DEFAULT_STEP;
    brightness_changed_ = false;
    cdu_color_ = DEFAULT_CDU_COLOR;
    cdu_atc_altn_user_ = DEFAULT_CDU_ATC_ALTN;
    nextgen_fmc_ = true;
    // Recomputed last, so the effective value matches the restored user choice and FMC flag.
    recompute_atc_unlocked();
}

// The invariant: the effective value is the user's choice with a next-generation FMC, else 0.
void RuntimeConfig::recompute_atc_unlocked() { cdu_atc_altn_ = nextgen_fmc_ ? cdu_atc_altn_user_ : 0; }

}  // namespace torvane
