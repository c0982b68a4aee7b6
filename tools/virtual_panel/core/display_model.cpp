// SPDX-License-Identifier: MIT
#include "core/display_model.hpp"

namespace torvane::vpanel {

Display blank_display() {
    Display d;
    d.fill(Cell{});
    return d;
}

// Counts every fault and tells `on_violation` about it first, then keeps only the newest KEEP
// (200) texts by dropping the oldest.
void ViolationLog::add(std::string text) {
    ++count_;
    if (on_violation) on_violation(text);
    recent_.push_back(std::move(text));
    while (recent_.size() > KEEP) recent_.pop_front();
}

}  // namespace torvane::vpanel
