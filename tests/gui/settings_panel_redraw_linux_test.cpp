// SPDX-License-Identifier: MIT
// While the settings panel is open the window redraws every 150 ms, and what the panel
// shows is gathered on a thread of its own. Here that thread is held inside its USB scan
// while the window redraws many times, so any open of the settings file or of a panel's
// lock file seen meanwhile (inotify reports them) and any enumeration on the window thread
// was made for a redraw.
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "app/panel_choice/panel_lock.hpp"
#include "core/event.hpp"
#include "gui_fixture.hpp"

namespace torvane::testing {
namespace {

namespace fs = std::filesystem;

// The names of the files opened in the watched folders, whoever opened them (repeated
// opens of one file may come as one).
class FileOpens {
public:
    FileOpens() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
    ~FileOpens() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileOpens(const FileOpens&) = delete;
    FileOpens& operator=(const FileOpens&) = delete;

    bool watch(const fs::path& folder) { return fd_ >= 0 && ::inotify_add_watch(fd_, folder.c_str(), IN_OPEN) >= 0; }

    // The opens since the last call, in order.
    std::vector<std::string> take() {
        std::vector<std::string> names;
        alignas(inotify_event) char buf[16 * 1024];
        for (;;) {
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n <= 0) break;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buf + at);
                if (event->len > 0 && (event->mask & IN_ISDIR) == 0) names.emplace_back(event->name);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return names;
    }

private:
    int fd_;
};

// Forwards to the fixture's bus. An enumeration on the window thread is counted; one on
// any other thread waits while the gate is shut (at most 10 s, so a fault fails the test
// instead of hanging it).
class GatedBackend : public HidBackend {
public:
    GatedBackend(HidBackend& inner, std::thread::id window_thread) : inner_(inner), window_thread_(window_thread) {}

    std::vector<HidDeviceInfo> enumerate(std::uint16_t vendor_id, std::uint16_t product_id) override {
        if (std::this_thread::get_id() == window_thread_) {
            ++window_enumerations_;
        } else if (shut_.load()) {
            held_.set();
            opened_.wait(10.0);
        }
        return inner_.enumerate(vendor_id, product_id);
    }
    std::shared_ptr<HidDevice> open_path(const std::string& path) override { return inner_.open_path(path); }

    void shut() { shut_.store(true); }
    void open() {
        shut_.store(false);
        opened_.set();
    }
    // True once an enumeration off the window thread waits at the gate.
    bool wait_held() { return held_.wait(10.0); }
    int window_enumerations() const { return window_enumerations_.load(); }

private:
    HidBackend& inner_;
    const std::thread::id window_thread_;
    std::atomic<bool> shut_{false};
    Event held_, opened_;
    std::atomic<int> window_enumerations_{0};
};

class SettingsPanelRedrawTest : public GuiFixture {
protected:
    void TearDown() override {
        // The gathering held at the gate must end before the window that waits for it.
        gated_.open();
        GuiFixture::TearDown();
    }
    GatedBackend gated_{hid_, std::this_thread::get_id()};
};

bool any_of_prefix(const std::vector<std::string>& names, std::string_view prefix) {
    return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return n.starts_with(prefix); });
}

TEST_F(SettingsPanelRedrawTest, RedrawsOfTheOpenPanelReadNoFileTryNoLockAndScanNoDevice) {
    write_ini("[FMC]\nPID = BB37\nDID = 33BB\n[PSX]\nhost = 10.0.0.7\nport = 10748\n");
    hid_.plug(0xBB37);
    hid_.plug(0xBB36);
    session_ = make_session(gated_);  // the window's scans go through the gate
    make_gui();
    fs::create_directories(session_->lock_folder());
    FileOpens opens;
    ASSERT_TRUE(opens.watch(dir_));
    ASSERT_TRUE(opens.watch(session_->lock_folder()));

    click(436, 25);  // the menu
    gated_.shut();
    // Settings, by hand: the opening's gathering waits at the gate, so no settling here.
    press(300, 117);
    release(300, 117);
    ASSERT_TRUE(gui().settings().is_open());
    ASSERT_TRUE(gated_.wait_held());
    opens.take();  // the window's start-up and the settings file written above

    // 30 s of the window's refresh ticks with the panel open, then the list open too.
    for (int i = 0; i < 200; ++i) refresh();
    press(200, 111);
    release(200, 111);
    ASSERT_TRUE(gui().settings().device_list_open());
    for (int i = 0; i < 200; ++i) refresh();
    for (int i = 0; i < 200; ++i) gui().redraw();

    EXPECT_EQ(opens.take(), std::vector<std::string>{}) << "files opened for redraws";
    EXPECT_EQ(gated_.window_enumerations(), 0) << "USB scans on the window thread";

    // Let go of the gathering: its reads are seen, and what it found reaches the window.
    gated_.open();
    ASSERT_TRUE(gui().settle_panel_list());
    const std::vector<std::string> gathered = opens.take();
    // The settings are the session's: the gathering has no file of them to read.
    EXPECT_EQ(std::find(gathered.begin(), gathered.end(), "torvane.ini"), gathered.end())
        << ::testing::PrintToString(gathered);
    EXPECT_TRUE(any_of_prefix(gathered, "torvane-panel-")) << ::testing::PrintToString(gathered);
    int connected = 0;
    for (const TextItem& t : scene().texts()) connected += t.text == "Connected" ? 1 : 0;
    EXPECT_GE(connected, 2);  // the field's mark and the rows of the two panels
    EXPECT_EQ(gated_.window_enumerations(), 0);
}

}  // namespace
}  // namespace torvane::testing
