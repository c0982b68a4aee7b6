// SPDX-License-Identifier: MIT
// The runtime configuration: its defaults, the validation of each setter and the ATC ALTN
// invariant (the effective value is the user's choice with a next-generation FMC, else 0).
#include <gtest/gtest.h>

#include <functional>

#include "core/runtime_config.hpp"

namespace torvane {
namespace {

// A new object holds the left CDU, brightness 16 not yet marked as changed, colour 'w', ATC ALTN 1
// both as chosen and as in effect, and a next-generation FMC.
TEST(RuntimeConfig, StartsWithTheDefaults) {
    RuntimeConfig rc;
    EXPECT_EQ(rc.get_active_cdu(), 'L');
    EXPECT_EQ(rc.get_active_cdu_config().key_qh, "Qh401");
    EXPECT_EQ(rc.get_brightness_step(), 16);
    EXPECT_FALSE(rc.brightness_changed());
    EXPECT_EQ(rc.get_cdu_color(), 'w');
    EXPECT_EQ(rc.get_cdu_atc_altn_user(), 1);
    EXPECT_EQ(rc.get_cdu_atc_altn(), 1);
    EXPECT_TRUE(rc.get_nextgen_fmc());
}

TEST(RuntimeConfig, ActiveCduAcceptsOnlyLeftCenterRightInAnyCase) {
    RuntimeConfig rc;
    EXPECT_FALSE(rc.set_active_cdu("x"));
    EXPECT_EQ(rc.get_active_cdu(), 'L');
    EXPECT_TRUE(rc.set_active_cdu("r"));
    EXPECT_EQ(rc.get_active_cdu(), 'R');
    EXPECT_EQ(rc.get_active_cdu_config().label, "Right");
    // Only a single letter L, C or R is accepted, in either case. Blanks, two letters, empty text
    // and a non-ASCII letter are all refused and leave the current value unchanged.
    for (const char* bad : {"", "LR", " C", "l ", "Ö"}) {
        EXPECT_FALSE(rc.set_active_cdu(bad)) << bad;
        EXPECT_EQ(rc.get_active_cdu(), 'R') << bad;
    }
    EXPECT_TRUE(rc.set_active_cdu("C"));
    EXPECT_EQ(rc.get_active_cdu_config().lights_qi, 87);
}

// The step is clamped into 0..23 and the stored value is returned. Marking as changed is the
// default; reset restores 16 and clears the mark.
TEST(RuntimeConfig, BrightnessClampedAndChangeMarked) {
    RuntimeConfig rc;
    EXPECT_EQ(rc.set_brightness_step(30, /*mark_changed=*/false), 23);
    EXPECT_EQ(rc.get_brightness_step(), 23);
    EXPECT_FALSE(rc.brightness_changed());
    EXPECT_EQ(rc.set_brightness_step(-4), 0);
    EXPECT_EQ(rc.get_brightness_step(), 0);
    EXPECT_TRUE(rc.brightness_changed());
    EXPECT_EQ(rc.set_brightness_step(12), 12);
    rc.reset();
    EXPECT_EQ(rc.get_brightness_step(), 16);
    EXPECT_FALSE(rc.brightness_changed());
}

// A step holds an action, then the colour, the effective ATC ALTN and the user's choice expected
// after it.
struct InvariantStep {
    const char* what;
    std::function<void(RuntimeConfig&)> apply;
    char color;
    int effective;
    int user;
};

// Following the step names, set_from_qi248 takes the next-generation flag first and the LCD flag
// second. A CRT gives colour 'g' and an LCD gives 'w'. The user's choice is kept while a legacy
// FMC forces the effective value to 0, and it comes back once the FMC is next-generation again.
// Only 1 counts as ALTN: 2 and -1 both store 0.
TEST(RuntimeConfig, AtcAltnInvariantThroughASequence) {
    const std::vector<InvariantStep> steps = {
        {"user ALTN", [](RuntimeConfig& rc) { rc.set_cdu_atc_altn(1); }, 'w', 1, 1},
        {"legacy CRT", [](RuntimeConfig& rc) { rc.set_from_qi248(false, false); }, 'g', 0, 1},
        {"user ATC while legacy", [](RuntimeConfig& rc) { rc.set_cdu_atc_altn(0); }, 'g', 0, 0},
        {"user ALTN while legacy", [](RuntimeConfig& rc) { rc.set_cdu_atc_altn(1); }, 'g', 0, 1},
        {"legacy LCD", [](RuntimeConfig& rc) { rc.set_from_qi248(false, true); }, 'w', 0, 1},
        {"nextgen LCD", [](RuntimeConfig& rc) { rc.set_from_qi248(true, true); }, 'w', 1, 1},
        {"nextgen CRT", [](RuntimeConfig& rc) { rc.set_from_qi248(true, false); }, 'g', 1, 1},
        {"any other number is ATC", [](RuntimeConfig& rc) { rc.set_cdu_atc_altn(2); }, 'g', 0, 0},
        {"negative is ATC", [](RuntimeConfig& rc) { rc.set_cdu_atc_altn(-1); }, 'g', 0, 0},
        {"reset", [](RuntimeConfig& rc) { rc.reset(); }, 'w', 1, 1},
    };
    RuntimeConfig rc;
    for (const auto& s : steps) {
        s.apply(rc);
        EXPECT_EQ(rc.get_cdu_color(), s.color) << s.what;
        EXPECT_EQ(rc.get_cdu_atc_altn(), s.effective) << s.what;
        EXPECT_EQ(rc.get_cdu_atc_altn_user(), s.user) << s.what;
    }
}

// reset returns the active CDU, the colour, the next-generation flag and the user's ATC choice to
// their starting values.
TEST(RuntimeConfig, ResetKeepsNothingOfTheRun) {
    RuntimeConfig rc;
    rc.set_active_cdu("C");
    rc.set_from_qi248(false, false);
    rc.set_cdu_atc_altn(0);
    rc.reset();
    EXPECT_EQ(rc.get_active_cdu(), 'L');
    EXPECT_EQ(rc.get_cdu_color(), 'w');
    EXPECT_TRUE(rc.get_nextgen_fmc());
    EXPECT_EQ(rc.get_cdu_atc_altn(), 1);
}

}  // namespace
}  // namespace torvane
