// SPDX-License-Identifier: MIT
#pragma once
// The state of one emulated CDU: its page, scratchpad and the small flight plan its pages
// edit. Plain data, owned by CduModel.

#include <optional>
#include <string>
#include <vector>

namespace torvane::psx_sim {

enum class Page {
    Menu,
    Ident,
    InitRefIndex,
    PosInit,
    Route,
    Legs,
    // Pages shown with a title and a way back only.
    Progress,
    Fix,
    Hold,
    Vnav,
    NavRad,
    DepArr,
    Atc,
    FmcComm,
    Acars,
    Satcom,
    EfisControl,
    EicasModes,
    PerfInit,
    ThrustLim,
    Takeoff,
    Approach,
    Route2,
};

struct RouteData {
    std::string origin;
    std::string dest;
    std::string runway;
    std::string flight_no;
    std::string co_route;
    std::vector<std::string> legs;
    bool operator==(const RouteData&) const = default;
};

// Light word bits of the CDU annunciators.
inline constexpr int LIGHT_EXEC = 1;
inline constexpr int LIGHT_DSPY = 2;
inline constexpr int LIGHT_FAIL = 4;
inline constexpr int LIGHT_MSG = 8;
inline constexpr int LIGHT_OFST = 16;
inline constexpr int LIGHT_ALL = 8192;

inline constexpr const char* MSG_INVALID_ENTRY = "INVALID ENTRY";
inline constexpr const char* MSG_INVALID_DELETE = "INVALID DELETE";
inline constexpr const char* MSG_NOT_IN_DATA_BASE = "NOT IN DATA BASE";
inline constexpr const char* DELETE_TEXT = "DELETE";

struct CduState {
    Page page = Page::Menu;
    std::string scratch;                 // typed text
    std::optional<std::string> message;  // a message shown over the typed text
    bool delete_armed = false;           // "DELETE" shown, the next line select deletes
    RouteData route;                     // the active flight plan
    std::optional<RouteData> mod;        // changes waiting for EXEC
    std::string ref_airport;
    std::string irs_pos;
    int lights = 0;                      // the annunciator light word

    const RouteData& shown_route() const { return mod ? *mod : route; }
    // What the scratchpad row shows.
    std::string scratchpad_text() const {
        if (message) return *message;
        if (delete_armed) return DELETE_TEXT;
        return scratch;
    }
};

}  // namespace torvane::psx_sim
