#pragma once
// The console the program was started from.

namespace torvane {

// Clears it once at program start with the system's own command ("cls" on Windows,
// "clear" elsewhere), run directly with a fixed argument list: no shell, no outside input.
void clear_console();

}  // namespace torvane
