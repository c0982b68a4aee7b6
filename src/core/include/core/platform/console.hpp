#pragma once
// The console the program was started from.

namespace torvane {

// Clears it once at program start with the system's own command ("cls" on Windows,
// "clear" elsewhere), run directly with a fixed argument list: no shell, no outside input.
void clear_console();

// A Windows GUI program starts without a console. Asked for its log on standard output
// ("--debug"), it writes to the console of the program that started it, a command prompt,
// when there is one; otherwise standard output stays as it was (the log file serves).
// Nothing to do elsewhere, where standard output is always the caller's.
void attach_parent_console();

}  // namespace torvane
