// Kills the race record at random moments of a fast scripted race and checks
// what a restart would find on disk.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "drill_race.h"
#include "race/os/os.h"
#include "support/fakes.h"

extern char** environ;

namespace tavrel::drill {
namespace {

using testing::FakeClock;
using testing::FakeDisplay;
using testing::TempDir;

constexpr int kActions = 400;  // about 300 finishes with corrections
constexpr int kKillsPerSeed = 150;
constexpr unsigned kSeeds[] = {20261222, 7};

struct Outcome {
    int status = 0;  // as waitpid gives it
    std::string output;
};

// Runs the driver with `args`; with `killAfter`, sends SIGKILL after that long.
Outcome RunDriver(const std::vector<std::string>& args, std::chrono::microseconds killAfter = {}) {
    int pipeEnds[2];
    EXPECT_EQ(::pipe(pipeEnds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    std::vector<char*> argv;
    std::string program = RACE_DRIVER;
    argv.push_back(program.data());
    std::vector<std::string> copies = args;
    for (std::string& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    EXPECT_EQ(::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (killAfter.count() > 0) {
        std::this_thread::sleep_for(killAfter);
        ::kill(pid, SIGKILL);
    }
    Outcome outcome;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) outcome.output.append(buffer, n);
    ::close(pipeEnds[0]);
    ::waitpid(pid, &outcome.status, 0);
    return outcome;
}

// The last action the driver reported complete, -1 before START was.
int LastReported(const std::string& output) {
    int last = -1;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) last = std::stoi(line);
    return last;
}

// The finish file after START (index 0) and after every action of the script.
struct Reference {
    std::vector<std::string> finishFiles;
    std::string startFile;
};

Reference RunInProcess(unsigned seed) {
    TempDir dir;
    FakeDisplay display;
    FakeClock clock;
    clock.TickAtEachReading(std::chrono::seconds(1));
    RaceRecorder recorder(display, clock, clock.Monotonic(), SystemFileSystem(), dir.Path());
    recorder.PrepareRace();
    Reference reference;
    RunScriptedRace(recorder, seed, kActions, [&](int) { reference.finishFiles.push_back(*dir.Read("finish.txt")); });
    reference.startFile = *dir.Read("start.txt");
    return reference;
}

TEST(CrashDrill, EveryKillLeavesTheFilesAsBeforeOrAfterTheActionThatWasCut) {
    int kills = 0, cutMidAction = 0, temporariesLeft = 0;
    for (const unsigned seed : kSeeds) {
        const Reference reference = RunInProcess(seed);
        ASSERT_EQ(reference.finishFiles.size(), static_cast<std::size_t>(kActions + 1));

        // An uncut run of the driver is the same race, and tells how long it lasts.
        TempDir whole;
        const auto begin = std::chrono::steady_clock::now();
        const Outcome complete = RunDriver({"run", whole.Path(), std::to_string(seed), std::to_string(kActions)});
        const auto duration =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - begin);
        ASSERT_EQ(complete.status, 0);
        ASSERT_EQ(whole.Read("finish.txt"), reference.finishFiles.back());
        ASSERT_EQ(whole.Read("start.txt"), reference.startFile);

        std::mt19937 random(seed);
        std::uniform_int_distribution<long> moment(1, duration.count() * 11 / 10);
        for (int i = 0; i < kKillsPerSeed; ++i) {
            SCOPED_TRACE("seed " + std::to_string(seed) + ", kill " + std::to_string(i));
            TempDir dir;
            const Outcome killed = RunDriver({"run", dir.Path(), std::to_string(seed), std::to_string(kActions)},
                                             std::chrono::microseconds(moment(random)));
            ++kills;
            const int done = LastReported(killed.output);
            const std::optional<std::string> finish = dir.Read("finish.txt");
            const std::optional<std::string> start = dir.Read("start.txt");

            if (done >= 0) {
                EXPECT_EQ(start, reference.startFile);
                ASSERT_TRUE(finish);
                const bool before = *finish == reference.finishFiles[done];
                const bool after = done < kActions && *finish == reference.finishFiles[done + 1];
                // Escaped, so that a difference in line ends or blanks shows.
                ASSERT_TRUE(before || after)
                    << "after action " << done << " the finish file holds " << ::testing::PrintToString(*finish)
                    << ",\nbefore the next action " << ::testing::PrintToString(reference.finishFiles[done])
                    << (done < kActions ? ",\nafter it " + ::testing::PrintToString(reference.finishFiles[done + 1])
                                        : std::string());
                // Cut inside the next action, as the files show: its rewrite
                // begun (the temporary file is there), or its change on disk
                // before the driver could report it.
                const bool begun = dir.Read("tavrel.tmp").has_value() || (after && !before);
                if (WIFSIGNALED(killed.status) && done < kActions && begun) ++cutMidAction;
            } else {
                // Cut before START was complete: no race, or a started one with no finishes.
                EXPECT_TRUE(!start || start->empty() || *start == reference.startFile) << *start;
                EXPECT_TRUE(!finish || finish->empty()) << *finish;
            }
            for (const std::string& name : dir.Names()) {
                EXPECT_TRUE(name == "start.txt" || name == "finish.txt" || name == "tavrel.tmp") << name;
            }
            if (dir.Read("tavrel.tmp")) ++temporariesLeft;
            if (!start || !finish) continue;

            // A restart that continues the race finds the list as it is on disk,
            // and clears the temporary file a kill may have left.
            const std::string& before = *finish;
            const Outcome resumed = RunDriver({"resume", dir.Path()});
            if (start->empty()) continue;
            ASSERT_EQ(resumed.status, 0);
            std::string loaded;
            for (char c : resumed.output) loaded += c == '\n' ? std::string("\r\n") : std::string(1, c);
            EXPECT_EQ(loaded, before);
            EXPECT_EQ(dir.Read("finish.txt"), before);
            EXPECT_FALSE(dir.Read("tavrel.tmp"));
        }
    }
    std::cout << kills << " kills, " << cutMidAction << " inside an action, " << temporariesLeft
              << " left a temporary file, removed at the restart\n";
    // Kills that all land between actions, before START or after the last
    // action try nothing of what the drill is for.
    EXPECT_GT(cutMidAction, 0) << "no kill landed in the middle of an action";
}

}  // namespace
}  // namespace tavrel::drill
