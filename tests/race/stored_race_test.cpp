// The stored race read while the start-up question is open: whatever
// happens to the race files before the answer, the program resumes, shows,
// writes and journals what it would have had it read them only at the answer.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "race/data_folder.h"
#include "race/finish_line.h"
#include "race/journal_lines.h"
#include "race/journal_reader.h"
#include "race/os/os.h"
#include "race/race_error.h"
#include "race/race_recorder.h"
#include "support/fakes.h"
#include "support/test_recorder.h"

namespace tavrel {
namespace {

using Lines = std::vector<std::string>;
using Files = std::map<std::string, std::string>;
using testing::FaultyFileSystem;
using Op = FaultyFileSystem::Op;

constexpr const char* kThreeFinishes = "001  0:10:00  245\r\n002  0:11:40\r\n003  0:13:20  17\r\n";

std::string ManyFinishes(int count) {
    std::string text;
    for (int n = 1; n <= count; ++n) text += ComposeFinishLine(n, n % 36000) + "\r\n";
    return text;
}

std::filesystem::path Utf8Path(const std::string& path) {
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

// Puts `content` in place of the file as an editor saving it does: a new
// file renamed over the old one.
void Replace(const testing::TempDir& dir, const std::string& name, const std::string& content) {
    dir.Write("edited.tmp", content);
    std::filesystem::rename(Utf8Path(dir.PathOf("edited.tmp")), Utf8Path(dir.PathOf(name)));
}

// What one start of the program came to, as far as anyone can see.
struct Outcome {
    std::string error;  // the message that ended the preparation; empty: none
    Lines list, shown;  // the recorder's lines, and those on the display
    int selection = -1;
    std::optional<std::string> counter;
    std::optional<Phase> phase;
    bool running = false;
    TimeOfDay start = 0;
    Files files;  // the race folder after the answer
    std::string journal;
};

class StoredRace : public ::testing::Test {
protected:
    // The program started on the race files `stored` (and nothing else),
    // answering `choice`. With readAhead the question runs what the program
    // reads while it is open, as the window does; without, it is answered
    // before (the program reads at the answer). `change` runs while the
    // question is open, after that reading; `whenAsked` before it.
    Outcome Start(const Files& stored, bool readAhead, StartupChoice choice, const std::function<void()>& change = {},
                  const std::function<void()>& whenAsked = {}) {
        std::filesystem::remove_all(Utf8Path(dir.Path()));
        std::filesystem::create_directory(Utf8Path(dir.Path()));
        for (const auto& [name, content] : stored) dir.Write(name, content);
        testing::TempDir data;
        testing::FakeDisplay display;
        display.runWhileAsking = readAhead;
        display.startupChoices.push_back(choice);
        display.whenAsked = whenAsked;
        display.beforeAnswer = [&] {
            EXPECT_EQ(Folder(), stored) << "nothing on disk changes before the answer";
            if (change) change();
        };
        testing::TestRecorder recorder(display, clock, clock.Monotonic(), fs, dir.Path(),
                                       {&SystemFileSystem(), data.Path()});
        Outcome outcome;
        try {
            recorder.PrepareRace();
        } catch (const RaceError& error) {
            outcome.error = error.what();
        }
        outcome.list = recorder.List().Lines();
        outcome.shown = display.lines;
        outcome.selection = display.selection;
        outcome.counter = display.counter;
        outcome.phase = display.phase;
        outcome.running = recorder.RaceRunning();
        outcome.start = recorder.StartTime();
        outcome.files = Folder();
        outcome.journal = data.Read(JournalFileName(dir.Path())).value_or("");
        return outcome;
    }

    // The same start with and without reading ahead: the two come to the same.
    Outcome StartBothWays(const Files& stored, StartupChoice choice, const std::function<void()>& change = {}) {
        const Outcome atTheAnswer = Start(stored, false, choice, change);
        Outcome ahead = Start(stored, true, choice, change);
        ExpectSame(ahead, atTheAnswer);
        return ahead;
    }

    static void ExpectSame(const Outcome& ahead, const Outcome& atTheAnswer) {
        EXPECT_EQ(ahead.error, atTheAnswer.error);
        EXPECT_EQ(ahead.list, atTheAnswer.list);
        EXPECT_EQ(ahead.shown, atTheAnswer.shown);
        EXPECT_EQ(ahead.selection, atTheAnswer.selection);
        EXPECT_EQ(ahead.counter, atTheAnswer.counter);
        EXPECT_EQ(ahead.phase, atTheAnswer.phase);
        EXPECT_EQ(ahead.running, atTheAnswer.running);
        EXPECT_EQ(ahead.start, atTheAnswer.start);
        EXPECT_EQ(ahead.files, atTheAnswer.files);
        EXPECT_EQ(ahead.journal, atTheAnswer.journal);
    }

    Files Folder() const {
        Files files;
        for (const std::string& name : dir.Names()) files[name] = dir.Read(name).value_or("");
        return files;
    }

    testing::TempDir dir;
    testing::FakeClock clock;
    FaultyFileSystem fs;
};

TEST_F(StoredRace, IsReadWhileTheQuestionIsOpenAndResumedAsIt) {
    const Files stored{{"start.txt", "10:00:00\r\n"}, {"finish.txt", kThreeFinishes}};
    testing::FakeDisplay display;
    display.startupChoices.push_back(StartupChoice::Resume);
    int readsBefore = 0, readsWhileAsking = 0;
    display.whenAsked = [&] { readsBefore = fs.Calls(Op::Read); };
    display.beforeAnswer = [&] {
        readsWhileAsking = fs.Calls(Op::Read) - readsBefore;
        EXPECT_EQ(display.lines, (Lines{"001  0:10:00  245", "002  0:11:40", "003  0:13:20  17"}));
        EXPECT_EQ(display.selection, 2);
        EXPECT_EQ(display.counter, std::nullopt) << "the window's controls wait for the answer";
        EXPECT_EQ(display.phase, std::nullopt);
        EXPECT_EQ(Folder(), stored);
    };
    for (const auto& [name, content] : stored) dir.Write(name, content);
    RaceRecorder recorder(display, clock, clock.Monotonic(), fs, dir.Path());
    recorder.PrepareRace();
    EXPECT_EQ(display.counter, "3");
    EXPECT_EQ(display.phase, Phase::Running);
    EXPECT_EQ(display.selection, 2);
    EXPECT_EQ(readsWhileAsking, 2) << "each file once";
    EXPECT_EQ(fs.Calls(Op::Read), readsBefore + 2) << "and not again after the answer";

    const Outcome resumed = StartBothWays(stored, StartupChoice::Resume);
    EXPECT_EQ(resumed.list, display.lines);
    EXPECT_TRUE(resumed.running);
}

// Someone may change a race file while the question is open: the resume
// takes the files as they are at the answer.
TEST_F(StoredRace, AFileChangedBeforeTheAnswerIsResumedAsItIsThen) {
    const struct {
        const char* name;
        Files stored;
        std::function<void(const testing::TempDir&)> change;
        std::size_t lines;  // resumed; 0 with an error or before the start
        const char* error;  // part of the message, if any
    } cases[] = {
        {"a finish added",
         {{"start.txt", "10:00:00\r\n"}, {"finish.txt", kThreeFinishes}},
         [](const testing::TempDir& d) { d.Write("finish.txt", std::string(kThreeFinishes) + "004  0:15:00\r\n"); },
         4,
         ""},
        {"the finish file replaced by one of the same size",
         {{"start.txt", "10:00:00\r\n"}, {"finish.txt", kThreeFinishes}},
         [](const testing::TempDir& d) {
             Replace(d, "finish.txt", "001  0:10:00  246\r\n002  0:11:40\r\n003  0:13:20  18\r\n");
         },
         3,
         ""},
        {"a torn last line written whole",
         {{"start.txt", "10:00:00\r\n"}, {"finish.txt", std::string(kThreeFinishes) + "004  0:"}},
         [](const testing::TempDir& d) { d.Write("finish.txt", std::string(kThreeFinishes) + "004  0:15:00\r\n"); },
         4,
         ""},
        {"zeros added at the end",
         {{"start.txt", "10:00:00\r\n"}, {"finish.txt", kThreeFinishes}},
         [](const testing::TempDir& d) { d.Write("finish.txt", std::string(kThreeFinishes) + std::string(9, '\0')); },
         3,
         ""},
        {"the finish file removed",
         {{"start.txt", "10:00:00\r\n"}, {"finish.txt", kThreeFinishes}},
         [](const testing::TempDir& d) { std::filesystem::remove(Utf8Path(d.PathOf("finish.txt"))); },
         0,
         "ontbreekt"},
        {"the finish file grown past what the program counts",
         {{"start.txt", "10:00:00\r\n"}, {"finish.txt", kThreeFinishes}},
         [](const testing::TempDir& d) { d.Write("finish.txt", ManyFinishes(RaceRecorder::kMaxFinishes + 1)); },
         0,
         "32768 regels"},
        {"the start file emptied",
         {{"start.txt", "10:00:00\r\n"}, {"finish.txt", kThreeFinishes}},
         [](const testing::TempDir& d) { d.Write("start.txt", ""); },
         0,
         ""},
        {"another start time",
         {{"start.txt", "10:00:00\r\n"}, {"finish.txt", kThreeFinishes}},
         [](const testing::TempDir& d) { Replace(d, "start.txt", "10:30:00\r\n"); },
         3,
         ""},
        {"a start time written into an empty start file",
         {{"start.txt", ""}, {"finish.txt", kThreeFinishes}},
         [](const testing::TempDir& d) { d.Write("start.txt", "10:00:00\r\n"); },
         3,
         ""},
        {"a start file of garbage",
         {{"start.txt", "10:00:00\r\n"}, {"finish.txt", kThreeFinishes}},
         [](const testing::TempDir& d) { d.Write("start.txt", "garbage\r\n"); },
         0,
         "garbage"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto change = [&] { c.change(dir); };
        const Outcome resumed = StartBothWays(c.stored, StartupChoice::Resume, change);
        EXPECT_EQ(resumed.list.size(), c.lines);
        EXPECT_NE(resumed.error.find(c.error), std::string::npos) << resumed.error;
        EXPECT_EQ(resumed.error.empty(), std::string(c.error).empty()) << resumed.error;

        const Outcome fresh = StartBothWays(c.stored, StartupChoice::NewRace, change);
        EXPECT_EQ(fresh.error, "");
        EXPECT_EQ(fresh.shown, Lines{});
        EXPECT_EQ(fresh.selection, -1);
        EXPECT_EQ(fresh.counter, std::nullopt);
        EXPECT_EQ(fresh.phase, Phase::AwaitingStart);
    }
}

// What cannot be resumed shows as the resume's error, after the answer,
// and only then: a new race starts as it always does.
TEST_F(StoredRace, WhatCannotBeResumedShowsOnlyAtAResume) {
    const struct {
        const char* name;
        Files stored;
        const char* error;  // part of the message at a resume
    } cases[] = {
        {"a start file without a time", {{"start.txt", "9.30\r\n"}, {"finish.txt", kThreeFinishes}}, "9.30"},
        // What to do, for a race started and one not started: OK would set a
        // running race's clock back to zero.
        {"more lines than the program counts",
         {{"start.txt", "10:00:00\r\n"}, {"finish.txt", ManyFinishes(RaceRecorder::kMaxFinishes + 1)}},
         " telt 32768 regels, meer dan de 32767 aankomsten die het programma kan tellen.\n\nVerwijder in finish.txt "
         "de regels die er niet bij horen, of zet de juiste reservekopie terug als finish.txt. Start daarna het "
         "programma opnieuw en klik bij de vraag op Annuleren, of druk op Escape: Enter kiest OK, een nieuwe "
         "wedstrijd.\n\nIs de wedstrijd nog niet gestart? Start het programma opnieuw en kies OK voor een nieuwe "
         "wedstrijd: de oude bestanden blijven bewaard als reservekopie."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome resumed = StartBothWays(c.stored, StartupChoice::Resume);
        EXPECT_NE(resumed.error.find(c.error), std::string::npos) << resumed.error;
        EXPECT_EQ(resumed.files, c.stored) << "nothing changes";
        EXPECT_EQ(resumed.shown, Lines{});

        const Outcome fresh = StartBothWays(c.stored, StartupChoice::NewRace);
        EXPECT_EQ(fresh.error, "");
        EXPECT_EQ(fresh.phase, Phase::AwaitingStart);
        EXPECT_EQ(fresh.shown, Lines{});
        EXPECT_EQ(fresh.files.at("start.txt"), "");
        EXPECT_EQ(fresh.files.at("finish.txt"), "");
    }
}

// A read that fails while the question is open is not the resume's: the
// resume reads the files again at the answer.
TEST_F(StoredRace, AReadThatFailsWhileAskingIsTriedAgainAtTheAnswer) {
    const Files stored{{"start.txt", "10:00:00\r\n"}, {"finish.txt", kThreeFinishes}};
    const Outcome atTheAnswer = Start(stored, false, StartupChoice::Resume);
    for (const int failingRead : {1, 2}) {  // the start file, the finish file
        SCOPED_TRACE(failingRead);
        const Outcome ahead = Start(stored, true, StartupChoice::Resume, {},
                                    [&] { fs.FailOn(Op::Read, failingRead, std::errc::io_error); });
        ExpectSame(ahead, atTheAnswer);
        EXPECT_EQ(ahead.list.size(), 3U);
    }
}

TEST(JournalReader, TheLastUnconfirmedLineUntilSomethingCorrectsIt) {
    const std::string stamp = "2026-12-22 10:20:00.000 ";
    const std::string said = stamp + "ONBEVESTIGD regel=2 lijn=\"002  0:11:40  2\"\r\n";
    static const struct {
        const char* name;
        std::string after;  // the journal's lines after it
        std::optional<std::string> line;
    } cases[] = {
        {"nothing after it", "", "0:11:40  2"},
        {"a finish", "AANKOMST regel=3 druktijd=10:20:00.000 wedstrijdtijd=0:20:00 borstnr= lijn=\"003  0:20:00\"",
         "0:11:40  2"},
        {"a bib put on it", "BORSTNR regel=2 borstnr=245 oud=\"002  0:11:40  2\" nieuw=\"002  0:11:40  245\"",
         std::nullopt},
        {"its bib taken off", "BORSTNR_WEG regel=2 borstnr= oud=\"002  0:11:40  2\" nieuw=\"002  0:11:40  \"",
         std::nullopt},
        {"a bib put on another line", "BORSTNR regel=1 borstnr=7 oud=\"001  0:10:00\" nieuw=\"001  0:10:00  7\"",
         "0:11:40  2"},
        {"deleted after a renumbering", "VERWIJDERD regel=1 lijn=\"001  0:11:40  2\"", std::nullopt},
        {"another line deleted", "VERWIJDERD regel=1 lijn=\"001  0:10:00\"", "0:11:40  2"},
        {"a new race", "NIEUW", std::nullopt},
        {"a new start", "START start=11:00:00 druktijd=11:00:00.000", std::nullopt},
    };
    for (const auto& c : cases) {
        std::string journal = said;
        if (!c.after.empty()) journal.append(stamp).append(c.after).append("\r\n");
        EXPECT_EQ(journal::LastUnconfirmed(journal), c.line) << c.name;
    }
    EXPECT_EQ(journal::LastUnconfirmed(stamp + "HERVAT start=10:00:00 regels=0\r\n"), std::nullopt) << "none journaled";
}

// What the journal's writer writes for a correction, the reader reads as one.
TEST(JournalReader, EveryCorrectionAsWrittenConfirmsTheLine) {
    const LocalTime now{2026, 12, 22, 10 * 3600 + 20 * 60, 0, 3600};
    const std::string said = journal::Stamped(now, journal::Unconfirmed(2, "002  0:11:40  2"));
    const struct {
        const char* name;
        std::string entry;
    } cases[] = {
        {"a bib put on it", journal::BibChanged(2, "245", "002  0:11:40  2", "002  0:11:40  245")},
        {"its bib taken off", journal::BibChanged(2, "", "002  0:11:40  2", "002  0:11:40  ")},
        {"deleted", journal::Deleted(2, "002  0:11:40  2")},
    };
    ASSERT_EQ(std::size(cases), journal::kCorrections.size()) << "a case for every correction";
    for (const auto& c : cases) {
        EXPECT_EQ(journal::LastUnconfirmed(said + journal::Stamped(now, c.entry)), std::nullopt) << c.name;
    }
}

}  // namespace
}  // namespace tavrel
