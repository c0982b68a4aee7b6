// SPDX-License-Identifier: MIT
#pragma once
// The settings file's sections and keys as the file spells them, and the defaults that are
// texts: the one list of them, for the settings model's reading and its saves.

namespace torvane::settings_keys {

inline constexpr const char* PSX = "PSX";
inline constexpr const char* HOST = "host";
inline constexpr const char* PORT = "port";
inline constexpr const char* FMC = "FMC";
inline constexpr const char* PID = "PID";
inline constexpr const char* DID = "DID";
inline constexpr const char* ATC_KEY = "ATC_KEY";
inline constexpr const char* ACTIVE_CDU = "ACTIVE_CDU";
inline constexpr const char* BRIGHTNESS = "BRIGHTNESS";
inline constexpr const char* GUI = "GUI";
inline constexpr const char* FULL_X = "FULL_X";
inline constexpr const char* FULL_Y = "FULL_Y";
inline constexpr const char* MINI_X = "MINI_X";
inline constexpr const char* MINI_Y = "MINI_Y";
inline constexpr const char* MINI_ON_TOP = "MINI_ON_TOP";

inline constexpr const char* DEFAULT_DID = "33BB";

}  // namespace torvane::settings_keys
