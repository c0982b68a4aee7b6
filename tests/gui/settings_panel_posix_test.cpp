// SPDX-License-Identifier: MIT
// The settings panel's drop-down tries the panels' locks on the window thread: a FIFO that
// a local user planted where a lock file goes must neither freeze the window nor let the
// user pick a panel whose lock cannot be taken.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "app/panel_choice/panel_claim.hpp"
#include "app/panel_choice/panel_lock.hpp"
#include "gui_fixture.hpp"

namespace torvane::testing {
namespace {

namespace fs = std::filesystem;

// Frees a thread blocked in the open of `fifo` if `done` is not set within 5 s, so a
// fault shows as a failure rather than a hung test.
class FifoRescue {
public:
    explicit FifoRescue(fs::path fifo)
        : fifo_(std::move(fifo)), thread_([this] {
              for (int waited = 0; !done_.load(); ++waited) {
                  std::this_thread::sleep_for(std::chrono::milliseconds(50));
                  if (waited < 100) continue;
                  rescued_.store(true);
                  const int fd = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK);
                  if (fd >= 0) ::close(fd);
              }
          }) {}
    ~FifoRescue() { finish(); }
    bool finish() {
        done_.store(true);
        if (thread_.joinable()) thread_.join();
        return rescued_.load();
    }

private:
    fs::path fifo_;
    std::atomic<bool> done_{false}, rescued_{false};
    std::thread thread_;
};

class SettingsPanelPosixTest : public GuiFixture {};

TEST_F(SettingsPanelPosixTest, AFifoAtALockPathMarksThePanelInUseWithoutFreezingTheWindowAndPickingItSaysWhy) {
    write_ini("[FMC]\nPID = BB37\nDID = 33BB\n");
    hid_.plug(0xBB36);
    make_gui();
    const std::string lock_name = "path:" + hid_.enumerate(0x4098, 0xBB36).at(0).path;
    const fs::path fifo = session_->lock_folder() / panel_lock_file_name(lock_name);
    fs::create_directories(fifo.parent_path());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);

    FifoRescue rescue(fifo);
    click(436, 25);   // menu
    click(300, 117);  // Settings
    click(200, 111);  // the device field opens the list
    click(200, 184);  // row 3, MCDU Captain
    EXPECT_FALSE(rescue.finish()) << "the window thread blocked in the open of the lock file";

    ASSERT_TRUE(gui().settings().device_list_open());
    const auto in_use = scene().find_text("In use");
    ASSERT_TRUE(in_use);
    EXPECT_EQ(in_use->y, 125 + 17 * 3 + 8.5);  // MCDU Captain
    EXPECT_EQ(session_->device.product_id.load(), 0xBB37) << "a panel whose lock cannot be taken was picked";
    EXPECT_FALSE(gui().bridge_thread().started());
    refresh();
    const auto lines = gui().log_view().lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "[HID] MCDU Captain counts as in use: its lock cannot be taken: IOError: '" + fifo.string() +
                            "' is a FIFO, not a lock file; it cannot be used here until its lock can be taken"),
              lines.end())
        << ::testing::PrintToString(lines);
}

}  // namespace
}  // namespace torvane::testing
