// SPDX-License-Identifier: MIT
#pragma once
// The about box over the full window; the panel shows its welcome screen for as long as the
// box is open, on every link that runs meanwhile. Any press closes it. Window thread only.

#include <memory>

#include "core/psx_sender_port.hpp"
#include "core/status_log.hpp"
#include "gui/canvas_items.hpp"
#include "gui/hit_regions.hpp"

namespace torvane {

class AboutBox {
public:
    explicit AboutBox(StatusLog& status) : status_(status) {}

    bool is_open() const { return open_; }
    // Opens the box; link (when there is one) shows the welcome screen.
    void show(const std::shared_ptr<PsxSenderPort>& link);
    // Closes an open box; link (when there is one) leaves the welcome screen.
    void close(const std::shared_ptr<PsxSenderPort>& link);
    // A link handed over while the box is open shows the welcome screen too, once.
    void link_handed_over(const std::shared_ptr<PsxSenderPort>& link);
    void draw(CanvasScene& scene, HitRegions& regions, double width, double height) const;

private:
    StatusLog& status_;
    bool open_ = false;
    // The link last told to show the welcome screen while the box is open.
    std::weak_ptr<PsxSenderPort> overlay_link_;
};

}  // namespace torvane
