#pragma once
// For the documentation's pictures: when TORVANE_SCREENSHOT_DIR names a folder, the running
// program walks through its views with ordinary pointer events (full window, menu, settings
// with the device list, mini mode), saves each as a PNG there, then closes as the user would.

namespace torvane {

class BridgeGui;

// Window thread, after the window exists. Does nothing unless the variable is set.
void start_screenshot_tour_if_asked(BridgeGui& gui);

}  // namespace torvane
