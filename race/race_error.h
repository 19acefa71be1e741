#pragma once

#include <stdexcept>
#include <string>

namespace tavrel {

// A failure that ends the program: a race file that cannot be read or written,
// a start time that cannot be parsed, a counter out of range. The message names
// the failure (the file and the system's reason) and is meant for the operator.
class RaceError : public std::runtime_error {
public:
    explicit RaceError(const std::string& message) : std::runtime_error(message), failure_(message) {}
    // A failure whose cause the operator mends by hand before the program
    // is started again: what() is the failure, the mend and the restart.
    RaceError(const std::string& failure, const std::string& mend)
        : std::runtime_error(failure + "\n\n" + mend + " Start daarna het programma opnieuw."),
          failure_(failure),
          mend_(mend) {}

    // The failure alone, without the mend or the restart.
    const std::string& Failure() const { return failure_; }
    // What the operator does about the cause, a sentence of its own; empty
    // when the failure names none. A message that lists the steps after a
    // failure puts it in its place among them.
    const std::string& Mend() const { return mend_; }

private:
    std::string failure_;
    std::string mend_;
};

}  // namespace tavrel
