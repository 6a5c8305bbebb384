#pragma once

#include <string>

namespace cli {

inline constexpr int kExitClean = 0;
inline constexpr int kExitWarning = 1;
inline constexpr int kExitError = 2;
inline constexpr int kExitUsage = 64;
// The catalogue cannot be opened, read or written (the conventional code of an I/O error; 2
// already means "the run had errors").
inline constexpr int kExitCatalogue = 74;
inline constexpr int kExitInUse = 75;

// A refusal to carry out a command; main prints the message and exits with the code.
struct Failure {
    int code;
    std::string message;
};

}  // namespace cli
