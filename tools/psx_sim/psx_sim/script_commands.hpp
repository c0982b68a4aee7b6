// SPDX-License-Identifier: MIT
#pragma once
// The emulator's command language, used by --script files and typed on standard input:
//   send LINE          send LINE to every client          sleep SECONDS
//   drop               close every connection            down SECONDS (refuse connects meanwhile)
//   qi248 N            set and send Qi248 (decimal or 0x..)
//   blank L|C|R V      set and send a blank value         light L|C|R WORD   set and send a light word
//   row L|C|R N TEXT   publish a text row                 key L|C|R CODE     act on a key
//   status             clients, listening, pages          help               the command list
//   quit               end the emulator
// Blank lines and lines starting with '#' do nothing. Runs on the caller's thread.

#include <functional>
#include <string>
#include <string_view>

namespace torvane::psx_sim {

class PsxSimServer;

enum class ScriptResult { Continue, Quit };

// Runs one command. Writes replies through `out`. Throws InvalidValueError for an unknown
// command or bad arguments.
ScriptResult run_script_command(PsxSimServer& server, std::string_view line,
                                const std::function<void(const std::string&)>& out);

// Parses "8192", "0x2000" or "-1"; throws InvalidValueError otherwise.
long long parse_script_number(std::string_view text);

}  // namespace torvane::psx_sim
