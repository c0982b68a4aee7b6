// SPDX-License-Identifier: MIT
#include "gui/about_box.hpp"

#include <string>

#include "core/constants.hpp"
#include "gui/fonts.hpp"
#include "gui/link_call.hpp"
#include "gui/window_look.hpp"

namespace torvane {

namespace {

constexpr const char* ABOUT_FONT_CREDIT = "Font: DejaVu fonts team, Bitstream Vera";

}  // namespace

void AboutBox::show(const std::shared_ptr<PsxSenderPort>& link) {
    // overlay_link_ records which link was told to show the overlay, so link_handed_over does not
    // show it a second time on the same link.
    open_ = true;
    overlay_link_ = link;
    if (link) call_link(status_, [&] { link->show_about_overlay(); });
}

void AboutBox::close(const std::shared_ptr<PsxSenderPort>& link) {
    // A close without an open box sends nothing, so each show is matched by at most one hide.
    if (!open_) return;
    open_ = false;
    overlay_link_.reset();
    if (link) call_link(status_, [&] { link->hide_about_overlay(); });
}

void AboutBox::link_handed_over(const std::shared_ptr<PsxSenderPort>& link) {
    // A different link that arrives while the box is open is told to show the overlay and becomes
    // the recorded one.
    if (!open_ || !link) return;
    if (overlay_link_.lock() == link) return;  // the box was opened on it
    overlay_link_ = link;
    call_link(status_, [&] { link->show_about_overlay(); });
}

// The box is drawn only while open. Its region spans the whole W×H window, to match the "Click
// anywhere to close" line.
void AboutBox::draw(CanvasScene& scene, HitRegions& regions, double W, double H) const {
    if (!open_) return;
    scene.rect(Rect{52, 105, W - 52, H - 80}, WindowLook::PANEL_BG, WindowLook::BORDER_FG, 1);
    const double cx = W / 2;
    scene.text(cx, 137, std::string(APPLICATION_TITLE), Anchor::Center, WindowLook::TEXT_FG, ui_font(14, true));
    scene.text(cx, 167, "Version " + std::string(VERSION), Anchor::Center, WindowLook::MUTED_FG, ui_font(11));
    scene.text(cx, 205, ABOUT_FONT_CREDIT, Anchor::Center, WindowLook::TEXT_FG, ui_font(11));
    scene.text(cx, 231, std::string(AUTHOR_CREDIT), Anchor::Center, WindowLook::MUTED_FG, ui_font(11));
    scene.text(cx, H - 100, "Click anywhere to close", Anchor::Center, WindowLook::MUTED_FG, ui_font(10));
    regions.add(region::ABOUT_BOX, Rect{0, 0, W, H});
}

}  // namespace torvane
