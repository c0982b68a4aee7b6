// SPDX-License-Identifier: MIT
// The window shell: construction, log intake, the 150 ms refresh, the stop and close
// protocol, the switch between full and mini mode, and the saved positions.
#include "gui/bridge_gui.hpp"

#include <QEventLoop>
#include <QFontMetrics>
#include <QMetaObject>
#include <QPalette>
#include <climits>
#include <exception>
#include <regex>

#include "core/constants.hpp"
#include "core/device_identity.hpp"
#include "core/errors.hpp"
#include "core/settings.hpp"
#include "core/status_log.hpp"
#include "core/text.hpp"
#include "gui/canvas_widget.hpp"
#include "gui/program_icon.hpp"
#include "gui/window_style.hpp"
#include "window_geometry.hpp"

namespace torvane {

namespace {

std::optional<int> parse_int(std::string_view text) {
    const auto value = text::parse_whole_number(text);
    if (!value || *value < INT_MIN || *value > INT_MAX) return std::nullopt;
    return static_cast<int>(*value);
}

int parse_offset(const std::string& sign, const std::string& number) {
    const auto n = parse_int(number);
    if (!n) throw InvalidValueError("geometry offset out of range: " + sign + number);
    return sign == "-" ? -*n : *n;
}

}  // namespace

Geometry split_geometry(std::string_view geometry) {
    static const std::regex pattern(R"(^(\d+)x(\d+)([+-])(-?\d+)([+-])(-?\d+)$)");
    std::match_results<std::string_view::const_iterator> m;
    if (!std::regex_match(geometry.begin(), geometry.end(), m, pattern))
        throw InvalidValueError("not a geometry: " + std::string(geometry));
    const auto w = parse_int(m[1].str()), h = parse_int(m[2].str());
    if (!w || !h) throw InvalidValueError("geometry size out of range: " + std::string(geometry));
    return Geometry{*w, *h, parse_offset(m[3].str(), m[4].str()), parse_offset(m[5].str(), m[6].str())};
}

namespace {

struct Position {
    int x;
    int y;
};

// The position a geometry string holds, or the fallback when there is none or it does not
// parse: a mini position never saved opens at the full window's corner.
Position position_or(const std::optional<std::string>& geometry, Position fallback) {
    if (!geometry) return fallback;
    try {
        const Geometry g = split_geometry(*geometry);
        return {g.x, g.y};
    } catch (const InvalidValueError&) {
        return fallback;
    }
}

}  // namespace

std::string geometry_text(int width, int height, int x, int y) {
    return std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(x) + "+" + std::to_string(y);
}

BridgeGui::BridgeGui(Session& session, BridgeRun bridge_run, WindowPlatform platform)
    : session_(session), bridge_run_(std::move(bridge_run)), platform_(std::move(platform)) {
    if (!platform_.set_always_on_top) platform_.set_always_on_top = set_always_on_top;
    root_ = std::make_unique<ShellWindow>([this] { request_stop(); }, [this] { on_escape(); });
    root_->setWindowTitle(QString::fromStdString(display_title()));
    root_->setWindowIcon(program_icon());

    const WindowPositions saved = session_.settings.values().window;
    state_.full_geometry = std::to_string(FULL_WIDTH) + "x" + std::to_string(FULL_HEIGHT);
    if (saved.full_x && saved.full_y)
        state_.full_geometry = geometry_text(FULL_WIDTH, FULL_HEIGHT, *saved.full_x, *saved.full_y);
    if (saved.mini_x && saved.mini_y)
        state_.mini_geometry = geometry_text(MINI_WIDTH, MINI_HEIGHT, *saved.mini_x, *saved.mini_y);

    root_->setMinimumSize(FULL_WIDTH, FULL_HEIGHT);
    QPalette palette = root_->palette();
    palette.setColor(QPalette::Window, QColor(WINDOW_BG));
    root_->setPalette(palette);
    root_->setAutoFillBackground(true);

    if (platform_.hide_window_around_restyle) {
        root_->hide();
        style_borderless(*root_, QSize(FULL_WIDTH, FULL_HEIGHT), false);
        apply_geometry(state_.full_geometry);
    } else {
        apply_geometry(state_.full_geometry);
        style_borderless(*root_, QSize(FULL_WIDTH, FULL_HEIGHT), false);
    }

    panel_list_watch_ = std::make_unique<PanelListWatch>(
        session_.status,
        [this](const PanelListView& view) {
            QMetaObject::invokeMethod(root_.get(), [this, view] { take_panel_list(view); }, Qt::QueuedConnection);
        },
        [&session = session_](bool force_scan) { return gather_panel_list(session, force_scan); });

    canvas_ = new CanvasWidget(*this, root_.get());
    root_->canvas = canvas_;
    canvas_->setGeometry(root_->rect());
    address_editor_ = std::make_unique<AddressEditor>(*canvas_, [this] { save_simulator_address(); });

    refresh_timer_.setInterval(REFRESH_MS);
    QObject::connect(&refresh_timer_, &QTimer::timeout, root_.get(), [this] { refresh(); });
    refresh_timer_.start();
    root_->show();
    draw();
}

BridgeGui::~BridgeGui() {
    refresh_timer_.stop();
    panel_list_watch_.reset();
    if (root_) root_->closing_for_good = true;
}

QWidget& BridgeGui::window() { return *root_; }

void BridgeGui::set_autostart(std::unique_ptr<AutoStart> autostart) {
    autostart_ = std::move(autostart);
    autostart_on_ = false;
    if (!autostart_) return;
    try {
        autostart_on_ = autostart_->enabled();
    } catch (const std::exception& e) {
        session_.status.log("[CONFIG] cannot tell whether the program starts with the system: " + describe(e));
    }
}

void BridgeGui::raise_to_front() {
    if (destroyed_) return;
    root_->show();
    root_->setWindowState((root_->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    root_->raise();
    root_->activateWindow();
}

int BridgeGui::run() {
    if (destroyed_) return 0;
    QEventLoop loop;
    auto previous = on_destroyed_;
    on_destroyed_ = [&loop, previous] {
        if (previous) previous();
        loop.quit();
    };
    loop.exec();
    on_destroyed_ = previous;
    return 0;
}

void BridgeGui::set_psx_sender(std::shared_ptr<CduLink> link) {
    {
        std::lock_guard lk(sender_lock_);
        psx_sender_ = link;
    }
    if (!link) return;
    // A run that starts while the about box is open shows the welcome screen as the run
    // before it did. The about state is the window thread's, so it is read there; a link
    // replaced again meanwhile is left to its own hand-over.
    std::weak_ptr<CduLink> handed = link;
    QMetaObject::invokeMethod(
        root_.get(),
        [this, handed] {
            const std::shared_ptr<CduLink> current = psx_sender();
            if (destroyed_ || !state_.about_open || !current || current != handed.lock()) return;
            if (about_overlay_link_.lock() == current) return;  // the box was opened on it
            about_overlay_link_ = current;
            try {
                current->show_about_overlay();
            } catch (const std::exception& e) {
                session_.status.log_debug("[GUI] " + describe(e));
            }
        },
        Qt::QueuedConnection);
}

std::shared_ptr<CduLink> BridgeGui::psx_sender() const {
    std::lock_guard lk(sender_lock_);
    return psx_sender_;
}

std::string BridgeGui::display_title() const {
    return std::string(GUI_APPLICATION_TITLE) + " - " + session_.device.label.load();
}

void BridgeGui::update_title() {
    if (destroyed_) return;
    const QString title = QString::fromStdString(display_title());
    if (root_->windowTitle() != title) root_->setWindowTitle(title);
}

void BridgeGui::add_log(std::string_view message) {
    std::lock_guard lk(queue_lock_);
    log_queue_.emplace_back(message);
}

void BridgeGui::append_log(std::string_view message) {
    // The view keeps its distance from the newest line: the offset is left alone here.
    log_lines_.append(split_log_message(message));
}

bool BridgeGui::bridge_thread_ended() const {
    return bridge_thread_.started() && !bridge_thread_.alive();
}

void BridgeGui::refresh() {
    if (destroyed_) return;
    std::deque<std::string> batch;
    {
        std::lock_guard lk(queue_lock_);
        batch.swap(log_queue_);
    }
    for (const auto& message : batch) append_log(message);
    update_title();
    // An open settings panel follows the USB bus at the pace of the scan cache.
    if (state_.settings_open && ++state_.refreshes_since_list_request * REFRESH_MS >= USB_SCAN_CACHE_SECONDS * 1000) {
        state_.refreshes_since_list_request = 0;
        panel_list_watch_->request(false);
    }
    // A close asked for before the bridge thread was started must not wait for a thread
    // that will never run (the start refuses once the window is stopping).
    const bool bridge_done = bridge_thread_ended() || !bridge_thread_.started();
    if (state_.close_when_stopped && bridge_done) {
        refresh_timer_.stop();
        QTimer::singleShot(100, root_.get(), [this] { destroy_window(); });
        return;
    }
    draw();
}

void BridgeGui::destroy_window() {
    if (destroyed_) return;
    destroyed_ = true;
    refresh_timer_.stop();
    root_->closing_for_good = true;
    root_->close();
    if (on_destroyed_) on_destroyed_();
}

void BridgeGui::request_stop() {
    if (state_.stopping) {
        state_.close_when_stopped = true;
        return;
    }
    state_.stopping = true;
    state_.close_when_stopped = true;
    save_window_positions();
    session_.bridge_control.request_shutdown();
    draw();
}

void BridgeGui::save_window_positions() {
    if (destroyed_) return;
    const int x = root_->x(), y = root_->y();
    if (state_.mini_mode)
        state_.mini_geometry = geometry_text(MINI_WIDTH, MINI_HEIGHT, x, y);
    else
        state_.full_geometry = geometry_text(root_->width(), root_->height(), x, y);

    const auto [full_x, full_y] = position_or(state_.full_geometry, {x, y});
    const auto [mini_x, mini_y] = position_or(state_.mini_geometry, {full_x, full_y});
    session_.settings.set_window_positions({full_x, full_y, mini_x, mini_y});
}

// "WxH" or "WxH+X+Y"; anything else leaves the window as it is.
void BridgeGui::style_borderless(QWidget& window, QSize client, bool mini_mode) {
    apply_borderless_window_style(window, client, mini_mode, session_.status, window_icons_);
}

void BridgeGui::apply_geometry(std::string_view geometry) {
    try {
        const Geometry g = split_geometry(geometry);
        root_->resize(g.width, g.height);
        root_->move(g.x, g.y);
        return;
    } catch (const InvalidValueError&) {
    }
    static const std::regex size_only(R"(^(\d+)x(\d+)$)");
    std::match_results<std::string_view::const_iterator> m;
    if (std::regex_match(geometry.begin(), geometry.end(), m, size_only)) {
        const auto w = parse_int(m[1].str()), h = parse_int(m[2].str());
        if (w && h) root_->resize(*w, *h);
    }
}

void BridgeGui::toggle_mini_mode() {
    if (destroyed_) return;
    state_.settings_open = false;
    state_.device_dropdown_open = false;
    state_.menu_open = false;
    state_.about_open = false;

    QWidget& w = *root_;
    if (!state_.mini_mode) {
        state_.full_geometry = geometry_text(w.width(), w.height(), w.x(), w.y());
        const auto [mini_x, mini_y] = position_or(state_.mini_geometry, {w.x(), w.y()});
        w.hide();
        state_.mini_mode = true;
        if (platform_.mini_window_size_fixed) {
            w.setFixedSize(MINI_WIDTH, MINI_HEIGHT);
        } else {
            w.setMinimumSize(1, 1);
            w.setMaximumSize(10000, 10000);
        }
        style_borderless(w, QSize(MINI_WIDTH, MINI_HEIGHT), true);
        set_windows_toolwindow(w, false);
        const bool on_top = session_.settings.values().mini_on_top;
        platform_.set_always_on_top(w, on_top);
        w.resize(MINI_WIDTH, MINI_HEIGHT);
        w.move(mini_x, mini_y);
        w.show();
        // Showing may put the window back among the others.
        platform_.set_always_on_top(w, on_top);
        w.raise();
        QTimer::singleShot(0, root_.get(), [this] {
            if (destroyed_ || !state_.mini_mode) return;
            style_borderless(*root_, QSize(MINI_WIDTH, MINI_HEIGHT), true);
            if (platform_.on_top_again_when_idle && session_.settings.values().mini_on_top)
                platform_.set_always_on_top(*root_, true);
        });
    } else {
        state_.mini_geometry = geometry_text(MINI_WIDTH, MINI_HEIGHT, w.x(), w.y());
        w.hide();
        state_.mini_mode = false;
        platform_.set_always_on_top(w, false);
        style_borderless(w, QSize(FULL_WIDTH, FULL_HEIGHT), false);
        set_windows_toolwindow(w, false);
        w.setMinimumSize(FULL_WIDTH, FULL_HEIGHT);
        w.setMaximumSize(10000, 10000);
        apply_geometry(state_.full_geometry);
        w.show();
        w.raise();
        QTimer::singleShot(0, root_.get(), [this] {
            if (!state_.mini_mode) style_borderless(*root_, QSize(FULL_WIDTH, FULL_HEIGHT), false);
        });
        w.activateWindow();
    }
    draw();
}

int BridgeGui::measure_log_text(std::string_view text) const {
    return canvas_->text_width(CanvasFont{std::string(LOG_FONT_FAMILY), 10, false}, text);
}

}  // namespace torvane
