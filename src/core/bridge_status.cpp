// SPDX-License-Identifier: MIT
// The texts and tones of the panel's and the simulator's states, and their hand-over to
// the window.
#include "core/bridge_status.hpp"

#include "core/session_state.hpp"

namespace torvane {

// For example {InUse, "PFP7 CPT"} gives "PFP7 CPT, in use by another program"; only Waiting looks
// at an empty model, falling back to a generic phrase.
std::string panel_status_words(const PanelStatus& status) {
    switch (status.state) {
        case PanelState::Waiting: return status.model.empty() ? "waiting for a WINCTRL CDU" : "waiting for " + status.model;
        case PanelState::InUse: return status.model + ", in use by another program";
        case PanelState::Connected: return status.model + ", connected";
    }
    // Reached only when state holds a value outside the three enumerators, since the switch has no
    // default.
    return "unknown";
}

std::string link_status_words(const LinkStatus& status) {
    const std::string where = status.address.empty() ? "" : status.address + ": ";
    switch (status.state) {
        case LinkState::Idle: return where + "waits for the panel";
        case LinkState::Connecting: return where + "connecting...";
        case LinkState::Connected: return where + "connected";
        case LinkState::NotAnswering:
            return status.reason.empty() ? where + "not answering" : where + "not answering (" + status.reason + ")";
        case LinkState::Lost: return where + "lost, reconnecting...";
    }
    return where + "unknown";
}

std::string panel_status_text(const PanelStatus& status) { return "Panel: " + panel_status_words(status); }

std::string link_status_text(const LinkStatus& status) {
    return (status.address.empty() ? "Simulator: " : "Simulator ") + link_status_words(status);
}

StatusTone panel_status_tone(const PanelStatus& status) {
    switch (status.state) {
        case PanelState::Waiting: return StatusTone::Pending;
        case PanelState::InUse: return StatusTone::Bad;
        case PanelState::Connected: return StatusTone::Good;
    }
    return StatusTone::Off;
}

// Idle and any unlisted value map to Off; both failure states share Bad.
StatusTone link_status_tone(const LinkStatus& status) {
    switch (status.state) {
        case LinkState::Idle: return StatusTone::Off;
        case LinkState::Connecting: return StatusTone::Pending;
        case LinkState::Connected: return StatusTone::Good;
        case LinkState::NotAnswering:
        case LinkState::Lost: return StatusTone::Bad;
    }
    return StatusTone::Off;
}

// The window pointer is read once per call; with no window the state is dropped, not kept for
// later.
void publish_panel_status(SessionState& session, const PanelStatus& status) {
    if (WindowPort* window = session.window.load()) window->panel_status_changed(status);
}

void publish_link_status(SessionState& session, const LinkStatus& status) {
    if (WindowPort* window = session.window.load()) window->link_status_changed(status);
}

}  // namespace torvane
