// SPDX-License-Identifier: MIT
#pragma once
// What the pilot sees at a glance: the panel's state and the simulator link's state, as
// plain values the bridge hands to the window when they change. The bridge thread (panel)
// and the link's threads (simulator) publish; the window takes them over on its own thread
// through queued calls, so no thread waits on the window and the window polls nothing.

#include <string>

namespace torvane {

enum class PanelState {
    Waiting,    // no supported panel connected (or none chosen yet)
    InUse,      // connected, but another program holds it
    Connected,  // opened by this program's bridge run
};

// model: the panel's label with its seat ("PFP7 CPT", the short label of the title); empty while waiting without a
// configured panel.
struct PanelStatus {
    PanelState state = PanelState::Waiting;
    std::string model;
    bool operator==(const PanelStatus&) const = default;
};

enum class LinkState {
    Idle,          // no bridge run has a link (no panel yet, or between runs)
    Connecting,    // first attempt of a run, nothing heard from the simulator yet
    Connected,
    NotAnswering,  // a connect failed; reason says why
    Lost,          // a working connection ended; reconnecting
};

// address: "host:port" of the simulator; empty while idle.
struct LinkStatus {
    LinkState state = LinkState::Idle;
    std::string address;
    std::string reason;  // NotAnswering only: the connect error in plain words
    bool operator==(const LinkStatus&) const = default;
};

// One line each, whole: "Panel: PFP7 CPT, connected",
// "Simulator 127.0.0.1:10747: not answering (connection refused)".
std::string panel_status_text(const PanelStatus& status);
std::string link_status_text(const LinkStatus& status);
// The same without the subject, where a mark and its place say which is which:
// "PFP7 CPT, connected", "127.0.0.1:10747: not answering (connection refused)".
std::string panel_status_words(const PanelStatus& status);
std::string link_status_words(const LinkStatus& status);

// Good (green), working on it (amber) or wrong (red): the colour of a state's mark.
enum class StatusTone { Good, Pending, Bad, Off };
StatusTone panel_status_tone(const PanelStatus& status);
StatusTone link_status_tone(const LinkStatus& status);

// Who hears about state changes (the window). Called from the publishing thread; an
// implementation hands the value over and returns at once.
class StatusObserver {
public:
    virtual ~StatusObserver() = default;
    virtual void panel_status_changed(const PanelStatus&) {}
    virtual void link_status_changed(const LinkStatus&) {}
};

struct SessionState;

// Hand a state to the session's window when one exists (its window); any thread.
void publish_panel_status(SessionState& session, const PanelStatus& status);
void publish_link_status(SessionState& session, const LinkStatus& status);

}  // namespace torvane
