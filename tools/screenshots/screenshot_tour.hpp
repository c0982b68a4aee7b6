// SPDX-License-Identifier: MIT
#pragma once
// For the documentation's pictures: walks the running window through its views with
// ordinary pointer events (full window, menu, settings with the device list, mini mode),
// saves each as a PNG in a folder, then closes the window as the user would.

#include <QString>

namespace torvane {

class BridgeGui;

// Window thread, after the window exists; the walk begins once the bridge has had time to
// start and log what it sees.
void start_screenshot_tour(BridgeGui& gui, const QString& dir);

}  // namespace torvane
