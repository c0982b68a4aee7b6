// SPDX-License-Identifier: MIT
#include "gui_fixture.hpp"

#include <QGuiApplication>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <random>
#include <set>
#include <sstream>

#include "app/panel_choice/panel_claim.hpp"
#include "app/panel_choice/panel_lock.hpp"

namespace torvane::testing {

// Implements the fixture the GUI tests share: one QApplication for the whole process, a temporary
// directory per test for the ini and panel locks, a session over the fixture's HID backend, and a
// fake bridge run the tests can control. The input helpers send Qt mouse and wheel events to the
// window's canvas, and the query helpers read back hit regions and recorded scene items. make_gui
// captures fake_run_ when it is called, so a test that replaces the run does so first. TearDown
// stops and joins any bridge thread before the window and session are destroyed.
QApplication& gui_app() {
    static int argc = 1;
    static char name[] = "gui_tests";
    static char* argv[] = {name, nullptr};
    // The offscreen platform is set before the QApplication exists, and only when the environment
    // names no platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Built once and never deleted, so every test in the process shares it. argc and argv are
    // static because QApplication keeps referring to them.
    static QApplication* app = [] {
        auto* a = new QApplication(argc, argv);
        // Otherwise, closing the last window would quit the application and end later tests' event
        // loops.
        QApplication::setQuitOnLastWindowClosed(false);
        return a;
    }();
    return *app;
}

void GuiFixture::SetUp() {
    gui_app();
    std::random_device rd;
    // The random suffix keeps tests running side by side out of each other's directories.
    dir_ = std::filesystem::temp_directory_path() / ("torvane_gui_" + std::to_string(rd()));
    std::filesystem::create_directories(dir_);
    session_ = make_session(hid_);
    // Counts every start. When run_returns_at_once_ is set it returns ended at once; otherwise it
    // blocks until stopped, waits up to 10 s for release_run_ if hold_run_end_ is set, and then
    // returns stopped.
    fake_run_ = [this](StopToken stop, const std::function<void()>&) {
        ++runs_;
        if (run_returns_at_once_) return RunOutcome::ended;
        block_until_stopped(stop);
        if (hold_run_end_) release_run_.wait(10.0);
        return RunOutcome::stopped;
    };
}

std::unique_ptr<Session> GuiFixture::make_session(HidBackend& backend) {
    // Tests running side by side share no panel locks.
    auto session = std::make_unique<Session>(SessionParts{backend, steady_timer_clock(), dir_ / "locks"});
    session->settings.set_file(dir_ / "torvane.ini");
    return session;
}

void GuiFixture::make_gui(WindowPlatform platform) {
    gui_ = std::make_unique<BridgeGui>(*session_, fake_run_, std::move(platform));
    // The window is stored in the session and status messages go to its log. The sink checks gui_,
    // so a message arriving after the window is reset is dropped.
    session_->window.store(gui_.get());
    session_->status.set_sink([this](const std::string& m) {
        if (gui_) gui_->add_log(m);
    });
}

void GuiFixture::TearDown() {
    // Set first, so a run held in release_run_.wait returns and the join below can finish.
    release_run_.set();
    if (gui_) {
        // Shutdown is requested only when the thread is alive, but the join happens either way.
        if (gui_->bridge_thread().alive()) session_->bridge_control.request_shutdown();
        gui_->bridge_thread().join();
    }
    if (session_) {
        // The sink and the window pointer are cleared before gui_ is destroyed, so the session no
        // longer refers to it.
        session_->status.set_sink(nullptr);
        session_->window.store(nullptr);
    }
    gui_.reset();
    session_.reset();
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing during TearDown.
    std::filesystem::remove_all(dir_, ec);
}

void GuiFixture::write_ini(const std::string& text) {
    {
        // Binary mode writes the line endings exactly as given, so a CRLF fixture stays CRLF.
        std::ofstream out(dir_ / "torvane.ini", std::ios::binary);
        out << text;
    }
    // As the program would find it at its start.
    if (session_ && session_->settings.file() == dir_ / "torvane.ini") load_settings(*session_);
}

std::string GuiFixture::read_ini() const {
    // Binary mode returns the saved bytes unchanged, CRLF included, for byte-for-byte comparison.
    std::ifstream in(dir_ / "torvane.ini", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void GuiFixture::press(double x, double y, Qt::MouseButton button, Qt::KeyboardModifiers mods) {
    QTest::mousePress(&canvas(), button, mods, QPoint(int(x), int(y)));
}

void GuiFixture::release(double x, double y, Qt::MouseButton button) {
    QTest::mouseRelease(&canvas(), button, {}, QPoint(int(x), int(y)));
}

void GuiFixture::click(double x, double y, Qt::MouseButton button, Qt::KeyboardModifiers mods) {
    press(x, y, button, mods);
    release(x, y, button);
    // What a press asked to be gathered away from the window thread (the settings panel's
    // panel list) is in the window before the test looks.
    EXPECT_TRUE(gui_->settle_panel_list());
}

void GuiFixture::double_click(double x, double y) {
    QWindow* window = gui_->window().windowHandle();
    ASSERT_NE(window, nullptr);
    const QPoint at{int(x), int(y)};
    // Sent to the window handle rather than to the canvas, followed by one more release and a
    // single processEvents pass.
    QTest::mouseDClick(window, Qt::LeftButton, {}, at);
    QTest::mouseRelease(window, Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();
}

void GuiFixture::move_to(double x, double y) { QTest::mouseMove(&canvas(), QPoint(int(x), int(y))); }

void GuiFixture::wheel(int delta, double x, double y) {
    const QPointF at(x, y);
    // Builds an event with only a vertical angle delta at the local point (x, y) and sends it to
    // the canvas synchronously.
    QWheelEvent event(at, canvas().mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&canvas(), &event);
}

std::vector<std::pair<std::string, Rect>> GuiFixture::button_bounds() {
    // Keeps only the five main-layout button names, in the order their regions were recorded.
    static const std::set<std::string_view> buttons = {region::CDU_L, region::CDU_C, region::CDU_R, region::MODE,
                                                       region::QUIT};
    std::vector<std::pair<std::string, Rect>> out;
    for (const HitRegion& r : gui_->regions().regions())
        if (buttons.count(r.name)) out.emplace_back(r.name, r.rect);
    return out;
}

std::vector<std::pair<const DeviceChoice*, Rect>> GuiFixture::device_choice_bounds() {
    std::vector<std::pair<const DeviceChoice*, Rect>> out;
    for (const HitRegion& r : gui_->regions().all(region::DEVICE_CHOICE)) out.emplace_back(&DEVICE_CHOICES.at(r.item), r.rect);
    // In the list's order, whatever order the rows were recorded in.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
}

std::optional<QPointF> GuiFixture::button_centre(const std::string& name) {
    for (const auto& [button, rect] : button_bounds())
        if (button == name) return QPointF((rect.x1 + rect.x2) / 2, (rect.y1 + rect.y2) / 2);
    // A missing button is a non-fatal failure, and the callers then do nothing.
    ADD_FAILURE() << "no button " << name << " drawn";
    return std::nullopt;
}

void GuiFixture::click_button(const std::string& name) {
    if (const auto at = button_centre(name)) click(at->x(), at->y());
}

void GuiFixture::toggle_mini_mode() {
    // Only the press and the release: what the switch leaves for the event loop stays there.
    if (!state().mini_mode) {
        if (const auto at = button_centre("MODE")) {
            press(at->x(), at->y());
            release(at->x(), at->y());
        }
        return;
    }
    // In mini mode a right-click at (4, 4) switches back.
    press(4, 4, Qt::RightButton);
    release(4, 4, Qt::RightButton);
}

void GuiFixture::choose_from_menu(MenuRow row) {
    if (!gui().menu().is_open()) {
        ASSERT_TRUE(gui().regions().find(region::MENU_BUTTON));
        const Rect button = *gui().regions().find(region::MENU_BUTTON);
        click((button.x1 + button.x2) / 2, (button.y1 + button.y2) / 2);
    }
    ASSERT_TRUE(gui().menu().is_open());
    ASSERT_TRUE(gui().menu().bounds());
    const Rect menu = *gui().menu().bounds();
    // The menu's rows are 30 px high.
    click((menu.x1 + menu.x2) / 2, menu.y1 + 30 * static_cast<int>(row) + 15);
}

void GuiFixture::scroll_log(int lines) {
    // A negative count presses the Back button, which moves the view toward older lines.
    const Qt::MouseButton button = lines < 0 ? Qt::BackButton : Qt::ForwardButton;
    for (int i = 0; i < std::abs(lines); ++i) {
        const int before = gui().log_view().scroll_offset();
        press(200, 200, button);
        release(200, 200, button);
        // Stops as soon as a press leaves the offset unchanged, so a call like scroll_log(-1000)
        // ends at the limit.
        if (gui().log_view().scroll_offset() == before) return;
    }
}

void GuiFixture::add_messages(int count, const std::string& prefix) {
    for (int i = 0; i < count; ++i) gui_->add_log(prefix + std::to_string(i));
    refresh();
}

bool GuiFixture::pump_until(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!pred()) {
        // Once the deadline has passed, the predicate is checked one last time, so a condition met
        // during the final wait still passes.
        if (std::chrono::steady_clock::now() > deadline) return pred();
        // Each pass runs events for up to 20 ms and then waits 5 ms, so work posted to the window
        // from other threads gets delivered.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(5);
    }
    return true;
}

std::vector<std::string> GuiFixture::shown_log_lines() {
    std::vector<std::string> out;
    for (const TextItem& t : scene().texts())
        if (t.anchor == Anchor::NorthWest && t.font.family != "Helvetica") out.push_back(t.text);
    return out;
}

std::optional<RectItem> GuiFixture::thumb_item() {
    for (const RectItem& r : scene().rects())
        if (r.fill == "#9B8975") return r;
    return std::nullopt;
}

void GuiFixture::resize_window(int w, int h) {
    gui_->window().resize(w, h);
    // Redraws right after the resize, so the scene matches the new size before the test reads it.
    gui_->redraw();
}

}  // namespace torvane::testing
