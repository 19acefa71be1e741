/*
 * Runs a RaceRecorder through whole races on a clock, a display and a file system made for
 * testing, and compares the bytes of start.txt and finish.txt with the finish list and with what
 * the display was told. The order is PrepareRace, then StartRace unless a race was resumed, then
 * the finishes. Calling the fixture's Prepare again in the same folder stands for a restart of the
 * program, so what survives is what the files, and in some tests the journal, hold. Many tests end
 * by requiring that the finish file equals the list.
 */
#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <cstdio>
#include <filesystem>
#include <functional>

#include "race/data_folder.h"
#include "race/finish_line.h"
#include "race/os/os.h"
#include "race/race_error.h"
#include "support/recorder_fixture.h"

namespace tavrel {
namespace {

using Lines = std::vector<std::string>;
using testing::FaultyFileSystem;
using Op = FaultyFileSystem::Op;
using Question = testing::FakeDisplay::Question;

class Recorder : public testing::RecorderTest {};

// A path built from a std::string is read in the platform's narrow encoding, which on Windows need
// not be UTF-8. Passing the bytes as a u8string says what they are, so names with letters beyond
// ASCII reach the same file.
std::filesystem::path FromUtf8(const std::string& path) {
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

TEST_F(Recorder, FirstRunCreatesTheFilesAndAwaitsTheStart) {
    // Without an earlier race both answers must lead to the same state: empty files and a race
    // that awaits its start.
    for (const StartupChoice choice : {StartupChoice::NewRace, StartupChoice::Resume}) {
        testing::TempDir fresh;
        testing::FakeDisplay shown;
        shown.startupChoices.push_back(choice);
        // Built by hand on a folder and display of its own, so that the second answer does not
        // meet the files the first one made; the clock and the file system are the fixture's.
        RaceRecorder first(shown, clock, clock.Monotonic(), fs, fresh.Path());
        first.PrepareRace();

        EXPECT_EQ(fresh.Read("start.txt"), "");
        EXPECT_EQ(fresh.Read("finish.txt"), "");
        EXPECT_EQ(shown.questions, std::vector<Question>{Question::StartOrResume});
        EXPECT_EQ(shown.phase, Phase::AwaitingStart);
        EXPECT_EQ(shown.startShown, true);
        EXPECT_EQ(shown.startEnabled, std::nullopt) << "keeps its designed state";
        EXPECT_FALSE(shown.bibShown);
        EXPECT_EQ(shown.counter, std::nullopt) << "empty until first written";
        EXPECT_EQ(shown.raceClock, "");
        EXPECT_FALSE(first.RaceRunning());
        EXPECT_EQ(first.List().Count(), 0);
    }
}

TEST_F(Recorder, StartRaceWritesTheStartAndShowsTheRunningPhase) {
    Prepare(StartupChoice::NewRace);
    clock.Set(9, 30, 0);
    recorder->StartRace();
    // The hour has no leading zero and the line ends in CR LF; a resume reads the start back from
    // this text.
    EXPECT_EQ(dir.Read("start.txt"), "9:30:00\r\n");
    EXPECT_EQ(display->raceClock, "0:00:00");
    EXPECT_EQ(display->startEnabled, false);
    EXPECT_EQ(display->startShown, false);
    EXPECT_TRUE(display->bibShown);
    EXPECT_GE(display->bibFocusRequests, 1);
    EXPECT_EQ(display->phase, Phase::Running);
    EXPECT_EQ(FinishFile(), "");
    EXPECT_EQ(display->counter, std::nullopt);
}

TEST_F(Recorder, RecordFinishWithoutBibAppendsOneLine) {
    // The numbers are seconds after a start at 10:00:00: 727 is 12 minutes and 7 seconds, shown as
    // 0:12:07. The clock at 10:12:40 then gives 0:12:40 for the third.
    RaceWithFinishes({{727, ""}, {751, ""}});
    clock.Set(10, 12, 40);
    const int clears = display->bibClears;
    recorder->RecordFinish("");
    EXPECT_EQ(recorder->List().Lines(), (Lines{"001  0:12:07", "002  0:12:31", "003  0:12:40"}));
    EXPECT_EQ(FinishFile(), "001  0:12:07\r\n002  0:12:31\r\n003  0:12:40\r\n");
    EXPECT_EQ(display->counter, "3");
    EXPECT_EQ(display->selection, 2);
    EXPECT_EQ(display->bibClears, clears) << "the field is untouched";
    EXPECT_EQ(display->lines, recorder->List().Lines());
}

TEST_F(Recorder, RecordFinishWithBibPutsItOnTheNewLine) {
    RaceWithFinishes({});
    // Sixteen finishes put the next one at index 16 with number 017; lines are counted from 0 and
    // numbers from 1.
    for (int n = 1; n <= 16; ++n) recorder->RecordFinish("");
    clock.Set(10, 23, 41);
    recorder->RecordFinish("245");
    EXPECT_EQ(recorder->List().Line(16), "017  0:23:41  245");
    EXPECT_EQ(display->bibClears, 1);
    EXPECT_EQ(display->counter, "17");
    EXPECT_EQ(FinishFile(), ListAsFile());
}

TEST_F(Recorder, ABibGoesOnTheNewLineEvenWhenAHandEditedFileSortsItHigher) {
    // Someone left an empty line by hand; a line without a number sorts after
    // every numbered one, so the next finish, 003, sorts above it.
    dir.Write("start.txt", "10:00:00\r\n");
    // Two lines to the count, the second empty, so the next number is 3 although the highest in
    // the file is 001.
    dir.Write("finish.txt", "001  0:10:00\r\n\r\n");
    NewRecorder();
    display->startupChoices.push_back(StartupChoice::Resume);
    recorder->PrepareRace();
    clock.Set(10, 30, 0);
    recorder->RecordFinish("31");
    EXPECT_EQ(recorder->List().Lines(), (Lines{"001  0:10:00", "003  0:30:00  31", ""}));
    // Index 1, not the last line: the bib has to go to the place where the new line was sorted in.
    // Putting it on the last line would hit the empty one.
    EXPECT_EQ(display->selection, 1);
    EXPECT_EQ(display->bibClears, 1) << "the field is emptied for the next runner";
    EXPECT_EQ(FinishFile(), ListAsFile());
}

TEST_F(Recorder, TwoFinishesInOneSecondShareTheTime) {
    RaceWithFinishes({{65, "12"}, {65, ""}});
    EXPECT_EQ(recorder->List().Lines(), (Lines{"001  0:01:05  12", "002  0:01:05"}));
}

TEST_F(Recorder, RaceTimeCountsOnPastMidnight) {
    Prepare(StartupChoice::NewRace);
    clock.Set(23, 50, 0);
    recorder->StartRace();
    // From 23:50:00 to 0:10:05 the time of day drops by 85,195 seconds; a day of 86,400 added to
    // that gives 1205, which is 0:20:05.
    clock.Set(0, 10, 5);
    recorder->ClockTick();
    EXPECT_EQ(display->raceClock, "0:20:05");
    EXPECT_EQ(display->timeOfDay, "0:10:05");
    recorder->RecordFinish("");
    EXPECT_EQ(recorder->List().Line(0), "001  0:20:05");
}

// The wall clock jumps (daylight saving time ends, a time synchronisation):
// the time of day shown follows it, the race times do not.
TEST_F(Recorder, AJumpOfTheWallClockMovesTheTimeOfDayOnly) {
    Prepare(StartupChoice::NewRace);
    clock.Set(2, 59, 41);
    recorder->StartRace();
    clock.Set(2, 59, 59);
    // Step moves the wall clock alone, while Set lets the time in between pass. The race runs 18
    // seconds up to 2:59:59 and 5 more from 1:59:59 to 2:00:04, together 0:00:23, with the hour
    // taken back left out.
    clock.Step(-std::chrono::hours(1));
    clock.Set(2, 0, 4);
    recorder->ClockTick();
    EXPECT_EQ(display->timeOfDay, "2:00:04");
    EXPECT_EQ(display->raceClock, "0:00:23");
    recorder->RecordFinish("");
    clock.Step(-std::chrono::seconds(120));
    recorder->RecordFinish("");
    clock.Step(std::chrono::hours(1));
    recorder->RecordFinish("");
    EXPECT_EQ(FinishFile(), "001  0:00:23\r\n002  0:00:23\r\n003  0:00:23\r\n");
    EXPECT_EQ(dir.Read("start.txt"), "2:59:41\r\n");
}

// The start and the finishes take the moment of their press, not of their
// handling (a slow disk, a queue of keys).
TEST_F(Recorder, TheStartAndAFinishTakeTheMomentOfTheirPress) {
    Prepare(StartupChoice::NewRace);
    clock.Set(10, 0, 1, 200'000'000);
    // 1.7 seconds before 10:00:01.2 is 9:59:59.5, written as 9:59:59. The race clock shows
    // 10:00:01 less 9:59:59, so 2 seconds, though 1.7 have gone by.
    recorder->StartRace(clock.MonotonicNow() - std::chrono::milliseconds(1700));
    EXPECT_EQ(dir.Read("start.txt"), "9:59:59\r\n");
    EXPECT_EQ(display->raceClock, "0:00:02");
    // This is 10:00:21.2, which counts as 22 whole seconds after 9:59:59. The clock goes on to
    // 10:00:25 before the finish is handled, and that must not count; the finish without a moment
    // takes the current time, 26 seconds.
    const MonotonicTime pressed = clock.MonotonicNow() + std::chrono::seconds(20);
    clock.Set(10, 0, 25);
    recorder->RecordFinish("7", pressed);
    recorder->RecordFinish("");
    // The start's second is 9:59:59, as the time of day at the press was
    // 9:59:59.5: whole seconds of the time of day, as ever.
    EXPECT_EQ(FinishFile(), "001  0:00:22  7\r\n002  0:00:26\r\n");
    EXPECT_EQ(recorder->ElapsedTime(), 26);
}

TEST_F(Recorder, ClockTickUpdatesTheRaceClockOnlyWhileRunning) {
    Prepare(StartupChoice::NewRace);
    clock.Set(14, 5, 7);
    recorder->ClockTick();
    EXPECT_EQ(display->timeOfDay, "14:05:07");
    // Before a start there is no race time, so the field stays empty instead of showing 0:00:00.
    EXPECT_EQ(display->raceClock, "");
    recorder->StartRace();
    clock.Set(14, 6, 8);
    recorder->ClockTick();
    EXPECT_EQ(display->raceClock, "0:01:01");
}

TEST_F(Recorder, ClockClickShowsTheTimeAndFocusesOnlyWhileRunning) {
    Prepare(StartupChoice::NewRace);
    clock.Set(8, 0, 1);
    recorder->RefreshTimeOfDay();
    EXPECT_EQ(display->timeOfDay, "8:00:01");
    EXPECT_EQ(display->bibFocusRequests, 0);
    recorder->StartRace();
    const int before = display->bibFocusRequests;
    recorder->RefreshTimeOfDay();
    EXPECT_EQ(display->bibFocusRequests, before + 1);
}

TEST_F(Recorder, RestartWithCancelResumesTheRace) {
    RaceWithFinishes({{600, "245"}, {700, ""}, {800, "17"}});
    const std::string file = FinishFile();

    clock.Set(10, 20, 5);
    // Stands for the restart: a new recorder on a new display, with nothing carried over but the
    // files.
    Prepare(StartupChoice::Resume);
    EXPECT_TRUE(recorder->RaceRunning());
    EXPECT_EQ(recorder->StartTime(), 10 * 3600);
    EXPECT_EQ(display->raceClock, "0:20:05");
    EXPECT_TRUE(display->raceClockVisible);
    EXPECT_EQ(display->lines, (Lines{"001  0:10:00  245", "002  0:11:40", "003  0:13:20  17"}));
    EXPECT_EQ(display->selection, 2);
    EXPECT_EQ(display->counter, "3");
    EXPECT_EQ(display->startEnabled, false);
    EXPECT_EQ(display->startShown, false);
    EXPECT_TRUE(display->bibShown);
    EXPECT_EQ(display->phase, Phase::Running);
    EXPECT_EQ(display->bibFocusRequests, 0) << "the window is not shown yet";
    EXPECT_EQ(FinishFile(), file) << "loading changes nothing";

    recorder->SelectLine(0);
    EXPECT_EQ(display->bibFocusRequests, 1) << "the next click focuses the bib field";
    clock.Set(10, 21, 0);
    recorder->RecordFinish("");
    EXPECT_EQ(recorder->List().Line(3), "004  0:21:00");
    EXPECT_EQ(FinishFile(), file + "004  0:21:00\r\n");
}

TEST_F(Recorder, ResumeWithAnEmptyFinishFileShowsCounterZero) {
    RaceWithFinishes({});
    Prepare(StartupChoice::Resume);
    EXPECT_EQ(display->counter, "0");
    EXPECT_EQ(display->selection, -1);
    EXPECT_TRUE(recorder->RaceRunning());
}

TEST_F(Recorder, ResumeLoadsLinesInNumberOrderAndCountsThem) {
    dir.Write("start.txt", "9:00:00\r\n");
    dir.Write("finish.txt", "003  0:12:40\r\n001  0:12:07  245\n002  0:12:31\r\n");
    // Sorting goes by number, not by place in the file, and a line ending in LF alone is read like
    // one with CR LF.
    Prepare(StartupChoice::Resume);
    EXPECT_EQ(recorder->List().Lines(), (Lines{"001  0:12:07  245", "002  0:12:31", "003  0:12:40"}));
    EXPECT_EQ(recorder->FinishCount(), 3);
}

// An empty line in the finish file is a line like any other: it is counted,
// the next finish is numbered after it, and the file is then the list. The
// next number is never one the list holds, whatever a hand edit left.
TEST_F(Recorder, ResumeNumbersTheNextFinishAfterEveryLineAndEveryNumber) {
    static const struct {
        const char* name;
        const char* file;
        int count;
        // One more than the larger of the line count and the highest number: 3 lines up to 002
        // give 004, while 2 lines with 010 give 011.
        const char* next;
    } cases[] = {
        {"an empty line between", "001  0:12:07\r\n\r\n002  0:12:31\r\n", 3, "004  0:21:00"},
        {"an empty first line", "\r\n001  0:12:07  245\r\n", 2, "003  0:21:00"},
        {"an empty last line", "001  0:12:07\r\n002  0:12:31\r\n\r\n", 3, "004  0:21:00"},
        {"only empty lines", "\r\n\r\n", 2, "003  0:21:00"},
        {"a line deleted by hand", "001  0:12:07\r\n002  0:12:31\r\n004  0:13:40\r\n", 3, "005  0:21:00"},
        {"a number far above the count", "001  0:12:07\r\n010  0:12:31  7\r\n", 2, "011  0:21:00"},
        {"one number on every line", "001  0:12:07\r\n001  0:12:31\r\n001  0:12:40\r\n", 3, "004  0:21:00"},
        {"the placeholder's number", "001  0:12:07\r\n999  9:59:59\r\n", 2, "1000  0:21:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dir.Write("start.txt", "10:00:00\r\n");
        dir.Write("finish.txt", c.file);
        Prepare(StartupChoice::Resume);
        EXPECT_EQ(recorder->FinishCount(), c.count);
        EXPECT_EQ(display->counter, std::to_string(c.count));
        clock.Set(10, 21, 0);
        recorder->RecordFinish("");
        EXPECT_EQ(display->counter, std::to_string(c.count + 1));
        EXPECT_EQ(FinishFile(), ListAsFile());
        // Looked up through the selection, because an empty line sorts after the new one and the
        // last line need not be it.
        EXPECT_EQ(recorder->List().Line(recorder->List().Selection()), c.next);
    }
}

// A finish file written or edited by hand is loaded as it is; whatever the
// first change is, the file then holds the list, byte for byte.
TEST_F(Recorder, TheFirstChangeAfterAResumeWritesAHandWrittenFileAsTheList) {
    const std::string byteOrderMark = "\xEF\xBB\xBF";
    // The first is already what the list would write; the others differ in order, in line ends, by
    // an empty line and a missing end, or by a byte order mark in front.
    const std::string files[] = {
        "001  0:12:07  245\r\n002  0:12:31\r\n",
        "002  0:12:31\r\n001  0:12:07  245\r\n",
        "001  0:12:07  245\n002  0:12:31\n",
        "001  0:12:07  245\r\n\r\n002  0:12:31",
        byteOrderMark + "001  0:12:07  245\r\n002  0:12:31\r\n",
    };
    const std::pair<const char*, std::function<void(RaceRecorder&)>> changes[] = {
        {"a finish", [](RaceRecorder& r) { r.RecordFinish(""); }},
        {"a finish with a bib", [](RaceRecorder& r) { r.RecordFinish("31"); }},
        {"a bib attached", [](RaceRecorder& r) { r.AttachBib("7"); }},
        {"a line deleted", [](RaceRecorder& r) { r.DeleteLine(); }},
        {"a line inserted", [](RaceRecorder& r) { r.InsertPlaceholder(); }},
    };
    for (const std::string& file : files) {
        for (const auto& [name, change] : changes) {
            SCOPED_TRACE(std::string(name) + " after " + file);
            dir.Write("start.txt", "10:00:00\r\n");
            dir.Write("finish.txt", file);
            Prepare(StartupChoice::Resume);
            EXPECT_EQ(FinishFile(), file) << "loading changes nothing";
            clock.Set(10, 30, 0);
            change(*recorder);
            EXPECT_EQ(FinishFile(), ListAsFile());
            // A second write on top of the first change: had the file kept any of its old form, a
            // line added at the end would leave the difference standing.
            recorder->RecordFinish("");
            EXPECT_EQ(FinishFile(), ListAsFile());
        }
    }
}

// A power cut can tear the append in flight: a part of its line, or zeros
// where its bytes never arrived. What is left of a line never acknowledged
// is no finish: it is left out of the list, the count and the numbering,
// the file as found is kept at the first change, and the journal names it.
// A whole last line without its line end stays, marked and without its bib:
// it may be cut inside its bib. A last line with its line end was not torn:
// it stays, each character outside the line format a space, and numbers on.
TEST_F(Recorder, AResumeLeavesOutWhatAPowerCutTore) {
    const std::string three = "001  0:10:00  245\r\n002  0:11:40\r\n003  0:13:20  17\r\n";
    const Lines loaded{"001  0:10:00  245", "002  0:11:40", "003  0:13:20  17"};
    static const struct {
        const char* name;
        std::string tail;     // after the three lines
        const char* kept;     // the last line as loaded; nullptr: set aside
        bool unconfirmed;     // the line kept is Unconfirmed
        bool backup;          // the file as found is kept at the first change
        const char* journal;  // what the resume's record says of it
    } cases[] = {
        {"a run of NUL bytes", std::string(14, '\0'), nullptr, false, true,
         R"(AFGEBROKEN_REGEL lijn="\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00")"},
        {"NUL bytes, then the rest of the line", std::string(7, '\0') + "10:01", nullptr, false, true,
         R"(AFGEBROKEN_REGEL lijn="\x00\x00\x00\x00\x00\x00\x0010:01")"},
        {"NUL bytes, then the rest of the line and its end", std::string(7, '\0') + "10:01\r\n", nullptr, false, true,
         R"(AFGEBROKEN_REGEL lijn="\x00\x00\x00\x00\x00\x00\x0010:01")"},
        {"a cut number", "00", nullptr, false, true, R"(AFGEBROKEN_REGEL lijn="00")"},
        {"cut after the number", "004  ", nullptr, false, true, R"(AFGEBROKEN_REGEL lijn="004  ")"},
        {"a cut time", "004  0:", nullptr, false, true, R"(AFGEBROKEN_REGEL lijn="004  0:")"},
        {"cut before the bib", "004  0:15:00 ", "004  0:15:00 ", true, false,
         R"(ONBEVESTIGD regel=4 lijn="004  0:15:00 ")"},
        {"cut after the bib's spaces", "004  0:15:00  ", "004  0:15:00", true, true,
         R"(ONBEVESTIGD regel=4 lijn="004  0:15:00" gevonden="004  0:15:00  ")"},
        {"a bib the line format does not allow", "004  0:15:00  2a", nullptr, false, true,
         R"(AFGEBROKEN_REGEL lijn="004  0:15:00  2a")"},
        {"a cut bib", "004  0:15:00  2", "004  0:15:00", true, true,
         R"(ONBEVESTIGD regel=4 lijn="004  0:15:00" gevonden="004  0:15:00  2")"},
        {"cut in its line end", "004  0:15:00  245\r", "004  0:15:00", true, true,
         R"(ONBEVESTIGD regel=4 lijn="004  0:15:00" gevonden="004  0:15:00  245")"},
        {"a whole line by hand, without its line end", "004  0:15:00", "004  0:15:00", true, false,
         R"(ONBEVESTIGD regel=4 lijn="004  0:15:00")"},
        {"a letter in a whole last line", "004  0:15:00  24a\r\n", "004  0:15:00  24 ", false, true,
         R"(AANGEPASTE_REGEL regel=4 lijn="004  0:15:00  24a" nieuw="004  0:15:00  24 ")"},
        {"a word after the bib of a whole last line", "004  0:15:00  245 DNF\r\n", "004  0:15:00  245    ", false, true,
         R"(AANGEPASTE_REGEL regel=4 lijn="004  0:15:00  245 DNF" nieuw="004  0:15:00  245    ")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Leftovers of the row before, backups among them, would spoil the checks of the folder's
        // names below.
        for (const std::string& name : dir.Names()) std::filesystem::remove(FromUtf8(dir.PathOf(name)));
        testing::TempDir journal;
        // Set before Prepare, as the recorder made there takes the journal's folder from it. It
        // lies outside the race folder, so the check of the race folder's names is not affected.
        data = {&SystemFileSystem(), journal.Path()};
        const std::string file = three + c.tail;
        dir.Write("start.txt", "10:00:00\r\n");
        dir.Write("finish.txt", file);
        clock.Set(10, 20, 0);
        Prepare(StartupChoice::Resume);

        Lines expected = loaded;
        if (c.kept != nullptr) expected.emplace_back(c.kept);
        const int count = static_cast<int>(expected.size());
        EXPECT_EQ(FinishFile(), file) << "loading changes nothing";
        EXPECT_EQ(dir.Names(), (Lines{"finish.txt", "start.txt"}));
        EXPECT_EQ(recorder->List().Lines(), expected);
        EXPECT_EQ(display->lines, expected);
        EXPECT_EQ(display->counter, std::to_string(count));
        EXPECT_EQ(recorder->List().Selection(), count - 1);
        // Index 3 is the fourth line, the one the journal calls regel=4: the list counts from 0
        // and the journal from 1.
        EXPECT_EQ(recorder->List().UnconfirmedLine(), c.unconfirmed ? 3 : -1);
        const std::string record = journal.Read(JournalFileName(dir.Path())).value_or("");
        EXPECT_NE(record.find(" HERVAT start=10:00:00 regels=" + std::to_string(count) + " bron=startbestand\r\n"),
                  std::string::npos)
            << record;
        EXPECT_NE(record.find(std::string(" ") + c.journal + "\r\n"), std::string::npos) << record;

        // The next Delete renumbers the list as it stands, the fragment
        // nowhere; the file found is kept as it was.
        recorder->SelectLine(0);
        recorder->DeleteLine();
        Lines after{"001  0:11:40", "002  0:13:20  17"};
        // The line kept moves from 4 to 3 when the first is deleted, and keeps the rest of its
        // text as loaded, a space at its end included.
        if (c.kept != nullptr) after.push_back(Renumbered(c.kept, 3));
        EXPECT_EQ(recorder->List().Lines(), after);
        EXPECT_EQ(FinishFile(), ListAsFile());
        EXPECT_EQ(display->counter, std::to_string(count - 1));
        // The name takes the clock's time at the first change, 10:20:00. A copy is needed only
        // where the line as loaded differs from the bytes found: "004  0:15:00" without a line end
        // loses nothing, whereas "004  0:15:00  2" loses its bib.
        EXPECT_EQ(dir.Read("finish-20261222-102000.txt"), c.backup ? std::optional(file) : std::nullopt);
        EXPECT_EQ(recorder->List().UnconfirmedLine(), c.unconfirmed ? 2 : -1) << "until the line itself changes";

        clock.Set(10, 21, 0);
        recorder->RecordFinish("");
        // One line was deleted, so count - 1 are left and the new one gets the number count.
        EXPECT_EQ(recorder->List().Lines().back(), ComposeFinishLine(count, 21 * 60));
        EXPECT_EQ(FinishFile(), ListAsFile());
        if (c.unconfirmed) {
            recorder->SelectLine(2);
            recorder->AttachBib("245");
            EXPECT_EQ(recorder->List().UnconfirmedLine(), -1) << "a bib put on it confirms it";
        }
    }
}

// The start file holds a time of day only: at a resume the race clock takes
// the whole days that the list shows, placeholders aside. A wall clock up to
// an hour behind the latest line is taken as it reads, as it always was.
// A whole last line without its line end stays unconfirmed, at every later
// start, until someone corrects it: after a finish the file no longer shows
// it, the journal does.
TEST_F(Recorder, AnUnconfirmedLineStaysSoAcrossRestartsUntilCorrected) {
    static const struct {
        const char* name;
        int select;  // then the correction
        bool remove;
        // Deleting the line above moves the mark from index 1 to 0, and a bib on another line
        // leaves it where it is. In these rows only a bib on the line or its removal ends it.
        int after;  // the unconfirmed line at the next start, -1 for none
    } cases[] = {
        {"nothing corrected", -1, false, 1},        {"a bib put on it", 1, false, -1},
        {"a line above it deleted", 0, true, 0},    {"the line itself deleted", 1, true, -1},
        {"a bib put on another line", 2, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& name : dir.Names()) std::filesystem::remove(FromUtf8(dir.PathOf(name)));
        testing::TempDir journal;
        data = {&SystemFileSystem(), journal.Path()};
        dir.Write("start.txt", "10:00:00\r\n");
        dir.Write("finish.txt", "001  0:10:00\r\n002  0:11:40  2");
        clock.Set(10, 20, 0);
        Prepare(StartupChoice::Resume);
        // ASSERT, because without the mark at the start the rest of the row would show nothing.
        ASSERT_EQ(recorder->List().UnconfirmedLine(), 1);
        recorder->RecordFinish("");
        EXPECT_EQ(FinishFile(), "001  0:10:00\r\n002  0:11:40\r\n003  0:20:00\r\n");
        if (c.select != -1) {
            recorder->SelectLine(c.select);
            if (c.remove) {
                recorder->DeleteLine();
            } else {
                recorder->AttachBib("245");
            }
        }

        // Twice, because a resume that used the mark up would still pass at the first start and
        // fail at the second.
        for (int start = 0; start < 2; ++start) {
            Prepare(StartupChoice::Resume);
            EXPECT_EQ(recorder->List().UnconfirmedLine(), c.after) << "start " << start;
            recorder->WindowDeactivated();  // the resume's record comes first
            const std::string record = journal.Read(JournalFileName(dir.Path())).value_or("");
            // Looks at the last resume only, as the records of earlier ones are in the same
            // journal. Without a match rfind gives npos, and substr then throws, which fails the
            // test.
            const std::string last = record.substr(record.rfind(" HERVAT "));
            EXPECT_EQ(last.find(" ONBEVESTIGD ") != std::string::npos, c.after != -1) << last;
            if (c.after != -1) {
                const std::string said = " ONBEVESTIGD regel=" + std::to_string(c.after + 1) + " lijn=\"" +
                                         recorder->List().Line(c.after) + "\"\r\n";
                EXPECT_NE(last.find(said), std::string::npos) << last;
            }
        }
    }
}

TEST_F(Recorder, AResumeTakesTheWholeDaysTheListShows) {
    static const struct {
        const char* name;
        std::string file;
        int resumedAt;  // seconds after 10:00:00, the start, on the same day or a later one
        // The days added are the fewest that bring the race clock to no more than an hour behind
        // the latest line, placeholders of 9:59:59 left aside. Resumed at 10:20:00 the clock reads
        // 1200 seconds: against 1:20:00, 4800 seconds, it is exactly an hour behind and stays;
        // against 1:20:01 it is 3601 seconds behind and becomes 24:20:00.
        int days;
        const char* raceClock;
    } cases[] = {
        {"within the day", "001  0:10:00\r\n002  0:50:00  7\r\n", 3600, 0, "1:00:00"},
        {"within the day, a placeholder", "001  0:10:00\r\n002  9:59:59\r\n003  0:50:00\r\n", 3600, 0, "1:00:00"},
        {"past a day", "001  0:10:00\r\n002  23:50:00\r\n003  24:05:00  12\r\n", 24 * 3600 + 1200, 1, "24:20:00"},
        {"past a day, placeholders", "001  9:59:59\r\n002  23:50:00\r\n003  24:05:00\r\n004  9:59:59\r\n",
         24 * 3600 + 1200, 1, "24:20:00"},
        {"past two days", "001  0:10:00\r\n002  24:05:00\r\n003  48:10:00  5\r\n", 48 * 3600 + 1800, 2, "48:30:00"},
        {"past two days, placeholders", "001  0:10:00\r\n002  9:59:59\r\n003  48:10:00\r\n004  9:59:59\r\n",
         48 * 3600 + 1800, 2, "48:30:00"},
        {"past a day, its lines out of order", "003  24:05:00\r\n001  0:10:00\r\n002  23:50:00\r\n", 24 * 3600 + 1200,
         1, "24:20:00"},
        {"a day after the latest line, which it cannot show", "001  0:10:00\r\n", 24 * 3600 + 1200, 0, "0:20:00"},
        {"the clock half an hour behind the latest line", "001  0:10:00\r\n002  0:50:00\r\n", 1200, 0, "0:20:00"},
        {"the clock an hour behind", "001  1:20:00\r\n", 1200, 0, "0:20:00"},
        {"the clock an hour and a second behind", "001  1:20:01\r\n", 1200, 1, "24:20:00"},
        {"past a day, the clock half an hour behind", "001  24:50:00\r\n", 24 * 3600 + 1200, 1, "24:20:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir journal;
        data = {&SystemFileSystem(), journal.Path()};
        dir.Write("start.txt", "10:00:00\r\n");
        dir.Write("finish.txt", c.file);
        // Only the time of day is set, so the recorder gets no hint of the days: 24 hours and 20
        // minutes after the start reads 10:20:00, just as 20 minutes would.
        clock.now.timeOfDay = (10 * 3600 + c.resumedAt) % kSecondsPerDay;
        Prepare(StartupChoice::Resume);
        EXPECT_EQ(display->raceClock, c.raceClock);
        const std::string record = journal.Read(JournalFileName(dir.Path())).value_or("");
        const std::string days = c.days > 0 ? " dagen=" + std::to_string(c.days) : "";
        EXPECT_NE(record.find(" HERVAT start=10:00:00" + days + " regels="), std::string::npos) << record;

        // The clock runs on for 5 seconds, so the finish must continue from the race clock the
        // resume arrived at, whole days included.
        clock.Pass(std::chrono::seconds(5));
        recorder->RecordFinish("");
        const std::string& line = recorder->List().Line(recorder->List().Selection());
        // What follows the number and its two spaces is the time alone, as no bib was given.
        EXPECT_EQ(line.substr(line.find("  ") + 2), TimeText(*ParseRaceTime(c.raceClock) + 5));
        EXPECT_EQ(FinishFile(), ListAsFile());
    }
}

TEST_F(Recorder, RestartWithOkEmptiesTheFilesAndKeepsABackup) {
    RaceWithFinishes({{600, "245"}, {700, ""}});
    const std::string file = FinishFile();
    clock.now = {2026, 12, 22, 11 * 3600};
    Prepare(StartupChoice::NewRace);
    EXPECT_EQ(dir.Read("start.txt"), "");
    EXPECT_EQ(FinishFile(), "");
    EXPECT_EQ(dir.Read("finish-20261222-110000.txt"), file);
    EXPECT_EQ(dir.Read("start-20261222-110000.txt"), "10:00:00\r\n") << "the old race can be put back by hand";
    EXPECT_EQ(display->phase, Phase::AwaitingStart);
    EXPECT_EQ(recorder->List().Count(), 0);
}

// An empty start file means that no race is under way, whatever the finish file holds and even
// when the operator asks to resume. The old finishes are moved to a backup only when the new race
// starts, which is why its name carries the time of the start.
TEST_F(Recorder, ANewRaceBesideAnOldFinishFileDoesNotMixThem) {
    dir.Write("start.txt", "");
    dir.Write("finish.txt", "001  0:10:00  5\r\n002  0:11:00\r\n");
    Prepare(StartupChoice::Resume);
    EXPECT_EQ(recorder->List().Count(), 0) << "the finish file is not read";
    EXPECT_EQ(recorder->FinishCount(), 0);

    clock.now = {2026, 12, 22, 12 * 3600};
    recorder->StartRace();
    EXPECT_EQ(dir.Read("finish-20261222-120000.txt"), "001  0:10:00  5\r\n002  0:11:00\r\n");
    EXPECT_EQ(FinishFile(), "");
    clock.Set(12, 1, 0);
    recorder->RecordFinish("");
    EXPECT_EQ(FinishFile(), "001  0:01:00\r\n");
}

TEST_F(Recorder, AStaleTemporaryFileIsRemovedAtStart) {
    // Half a line, as a write that never finished would leave it. It is removed and does not
    // become a finish.
    dir.Write("tavrel.tmp", "001  0:0");
    Prepare(StartupChoice::NewRace);
    EXPECT_EQ(dir.Read("tavrel.tmp"), std::nullopt);
}

TEST_F(Recorder, ABadStartTimeEndsThePreparationAndChangesNothing) {
    dir.Write("start.txt", "garbage\r\n");
    dir.Write("finish.txt", "001  0:10:00\r\n");
    NewRecorder();
    display->startupChoices.push_back(StartupChoice::Resume);
    EXPECT_THROW(recorder->PrepareRace(), RaceError);
    EXPECT_EQ(dir.Read("start.txt"), "garbage\r\n");
    EXPECT_EQ(FinishFile(), "001  0:10:00\r\n");
    // Still two names: neither a backup nor a temporary file was left behind by the error.
    EXPECT_EQ(dir.Names().size(), 2U);
}

TEST_F(Recorder, TheCounterNeverWraps) {
    dir.Write("start.txt", "9:00:00\r\n");
    std::string lines;
    // 32767 is the highest number a finish may get, and the largest value of a signed 16-bit
    // integer.
    for (int n = 1; n <= 32767; ++n) lines += ComposeFinishLine(n, n % 36000) + "\r\n";
    dir.Write("finish.txt", lines);
    Prepare(StartupChoice::Resume);
    EXPECT_EQ(recorder->FinishCount(), 32767);
    // The next number would be 32768. It is refused before the count or the file changes.
    EXPECT_THROW(recorder->RecordFinish(""), RaceError);
    EXPECT_EQ(recorder->FinishCount(), 32767);
    EXPECT_EQ(FinishFile(), lines) << "nothing written";

    dir.Write("finish.txt", lines + "32768  0:00:00\r\n");
    NewRecorder();
    display->startupChoices.push_back(StartupChoice::Resume);
    try {
        recorder->PrepareRace();
        ADD_FAILURE() << "a file with more lines cannot be loaded";
    } catch (const RaceError& error) {
        EXPECT_NE(std::string(error.what()).find(dir.PathOf("finish.txt")), std::string::npos) << error.what();
    }
}

// A number written by hand past what a finish may be numbered, up to past
// what an int holds: the next finish is refused, nothing is written.
TEST_F(Recorder, AHandMadeNumberPastTheLimitRefusesTheNextFinish) {
    // The limit itself, the largest 32-bit int, where adding 1 would overflow, and twenty digits,
    // more than even 64 bits hold. Loading accepts them all; only the next finish is refused, as
    // there is no number left after them.
    for (const char* number : {"32767", "2147483647", "99999999999999999999"}) {
        SCOPED_TRACE(number);
        const std::string file = std::string("001  0:12:07\r\n") + number + "  0:12:31\r\n";
        dir.Write("start.txt", "10:00:00\r\n");
        dir.Write("finish.txt", file);
        Prepare(StartupChoice::Resume);
        EXPECT_THROW(recorder->RecordFinish(""), RaceError);
        EXPECT_EQ(FinishFile(), file) << "nothing written";
    }
}

TEST_F(Recorder, ALongRaceWithAThousandFinishesKeepsItsColumns) {
    RaceWithFinishes({});
    for (int n = 1; n <= 1000; ++n) {
        // Ten hours after the start plus 2 seconds per finish. The thousandth comes at 36,000 +
        // 2,000 = 38,000 seconds, which is 10:33:20.
        clock.now.timeOfDay = 10 * 3600 + 10 * 3600 + n * 2;
        recorder->RecordFinish(n == 1000 ? "77" : "");
    }
    // A fourth digit widens the line by one place, and the time and the bib still follow after two
    // spaces.
    EXPECT_EQ(recorder->List().Line(999), "1000  10:33:20  77");
    EXPECT_EQ(recorder->List().Selection(), 999);
    EXPECT_EQ(FinishFile(), ListAsFile());
}

// A write that fails leaves the file as it was: a part-way line is cut off
// again. A flush that fails comes after the whole line was written: the line
// stays, whole, and the error still ends the operation.
TEST_F(Recorder, AFailedWriteEndsTheOperationWithTheFileWhole) {
    static const struct {
        const char* name;
        const char* bib;
        Op op;
        bool partial;
        bool lineStays;
    } cases[] = {
        {"append fails", "", Op::Write, false, false},
        {"append flush fails", "", Op::Sync, false, true},
        {"append with the bib fails", "9", Op::Write, false, false},
        {"append with the bib fails part-way", "9", Op::Write, true, false},
        {"flush of the append with the bib fails", "9", Op::Sync, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RaceWithFinishes({{600, "245"}, {700, ""}});
        const std::string before = FinishFile();
        // Set only after the race is in place, or the fault would hit the writes that build it.
        // With partial a part of the line reaches the file first, which the recorder then has to
        // cut off.
        fs.FailOn(c.op, 1, std::errc::no_space_on_device, c.partial);
        try {
            recorder->RecordFinish(c.bib);
            ADD_FAILURE() << "no error";
        } catch (const RaceError& error) {
            EXPECT_NE(std::string(error.what()).find(dir.PathOf("finish.txt")), std::string::npos) << error.what();
        }
        // The clock still stands at the last finish, 700 seconds, so the new line has 0:11:40 too.
        const std::string line = *c.bib ? "003  0:11:40  " + std::string(c.bib) : "003  0:11:40";
        EXPECT_EQ(FinishFile(), c.lineStays ? before + line + "\r\n" : before);
        // The next row builds its race through the same fs, so this row's fault must not linger in
        // it.
        fs.ResetCounts();
    }
}

TEST_F(Recorder, AFileThatCannotBeCreatedEndsTheStart) {
    fs.FailOn(Op::Open, 1, std::errc::permission_denied);
    NewRecorder();
    try {
        recorder->PrepareRace();
        FAIL() << "no error";
    } catch (const RaceError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find(dir.PathOf("start.txt")), std::string::npos) << message;
        EXPECT_NE(message.find("is mislukt: geen toegang"), std::string::npos) << message;
    }
    EXPECT_TRUE(display->questions.empty()) << "ended before the question";
}

#ifndef _WIN32
TEST_F(Recorder, AReadOnlyDirectoryEndsTheStartWithAClearMessage) {
    // Root writes anywhere, so the child that tries runs as nobody.
    constexpr uid_t kNobody = 65534;
    const bool root = ::geteuid() == 0;
    if (root) {
        // Makes nobody the owner, so that the owner's rights set below are the ones that apply to
        // the child.
        ASSERT_EQ(::chown(dir.Path().c_str(), kNobody, kNobody), 0);
    }
    // Reading and entering are allowed, making files is not.
    std::filesystem::permissions(dir.Path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    // The statement runs in a child process, so giving up root there does not touch the other
    // tests. setgid comes before setuid because after setuid the right to change the group is
    // gone. The exit code tells the outcomes apart: 2 when root could not be given up, 0 when no
    // error came, 3 for the RaceError expected.
    EXPECT_EXIT(
        {
            if (root && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) std::_Exit(2);
            NewRecorder();
            try {
                recorder->PrepareRace();
            } catch (const RaceError& error) {
                // EXPECT_EXIT matches its pattern against what the child writes to stderr, so the
                // message has to go there.
                std::fprintf(stderr, "%s\n", error.what());
                std::_Exit(3);
            }
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(3), "start.txt is mislukt: geen toegang");
    EXPECT_EQ(dir.Names().size(), 0U);
}
#endif

}  // namespace
}  // namespace tavrel
