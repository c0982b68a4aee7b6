// SPDX-License-Identifier: MIT
#pragma once
// Program-wide names and fixed values shared by several subsystems.

#include <cstdint>
#include <string_view>

namespace torvane {

inline constexpr std::string_view VERSION = "1.59";
inline constexpr std::string_view APPLICATION_TITLE = "Torvane Bridge";
inline constexpr std::string_view GUI_APPLICATION_TITLE = "Torvane Bridge";
inline constexpr std::string_view AUTHOR_CREDIT = "Written by the Torvane Bridge developers";
// The display font is made from DejaVu Sans Mono; its makers are credited wherever it shows.
inline constexpr std::string_view FONT_CREDIT = "Font: DejaVu Sans Mono (DejaVu fonts team, Bitstream Vera)";

inline constexpr std::uint16_t WINCTRL_VENDOR_ID = 0x4098;

inline constexpr int FMC_WIDTH = 24;
inline constexpr int FMC_HEIGHT = 14;

inline constexpr int PFP_SCREEN_BRIGHTNESS_STEPS = 24;
inline constexpr int PFP_SCREEN_BRIGHTNESS_DEFAULT_STEP = 16;

inline constexpr char DEFAULT_CDU = 'L';
inline constexpr char DEFAULT_CDU_COLOR = 'w';
inline constexpr int DEFAULT_CDU_ATC_ALTN = 1;

// The bridge thread's name; the control object tells a restart from a shutdown by it.
inline constexpr std::string_view BRIDGE_THREAD_NAME = "PSX Bridge";

}  // namespace torvane
