// SPDX-License-Identifier: MIT
#include "gui/hit_regions.hpp"

#include <utility>

namespace torvane {

// Regions keep the order they were added, so later additions lie above earlier ones.
void HitRegions::add(std::string_view name, const Rect& rect, std::size_t item, bool hand) {
    regions_.push_back(HitRegion{std::string(name), rect, item, hand});
}

// The scan runs from the last added, so the most recently added region containing the point wins;
// a point on an edge counts as inside.
const HitRegion* HitRegions::topmost_at(double x, double y) const {
    for (auto it = regions_.rbegin(); it != regions_.rend(); ++it)
        if (it->rect.contains(x, y)) return &*it;
    return nullptr;
}

// Any region under the point with hand set counts, even one lying beneath a later region that
// lacks it.
bool HitRegions::hand_at(double x, double y) const {
    for (const HitRegion& r : regions_)
        if (r.hand && r.rect.contains(x, y)) return true;
    return false;
}

// Returns the first region added under that name.
std::optional<Rect> HitRegions::find(std::string_view name) const {
    for (const HitRegion& r : regions_)
        if (r.name == name) return r.rect;
    return std::nullopt;
}

std::vector<HitRegion> HitRegions::all(std::string_view name) const {
    std::vector<HitRegion> out;
    for (const HitRegion& r : regions_)
        if (r.name == name) out.push_back(r);
    return out;
}

void RegionActions::on(std::string_view name, RegionAction action) {
    actions_.insert_or_assign(std::string(name), std::move(action));
}

// Returns false when nothing is under the point or its name maps to no action or an empty one,
// leaving the press to the caller.
bool RegionActions::press(const HitRegions& regions, double x, double y) const {
    const HitRegion* region = regions.topmost_at(x, y);
    if (!region) return false;
    const auto it = actions_.find(region->name);
    if (it == actions_.end() || !it->second) return false;
    // The action may redraw, which replaces the regions: it gets its own copy.
    const HitRegion pressed = *region;
    it->second(pressed, x, y);
    return true;
}

}  // namespace torvane
