#pragma once

#include <stdexcept>
#include <string>

namespace tavrel {

// A failure that ends the program: a race file that cannot be read or written,
// a start time that cannot be parsed, a counter out of range. The message names
// the failure (the file and the system's reason) and is meant for the operator.
class RaceError : public std::runtime_error {
public:
    explicit RaceError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace tavrel
