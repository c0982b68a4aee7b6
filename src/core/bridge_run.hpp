#pragma once
// One bridge run: open the panel, start its LEDs, display and the simulator link, relay
// keys until the shutdown flag is raised, then shut everything down in order.

namespace torvane {

// Performs one run on the calling thread (the bridge thread) and returns when it ended.
void bridge_main();

}  // namespace torvane
