// SPDX-License-Identifier: MIT
#pragma once
// The three error kinds of the program. Each is caught only where a decision is
// made and logged once as "Kind: message" (see describe()).

#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

namespace torvane {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    virtual std::string_view kind() const noexcept = 0;
};

// A value that cannot be used; also what a read or write on a closed panel raises ("not open").
class InvalidValueError : public Error {
public:
    using Error::Error;
    std::string_view kind() const noexcept override { return "ValueError"; }
};

// A failed read or write: a lost connection, a gone panel, a settings file that cannot be written.
class IoError : public Error {
public:
    using Error::Error;
    std::string_view kind() const noexcept override { return "IOError"; }
};

// The display start-up could not load its embedded font.
class FontError : public Error {
public:
    using Error::Error;
    std::string_view kind() const noexcept override { return "FontError"; }
};

// "Kind: message" for any exception; foreign exceptions are written as "Error: what()".
std::string describe(const std::exception& e);

// True for an invalid-value error whose text contains "not open" in any letter case:
// the error of a panel that the run has already closed, harmless during shutdown.
bool is_not_open_error(const std::exception& e);

}  // namespace torvane
