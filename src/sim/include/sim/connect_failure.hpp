// SPDX-License-Identifier: MIT
#pragma once
// Why a connect to the simulator failed, in the words a pilot reads in the log and the
// window: the system's error number (errno, a resolver code, a WSA error) is sorted into a
// few kinds by one table per system, which the socket file of that system provides.
// Pure; any thread.

#include <span>
#include <string>
#include <string_view>

#include "core/errors.hpp"

namespace torvane {

enum class ConnectFailureKind { refused, no_route, timed_out, name_not_found, other };

// Where an error number comes from: the socket calls or the name resolver (their numbers
// overlap on some systems).
enum class ErrorSource { socket, resolver };

struct ConnectErrorRow {
    ErrorSource source;
    int code;
    ConnectFailureKind kind;
};

// The table of the system the program runs on (tcp_socket_posix.cpp, tcp_socket_win32.cpp).
std::span<const ConnectErrorRow> system_connect_error_table();

// The kind of an error number; other for a number the table does not name.
ConnectFailureKind connect_failure_kind(ErrorSource source, int code,
                                        std::span<const ConnectErrorRow> table = system_connect_error_table());

// "connection refused", "no route to that computer", "timed out", "name not found";
// "failed" for other.
std::string_view connect_failure_words(ConnectFailureKind kind);

// A failed connect or name lookup; the message keeps the system's text and number.
class ConnectError : public IoError {
public:
    ConnectError(const std::string& message, ConnectFailureKind failure) : IoError(message), failure_(failure) {}
    ConnectFailureKind failure() const noexcept { return failure_; }

private:
    ConnectFailureKind failure_;
};

// The kind of any error a connect attempt raised: a ConnectError's own, other for the rest.
ConnectFailureKind connect_failure_of(const std::exception& e);

}  // namespace torvane
