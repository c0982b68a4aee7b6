#pragma once
// The console the program was started from.

namespace torvane {

// Clears it once at program start with the system's own command ("cls" on Windows,
// "clear" elsewhere), run directly with a fixed argument list: no shell, no outside input.
void clear_console();

// Standard output closed by its reader (`torvane --debug | head -1`) becomes an ordinary
// write error instead of a signal that ends the program before it has saved its settings
// and darkened the panel. Nothing to do where no such signal exists.
void ignore_broken_pipe_signal();

}  // namespace torvane
