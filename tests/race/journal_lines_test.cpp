#include <gtest/gtest.h>

#include <regex>

#include "race/journal_lines.h"

namespace tavrel {
namespace {

const LocalTime kPressed{2026, 12, 22, 10 * 3600 + 12 * 60 + 40, 301'999'999};

TEST(JournalLines, EveryActionWithWhatRedoesIt) {
    const struct {
        const char* action;
        std::string entry;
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
        {"a torn last line set aside", journal::SetAside(std::string(7, '\0') + "10:01"),
         R"(AFGEBROKEN_REGEL lijn="\x00\x00\x00\x00\x00\x00\x0010:01")"},
        {"a last line without its line end", journal::Unconfirmed(7, "007  0:31:02  1"),
         R"(ONBEVESTIGD regel=7 lijn="007  0:31:02  1")"},
        {"a line loaded", journal::Loaded(2, "002  0:12:31  "), R"(GELADEN regel=2 lijn="002  0:12:31  ")"},
        {"start", journal::Started(10 * 3600, kPressed, ""), "START start=10:00:00 druktijd=10:12:40.301"},
        {"start with the old list set aside", journal::Started(10 * 3600, kPressed, "finish-20261222-100000.txt"),
         R"(START start=10:00:00 druktijd=10:12:40.301 reservekopie="finish-20261222-100000.txt")"},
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
    for (const auto& c : cases) EXPECT_EQ(c.entry, c.expected) << c.action;
}

TEST(JournalLines, AStampedLineIsOneLineAScriptCanSplit) {
    const std::string line = journal::Stamped(kPressed, journal::Finished(3, kPressed, 760, "17", "003  0:12:40  17"));
    EXPECT_EQ(line,
              "2026-12-22 10:12:40.301 AANKOMST regel=3 druktijd=10:12:40.301 wedstrijdtijd=0:12:40 borstnr=17 "
              "lijn=\"003  0:12:40  17\"\r\n");
    // date, time, action, then name=value fields, a value quoted when it may hold spaces
    const std::regex form(
        R"re(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} [A-Z_]+( [a-z]+=("([^"\\]|\\.)*"|[^ "]*))*\r\n)re");
    EXPECT_TRUE(std::regex_match(line, form)) << line;

    const LocalTime early{2027, 1, 2, 3 * 3600 + 4 * 60 + 5, 6'000'000};
    EXPECT_EQ(journal::Stamped(early, "NIEUW"), "2027-01-02 03:04:05.006 NIEUW\r\n");
}

// A long resume's lines are put together in place: byte for byte the lines
// that Stamped and Loaded give, however odd the line.
TEST(JournalLines, ALoadedLineAppendedInPlaceIsTheStampedLine) {
    const std::string lines[] = {
        "",   "001  0:12:07",         "30000  0:50:00  30000", "002  0:12:31  ", "a \"b\" c\\d\tx\x01",
        "\"", "Sint-Niklaas \xC3\xA9"};
    const std::string stamp = journal::Stamp(kPressed);
    std::string text = "before\r\n";
    std::string expected = text;
    int position = 1;
    for (const std::string& line : lines) {
        journal::AppendLoaded(text, stamp, position, line);
        expected += journal::Stamped(kPressed, journal::Loaded(position, line));
        position *= 10;
    }
    EXPECT_EQ(text, expected);
}

TEST(JournalLines, QuotedTextNeverBreaksTheLineOrItsQuotes) {
    const struct {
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
    for (const auto& c : cases) EXPECT_EQ(journal::Quoted(c.text), c.quoted) << c.text;
}

}  // namespace
}  // namespace tavrel
