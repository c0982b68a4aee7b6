// SPDX-License-Identifier: MIT
// The window's composition: construction, log intake, the 150 ms refresh, the states handed
// over by the bridge, the stop and close protocol, and the drawing pass that has each view
// draw its part. The canvas is repainted only when the items changed.
#include "gui/bridge_gui.hpp"

#include <QCoreApplication>
#include <QEventLoop>
#include <QEvent>
#include <QMetaObject>
#include <QPalette>
#include <algorithm>
#include <exception>

#include "core/constants.hpp"
#include "core/errors.hpp"
#include "core/runtime_config.hpp"
#include "core/status_log.hpp"
#include "gui/canvas_widget.hpp"
#include "gui/fonts.hpp"
#include "gui/program_icon.hpp"
#include "window_geometry.hpp"

namespace torvane {

namespace {

// MARGIN is the inset of the log, the status strip and the button row from the left and right
// edges.
constexpr int MARGIN = 16;
// LOG_TOP is the y at which the log area and the status strip begin.
constexpr int LOG_TOP = 49;

}  // namespace

BridgeGui::BridgeGui(Session& session, BridgeRun bridge_run, WindowPlatform platform)
    : session_(session),
      bridge_run_(std::move(bridge_run)),
      status_([this](const CanvasFont& font, std::string_view text) { return measure(font, text); }),
      log_([this](std::string_view text) { return measure(log_font(), text); }),
      menu_(session.status, session.settings),
      about_(session.status),
      platform_(std::move(platform)) {
    // A platform that supplies no set_always_on_top falls back to the default function.
    if (!platform_.set_always_on_top) platform_.set_always_on_top = set_always_on_top;
    root_ = std::make_unique<ShellWindow>([this] { request_stop(); }, [this] { on_escape(); });
    root_->setWindowTitle(QString::fromStdString(display_title()));
    root_->setWindowIcon(program_icon());

    const WindowPositions saved = session_.settings.values().window;
    frame_.full_geometry = std::to_string(FULL_WIDTH) + "x" + std::to_string(FULL_HEIGHT);
    // A saved position is used only when both coordinates are present; otherwise the full geometry
    // gives only a size.
    if (saved.full_x && saved.full_y)
        frame_.full_geometry = geometry_text(FULL_WIDTH, FULL_HEIGHT, *saved.full_x, *saved.full_y);
    if (saved.mini_x && saved.mini_y)
        frame_.mini_geometry = geometry_text(MINI_WIDTH, MINI_HEIGHT, *saved.mini_x, *saved.mini_y);

    root_->setMinimumSize(FULL_WIDTH, FULL_HEIGHT);
    QPalette palette = root_->palette();
    palette.setColor(QPalette::Window, QColor(WINDOW_BG));
    root_->setPalette(palette);
    root_->setAutoFillBackground(true);

    // The platform flag chooses the order: hide, restyle, then place, or place first and then
    // restyle.
    if (platform_.hide_window_around_restyle) {
        root_->hide();
        style_borderless(*root_, QSize(FULL_WIDTH, FULL_HEIGHT), false);
        apply_geometry(frame_.full_geometry);
    } else {
        apply_geometry(frame_.full_geometry);
        style_borderless(*root_, QSize(FULL_WIDTH, FULL_HEIGHT), false);
    }

    // The canvas is a child of root_, so it is deleted with it. The settings panel is built after
    // the canvas because it needs it.
    canvas_ = new CanvasWidget(*this, root_.get());
    root_->canvas = canvas_;
    canvas_->setGeometry(root_->rect());
    settings_ = make_settings_panel();
    map_region_actions();

    refresh_timer_.setInterval(REFRESH_MS);
    QObject::connect(&refresh_timer_, &QTimer::timeout, root_.get(), [this] { refresh(); });
    refresh_timer_.start();
    // A change of the settings, from whichever thread made it, is shown on the window's.
    settings_changes_ = session_.settings.subscribe([this](SettingsChange change, const SettingsValues&) {
        QMetaObject::invokeMethod(root_.get(), [this, change] { settings_changed(change); }, Qt::QueuedConnection);
    });
    root_->show();
    draw();
}

BridgeGui::~BridgeGui() {
    settings_changes_.reset();
    refresh_timer_.stop();
    if (settings_) settings_->stop_watch();
    if (root_) root_->closing_for_good = true;
}

QWidget& BridgeGui::window() { return *root_; }

std::unique_ptr<SettingsPanel> BridgeGui::make_settings_panel() {
    // The panel list is reported off the window thread. The queued call checks destroyed_ because
    // it can run after destroy_window.
    SettingsPanel::Window around{[this] { draw(); }, [this] { return frame_.mini_mode; }};
    return std::make_unique<SettingsPanel>(session_, *canvas_, std::move(around), [this](const PanelListView& view) {
        QMetaObject::invokeMethod(
            root_.get(),
            [this, view] {
                if (!destroyed_) settings_->take_panel_list(view);
            },
            Qt::QueuedConnection);
    });
}

void BridgeGui::raise_to_front() {
    if (destroyed_) return;
    root_->show();
    root_->setWindowState((root_->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    root_->raise();
    root_->activateWindow();
}

// A local event loop is nested here. on_destroyed_ is chained so that destroy_window quits this
// loop as well as calling any earlier handler, and the previous handler is restored afterwards.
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

// psx_sender_ is set from outside the window thread, so it is guarded by sender_lock_. The queued
// hand-over holds only a weak_ptr, so it does not keep the link alive.
void BridgeGui::set_psx_sender(std::shared_ptr<PsxSenderPort> link) {
    {
        MutexLock lk(sender_lock_);
        psx_sender_ = link;
    }
    if (!link) return;
    // A run that starts while the about box is open shows the welcome screen as the run
    // before it did. The about state is the window thread's, so it is read there; a link
    // replaced again meanwhile is left to its own hand-over.
    std::weak_ptr<PsxSenderPort> handed = link;
    QMetaObject::invokeMethod(
        root_.get(),
        [this, handed] {
            const std::shared_ptr<PsxSenderPort> current = psx_sender();
            // If the link was cleared or replaced before this runs, nothing is done, and the newer
            // link's own hand-over handles it.
            if (destroyed_ || !current || current != handed.lock()) return;
            about_.link_handed_over(current);
        },
        Qt::QueuedConnection);
}

std::shared_ptr<PsxSenderPort> BridgeGui::psx_sender() const {
    MutexLock lk(sender_lock_);
    return psx_sender_;
}

std::string BridgeGui::display_title() const {
    return std::string(GUI_APPLICATION_TITLE) + " - " + session_.device.label.load();
}

void BridgeGui::update_title() {
    if (destroyed_) return;
    const QString title = QString::fromStdString(display_title());
    // The title is reset only when the text differs, because refresh calls this every tick.
    if (root_->windowTitle() != title) root_->setWindowTitle(title);
}

void BridgeGui::panel_status_changed(const PanelStatus& status) {
    QMetaObject::invokeMethod(
        root_.get(),
        [this, status] {
            // When take returns false the window is neither told of a panel change nor redrawn.
            if (destroyed_ || !status_.take(status)) return;
            settings_->panel_changed();
            draw();
        },
        Qt::QueuedConnection);
}

void BridgeGui::link_status_changed(const LinkStatus& status) {
    QMetaObject::invokeMethod(
        root_.get(),
        [this, status] {
            if (destroyed_ || !status_.take(status)) return;
            draw();
        },
        Qt::QueuedConnection);
}

// This waits for the panel worker, then delivers root_'s posted MetaCall events at once, so a
// queued take_panel_list has run before the call returns.
bool BridgeGui::settle_panel_list(std::chrono::milliseconds timeout) {
    const bool idle = settings_->wait_idle(timeout);
    QCoreApplication::sendPostedEvents(root_.get(), QEvent::MetaCall);
    return idle;
}

bool BridgeGui::bridge_thread_ended() const {
    return bridge_thread_.started() && !bridge_thread_.alive();
}

// Runs every REFRESH_MS on the window thread: it drains the queued log lines, follows the USB bus,
// and either starts the close or redraws.
void BridgeGui::refresh() {
    if (destroyed_) return;
    log_.take_queued();
    update_title();
    settings_->follow_usb_bus(REFRESH_MS);
    // A close asked for before the bridge thread was started must not wait for a thread
    // that will never run (the start refuses once the window is stopping).
    const bool bridge_done = bridge_thread_ended() || !bridge_thread_.started();
    if (frame_.close_when_stopped && bridge_done) {
        refresh_timer_.stop();
        // The timer is stopped first so that destroy_window is scheduled only once, 100 ms later.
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

// The first call saves the window positions, asks the bridge to shut down and marks the window to
// close. A repeated call only marks the close again. The actual close happens in refresh once the
// bridge thread is done.
void BridgeGui::request_stop() {
    if (frame_.stopping) {
        frame_.close_when_stopped = true;
        return;
    }
    frame_.stopping = true;
    frame_.close_when_stopped = true;
    save_window_positions();
    session_.bridge_control.request_shutdown();
    draw();
}

int BridgeGui::measure(const CanvasFont& font, std::string_view text) const {
    return canvas_->text_width(font, text);
}

// The size used is never below the minimum for the current mode. The previous scene is kept so
// that canvas_ is repainted only when the new one differs.
void BridgeGui::draw() {
    if (destroyed_ || !canvas_) return;
    const int W = std::max(root_->width(), frame_.mini_mode ? MINI_WIDTH : FULL_WIDTH);
    const int H = std::max(root_->height(), frame_.mini_mode ? MINI_HEIGHT : FULL_HEIGHT);
    const char active_cdu = session_.runtime_config.get_active_cdu();

    CanvasScene previous = std::move(scene_);
    scene_ = CanvasScene{};
    regions_.clear();
    status_.clear_tips();
    if (frame_.mini_mode) {
        log_.forget_layout();
        settings_->hide_fields();
        mini_.draw(scene_, regions_, W, H, active_cdu);
        status_.draw_mini_marks(scene_);
    } else {
        scene_.background = WINDOW_BG;
        const int r = W - MARGIN;
        // The buttons are 30 px tall and sit 16 px above the bottom edge; the log stops 13 px
        // above them.
        const int button_top = H - 46, button_bottom = H - 16;
        header_.draw(scene_, regions_, display_title(), r, W);
        log_.draw(scene_, regions_, MARGIN, r, LOG_TOP, button_top - 13);
        status_.draw_strip(scene_, MARGIN, r, LOG_TOP);
        buttons_.draw(scene_, regions_, MARGIN, r, button_top, button_bottom, active_cdu, bridge_thread_ended());
        // Items are painted in the order recorded, so the menu, the about box and the settings
        // panel are drawn over the log and buttons.
        menu_.draw(scene_, regions_, r, W, H);
        about_.draw(scene_, regions_, W, H);
        settings_->draw(scene_, regions_, W, H);
    }
    if (!(scene_ == previous)) canvas_->update();
}

}  // namespace torvane
