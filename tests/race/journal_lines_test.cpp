/*
 * Checks the text of the race journal without a recorder or a file: builders are called with fixed
 * values and their output is compared with literal text. The tests go from the bare entry to the
 * stamped line, the quoted value and the moment that a START line carries. The last one goes the
 * other way and finds a start again in several lines of journal text, which is what a resume needs
 * to count the race time on. The cases stand mainly in tables, and the text traced or streamed
 * with a case tells which one failed.
 */
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <regex>

#include "race/journal_lines.h"
#include "race/journal_reader.h"

namespace tavrel {
namespace {

// One nanosecond short of 302 ms: the expected texts say .301, so a builder that rounds instead of
// cutting off fails here. The UTC offset is left out and counts as zero, hence the +00:00 in the
// START entries below.
const LocalTime kPressed{2026, 12, 22, 10 * 3600 + 12 * 60 + 40, 301'999'999};

// Entries are given here without stamp or line end. Times go in as seconds since midnight or since
// the start: 760 is 12 * 60 + 40 and comes out as 0:12:40. The START cases show how the start's
// moment is put together: the time of day is that of the start, 10:00:00, while date and offset
// come from the press at 10:12:40.
TEST(JournalLines, EveryActionWithWhatRedoesIt) {
    const struct {
        const char* action;
        // Built while the table is filled, so a builder that throws ends the test before the first
        // comparison.
        std::string entry;
        // A C string is enough even for the torn line with its seven NUL bytes, since the entry
        // holds each of them as the four characters \x00.
        const char* expected;
    } cases[] = {
        {"program start, a new race", journal::ProgramStarted("/home/op/wedstrijd Gent", "nieuw"),
         R"(OPSTART map="/home/op/wedstrijd Gent" antwoord=nieuw)"},
        {"program start, going on", journal::ProgramStarted("C:\\Tavrel", "verder"),
         R"(OPSTART map="C:\\Tavrel" antwoord=verder)"},
        {"new race, nothing to keep", journal::NewRace({}), "NIEUW"},
        {"new race with the old files kept",
         journal::NewRace({"start-20261222-093000.txt", "finish-20261222-093000.txt"}),
         R"(NIEUW reservekopie="start-20261222-093000.txt finish-20261222-093000.txt")"},
        {"resume of a started race", journal::Resumed(9 * 3600 + 30 * 60, 2), "HERVAT start=9:30:00 regels=2"},
        {"resume before the start", journal::Resumed(std::nullopt, 0), "HERVAT start=geen regels=0"},
        {"resume of a race past a day", journal::Resumed(9 * 3600, 6, 2), "HERVAT start=9:00:00 dagen=2 regels=6"},
        {"resume with the start's moment from the journal", journal::Resumed(9 * 3600, 6, 1, journal::kFromJournal),
         "HERVAT start=9:00:00 dagen=1 regels=6 bron=journaal"},
        {"resume with the start file's time of day", journal::Resumed(9 * 3600, 6, 0, journal::kFromStartFile),
         "HERVAT start=9:00:00 regels=6 bron=startbestand"},
        {"a torn last line set aside", journal::SetAside(std::string(7, '\0') + "10:01"),
         R"(AFGEBROKEN_REGEL lijn="\x00\x00\x00\x00\x00\x00\x0010:01")"},
        {"a last line without its line end", journal::Unconfirmed(7, "007  0:31:02  1"),
         R"(ONBEVESTIGD regel=7 lijn="007  0:31:02  1")"},
        {"a last line without its line end, its bib left off",
         journal::Unconfirmed(7, "007  0:31:02", "007  0:31:02  1"),
         R"(ONBEVESTIGD regel=7 lijn="007  0:31:02" gevonden="007  0:31:02  1")"},
        {"a whole last line kept to the line format",
         journal::LastLineKept(3, "003  0:07:00  24\xC3\xA9", "003  0:07:00  24 "),
         "AANGEPASTE_REGEL regel=3 lijn=\"003  0:07:00  24\xC3\xA9\" nieuw=\"003  0:07:00  24 \""},
        {"a line loaded", journal::Loaded(2, "002  0:12:31  "), R"(GELADEN regel=2 lijn="002  0:12:31  ")"},
        {"start", journal::Started(10 * 3600, kPressed, ""),
         "START start=10:00:00 druktijd=10:12:40.301 startmoment=2026-12-22T10:00:00+00:00"},
        {"start with the old list set aside", journal::Started(10 * 3600, kPressed, "finish-20261222-100000.txt"),
         R"(START start=10:00:00 druktijd=10:12:40.301 startmoment=2026-12-22T10:00:00+00:00 )"
         R"(reservekopie="finish-20261222-100000.txt")"},
        {"finish with a bib", journal::Finished(3, kPressed, 760, "17", "003  0:12:40  17"),
         R"(AANKOMST regel=3 druktijd=10:12:40.301 wedstrijdtijd=0:12:40 borstnr=17 lijn="003  0:12:40  17")"},
        {"finish without a bib", journal::Finished(1000, kPressed, 36000, "", "1000  10:00:00"),
         R"(AANKOMST regel=1000 druktijd=10:12:40.301 wedstrijdtijd=10:00:00 borstnr= lijn="1000  10:00:00")"},
        {"bib attached", journal::BibChanged(2, "17", "002  0:12:31", "002  0:12:31  17"),
         R"(BORSTNR regel=2 borstnr=17 oud="002  0:12:31" nieuw="002  0:12:31  17")"},
        {"bib removed", journal::BibChanged(2, "", "002  0:12:31  17", "002  0:12:31  "),
         R"(BORSTNR_WEG regel=2 borstnr= oud="002  0:12:31  17" nieuw="002  0:12:31  ")"},
        {"line deleted", journal::Deleted(2, "002  0:12:31  17"), R"(VERWIJDERD regel=2 lijn="002  0:12:31  17")"},
        {"placeholder inserted", journal::Inserted(2, "002  9:59:59"), R"(TUSSENGEVOEGD regel=2 lijn="002  9:59:59")"},
        {"failure", journal::Failed("Schrijven van /r/finish.txt is mislukt: No space left on device"),
         R"(FOUT melding="Schrijven van /r/finish.txt is mislukt: No space left on device")"},
        {"emergency copy", journal::EmergencyCopy("/d/noodkopie-r-1a2b3c4d-20261222-101240"),
         R"(NOODKOPIE map="/d/noodkopie-r-1a2b3c4d-20261222-101240")"},
        {"emergency copy failed", journal::EmergencyCopyFailed("Aanmaken van /d is mislukt: Read-only file system"),
         R"(NOODKOPIE_MISLUKT melding="Aanmaken van /d is mislukt: Read-only file system")"},
        {"keyboard taken by another program", journal::WindowInactive(760), "VENSTER_INACTIEF wedstrijdtijd=0:12:40"},
        {"keyboard back", journal::WindowActive(36000), "VENSTER_ACTIEF wedstrijdtijd=10:00:00"},
        {"kept awake", journal::KeptAwake("org.gnome.SessionManager"), R"(WAKKER via="org.gnome.SessionManager")"},
        {"nothing keeps it awake", journal::SleepNotPrevented("org.freedesktop.ScreenSaver: \"nee\""),
         R"(SLAAPSTAND_MOGELIJK reden="org.freedesktop.ScreenSaver: \"nee\"")"},
        {"on battery", journal::PowerOnBattery(85), "STROOM bron=batterij lading=85"},
        {"on the charger", journal::PowerOnMains(), "STROOM bron=net"},
        {"the source unknown", journal::PowerUnknown(), "STROOM bron=onbekend"},
        {"the battery lower", journal::BatteryLow(8), "BATTERIJ_LAAG lading=8"},
        {"about to sleep", journal::SleepComing(2470), "SLAAP wedstrijdtijd=0:41:10"},
        {"slept", journal::Slept(2470, 3972), "GESLAAPT van=0:41:10 tot=1:06:12"},
        {"lines missed", journal::Interrupted(3), "ONDERBROKEN gemist=3"},
    };
    // The whole text has to match, so the order of the fields, a value left empty (borstnr=) and
    // the trailing spaces inside a quoted line are fixed as well. A field that is left out, such
    // as dagen for zero days, must leave no gap.
    for (const auto& c : cases) EXPECT_EQ(c.entry, c.expected) << c.action;
}

TEST(JournalLines, AStampedLineIsOneLineAScriptCanSplit) {
    // An entry with both bare and quoted values, the quoted one with double spaces in it: a script
    // that splits at spaces has to heed the quotes.
    const std::string line = journal::Stamped(kPressed, journal::Finished(3, kPressed, 760, "17", "003  0:12:40  17"));
    EXPECT_EQ(line,
              "2026-12-22 10:12:40.301 AANKOMST regel=3 druktijd=10:12:40.301 wedstrijdtijd=0:12:40 borstnr=17 "
              "lijn=\"003  0:12:40  17\"\r\n");
    // date, time, action, then name=value fields, a value quoted when it may hold spaces
    const std::regex form(
        R"re(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} [A-Z_]+( [a-z]+=("([^"\\]|\\.)*"|[^ "]*))*\r\n)re");
    // regex_match has to cover the text from end to end, so anything before the date or after the
    // closing line end fails. A bare value may be empty but holds no space or quote.
    EXPECT_TRUE(std::regex_match(line, form)) << line;

    // Month, day, hour, minute and second have one digit each, and 6'000'000 ns is 6 ms: the stamp
    // must fill up with zeros to 01-02 03:04:05.006, or the columns would shift.
    const LocalTime early{2027, 1, 2, 3 * 3600 + 4 * 60 + 5, 6'000'000};
    EXPECT_EQ(journal::Stamped(early, "NIEUW"), "2027-01-02 03:04:05.006 NIEUW\r\n");
}

// A long resume's lines are put together in place: byte for byte the lines
// that Stamped and Loaded give, however odd the line.
TEST(JournalLines, ALoadedLineAppendedInPlaceIsTheStampedLine) {
    // An empty line, a plain one, five-digit numbers, trailing spaces, then characters that need
    // an escape, a lone quote and bytes above ASCII. Two ways of building the line could drift
    // apart on any of these.
    const std::string lines[] = {
        "",   "001  0:12:07",         "30000  0:50:00  30000", "002  0:12:31  ", "a \"b\" c\\d\tx\x01",
        "\"", "Sint-Niklaas \xC3\xA9"};
    // The stamp is made once and handed to each call, whereas Stamped makes its own from the same
    // time.
    const std::string stamp = journal::Stamp(kPressed);
    // Starts with text already in it, so an append that overwrites or clears its target is
    // noticed.
    std::string text = "before\r\n";
    std::string expected = text;
    int position = 1;
    for (const std::string& line : lines) {
        journal::AppendLoaded(text, stamp, position, line);
        expected += journal::Stamped(kPressed, journal::Loaded(position, line));
        // The seven lines get the positions 1, 10, 100 and so on up to 1000000, so the number is
        // tried at each width from one digit to seven.
        position *= 10;
    }
    EXPECT_EQ(text, expected);
}

TEST(JournalLines, QuotedTextNeverBreaksTheLineOrItsQuotes) {
    const struct {
        // A std::string and not a C string, because one case holds a NUL byte that would otherwise
        // end the text early.
        std::string text;
        const char* quoted;
    } cases[] = {
        {"", R"("")"},
        {"001  0:12:07  245", R"("001  0:12:07  245")"},
        {"a \"b\" c\\d", R"("a \"b\" c\\d")"},
        {"one\r\ntwo\tthree", R"("one\r\ntwo\tthree")"},
        {std::string("\x01\x7F", 2) + std::string(1, '\0'), R"("\x01\x7F\x00")"},
        {"Sint-Niklaas \xC3\xA9", "\"Sint-Niklaas \xC3\xA9\""},  // UTF-8 stands as it is
    };
    // Line ends, tabs and control bytes come out as visible escapes, so a quoted value stays on
    // one line; quotes and backslashes get a backslash, so the closing quote can be told from one
    // inside the text.
    for (const auto& c : cases) EXPECT_EQ(journal::Quoted(c.text), c.quoted) << c.text;
}

// The start's full moment as the START line keeps it, and read back.
TEST(JournalLines, AMomentIsWrittenWithItsOffsetAndReadBack) {
    const struct {
        const char* name;
        // The last number is the offset from UTC in seconds, negative to the west: -(3 * 3600 + 30
        // * 60) is written -03:30. Seconds are added to the offset when there are some, as in 1172
        // = 19 * 60 + 32, written +00:19:32.
        LocalTime time;
        const char* text;
    } cases[] = {
        {"summer time", {2026, 10, 25, 2 * 3600 + 59 * 60 + 55, 0, 7200}, "2026-10-25T02:59:55+02:00"},
        {"winter time", {2026, 10, 25, 2 * 3600, 0, 3600}, "2026-10-25T02:00:00+01:00"},
        {"west of Greenwich", {2027, 1, 1, 0, 0, -(3 * 3600 + 30 * 60)}, "2027-01-01T00:00:00-03:30"},
        {"UTC", {2028, 2, 29, 23 * 3600 + 59 * 60 + 59, 0, 0}, "2028-02-29T23:59:59+00:00"},
        {"an offset of local mean time", {1890, 5, 1, 12 * 3600, 0, 1172}, "1890-05-01T12:00:00+00:19:32"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(journal::Moment(c.time), c.text);
        const std::optional<LocalTime> read = journal::ParseMoment(c.text);
        // Stops the test here, since the next check dereferences the result.
        ASSERT_TRUE(read);
        // The fields are compared one by one without the nanoseconds: the text is in whole seconds
        // and cannot give them back.
        EXPECT_EQ((std::array{read->year, read->month, read->day, read->timeOfDay, read->utcOffset}),
                  (std::array{c.time.year, c.time.month, c.time.day, c.time.timeOfDay, c.time.utcOffset}));
    }
    // Each text misses the form or the calendar in one place: no offset, Z for an offset, a space
    // for the T, a trailing space, a digit too few, hour 24, 31 April, 29 February in a year that
    // is not a leap year. Reading must give nothing then, since a start that is slightly wrong
    // would shift the race times after a resume.
    for (const char* text :
         {"", "2026-10-25T02:59:55", "2026-10-25T02:59:55Z", "2026-10-25 02:59:55+02:00", "2026-10-25T02:59:55+02:00 ",
          "2026-10-25T02:59:5+02:00", "2026-10-25T24:00:00+01:00", "2026-04-31T10:00:00+02:00",
          "2027-02-29T10:00:00+01:00", "2026-13-01T10:00:00+01:00", "2026-10-25T02:60:00+01:00",
          "2026-10-25T02:59:55+02:0", "2026-10-25T02:59:55+0x:00", "2026-10-25T02:59:55+02:00:6"}) {
        EXPECT_FALSE(journal::ParseMoment(text)) << '"' << text << '"';
    }
}

// The journal's last start, read back from the end of its text. "/race"
// is the race folder.
TEST(JournalLines, TheLastStartIsTheLastStartLineOfTheFolderWithNoNewRaceAfterIt) {
    // The pieces below are joined in different orders to make the journals. The folder is quoted
    // after map=, and it has to equal the one asked for: /race/sub does not count as /race.
    const std::string opened = "2026-10-25 02:59:50.000 OPSTART map=\"/race\" antwoord=nieuw\r\n";
    const std::string started =
        "2026-10-25 02:59:55.100 START start=2:59:55 druktijd=02:59:55.100 startmoment=2026-10-25T02:59:55+02:00\r\n";
    const std::string finished =
        "2026-10-25 03:00:03.100 AANKOMST regel=1 druktijd=03:00:03.100 wedstrijdtijd=0:00:08 borstnr= "
        "lijn=\"001  0:00:08\"\r\n";
    // Stamped 02:00:04, earlier than the finish at 03:00:03 that it follows, because summer time
    // ended in between. The place in the text decides what is last, not the stamp.
    const std::string restarted = "2026-10-25 02:00:04.000 OPSTART map=\"/race\" antwoord=verder\r\n";
    const std::string later =
        "2026-10-25 04:00:00.000 START start=4:00:00 druktijd=04:00:00.000 startmoment=2026-10-25T04:00:00+01:00\r\n";
    const struct {
        const char* name;
        std::string text;
        // A later START without a moment, or with one cut off before its offset, gives nothing:
        // falling back on an earlier START would take the start of another race. A START with no
        // OPSTART before it does count.
        const char* start;  // Moment() of the start found; nullptr: none
    } cases[] = {
        {"a start", "\r\n" + opened + started + finished, "2026-10-25T02:59:55+02:00"},
        {"a start, then runs going on",
         "\r\n" + opened + started + finished + "\r\n" + restarted +
             "2026-10-25 02:00:04.000 HERVAT start=2:59:55 regels=1 bron=journaal\r\n",
         "2026-10-25T02:59:55+02:00"},
        {"without a line end at the end", "\r\n" + opened + started.substr(0, started.size() - 2),
         "2026-10-25T02:59:55+02:00"},
        {"a later start of the same run", opened + started + later, "2026-10-25T04:00:00+01:00"},
        {"a new race after the start", opened + started + finished + "2026-10-25 03:10:00.000 NIEUW\r\n", nullptr},
        {"a new race with backups after the start",
         opened + started + "2026-10-25 03:10:00.000 NIEUW reservekopie=\"start-x.txt finish-x.txt\"\r\n", nullptr},
        {"a start after a new race", opened + "2026-10-25 02:59:50.000 NIEUW\r\n" + started,
         "2026-10-25T02:59:55+02:00"},
        {"a start of an older version, after one of this",
         opened + started + restarted +
             "2026-10-25 04:00:00.000 START start=4:00:00 "
             "druktijd=04:00:00.000\r\n",
         nullptr},
        {"a start cut short in its moment", opened + started.substr(0, started.find("+02:00")), nullptr},
        {"a start of another folder's run",
         "2026-10-25 02:59:50.000 OPSTART map=\"/race/sub\" antwoord=nieuw\r\n" + started, nullptr},
        {"a start with no run's beginning", started, "2026-10-25T02:59:55+02:00"},
        {"a message that names the actions",
         opened + started + "2026-10-25 03:10:00.000 FOUT melding=\"NIEUW START startmoment=x\"\r\n",
         "2026-10-25T02:59:55+02:00"},
        {"a line that only looks like a start",
         opened + "START start=4:00:00 startmoment=2026-10-25T04:00:00+01:00\r\n", nullptr},
        {"no start", "\r\n" + opened + "2026-10-25 02:59:51.000 HERVAT start=geen regels=0\r\n", nullptr},
        {"nothing", "", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<LocalTime> start = journal::LastStart(c.text, "/race");
        // Both sides turn a missing start into the word none, so a start found where none is
        // expected shows up in the failure message with its moment.
        EXPECT_EQ(start ? journal::Moment(*start) : "none", c.start ? c.start : "none");
    }
}

}  // namespace
}  // namespace tavrel
