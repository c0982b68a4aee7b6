// SPDX-License-Identifier: MIT
#include "gui/menu_view.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <exception>
#include <iterator>

#include "core/errors.hpp"
#include "gui/fonts.hpp"
#include "gui/window_look.hpp"

namespace torvane {

namespace {

// Draws the drop-down menu of seven rows at the right edge while open_ is set, and runs the row
// commands. Each command clears open_ and leaves the redraw to its caller. The rows that show a
// state read it at each draw: debug from status_, mini-on-top from settings_, and
// start-with-system from autostart_on_, which caches the answer of autostart_.
constexpr int ROW_HEIGHT = 30;
constexpr double TOP = 42;

}  // namespace

void MenuView::draw(CanvasScene& scene, HitRegions& regions, double r, double width, double height) {
    if (!open_) {
        bounds_.reset();
        return;
    }
    // A row's index here becomes the item of its MENU_ROW region, which BridgeGui::run_menu_row
    // dispatches on through MenuView's row constants, so the order must match them.
    const std::string items[] = {"Copy log",
                                 status_.debug() ? "\u2713 Debug logging" : "   Debug logging",
                                 "Settings",
                                 "Open log folder",
                                 autostart_on_ ? "\u2713 Start with the system" : "   Start with the system",
                                 settings_.values().mini_on_top ? "\u2713 Mini window on top" : "   Mini window on top",
                                 "About"};
    constexpr int count = static_cast<int>(std::size(items));
    // The box is 170 pixels wide, and seven rows of 30 starting at 42 end at 252.
    const Rect box{r - 170, TOP, r, TOP + ROW_HEIGHT * count};
    scene.rect(box, WindowLook::MENU_BG, WindowLook::BORDER_FG, 1);
    bounds_ = box;
    // The backdrop is added before the rows, which lie over it, so a press outside the box lands
    // on the backdrop and closes the menu.
    regions.add(region::MENU_BACKDROP, Rect{0, 0, width, height});
    for (int i = 0; i < count; ++i) {
        // 57 and 72 are the middle and the bottom of row i, 15 and 30 pixels below its top.
        scene.text(r - 160, 57 + ROW_HEIGHT * i, items[i], Anchor::West, WindowLook::TEXT_FG, ui_font(11));
        if (i < count - 1) scene.line(r - 170, 72 + ROW_HEIGHT * i, r, 72 + ROW_HEIGHT * i, WindowLook::BORDER_FG);
        // Each row's edge belongs to the row below it, and the menu's bottom edge to the last.
        regions.add(region::MENU_ROW, Rect{box.x1, TOP + ROW_HEIGHT * i, box.x2, TOP + ROW_HEIGHT * (i + 1)},
                    static_cast<std::size_t>(i));
    }
}

void MenuView::set_autostart(std::unique_ptr<AutoStart> autostart) {
    autostart_ = std::move(autostart);
    autostart_on_ = false;
    if (!autostart_) return;
    try {
        // The answer is cached so draw need not ask. A failing query leaves it false and is only
        // logged.
        autostart_on_ = autostart_->enabled();
    } catch (const std::exception& e) {
        status_.log("[CONFIG] cannot tell whether the program starts with the system: " + describe(e));
    }
}

void MenuView::copy_log(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Lines are joined with newlines, with none after the last line.
        if (i) text += '\n';
        text += lines[i];
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(QString::fromStdString(text));
    open_ = false;
}

void MenuView::toggle_debug() {
    const bool on = !status_.debug();
    status_.set_debug(on);
    status_.log(on ? "[CONFIG] Debug logging enabled" : "[CONFIG] Debug logging disabled");
    open_ = false;
}

void MenuView::open_log_folder(const std::function<bool(const std::filesystem::path&)>& open_folder) {
    open_ = false;
    if (log_file_.empty()) {
        status_.log("[CONFIG] no log file is written, so there is no log folder to open");
        return;
    }
    const std::filesystem::path folder = log_file_.parent_path();
    // A missing callback and a false answer both end in the same log entry.
    if (!open_folder || !open_folder(folder))
        status_.log("[CONFIG] the log folder could not be opened: " + folder.string());
}

void MenuView::toggle_autostart() {
    open_ = false;
    if (!autostart_) {
        status_.log("[CONFIG] starting with the system is not available here");
        return;
    }
    try {
        // The current state is read anew rather than from the cache, and autostart_on_ changes
        // only after set_enabled returns without throwing.
        const bool on = !autostart_->enabled();
        autostart_->set_enabled(on);
        autostart_on_ = on;
        status_.log(on ? "[CONFIG] Starts with the system (" + autostart_->where() + ")"
                       : "[CONFIG] No longer starts with the system");
    } catch (const std::exception& e) {
        status_.log("[CONFIG] cannot change the start with the system: " + describe(e));
    }
}

void MenuView::toggle_mini_on_top() {
    open_ = false;
    settings_.set_mini_on_top(!settings_.values().mini_on_top);
}

}  // namespace torvane
