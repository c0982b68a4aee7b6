// SPDX-License-Identifier: MIT
// Pointer handling: what a press on each named place of the last drawing does, the drags,
// the wheel and the pointer's shape; and the commands behind the buttons and the menu.
#include <exception>

#include "core/device_identity.hpp"
#include "core/errors.hpp"
#include "core/status_log.hpp"
#include "gui/bridge_gui.hpp"
#include "gui/canvas_widget.hpp"
#include "gui/link_call.hpp"

namespace torvane {

// Binds each region name of the last drawing to an action; on_click hands a press to actions_,
// which runs the action of the region found under it in regions_. Presses on the header and on the
// mini window set the drag anchor of their mode. on_drag then moves the window with that anchor
// until on_release clears both anchors. Without an anchor, a drag in the full window moves the log
// thumb, once a press on the thumb has started it. Every on_ handler except on_release returns at
// once after destroyed_ is set.
void BridgeGui::map_region_actions() {
    for (const std::string_view cdu : {region::CDU_L, region::CDU_C, region::CDU_R})
        actions_.on(cdu, [this](const HitRegion& r, double, double) { select_cdu(r.name[0]); });
    actions_.on(region::MODE, [this](const HitRegion&, double, double) { toggle_mini_mode(); });
    actions_.on(region::QUIT, [this](const HitRegion&, double, double) { quit_or_close(); });
    actions_.on(region::HEADER, [this](const HitRegion&, double x, double y) {
        frame_.full_drag_anchor = QPointF(x, y);
        frame_.drag_moves_window_itself = false;
    });
    actions_.on(region::MINI_WINDOW, [this](const HitRegion&, double x, double y) {
        frame_.mini_drag_anchor = QPointF(x, y);
        frame_.drag_moves_window_itself = false;
    });
    actions_.on(region::MENU_BUTTON, [this](const HitRegion&, double, double) {
        menu_.toggle();
        draw();
    });
    actions_.on(region::MENU_BACKDROP, [this](const HitRegion&, double, double) {
        menu_.close();
        draw();
    });
    actions_.on(region::MENU_ROW, [this](const HitRegion& r, double, double) { run_menu_row(r.item); });
    actions_.on(region::LOG_THUMB, [this](const HitRegion&, double, double) { log_.start_drag(); });
    actions_.on(region::LOG_TRACK, [this](const HitRegion&, double, double y) {
        // A press on the track pages three rows: above the thumb toward older rows, below it
        // toward the newest. Without a thumb nothing happens.
        if (const auto& thumb = log_.thumb()) scroll_log(y < thumb->y1 ? -3 : 3);
    });
    actions_.on(region::ABOUT_BOX, [this](const HitRegion&, double, double) { close_about(); });
    actions_.on(region::SETTINGS_BACKDROP, [this](const HitRegion&, double, double) { close_settings(); });
    // A press inside the panel, off its controls, stays there.
    actions_.on(region::SETTINGS_PANEL, [](const HitRegion&, double, double) {});
    actions_.on(region::DEVICE_FIELD, [this](const HitRegion&, double, double) { settings_->toggle_device_list(); });
    actions_.on(region::ADDRESS_SAVE, [this](const HitRegion&, double, double) { settings_->save_simulator_address(); });
    actions_.on(region::DEVICE_CHOICE, [this](const HitRegion& r, double, double) {
        const DeviceChoice& choice = DEVICE_CHOICES[r.item];
        // held_elsewhere logs why a device claimed elsewhere cannot be chosen, and blocks the
        // selection.
        if (!settings_->held_elsewhere(choice)) select_device(*this, choice, bridge_run_);
    });
}

void BridgeGui::on_click(double x, double y) {
    if (destroyed_) return;
    actions_.press(regions_, x, y);
}

void BridgeGui::on_double_click(double x, double y) {
    if (destroyed_ || !frame_.mini_mode) return;
    // The first press of the pair has selected a CDU already.
    if (const HitRegion* r = regions_.topmost_at(x, y); r && r->name != region::MINI_WINDOW) return;
    // The anchor set by the pair's first press is dropped so that it cannot move the window
    // afterwards.
    frame_.mini_drag_anchor.reset();
    toggle_mini_mode();
}

void BridgeGui::on_secondary_click(double, double) {
    if (destroyed_ || !frame_.mini_mode) return;
    frame_.mini_drag_anchor.reset();
    toggle_mini_mode();
}

void BridgeGui::on_release() {
    log_.end_drag();
    frame_.mini_drag_anchor.reset();
    frame_.full_drag_anchor.reset();
}

void BridgeGui::on_drag(double, double y, QPointF screen_pos) {
    if (destroyed_) return;
    // Each mode drags with its own anchor.
    std::optional<QPointF>& anchor = frame_.mini_mode ? frame_.mini_drag_anchor : frame_.full_drag_anchor;
    if (anchor) {
        move_with_drag(anchor, screen_pos);
        return;
    }
    // Log dragging exists only in the full window, and only after a press on the thumb.
    if (frame_.mini_mode || !log_.dragging()) return;
    if (log_.drag_to(y)) draw();
}

void BridgeGui::on_motion(double x, double y) {
    if (destroyed_) return;
    if (regions_.hand_at(x, y))
        canvas_->setCursor(Qt::PointingHandCursor);
    else
        canvas_->unsetCursor();
}

void BridgeGui::on_mousewheel(int delta) {
    // A positive delta shows three older rows and a negative one three newer rows. The wheel is
    // ignored in mini mode and before the log has been drawn.
    if (destroyed_ || frame_.mini_mode || !log_.track()) return;
    scroll_log(delta > 0 ? -3 : 3);
}

void BridgeGui::scroll_log(int lines) {
    if (destroyed_ || frame_.mini_mode) return;
    log_.scroll(lines);
    draw();
}

void BridgeGui::on_escape() {
    if (destroyed_) return;
    // Escape closes the innermost open layer first, one layer per press.
    if (settings_->device_list_open()) {
        settings_->close_device_list();
    } else if (settings_->is_open()) {
        close_settings();
    } else if (about_.is_open()) {
        close_about();
    } else if (menu_.is_open()) {
        menu_.close();
        draw();
    }
}

void BridgeGui::select_cdu(char letter) {
    // Ignored while stopping. The window redraws only when the sender accepts the letter.
    if (frame_.stopping) return;
    const std::shared_ptr<PsxSenderPort> link = psx_sender();
    if (!link) return;
    bool accepted = false;
    call_link(session_.status, [&] { accepted = link->set_active_cdu(std::string_view(&letter, 1)); });
    if (accepted) draw();
}

void BridgeGui::quit_or_close() {
    // The first quit only asks the bridge thread to stop. Once that thread has ended, a later quit
    // saves the window positions and destroys the window.
    if (!bridge_thread_ended()) {
        request_stop();
        return;
    }
    save_window_positions();
    destroy_window();
}

void BridgeGui::run_menu_row(std::size_t row) {
    switch (row) {
        case MenuView::copy_log_row: menu_.copy_log(log_.lines()); break;
        case MenuView::debug_logging_row: menu_.toggle_debug(); break;
        // Returns without draw, because show redraws through the panel's window. The default row,
        // About, draws in show_about.
        case MenuView::settings_row:
            menu_.close();
            settings_->show();
            return;
        case MenuView::log_folder_row: menu_.open_log_folder(platform_.open_folder); break;
        case MenuView::start_with_system_row: menu_.toggle_autostart(); break;
        case MenuView::mini_on_top_row: menu_.toggle_mini_on_top(); break;
        default: show_about(); return;
    }
    draw();
}

void BridgeGui::show_about() {
    menu_.close();
    about_.show(psx_sender());
    draw();
}

void BridgeGui::close_about() {
    if (!about_.is_open()) return;
    about_.close(psx_sender());
    draw();
}

}  // namespace torvane
