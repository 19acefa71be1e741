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
#include <string_view>
#include <thread>
#include <vector>

#include "drill_race.h"
#include "race/finish_line.h"
#include "race/os/os.h"
#include "support/fakes.h"

extern char** environ;

namespace tavrel::drill {
namespace {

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
    TickingClock clock;
    TickingMonotonicClock monotonic;
    RaceRecorder recorder(display, clock, monotonic, SystemFileSystem(), dir.Path());
    recorder.PrepareRace();
    Reference reference;
    RunScriptedRace(recorder, seed, kActions, [&](int) { reference.finishFiles.push_back(*dir.Read("finish.txt")); });
    reference.startFile = *dir.Read("start.txt");
    return reference;
}

// The page of the file system's cache: a kill during the one write() of an
// append that crosses a page can leave the file cut at the page, the line in
// flight without its line end.
constexpr std::size_t kPage = 4096;

// Whether `finish` is `after`, an append onto `before`, cut at a page inside
// the appended line.
bool CutAtAPage(const std::string& finish, const std::string& before, const std::string& after) {
    return finish.size() % kPage == 0 && finish.size() > before.size() && finish.size() < after.size() &&
           finish.starts_with(before) && after.starts_with(finish);
}

// The finish file with its last line as a restart loads that line when it
// has no line end: its number and time, without its bib.
std::string WithoutLastBib(const std::string& file) {
    const std::size_t last = file.rfind('\n', file.size() - 2) + 1;  // npos + 1: the first line
    const std::string_view line = std::string_view(file).substr(last, file.size() - 2 - last);
    return file.substr(0, last) + std::string(WithoutBib(line)) + "\r\n";
}

// The list the driver printed, each line + CR LF, as the finish file holds it.
std::string LoadedList(const Outcome& resumed) {
    std::string loaded;
    for (char c : resumed.output) loaded += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return loaded;
}

// A restart on a finish file cut inside the append that makes `after` of
// `before` loads the list before, when the piece is no whole line, or the
// list after without the new line's bib, which the piece may have cut.
void ExpectResumedAsBeforeOrAfterWithoutTheBib(const std::string& loaded, const std::string& before,
                                               const std::string& after) {
    EXPECT_TRUE(loaded == before || loaded == WithoutLastBib(after))
        << "loaded " << ::testing::PrintToString(loaded) << ",\nbefore " << ::testing::PrintToString(before)
        << ",\nafter " << ::testing::PrintToString(after);
}

TEST(CrashDrill, EveryKillLeavesTheFilesAsBeforeOrAfterTheActionThatWasCut) {
    int kills = 0, cutMidAction = 0, temporariesLeft = 0, cutAtAPage = 0;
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

            bool cut = false;
            if (done >= 0) {
                EXPECT_EQ(start, reference.startFile);
                ASSERT_TRUE(finish);
                const bool before = *finish == reference.finishFiles[done];
                const bool after = done < kActions && *finish == reference.finishFiles[done + 1];
                cut = !before && done < kActions &&
                      CutAtAPage(*finish, reference.finishFiles[done], reference.finishFiles[done + 1]);
                cutAtAPage += cut ? 1 : 0;
                // Escaped, so that a difference in line ends or blanks shows.
                ASSERT_TRUE(before || after || cut)
                    << "after action " << done << " the finish file holds " << ::testing::PrintToString(*finish)
                    << ",\nbefore the next action " << ::testing::PrintToString(reference.finishFiles[done])
                    << (done < kActions ? ",\nafter it " + ::testing::PrintToString(reference.finishFiles[done + 1])
                                        : std::string());
                // Cut inside the next action, as the files show: its rewrite
                // begun (the temporary file is there), or its change on disk
                // before the driver could report it.
                const bool begun = dir.Read("tavrel.tmp").has_value() || (after && !before) || cut;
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
            if (cut) {
                ExpectResumedAsBeforeOrAfterWithoutTheBib(LoadedList(resumed), reference.finishFiles[done],
                                                          reference.finishFiles[done + 1]);
            } else {
                EXPECT_EQ(LoadedList(resumed), before);
            }
            EXPECT_EQ(dir.Read("finish.txt"), before);
            EXPECT_FALSE(dir.Read("tavrel.tmp"));
        }
    }
    std::cout << kills << " kills, " << cutMidAction << " inside an action, " << temporariesLeft
              << " left a temporary file, removed at the restart, " << cutAtAPage << " cut at a page\n";
    // Kills that all land between actions, before START or after the last
    // action try nothing of what the drill is for.
    EXPECT_GT(cutMidAction, 0) << "no kill landed in the middle of an action";
}

// The cut a kill leaves only now and then, planted: every append of the
// scripted races that crosses a page, cut at the page and at every other
// byte of its line, and every other append of a line with a bib, cut inside
// the bib. The restart loads the list before or after the append, never a
// bib the cut may have shortened.
TEST(CrashDrill, AnAppendCutAtAPageResumesAsBeforeOrAfterWithoutItsBib) {
    int crossings = 0, cutInsideABib = 0;
    for (const unsigned seed : kSeeds) {
        const Reference reference = RunInProcess(seed);
        for (int done = 0; done < kActions; ++done) {
            const std::string& before = reference.finishFiles[static_cast<std::size_t>(done)];
            const std::string& after = reference.finishFiles[static_cast<std::size_t>(done) + 1];
            if (after.size() <= before.size() || !after.starts_with(before)) continue;
            const std::size_t page = (before.size() / kPage + 1) * kPage;
            const std::string_view line =
                std::string_view(after).substr(before.size(), after.size() - before.size() - 2);
            const std::size_t bib = before.size() + WithoutBib(line).size() + 2;  // its first digit
            const bool crosses = page < after.size();
            crossings += crosses ? 1 : 0;
            if (!crosses && BibOf(line).empty()) continue;
            for (std::size_t size = crosses ? before.size() + 1 : bib + 1; size < after.size(); ++size) {
                const std::string finish = after.substr(0, size);
                SCOPED_TRACE("seed " + std::to_string(seed) + ", action " + std::to_string(done + 1) + ", cut at " +
                             std::to_string(size) + (size == page ? ", the page" : ""));
                ASSERT_EQ(CutAtAPage(finish, before, after), size == page);
                cutInsideABib += size > bib && size < bib + BibOf(line).size() ? 1 : 0;
                TempDir dir;
                dir.Write("start.txt", reference.startFile);
                dir.Write("finish.txt", finish);
                const Outcome resumed = RunDriver({"resume", dir.Path()});
                ASSERT_EQ(resumed.status, 0);
                ExpectResumedAsBeforeOrAfterWithoutTheBib(LoadedList(resumed), before, after);
                EXPECT_EQ(dir.Read("finish.txt"), finish) << "a restart changes nothing";
            }
        }
    }
    std::cout << crossings << " appends across a page, " << cutInsideABib << " cuts inside a bib\n";
    EXPECT_GT(crossings, 0) << "no append of the scripted races crosses a page";
    EXPECT_GT(cutInsideABib, 0);
}

}  // namespace
}  // namespace tavrel::drill
