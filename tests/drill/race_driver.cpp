// Runs the race record without a window, for the crash drill:
//   race_driver run DIR SEED ACTIONS   a new race in DIR; prints the number of
//                                      complete actions after each one
//   race_driver resume DIR             continues the race in DIR (the start-up
//                                      question answered Annuleren) and prints
//                                      the list it loaded
// A race error ends it with status 1 and the message on stderr.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "drill_race.h"
#include "race/os/os.h"
#include "race/race_error.h"
#include "support/fakes.h"

namespace {

void Print(std::string_view text) {
    // Straight to the pipe, so a kill right after an action cannot lose its report.
    while (!text.empty()) {
        const ssize_t n = ::write(STDOUT_FILENO, text.data(), text.size());
        if (n <= 0) std::_Exit(2);
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (!((mode == "run" && argc == 5) || (mode == "resume" && argc == 3))) {
        std::fprintf(stderr, "usage: race_driver run DIR SEED ACTIONS | race_driver resume DIR\n");
        return 2;
    }
    tavrel::testing::FakeDisplay display;
    tavrel::testing::FakeClock clock;
    clock.TickAtEachReading(std::chrono::seconds(1));
    tavrel::RaceRecorder recorder(display, clock, clock.Monotonic(), tavrel::SystemFileSystem(), argv[2]);
    try {
        if (mode == "run") {
            recorder.PrepareRace();
            tavrel::drill::RunScriptedRace(recorder, static_cast<unsigned>(std::stoul(argv[3])), std::stoi(argv[4]),
                                           [](int done) { Print(std::to_string(done) + "\n"); });
        } else {
            display.startupChoices.push_back(tavrel::StartupChoice::Resume);
            recorder.PrepareRace();
            for (const std::string& line : display.lines) Print(line + "\n");
        }
    } catch (const tavrel::RaceError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
