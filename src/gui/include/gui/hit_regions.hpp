// SPDX-License-Identifier: MIT
#pragma once
// Where a press lands: every drawing pass records the named places it drew (a name, a
// rectangle and which one of several it is), in drawing order, and the window maps each
// name to what a press there does. The place drawn last lies on top and takes the press,
// as it does on the screen. Window thread only.

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/canvas_items.hpp"

namespace torvane {

// The names the window's views draw their places under.
namespace region {
// The full window's header strip: a press there moves the window.
inline constexpr std::string_view HEADER = "header";
inline constexpr std::string_view MENU_BUTTON = "menu button";
inline constexpr std::string_view LOG_TRACK = "log track";
inline constexpr std::string_view LOG_THUMB = "log thumb";
// The CDU buttons are named by their letters, in both modes.
inline constexpr std::string_view CDU_L = "L";
inline constexpr std::string_view CDU_C = "C";
inline constexpr std::string_view CDU_R = "R";
inline constexpr std::string_view MODE = "MODE";
inline constexpr std::string_view QUIT = "QUIT";
// The whole window while the menu is open: a press outside the menu closes it.
inline constexpr std::string_view MENU_BACKDROP = "menu backdrop";
inline constexpr std::string_view MENU_ROW = "menu row";  // item: the row, from the top
// The whole window while the about box is open: any press closes it.
inline constexpr std::string_view ABOUT_BOX = "about box";
// The whole window while the settings panel is open: a press outside the panel closes it.
inline constexpr std::string_view SETTINGS_BACKDROP = "settings backdrop";
inline constexpr std::string_view SETTINGS_PANEL = "settings panel";
inline constexpr std::string_view DEVICE_FIELD = "device field";
inline constexpr std::string_view DEVICE_CHOICE = "device choice";  // item: index in DEVICE_CHOICES
inline constexpr std::string_view ADDRESS_SAVE = "address save";
// The whole mini window under its buttons: a press there moves the window.
inline constexpr std::string_view MINI_WINDOW = "mini window";
}  // namespace region

struct HitRegion {
    std::string name;
    Rect rect;
    std::size_t item = 0;  // which one of several of that name (a menu row, a device choice)
    bool hand = false;     // the pointer turns into a pointing hand over it
    bool operator==(const HitRegion&) const = default;
};

// The places of one drawing, oldest drawn first.
class HitRegions {
public:
    void clear() { regions_.clear(); }
    void add(std::string_view name, const Rect& rect, std::size_t item = 0, bool hand = false);
    // The place drawn last under the point, or none.
    const HitRegion* topmost_at(double x, double y) const;
    // Whether any place under the point, covered or not, shows the pointing hand.
    bool hand_at(double x, double y) const;
    // The first place drawn under that name.
    std::optional<Rect> find(std::string_view name) const;
    // Every place drawn under that name, in drawing order.
    std::vector<HitRegion> all(std::string_view name) const;
    const std::vector<HitRegion>& regions() const { return regions_; }

private:
    std::vector<HitRegion> regions_;
};

// What a press on a place of each name does; it gets the place and the point pressed.
using RegionAction = std::function<void(const HitRegion& region, double x, double y)>;

class RegionActions {
public:
    void on(std::string_view name, RegionAction action);
    bool has(std::string_view name) const { return actions_.find(name) != actions_.end(); }
    // Runs the action of the topmost place under the point; false when no place is there
    // or its name has no action.
    bool press(const HitRegions& regions, double x, double y) const;

private:
    std::map<std::string, RegionAction, std::less<>> actions_;
};

}  // namespace torvane
