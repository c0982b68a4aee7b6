// SPDX-License-Identifier: MIT
#pragma once
// The one start and end of both programs, the window program and the one without a window.
// The host reads the command line once, prints the help, the version or the mistake and
// ends, or builds the session with the system's panels and clock, prepares the program,
// claims the settings file, hands the log to the program's face and runs it until it ends,
// then ends in order. What the two programs do differently is their face: how a log line
// is shown, what a second start does, how the program runs and how a stop request of the
// system reaches it. No toolkit here: the window's face brings its own.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "app/program/program_arguments.hpp"
#include "core/run_outcome.hpp"

namespace torvane {

struct Session;
struct SessionParts;

// What shows the program and runs it. The host calls open, show_files, run and close in
// that order, on the main thread; show_line, started_again and stop_requested come in
// between, from the threads their comments name.
class ProgramFace {
public:
    virtual ~ProgramFace() = default;
    // The settings file is this program's: the face gets ready with the session, the options
    // the host read and the bridge run. They stay until close().
    virtual void open(Session& session, const ProgramArguments& options, BridgeRun bridge_run) = 0;
    // One line of the status log: any thread, one line at a time.
    virtual void show_line(const std::string& line) = 0;
    // The program's files are known: the session's settings file and the log's file (empty
    // when none is written). Once, after the lines that say where they are.
    virtual void show_files(const std::filesystem::path& log_file) = 0;
    // Another start with the same settings file: on the instance channel's thread.
    virtual void started_again() = 0;
    // The system asks the program to stop (a signal, the console's close): once, on a thread
    // of the stop watch's own.
    virtual void stop_requested() = 0;
    // Starts the bridge and returns once the program is to end and the bridge thread has ended.
    virtual void run() = 0;
    // The host no longer listens and the log has no sink: the face lets go of the session.
    virtual void close() = 0;
};

// The program's bridge runs for its session (supervised_bridge_run outside tests): made by
// the executable, which links the bridge library that this one does not.
using BridgeRunMaker = std::function<BridgeRun(Session& session)>;

// What a program hands its host.
struct ProgramHost {
    // "torvane" or "torvane-headless": named in the usage and in the line of a mistake.
    std::string_view name;
    ProgramFace& face;
    BridgeRunMaker bridge_runs;
};

// The program's whole life on the main thread, with the system's panels and clock. Returns
// the exit status: 2 for a mistake on the command line, the claim's status when another
// program holds the settings file, 0 after a run that ended in order.
int run_program(const ProgramHost& host, int argc, char** argv);
// The same with the session built from `parts` (a test's panels, clock and lock folder).
int run_program(const ProgramHost& host, const SessionParts& parts, int argc, char** argv);

}  // namespace torvane
