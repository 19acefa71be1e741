// The race journal as the recorder writes it: every action after its race
// files, a journal that fails without stopping the race, a long race.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>

#include "race/data_folder.h"
#include "race/finish_line.h"
#include "race/journal_lines.h"
#include "race/os/os.h"
#include "support/journal_entries.h"
#include "support/memory_file_system.h"
#include "support/recorder_fixture.h"

namespace tavrel {
namespace {

using Lines = std::vector<std::string>;
using testing::FaultyFileSystem;
using Op = FaultyFileSystem::Op;

// The system's file system, calling `onWrite` before each write.
class SpyFileSystem final : public testing::ForwardingFileSystem {
public:
    SpyFileSystem() : ForwardingFileSystem(SystemFileSystem()) {}

    // Gets the bytes about to be written, before they are passed on, so a test can look at the
    // race files as they are at that moment. May be left empty.
    std::function<void(std::string_view)> onWrite;

    // Wraps the file that the system opened, so that its writes pass through the hook. On an error
    // it returns before `file` is assigned, and the caller keeps what it had.
    std::error_code Open(const std::string& path, OpenMode mode, std::unique_ptr<WritableFile>& file) override {
        std::unique_ptr<WritableFile> opened;
        if (const std::error_code error = ForwardingFileSystem::Open(path, mode, opened)) return error;
        // The wrapper takes over the opened file and keeps a reference to this file system.
        file = std::make_unique<File>(*this, std::move(opened));
        return {};
    }

private:
    class File final : public testing::ForwardingFile {
    public:
        File(SpyFileSystem& fs, std::unique_ptr<WritableFile> file) : ForwardingFile(std::move(file)), fs_(fs) {}
        std::error_code Write(std::string_view data) override {
            // Looks the hook up at each write, so one set after the file was opened works too.
            // Calling an empty std::function would throw, hence the check.
            if (fs_.onWrite) fs_.onWrite(data);
            return ForwardingFile::Write(data);
        }

    private:
        // Not owned: the file system must still exist whenever the file is written.
        SpyFileSystem& fs_;
    };
};

// Runs the recorder of the shared fixture with its journal in a data folder of its own, written
// through the spy. The helpers read the journal back from disk, so the tests see what a later run
// of the program would find.
class Journal : public testing::RecorderTest {
protected:
    // Points the recorder's journal at the spy and the data folder. A test that wants another
    // place, or none, assigns `data` again before it prepares a race.
    Journal() { data = {&journalFs, dataDir.Path()}; }

    // The journal's lines without their line ends.
    Lines JournalLines() const {
        // A journal that does not exist reads as no lines at all.
        const std::string text = dataDir.Read(JournalFileName(dir.Path())).value_or("");
        Lines lines;
        std::istringstream in(text);
        // getline splits at the line feed and leaves the carriage return, which is checked and
        // then taken off: a line ended by a line feed alone fails the test.
        for (std::string line; std::getline(in, line);) {
            EXPECT_EQ(line.back(), '\r') << line;
            line.pop_back();
            lines.push_back(line);
        }
        return lines;
    }

    // The lines of the journal's last run, from its empty first line on.
    Lines ThisRun() const {
        const Lines lines = JournalLines();
        // Searches from the end for the last empty line. The base of a reverse iterator lies one
        // past the element it stands for, so std::prev leads back to the empty line itself: of
        // {"", a, "", b} this returns {"", b}. With no empty line the whole journal is one run.
        const auto begun = std::find(lines.rbegin(), lines.rend(), "");
        return begun == lines.rend() ? lines : Lines(std::prev(begun.base()), lines.end());
    }

    void At(int hours, int minutes, int seconds, int millisecond = 0) {
        // The clock counts in nanoseconds, a million to the millisecond. The date is not set here
        // and stays as it is, which the tests' stamps of 2026-12-22 rely on.
        clock.Set(hours, minutes, seconds, millisecond * 1'000'000);
    }

    // Apart from the race folder, so listing its names shows whether anything but the journal was
    // written there.
    testing::TempDir dataDir;
    SpyFileSystem journalFs;
};

// Follows two runs in one journal: a new race with a finish, bib and line corrections, then a
// resume of it. The hook checks the order at each write, and the full text is compared at the end.
TEST_F(Journal, ARaceWithCorrectionsIsJournaledActionByActionOnceItsFilesAreWritten) {
    // Files of an earlier race, so that the new race has something to set aside: the NIEUW line
    // must name both backups.
    dir.Write("start.txt", "9:00:00\r\n");
    dir.Write("finish.txt", "001  0:05:00\r\n");
    int writes = 0;
    journalFs.onWrite = [&](std::string_view text) {
        ++writes;
        // The start-up question's answer comes before the race files change.
        if (text.find(testing::Spaced(journal::action::kProgramStarted)) != std::string_view::npos) return;
        // The file on disk must already show the list on screen when the journal line is written.
        // Written the other way round, a crash in between would leave an action in the journal
        // that the race files do not have.
        EXPECT_EQ(FinishFile(), ListAsFile()) << "journaled before the race files were written: " << text;
    };

    Prepare(StartupChoice::NewRace);
    At(10, 0, 0, 250);
    recorder->StartRace();
    At(10, 12, 7, 500);
    recorder->RecordFinish("245");
    // One millisecond before the next second: the race time is cut off to 0:12:31, while the press
    // keeps its .999.
    At(10, 12, 31, 999);
    recorder->RecordFinish("");
    At(10, 13, 0);
    recorder->SelectPrevious();
    recorder->AttachBib("");
    recorder->AttachBib("17");
    // One answer for each of the three calls below, in order: the first delete is refused, the
    // second and the insert go through.
    display->confirmations = {false, true, true};
    recorder->DeleteLine();  // No: nothing happens, nothing is journaled
    recorder->DeleteLine();
    recorder->InsertPlaceholder();
    At(10, 14, 0);
    Prepare(StartupChoice::Resume);

    const std::string map = "map=" + journal::Quoted(dir.Path());
    const std::string day = "2026-12-22 ";
    // Compared as a whole, so a line too many, such as one for the refused delete, fails too.
    EXPECT_EQ(
        JournalLines(),
        (Lines{
            "",
            day + "10:00:00.000 OPSTART " + map + " antwoord=nieuw",
            day + "10:00:00.000 NIEUW reservekopie=\"start-20261222-100000.txt finish-20261222-100000.txt\"",
            day + "10:00:00.250 START start=10:00:00 druktijd=10:00:00.250 startmoment=2026-12-22T10:00:00+01:00",
            day + "10:12:07.500 AANKOMST regel=1 druktijd=10:12:07.500 wedstrijdtijd=0:12:07 " +
                "borstnr=245 lijn=\"001  0:12:07  245\"",
            day + "10:12:31.999 AANKOMST regel=2 druktijd=10:12:31.999 wedstrijdtijd=0:12:31 " +
                "borstnr= lijn=\"002  0:12:31\"",
            day + "10:13:00.000 BORSTNR_WEG regel=1 borstnr= oud=\"001  0:12:07  245\" " + "nieuw=\"001  0:12:07  \"",
            day + "10:13:00.000 BORSTNR regel=2 borstnr=17 oud=\"002  0:12:31\" " + "nieuw=\"002  0:12:31  17\"",
            day + "10:13:00.000 VERWIJDERD regel=2 lijn=\"002  0:12:31  17\"",
            day + "10:13:00.000 TUSSENGEVOEGD regel=1 lijn=\"001  9:59:59\"",
            "",
            day + "10:14:00.000 OPSTART " + map + " antwoord=verder",
            day + "10:14:00.000 HERVAT start=10:00:00 regels=2 bron=journaal",
            day + "10:14:00.000 GELADEN regel=1 lijn=\"001  9:59:59\"",
            day + "10:14:00.000 GELADEN regel=2 lijn=\"002  0:12:07  \"",
        }));
    // Nine in the first run: OPSTART together with the empty line before it, NIEUW, START, two
    // finishes, two bib changes, a delete and an insert. The resume adds two: its OPSTART, and
    // HERVAT with both GELADEN lines.
    EXPECT_EQ(writes, 11) << "one write per action; a resume's lines in one";
    EXPECT_EQ(recorder->JournalPath(), dataDir.PathOf(JournalFileName(dir.Path())));
    EXPECT_EQ(dataDir.Names(), (Lines{JournalFileName(dir.Path())})) << "nothing else in the data folder";
}

// The program may get to a key some time after it was pressed. The moment of the press has to be
// used then, for the time as well as for the date.
TEST_F(Journal, APressHandledLateIsJournaledAtTheMomentOfThePress) {
    using std::chrono::milliseconds;
    const struct {
        const char* name;
        int handledAt[4];  // h, m, s, ms
        // Taken off the moment of handling: 10:12:40.500 less 1.7 s is 10:12:38.800. In the second
        // case 0:00:00.200 less 0.3 s is 23:59:59.900, so the date goes back to the 21st.
        milliseconds late;
        const char* started;
        const char* finished;
    } cases[] = {
        {"during the day",
         {10, 12, 40, 500},
         milliseconds(1700),
         "START start=10:12:38 druktijd=10:12:38.800 startmoment=2026-12-22T10:12:38+01:00",
         "druktijd=10:12:38.800 wedstrijdtijd=0:00:00"},
        {"just before midnight, handled after it",
         {0, 0, 0, 200},
         milliseconds(300),
         "START start=23:59:59 druktijd=23:59:59.900 startmoment=2026-12-21T23:59:59+01:00",
         "druktijd=23:59:59.900 wedstrijdtijd=0:00:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // New folders for each case, so no start of the case before is found in the text searched
        // below.
        testing::TempDir race, folder;
        testing::FakeDisplay shown;
        RaceRecorder late(shown, clock, clock.Monotonic(), fs, race.Path(), {&journalFs, folder.Path()});
        late.PrepareRace();
        At(c.handledAt[0], c.handledAt[1], c.handledAt[2], c.handledAt[3]);
        // The press is passed on the monotonic clock, and the recorder has to work out the wall
        // clock time that belongs to it.
        late.StartRace(clock.MonotonicNow() - c.late);
        // The same press moment as the start, so the race time must be zero, however late the call
        // comes.
        late.RecordFinish("", clock.MonotonicNow() - c.late);
        const std::string text = folder.Read(JournalFileName(race.Path())).value_or("");
        EXPECT_NE(text.find(c.started), std::string::npos) << text;
        EXPECT_NE(text.find(c.finished), std::string::npos) << text;
    }
}

// A resume's record is written once the window is on screen; an action the
// operator is quicker with writes it first, as the list was loaded, and
// keeps the moment of its own press.
TEST_F(Journal, AResumeIsJournaledOnceShownAndBeforeAnyAction) {
    const std::string map = "map=" + journal::Quoted(dir.Path());
    const std::string at = "2026-12-22 10:20:00.";
    const struct {
        const char* name;
        // What the operator does before the display reports that it has been shown; nullptr for a
        // display that simply shows.
        std::function<void(RaceRecorder&)> action;
        std::string journaled;  // the action's line; empty: none
        const char* written;    // the millisecond the resume's record is written at
    } cases[] = {
        {"the window shows", nullptr, "", "250"},
        {"a finish pressed before the record was written",
         [this](RaceRecorder& r) {
             // The press is kept at .250 and handled at .300. The finish line then has .300 as its
             // stamp and .250 as its druktijd, and the resume's record is written at .300 as well.
             const MonotonicTime pressed = clock.MonotonicNow();
             At(10, 20, 0, 300);
             r.RecordFinish("31", pressed);
         },
         at + "300 AANKOMST regel=3 druktijd=10:20:00.250 wedstrijdtijd=0:20:00 borstnr=31 "
              "lijn=\"003  0:20:00  31\"",
         "300"},
        {"a bib", [](RaceRecorder& r) { r.AttachBib("7"); },
         at + "250 BORSTNR regel=2 borstnr=7 oud=\"002  0:12:31\" nieuw=\"002  0:12:31  7\"", "250"},
        {"a line deleted", [](RaceRecorder& r) { r.DeleteLine(); }, at + "250 VERWIJDERD regel=2 lijn=\"002  0:12:31\"",
         "250"},
        {"a line inserted", [](RaceRecorder& r) { r.InsertPlaceholder(); },
         at + "250 TUSSENGEVOEGD regel=2 lijn=\"002  9:59:59\"", "250"},
        {"the keyboard taken by another program", [](RaceRecorder& r) { r.WindowDeactivated(); },
         at + "250 VENSTER_INACTIEF wedstrijdtijd=0:20:00", "250"},
    };
    const std::string started = at + "250 OPSTART " + map + " antwoord=verder";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Written again for each case, since the action before may have changed the list. The
        // journal does run on from case to case; ThisRun picks out the last run, and with no START
        // in it the source stays startbestand.
        dir.Write("start.txt", "10:00:00\r\n");
        dir.Write("finish.txt", "001  0:12:07  245\r\n002  0:12:31\r\n");
        NewRecorder();
        // The display keeps the callback instead of running it, which leaves room for an action
        // between PrepareRace and the moment the window is shown.
        display->holdAfterShown = true;
        display->startupChoices.push_back(StartupChoice::Resume);
        At(10, 20, 0, 250);
        recorder->PrepareRace();
        // Up to here the answer to the start-up question is the whole of the run; HERVAT and the
        // loaded lines are still to come.
        EXPECT_EQ(ThisRun(), (Lines{"", started}));

        if (c.action) c.action(*recorder);
        ASSERT_TRUE(display->afterShown);
        // Where an action came first, the record has been written already. Running the callback
        // must not write it a second time, which the comparison of the whole run below would show.
        display->afterShown();
        std::string stamp = at;
        stamp += c.written;
        Lines expected{"", started, stamp + " HERVAT start=10:00:00 regels=2 bron=startbestand",
                       stamp + " GELADEN regel=1 lijn=\"001  0:12:07  245\"",
                       stamp + " GELADEN regel=2 lijn=\"002  0:12:31\""};
        if (!c.journaled.empty()) expected.push_back(c.journaled);
        EXPECT_EQ(ThisRun(), expected);
        EXPECT_EQ(FinishFile(), ListAsFile());
    }
}

// Presses while another program has the keyboard never reach this one: the
// journal tells from when to when, in race time, once the race runs.
TEST_F(Journal, TheKeyboardLostAndBackIsJournaledWithTheRaceTimeDuringTheRace) {
    Prepare(StartupChoice::NewRace);
    // These two calls must leave no trace; the count of seven lines below would be off if they
    // did.
    recorder->WindowDeactivated();  // before the start: no finish can be missed
    recorder->WindowActivated();
    At(10, 0, 0);
    recorder->StartRace();
    At(10, 12, 40, 318);
    recorder->WindowDeactivated();
    At(10, 13, 2, 5);
    recorder->WindowActivated();
    recorder->RecordFinish("");

    const std::string day = "2026-12-22 ";
    const Lines run = ThisRun();
    // The empty line, OPSTART, NIEUW, START, the two window lines and the finish. An assertion,
    // because the indexes below need the lines to be there.
    ASSERT_EQ(run.size(), 7U) << ::testing::PrintToString(run);
    EXPECT_EQ(run[3],
              day + "10:00:00.000 START start=10:00:00 druktijd=10:00:00.000 startmoment=2026-12-22T10:00:00+01:00");
    EXPECT_EQ(run[4], day + "10:12:40.318 VENSTER_INACTIEF wedstrijdtijd=0:12:40");
    EXPECT_EQ(run[5], day + "10:13:02.005 VENSTER_ACTIEF wedstrijdtijd=0:13:02");
    // A search with rfind from position 0 finds the text only at the very start of the line. The
    // rest of the line is left to other tests.
    EXPECT_EQ(run[6].rfind(day + "10:13:02.005 AANKOMST regel=1 ", 0), 0U) << run[6];
    EXPECT_EQ(FinishFile(), "001  0:13:02\r\n") << "nothing else changes";
}

TEST_F(Journal, NoDataFolderMeansNoJournal) {
    // Neither a file system nor a folder: the recorder has to run the race without either, and
    // report an empty journal path.
    data = {};
    RaceWithFinishes({{727, "245"}});
    EXPECT_EQ(recorder->JournalPath(), "");
    EXPECT_EQ(dataDir.Names(), Lines{});
}

TEST_F(Journal, TheJournalIsFoundInAMissingDataFolderAndGoesOnInAnExistingOne) {
    // Two levels that do not exist yet, so the first run has to create both, and the resume has to
    // cope with finding them there.
    const std::string nested = JoinPath(JoinPath(dataDir.Path(), "share"), "tavrel");
    data = {&journalFs, nested};
    RaceWithFinishes({{727, ""}});
    Prepare(StartupChoice::Resume);
    std::string text;
    ASSERT_FALSE(SystemFileSystem().ReadFile(JoinPath(nested, JournalFileName(dir.Path())), text));
    // The first and the last place coincide, so the finish is not journaled again by the resume,
    // which lists it as GELADEN. That the second run could read on in the same journal shows in
    // its HERVAT line.
    EXPECT_EQ(text.find("AANKOMST"), text.rfind("AANKOMST")) << text;
    EXPECT_NE(text.find("HERVAT start=10:00:00 regels=1"), std::string::npos) << text;
}

// The data folder's file system fails one chosen call; the race files are
// written as usual.
TEST_F(Journal, AJournalThatCannotBeWrittenNeverStopsTheRace) {
    // The third write is that of START, after OPSTART and NIEUW. The count for opening and closing
    // is the same, so these cases need the journal to be opened and closed again for later
    // entries.
    const struct {
        const char* name;
        Op op;
        int nth;
        // Lets the failing write leave part of its bytes behind, so that the journal ends in the
        // middle of a line.
        bool partial;
    } cases[] = {
        {"the data folder cannot be created", Op::MakeDirectory, 1, false},
        {"the journal cannot be opened", Op::Open, 3, false},
        {"a write fails", Op::Write, 3, false},
        {"a write fails part-way", Op::Write, 3, true},
        {"a close fails", Op::Close, 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir race, folder;
        FaultyFileSystem journalFaults;
        // Just the chosen call fails, and the calls after it succeed. That is what lets the
        // journal pick up again and note the gap.
        journalFaults.FailOn(c.op, c.nth, std::errc::no_space_on_device, c.partial);
        testing::FakeDisplay shown;
        // The race files go through the fixture's own file system, the journal through the one
        // that fails, so an error can come from the journal alone.
        testing::TestRecorder recorder(shown, clock, clock.Monotonic(), fs, race.Path(),
                                       {&journalFaults, folder.Path()});
        At(10, 0, 0);
        ::testing::internal::CaptureStderr();
        recorder.PrepareRace();
        recorder.StartRace();
        At(10, 12, 7);
        recorder.RecordFinish("245");
        At(10, 12, 31);
        recorder.RecordFinish("");
        const std::string errors = ::testing::internal::GetCapturedStderr();

        // Both finishes are in the race file, the one right after the failure included.
        EXPECT_EQ(race.Read("finish.txt"), "001  0:12:07  245\r\n002  0:12:31\r\n");
        // One message for the failure, not one for each later action.
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        EXPECT_NE(errors.find("journaal " + recorder.JournalPath()), std::string::npos) << errors;
        EXPECT_EQ(errors.find("mislukt"), std::string::npos) << "the word that marks an ending failure";

        // One line missed, then noted at the start of a line of its own, even
        // after a write that left half a line.
        const std::string text = folder.Read(JournalFileName(race.Path())).value_or("");
        // A failed close counts as a missed line too, although its text may have reached the file:
        // the recorder cannot tell.
        const std::size_t noted = text.find("ONDERBROKEN gemist=1\r\n");
        ASSERT_NE(noted, std::string::npos) << text;
        // Without a line end before it rfind gives npos, and adding 1 wraps to 0, the start of the
        // text.
        const std::size_t lineStart = text.rfind('\n', noted) + 1;
        // Between the line start and the note stands a stamp of 24 characters and nothing else.
        // Had the note been put straight after half a line, that remainder would make the piece
        // longer.
        EXPECT_EQ(text.substr(lineStart, noted - lineStart).size(), std::string("2026-12-22 10:00:00.000 ").size())
            << text;
        EXPECT_NE(text.find("\r\n2026-12-22 10:12:31.000 AANKOMST regel=2 "), std::string::npos) << text;
    }
}

// The journal's record of a resume of `lines` at 10:14:00 of a race started
// at 10:00:00, each line needing no escape.
std::string ResumeJournaled(const Lines& lines) {
    std::string text = "2026-12-22 10:14:00.000 HERVAT start=10:00:00 regels=" + std::to_string(lines.size()) +
                       " bron=startbestand\r\n";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        text += "2026-12-22 10:14:00.000 GELADEN regel=" + std::to_string(i + 1) + " lijn=\"" + lines[i] + "\"\r\n";
    }
    return text;
}

TEST_F(Journal, ALongResumeIsJournaledWholeInBoundedPieces) {
    constexpr int kLines = 30000;
    Lines lines;
    std::string file;
    for (int n = 1; n <= kLines; ++n) {
        // Even lines get a bib, odd ones have none, so both forms pass through the pieces. The
        // remainder keeps the times under an hour.
        lines.push_back(ComposeFinishLine(n, n % 3600) + (n % 2 == 0 ? "  " + std::to_string(n) : ""));
        file += lines.back() + "\r\n";
    }
    dir.Write("start.txt", "10:00:00\r\n");
    dir.Write("finish.txt", file);
    std::vector<std::size_t> writes;
    journalFs.onWrite = [&](std::string_view text) { writes.push_back(text.size()); };
    At(10, 14, 0);
    Prepare(StartupChoice::Resume);

    const std::string text = dataDir.Read(JournalFileName(dir.Path())).value_or("");
    const std::string resumed = ResumeJournaled(lines);
    // Byte for byte, so a line lost, doubled or split where one piece ends and the next begins is
    // noticed. EXPECT would print some 2 MB twice; this message stays short, and the checks below
    // make no sense without it.
    ASSERT_TRUE(text.ends_with(resumed)) << "the resume's lines";
    // What comes before the record is exactly the first write, so nothing else was written between
    // OPSTART and HERVAT.
    EXPECT_EQ(text.size() - resumed.size(), writes.front()) << "right after OPSTART";
    // At about 70 bytes a line the record is some 2 MB, far more than a single piece may hold.
    ASSERT_GT(writes.size(), 3U);
    // Starts at 1, as write 0 is OPSTART. The upper limit of 128 KiB keeps the memory for a piece
    // bounded, however long the list is.
    for (std::size_t i = 1; i < writes.size(); ++i) EXPECT_LT(writes[i], 128U * 1024) << "piece " << i;
}

TEST_F(Journal, AResumeCutShortByAFailedWriteCountsAllItsLinesAsMissed) {
    // Some 70 bytes for each loaded line makes about 350 kB, enough for more than one piece of
    // under 128 KiB: the third write, which is made to fail, has to belong to the resume.
    constexpr int kLines = 5000;
    std::string file;
    for (int n = 1; n <= kLines; ++n) file += ComposeFinishLine(n, n) + "  " + std::to_string(n) + "\r\n";
    testing::TempDir race, folder;
    race.Write("start.txt", "10:00:00\r\n");
    race.Write("finish.txt", file);
    FaultyFileSystem journalFaults;
    journalFaults.FailOn(Op::Write, 3, std::errc::no_space_on_device, true);  // OPSTART, a first piece, this one
    testing::FakeDisplay shown;
    shown.startupChoices.push_back(StartupChoice::Resume);
    RaceRecorder recorder(shown, clock, clock.Monotonic(), fs, race.Path(), {&journalFaults, folder.Path()});
    At(10, 14, 0);
    ::testing::internal::CaptureStderr();
    recorder.PrepareRace();
    At(10, 14, 5);
    // The next action after the failure; the gap is noted before it, with the stamp of this
    // moment.
    recorder.RecordFinish("");
    const std::string errors = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    const std::string text = folder.Read(JournalFileName(race.Path())).value_or("");
    // The 5000 loaded lines and HERVAT make 5001. Lines of the first piece did reach the file, but
    // they are counted as well, so the number is an upper bound on what is missing.
    EXPECT_NE(text.find("\r\n2026-12-22 10:14:05.000 ONDERBROKEN gemist=" + std::to_string(kLines + 1) + "\r\n"),
              std::string::npos)
        << "HERVAT and every GELADEN line may be missing";
    // Numbered after the 5000 loaded lines: the failed record has not touched the list itself.
    EXPECT_NE(text.find("\r\n2026-12-22 10:14:05.000 AANKOMST regel=5001 "), std::string::npos);
}

// A race of full length, kept in memory so that 30000 appends stay quick. It checks that what is
// written stays put and that the size grows by one line for each finish.
TEST_F(Journal, GrowsByOneLinePerFinishOverA30000LineRace) {
    constexpr int kFinishes = 30000;
    testing::MemoryFileSystem memory;
    testing::FakeDisplay shown;
    RaceRecorder long_race(shown, clock, clock.Monotonic(), memory, "/race", {&memory, "/data/tavrel"});
    const std::string path = JoinPath("/data/tavrel", JournalFileName("/race"));
    At(8, 0, 0);
    long_race.PrepareRace();
    long_race.StartRace();
    std::string before;
    for (int n = 1; n <= kFinishes; ++n) {
        // Ten finishes a second: number n comes n / 10 seconds after the start, the remainder in
        // steps of 100 ms. The seconds run on past 59, up to 3000 for the last finish, which is
        // 08:50:00.
        At(8, 0, n / 10, n % 10 * 100);
        long_race.RecordFinish(n % 3 == 0 ? std::to_string(n) : "");
        // Comparing at each finish would copy the whole text 30000 times; six checks are enough,
        // as each covers all that was there at the one before.
        if (n % 5000 == 0) {
            const std::string& now = memory.files.at(path);
            ASSERT_EQ(now.compare(0, before.size(), before), 0) << "only ever appended to, at " << n;
            before = now;
        }
    }
    const std::string& text = memory.files.at(path);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4 + kFinishes);  // "", OPSTART, NIEUW, START
    EXPECT_NE(text.find("AANKOMST regel=30000 druktijd=08:50:00.000 wedstrijdtijd=0:50:00 borstnr=30000 "
                        "lijn=\"30000  0:50:00  30000\"\r\n"),
              std::string::npos);
    // 29999 is 2999.9 s after the start and not divisible by three, so it shows a race time cut
    // off to 0:49:59 and an empty bib.
    EXPECT_NE(text.find("AANKOMST regel=29999 druktijd=08:49:59.900 wedstrijdtijd=0:49:59 borstnr= "
                        "lijn=\"29999  0:49:59\"\r\n"),
              std::string::npos);
    EXPECT_EQ(text.find("ONDERBROKEN"), std::string::npos);
}

// A journal as a run of the program leaves it, for the race folder "@MAP@"
// stands for: started at 2:59:55 summer time on 25 October 2026, with one
// finish.
constexpr const char* kStartedInSummerTime =
    "\r\n"
    "2026-10-25 02:59:50.000 OPSTART map=@MAP@ antwoord=nieuw\r\n"
    "2026-10-25 02:59:50.000 NIEUW\r\n"
    "2026-10-25 02:59:55.100 START start=2:59:55 druktijd=02:59:55.100 startmoment=2026-10-25T02:59:55+02:00\r\n"
    "2026-10-25 03:00:03.100 AANKOMST regel=1 druktijd=03:00:03.100 wedstrijdtijd=0:00:08 borstnr= "
    "lijn=\"001  0:00:08\"\r\n";

// Puts the quoted folder in the place of each @MAP@. The search goes on behind the text just put
// in, so a folder whose own name held the mark would not be replaced again and again.
std::string WithFolder(std::string text, const std::string& folder) {
    const std::string map = journal::Quoted(folder);
    for (std::size_t at = text.find("@MAP@"); at != std::string::npos; at = text.find("@MAP@", at + map.size()))
        text.replace(at, 5, map);
    return text;
}

// The race time after a resume, taken from the journal's start where it
// records the start file's start and no new race since, else from the start
// file's time of day: the next finish line shows it.
TEST_F(Journal, AResumeTakesTheStartsMomentFromTheJournalWhereItRecordsTheStartFilesStart) {
    // Offsets from UTC in seconds. The first case turns on them: 2:59:55 at +02:00 is 0:59:55 UTC
    // and 2:00:06 at +01:00 is 1:00:06 UTC, which makes 11 s of race. By time of day alone the
    // clock is before the start, and the race time stays at zero.
    constexpr int kSummer = 7200, kWinter = 3600;
    const std::string summerStart = kStartedInSummerTime;
    // A mark and not a journal text: the loop below makes a folder in the journal's place for it.
    static const std::string kUnreadable = "<a folder>";
    const struct {
        const char* name;
        std::optional<std::string> journal;  // nothing: none
        const char* startFile;
        const char* finishFile;
        LocalTime now;
        // The line number goes on from the finish file, and the time is the race time at `now`.
        // When summer time begins, the journal gives 0:00:11 and the time of day 1:00:11, an hour
        // too much.
        const char* nextLine;
        // The bron= field that HERVAT must have; nullptr where the journal cannot be read and so
        // cannot be checked.
        const char* source;
    } cases[] = {
        {"summer time ended",
         summerStart,
         "2:59:55\r\n",
         "001  0:00:08\r\n",
         {2026, 10, 25, 2 * 3600 + 6, 0, kWinter},
         "002  0:00:11",
         "journaal"},
        {"summer time ended, no journal",
         std::nullopt,
         "2:59:55\r\n",
         "001  0:00:08\r\n",
         {2026, 10, 25, 2 * 3600 + 6, 0, kWinter},
         "002  0:00:00",
         "startbestand"},
        {"summer time ended, the journal unreadable",
         kUnreadable,
         "2:59:55\r\n",
         "001  0:00:08\r\n",
         {2026, 10, 25, 2 * 3600 + 6, 0, kWinter},
         "002  0:00:00",
         nullptr},
        {"summer time ended, the start file edited since",
         summerStart,
         "2:59:56\r\n",
         "001  0:00:08\r\n",
         {2026, 10, 25, 2 * 3600 + 6, 0, kWinter},
         "002  0:00:00",
         "startbestand"},
        {"summer time ended, a new race begun since",
         summerStart + "2026-10-25 03:00:04.000 NIEUW\r\n",
         "2:59:55\r\n",
         "001  0:00:08\r\n",
         {2026, 10, 25, 2 * 3600 + 6, 0, kWinter},
         "002  0:00:00",
         "startbestand"},
        {"summer time ended, the journal of another folder",
         "\r\n2026-10-25 02:59:50.000 OPSTART map=\"/elders\" antwoord=nieuw\r\n" +
             summerStart.substr(summerStart.find("2026-10-25 02:59:50.000 NIEUW")),
         "2:59:55\r\n",
         "001  0:00:08\r\n",
         {2026, 10, 25, 2 * 3600 + 6, 0, kWinter},
         "002  0:00:00",
         "startbestand"},
        {"summer time ended, a journal of before the start's moment was kept",
         "\r\n2026-10-25 02:59:50.000 OPSTART map=@MAP@ antwoord=nieuw\r\n"
         "2026-10-25 02:59:55.100 START start=2:59:55 druktijd=02:59:55.100\r\n",
         "2:59:55\r\n",
         "001  0:00:08\r\n",
         {2026, 10, 25, 2 * 3600 + 6, 0, kWinter},
         "002  0:00:00",
         "startbestand"},
        {"summer time ended, resumed and crashed again",
         summerStart + "\r\n2026-10-25 02:00:04.000 OPSTART map=@MAP@ antwoord=verder\r\n"
                       "2026-10-25 02:00:04.000 HERVAT start=2:59:55 regels=1 bron=journaal\r\n"
                       "2026-10-25 02:00:04.000 GELADEN regel=1 lijn=\"001  0:00:08\"\r\n",
         "2:59:55\r\n",
         "001  0:00:08\r\n",
         {2026, 10, 25, 2 * 3600 + 6, 0, kWinter},
         "002  0:00:11",
         "journaal"},
        {"summer time began",
         "\r\n2027-03-28 01:59:50.000 OPSTART map=@MAP@ antwoord=nieuw\r\n"
         "2027-03-28 01:59:55.000 START start=1:59:55 druktijd=01:59:55.000 startmoment=2027-03-28T01:59:55+01:00\r\n",
         "1:59:55\r\n",
         "001  0:00:08\r\n",
         {2027, 3, 28, 3 * 3600 + 6, 0, kSummer},
         "002  0:00:11",
         "journaal"},
        {"summer time began, no journal",
         std::nullopt,
         "1:59:55\r\n",
         "001  0:00:08\r\n",
         {2027, 3, 28, 3 * 3600 + 6, 0, kSummer},
         "002  1:00:11",
         "startbestand"},
        {"a clock 10 s behind the start",
         "\r\n2026-12-22 09:59:00.000 OPSTART map=@MAP@ antwoord=nieuw\r\n"
         "2026-12-22 10:00:00.500 START start=10:00:00 druktijd=10:00:00.500 startmoment=2026-12-22T10:00:00+01:00\r\n",
         "10:00:00\r\n",
         "001  0:00:50\r\n002  0:01:10\r\n",
         {2026, 12, 22, 10 * 3600 - 10, 0, kWinter},
         "003  0:00:00",
         "journaal"},
        {"a clock 10 s behind the start, no journal",
         std::nullopt,
         "10:00:00\r\n",
         "001  0:00:50\r\n002  0:01:10\r\n",
         {2026, 12, 22, 10 * 3600 - 10, 0, kWinter},
         "003  0:00:00",
         "startbestand"},
        {"past a day",
         "\r\n2026-12-21 09:59:00.000 OPSTART map=@MAP@ antwoord=nieuw\r\n"
         "2026-12-21 10:00:00.500 START start=10:00:00 druktijd=10:00:00.500 startmoment=2026-12-21T10:00:00+01:00\r\n",
         "10:00:00\r\n",
         "001  0:30:00\r\n002  26:10:00\r\n",
         {2026, 12, 22, 12 * 3600 + 20 * 60, 0, kWinter},
         "003  26:20:00",
         "journaal"},
        {"past a day, no journal",
         std::nullopt,
         "10:00:00\r\n",
         "001  0:30:00\r\n002  26:10:00\r\n",
         {2026, 12, 22, 12 * 3600 + 20 * 60, 0, kWinter},
         "003  26:20:00",
         "startbestand"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir race, folder;
        const std::string journalName = JournalFileName(race.Path());
        // An optional without a value differs from any string, so the cases without a journal fall
        // through both branches.
        if (c.journal == kUnreadable) {
            ASSERT_EQ(SystemFileSystem().MakeDirectory(folder.PathOf(journalName)), std::error_code());
        } else if (c.journal) {
            folder.Write(journalName, WithFolder(*c.journal, race.Path()));
        }
        race.Write("start.txt", c.startFile);
        race.Write("finish.txt", c.finishFile);
        // Sets date and offset along with the time of day, which At cannot do.
        clock.now = c.now;
        testing::FakeDisplay shown;
        shown.startupChoices.push_back(StartupChoice::Resume);
        RaceRecorder resumed(shown, clock, clock.Monotonic(), fs, race.Path(), {&journalFs, folder.Path()});
        resumed.PrepareRace();
        // A resume that did not take would leave no running race, and the finish below would say
        // nothing about the start.
        ASSERT_EQ(shown.phase, Phase::Running);
        resumed.RecordFinish("");
        const std::string finish = race.Read("finish.txt").value_or("");
        // The lines that were there stay byte for byte, and one is added. For the race past a day
        // without a journal, the earlier 26:10:00 is what tells 26:20:00 from 2:20:00.
        EXPECT_EQ(finish, std::string(c.finishFile) + c.nextLine + "\r\n");
        if (c.source) {
            const std::string text = folder.Read(journalName).value_or("");
            EXPECT_NE(text.find(std::string(" bron=") + c.source + "\r\n"), std::string::npos) << text;
        }
    }
}

// A race the program started and then resumed after a crash, across a change
// of the wall clock during the break: the start it journaled gives the race
// time.
TEST_F(Journal, ARaceResumedAcrossAChangeOfTheWallClockCountsOnFromTheStartItJournaled) {
    using namespace std::chrono_literals;
    // Unlike the table above, the journal here is written by the recorder itself, so writing the
    // start's moment and reading it back are tried together.
    const struct {
        const char* name;
        LocalTime start;
        // Moves the time shown along with the offset, so the time that has really passed stays 8 s
        // and 3 s: the second finish is at 0:00:11.
        std::chrono::seconds offsetChange;  // daylight saving time
        // Changes the clock under the same offset, which no journal can make up for: 10:00:00 plus
        // 8 s, less 60 s, plus 3 s is 9:59:11, before the start, so the race time is held at
        // 0:00:00.
        std::chrono::seconds step;          // the wall clock set
        const char* finishFile;             // after a finish before the break and one after it
    } cases[] = {
        {"summer time ends",
         {2026, 10, 25, 2 * 3600 + 59 * 60 + 55, 0, 7200},
         -1h,
         0s,
         "001  0:00:08\r\n002  0:00:11\r\n"},
        {"summer time begins", {2027, 3, 28, 3600 + 59 * 60 + 55, 0, 3600}, 1h, 0s, "001  0:00:08\r\n002  0:00:11\r\n"},
        {"the clock set back a minute",
         {2026, 12, 22, 10 * 3600, 0, 3600},
         0s,
         -60s,
         "001  0:00:08\r\n002  0:00:00\r\n"},
        {"midnight and the end of summer time",
         {2026, 10, 24, 23 * 3600 + 59 * 60 + 55, 0, 7200},
         -1h,
         0s,
         "001  0:00:08\r\n002  0:00:11\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clock.now = c.start;
        // The folders are shared by the cases, so the journal also holds the starts of the cases
        // before. The last one has to be taken.
        Prepare(StartupChoice::NewRace);
        recorder->StartRace();
        clock.Pass(8s);
        recorder->RecordFinish("");
        // The program ends without a word; the wall clock changes.
        clock.ChangeOffset(c.offsetChange);
        clock.Step(c.step);
        clock.Pass(3s);
        // Prepares the race again in the same folder without ending the first run in any way, as
        // after a crash.
        Prepare(StartupChoice::Resume);
        recorder->RecordFinish("");
        EXPECT_EQ(FinishFile(), c.finishFile);
        const Lines run = ThisRun();
        ASSERT_GE(run.size(), 3U);
        // Behind the empty line and OPSTART comes HERVAT. Its source shows that the time came from
        // the journal and did not merely happen to agree with the start file.
        EXPECT_TRUE(run[2].ends_with(" regels=1 bron=journaal")) << run[2];
    }
}

}  // namespace
}  // namespace tavrel
