// SPDX-License-Identifier: MIT
// psx_sim: the simulator emulator as a program. Listens like the PSX server (default
// 127.0.0.1:10747), prints every received line with a time stamp, and takes commands from a
// script file and then from standard input (see script_commands.hpp).

#include "core/errors.hpp"
#include "psx_sim/psx_sim_server.hpp"
#include "psx_sim/script_commands.hpp"
#include "termination.hpp"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

using namespace torvane;
using namespace torvane::psx_sim;

namespace {

constexpr const char* USAGE =
    "usage: psx_sim [--host ADDR] [--port N] [--qi248 N] [--blank L|C|R=V]... [--light L|C|R=W]...\n"
    "               [--log FILE] [--script FILE] [--verbose]\n"
    "Commands from the script file, then from standard input:\n";

struct Arguments {
    PsxSimOptions options;
    std::string log_file;
    std::string script_file;
};

std::size_t cdu_slot(char c) {
    switch (c & ~0x20) {
        case 'L': return 0;
        case 'C': return 1;
        case 'R': return 2;
        default: throw InvalidValueError(std::string("no CDU with the letter '") + c + "'");
    }
}

// "L=1" into a CDU slot and a value.
std::pair<std::size_t, int> cdu_assignment(const std::string& text) {
    if (text.size() < 3 || text[1] != '=') throw InvalidValueError("expected L=value, C=value or R=value: " + text);
    return {cdu_slot(text[0]), static_cast<int>(parse_script_number(text.substr(2)))};
}

Arguments parse_arguments(int argc, char** argv) {
    Arguments args;
    args.options.port = DEFAULT_PSX_PORT;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw InvalidValueError(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--host") {
            args.options.host = value();
        } else if (arg == "--port") {
            const auto port = parse_script_number(value());
            if (port < 0 || port > 65535) throw InvalidValueError("port out of range");
            args.options.port = static_cast<std::uint16_t>(port);
        } else if (arg == "--qi248") {
            args.options.qi248 = static_cast<std::uint32_t>(parse_script_number(value()));
        } else if (arg == "--blank") {
            const auto [slot, v] = cdu_assignment(value());
            args.options.blank[slot] = v;
        } else if (arg == "--light") {
            const auto [slot, v] = cdu_assignment(value());
            args.options.lights[slot] = v;
        } else if (arg == "--log") {
            args.log_file = value();
        } else if (arg == "--script") {
            args.script_file = value();
        } else if (arg == "--verbose") {
            args.options.log_sent_lines = true;
        } else if (arg == "--help" || arg == "-h") {
            std::cout << USAGE;
            std::exit(0);
        } else {
            throw InvalidValueError("unknown argument " + arg);
        }
    }
    return args;
}

// Runs a stream of commands; false when "quit" was given.
bool run_commands(PsxSimServer& server, std::istream& in, const std::string& source) {
    auto out = [](const std::string& text) { std::cout << text << std::endl; };
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        try {
            if (run_script_command(server, line, out) == ScriptResult::Quit) return false;
        } catch (const std::exception& e) {
            std::cout << source << ":" << number << ": " << describe(e) << std::endl;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    prepare_termination_wait();
    Arguments args;
    try {
        args = parse_arguments(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << describe(e) << "\n" << USAGE;
        return 2;
    }

    auto log_file = std::make_shared<std::ofstream>();
    if (!args.log_file.empty()) {
        log_file->open(args.log_file, std::ios::app);
        if (!*log_file) {
            std::cerr << "cannot open log file " << args.log_file << "\n";
            return 2;
        }
    }
    args.options.log_sink = [log_file](const std::string& text) {
        std::cout << text << std::endl;
        if (log_file->is_open()) *log_file << text << std::endl;
    };

    // Shared with the command thread, which may still be inside a command when main ends.
    auto server = std::make_shared<PsxSimServer>(args.options);
    try {
        server->start();
    } catch (const std::exception& e) {
        std::cerr << describe(e) << "\n";
        return 1;
    }

    std::thread([server, script = args.script_file] {
        if (!script.empty()) {
            std::ifstream in(script);
            if (!in)
                std::cout << "cannot open script " << script << std::endl;
            else if (!run_commands(*server, in, script)) {
                request_termination();
                return;
            }
        }
        // At the end of standard input the emulator keeps serving until it is interrupted.
        if (!run_commands(*server, std::cin, "stdin")) request_termination();
    }).detach();

    wait_for_termination();
    server->stop();
    std::cout.flush();
    if (log_file->is_open()) log_file->flush();
    // The command thread may be blocked reading standard input; end without unwinding it.
    std::_Exit(0);
}
