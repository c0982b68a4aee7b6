// SPDX-License-Identifier: MIT
#pragma once
// The system's polite stop requests (SIGTERM and SIGINT; Ctrl+C, Ctrl+Break and the console's
// close on Windows) become one call on the window thread, where the window closes in order.

#include <functional>

namespace torvane {

// Window thread, once, after the QApplication exists.
void install_stop_request_handler(std::function<void()> on_stop);

}  // namespace torvane
