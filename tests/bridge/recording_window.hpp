// SPDX-License-Identifier: MIT
#pragma once
// A window that records what a bridge run tells it: the panels it opened and the link's
// states, in order. Called from the run's threads; read from the test's.

#include <mutex>
#include <vector>

#include "core/window_port.hpp"

namespace torvane::testing {

class RecordingWindow : public WindowPort {
public:
    void set_psx_sender(std::shared_ptr<PsxSenderPort>) override {}
    void panel_status_changed(const PanelStatus& s) override {
        std::lock_guard lk(m_);
        panels_.push_back(s);
    }
    void link_status_changed(const LinkStatus& s) override {
        std::lock_guard lk(m_);
        links_.push_back(s);
    }
    std::vector<PanelStatus> panels() {
        std::lock_guard lk(m_);
        return panels_;
    }
    std::vector<LinkStatus> links() {
        std::lock_guard lk(m_);
        return links_;
    }

private:
    std::mutex m_;
    std::vector<PanelStatus> panels_;
    std::vector<LinkStatus> links_;
};

}  // namespace torvane::testing
