// SPDX-License-Identifier: MIT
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

// A Windows GUI program starts without a console. Asked for its log on standard output
// ("--debug"), it writes to the console of the program that started it, a command prompt,
// when there is one; otherwise standard output stays as it was (the log file serves).
// Nothing to do elsewhere, where standard output is always the caller's.
void attach_parent_console();

}  // namespace torvane
