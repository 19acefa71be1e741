/*
 * Runs RaceFiles, which reads and writes start.txt and finish.txt, on real temporary directories
 * through a file system wrapper that counts calls, can fail a chosen one and can run a hook before
 * each. A typical test writes a file, reads it, saves a changed list and checks the file's bytes,
 * the backups beside it and the number of renames, which tells an append from a whole replacement.
 * What RaceFiles last read or wrote links the calls: the next save compares the file with it to
 * decide what to keep. The last tests call DecideFinishSave and BackupFileName directly, without
 * files.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "race/finish_list.h"
#include "race/os/os.h"
#include "race/race_error.h"
#include "race/race_files.h"
#include "support/fakes.h"

namespace tavrel {
namespace {

using testing::FaultyFileSystem;
using Op = FaultyFileSystem::Op;

// The paths are UTF-8 text, but std::filesystem reads a plain std::string in the platform's narrow
// encoding, which on Windows need not be UTF-8. Going through char8_t settles the encoding.
std::filesystem::path FromUtf8(const std::string& path) {
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

// The text as an editor saves it in UTF-16, with its byte-order mark.
std::string Utf16(std::u16string_view text, bool little) {
    std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
    // Each unit becomes two bytes: '0' is 30 00 in little-endian and 00 30 in big-endian. Units
    // are not checked for pairing, so a lone surrogate can be written, which some rows below rely
    // on.
    for (const char16_t unit : text) {
        const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
        bytes += little ? low : high;
        bytes += little ? high : low;
    }
    return bytes;
}

// Widens each char to one unit, which is right for ASCII only.
std::string Utf16(std::string_view ascii, bool little) {
    return Utf16(std::u16string(ascii.begin(), ascii.end()), little);
}

// The exact bytes a saved list must have: CR LF after each line, the last one included, and
// nothing for an empty list.
std::string AsFile(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

// Holds one RaceFiles over a directory of its own. The tests read and write through `dir`, past
// `fs`, so their own accesses are neither counted nor made to fail. `files` is declared after the
// three things it is built from.
class RaceFilesTest : public ::testing::Test {
protected:
    testing::TempDir dir;
    testing::FakeClock clock;
    FaultyFileSystem fs;
    RaceFiles files{fs, clock, dir.Path()};
    // 9:30:05 as seconds of the day, for the calls that are handed the time: their backups are
    // stamped 20261222-093005. A backup that a save or WriteStart makes by itself takes the fake
    // clock's time, hence 20261222-100000 in other tests.
    LocalTime now{2026, 12, 22, 9 * 3600 + 30 * 60 + 5};
};

TEST_F(RaceFilesTest, EnsureCreatesMissingFilesEmptyAndKeepsExistingOnes) {
    files.EnsureStartFile();
    files.EnsureFinishFile();
    EXPECT_EQ(dir.Read("start.txt"), "");
    EXPECT_EQ(dir.Read("finish.txt"), "");

    // A file that is there must come through untouched, or a restart would wipe the finishes of a
    // running race.
    dir.Write("finish.txt", "001  0:00:01\r\n");
    files.EnsureFinishFile();
    EXPECT_EQ(dir.Read("finish.txt"), "001  0:00:01\r\n");
}

TEST_F(RaceFilesTest, EnsureFailsOnAFileThatCannotBeRead) {
    // A directory under the file's name exists but cannot be read as a file. Ensure must report
    // that and not take it for a missing file to be created.
    std::filesystem::create_directory(dir.PathOf("start.txt"));
    EXPECT_THROW(files.EnsureStartFile(), RaceError);
    EXPECT_TRUE(std::filesystem::is_directory(dir.PathOf("start.txt"))) << "left as it was";
}

// OK at the start-up question: whatever either file held stays beside them,
// under one time stamp, so the old race can be put back by hand.
TEST_F(RaceFilesTest, ResetEmptiesBothAndKeepsWhatTheyHeldAsBackups) {
    using Names = std::vector<std::string>;
    static const struct {
        const char* name;
        std::string start, finish;
        // The whole directory, in sorted order: '-' comes before '.', so a backup stands ahead of
        // its race file. An empty race file leaves no backup.
        Names names;
    } cases[] = {
        {"a race with finishes",
         "9:00:00\r\n",
         "001  0:12:07  245\r\n",
         {"finish-20261222-093005.txt", "finish.txt", "start-20261222-093005.txt", "start.txt"}},
        {"started, no finishes", "9:00:00\r\n", "", {"finish.txt", "start-20261222-093005.txt", "start.txt"}},
        {"finishes, never started", "", "001  0:12:07\r\n", {"finish-20261222-093005.txt", "finish.txt", "start.txt"}},
        {"nothing", "", "", {"finish.txt", "start.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A directory for each row, since backups left by an earlier row would take the names and
        // push this row's to a numbered suffix.
        testing::TempDir fresh;
        RaceFiles reset{fs, clock, fresh.Path()};
        fresh.Write("start.txt", c.start);
        fresh.Write("finish.txt", c.finish);
        reset.ResetRaceFiles(now);
        EXPECT_EQ(fresh.Read("start.txt"), "");
        EXPECT_EQ(fresh.Read("finish.txt"), "");
        EXPECT_EQ(fresh.Names(), c.names);
        if (!c.start.empty()) {
            EXPECT_EQ(fresh.Read("start-20261222-093005.txt"), c.start);
        }
        if (!c.finish.empty()) {
            EXPECT_EQ(fresh.Read("finish-20261222-093005.txt"), c.finish);
        }
    }
}

TEST_F(RaceFilesTest, TheTwoBackupsOfAResetShareTheirSuffix) {
    // The plain name is taken for the finish backup alone and -2 for the start backup alone. A
    // shared suffix must be free for both, so the first that fits is -3.
    dir.Write("finish-20261222-093005.txt", "earlier\r\n");
    dir.Write("start-20261222-093005-2.txt", "8:00:00\r\n");
    dir.Write("start.txt", "9:00:00\r\n");
    dir.Write("finish.txt", "001  0:00:01\r\n");
    files.ResetRaceFiles(now);
    EXPECT_EQ(dir.Read("finish-20261222-093005.txt"), "earlier\r\n");
    EXPECT_EQ(dir.Read("start-20261222-093005-2.txt"), "8:00:00\r\n");
    EXPECT_EQ(dir.Read("start-20261222-093005-3.txt"), "9:00:00\r\n");
    EXPECT_EQ(dir.Read("finish-20261222-093005-3.txt"), "001  0:00:01\r\n");
    // Two earlier backups, two new ones and the two race files.
    EXPECT_EQ(dir.Names().size(), 6U);
}

TEST_F(RaceFilesTest, ABackupNeverOverwritesAnother) {
    dir.Write("finish-20261222-093005.txt", "earlier\r\n");
    dir.Write("finish.txt", "001  0:00:01\r\n");
    // The plain name is taken, so the backup gets -2, the first number used. The finish file is
    // left empty, not missing.
    files.SetAsideFinishFile(now);
    EXPECT_EQ(dir.Read("finish-20261222-093005.txt"), "earlier\r\n");
    EXPECT_EQ(dir.Read("finish-20261222-093005-2.txt"), "001  0:00:01\r\n");
    EXPECT_EQ(dir.Read("finish.txt"), "");
}

// The one door for a finish file made whole elsewhere (a merge of two
// stations): whatever the file held is kept under the caller's stem, unless
// it was empty, and the file is then the lines' text.
TEST_F(RaceFilesTest, ReplacingTheFinishFileKeepsWhatItHeldUnderTheStemGiven) {
    // Three whole lines, already numbered. The call writes them as they stand, whatever the file
    // held before.
    const std::vector<std::string> merged = {"001  0:00:01  12", "002  0:00:02", "003  0:00:03  7"};
    static const struct {
        const char* name;
        std::optional<std::string> content;  // nothing: no finish file
        // Also the name the call must return. The row with the same lines has a backup too: the
        // old content is kept without being compared with the new.
        std::string backup;
    } cases[] = {
        {"lines", "001  0:00:01\r\n", "samen-20261222-093005.txt"},
        {"the same lines", "001  0:00:01  12\r\n002  0:00:02\r\n003  0:00:03  7\r\n", "samen-20261222-093005.txt"},
        {"a torn line", "001  0:0", "samen-20261222-093005.txt"},
        {"empty", "", ""},
        {"missing", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir fresh;
        RaceFiles replacing{fs, clock, fresh.Path()};
        if (c.content) fresh.Write("finish.txt", *c.content);
        EXPECT_EQ(replacing.ReplaceFinishFile(merged, "samen", now), c.backup);
        EXPECT_EQ(fresh.Read("finish.txt"), "001  0:00:01  12\r\n002  0:00:02\r\n003  0:00:03  7\r\n");
        if (!c.backup.empty()) {
            EXPECT_EQ(fresh.Read(c.backup), c.content);
        }
        EXPECT_EQ(fresh.Names().size(), c.backup.empty() ? 1U : 2U);

        std::vector<std::string> lines = merged;
        lines.emplace_back("004  0:00:04");
        // Counting starts after the replacement, which does its own renames, so that the count
        // below is that of the next save alone.
        fs.ResetCounts();
        replacing.SaveFinishList(lines);
        EXPECT_EQ(fresh.Read("finish.txt"), AsFile(lines));
        // The replacement counts as the program's own write: the file is known to be the list's
        // text, and a fourth line can simply be added.
        EXPECT_EQ(fs.Calls(Op::Rename), 0) << "the next finish is an append";
    }
}

TEST_F(RaceFilesTest, ReplacingTheFinishFileTakesAFreeBackupNameAndFailsWithTheFileAsItWas) {
    dir.Write("samen-20261222-093005.txt", "earlier\r\n");
    dir.Write("finish.txt", "001  0:00:01\r\n");
    // A replacement renames twice, first the backup into place and then the finish file. Failing
    // the first or the second stops it before or after the backup exists.
    const std::vector<std::string> merged = {"001  0:00:01  12"};
    // The backup's rename fails: nothing changed.
    fs.FailOn(Op::Rename, 1);
    EXPECT_THROW(files.ReplaceFinishFile(merged, "samen", now), RaceError);
    EXPECT_EQ(dir.Read("finish.txt"), "001  0:00:01\r\n");
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"finish.txt", "samen-20261222-093005.txt"}));
    // The finish file's rename fails: it is as it was, and also kept.
    fs.FailOn(Op::Rename, 2);
    EXPECT_THROW(files.ReplaceFinishFile(merged, "samen", now), RaceError);
    EXPECT_EQ(dir.Read("finish.txt"), "001  0:00:01\r\n");
    // The backup made before the failure stays, as -2 because the plain name was taken. The old
    // content now lies in both files, so nothing is lost.
    EXPECT_EQ(dir.Read("samen-20261222-093005-2.txt"), "001  0:00:01\r\n");
    EXPECT_EQ(dir.Names().size(), 3U);

    fs.ResetCounts();
    // The failed attempt used up -2, so the one that succeeds takes -3.
    EXPECT_EQ(files.ReplaceFinishFile(merged, "samen", now), "samen-20261222-093005-3.txt");
    EXPECT_EQ(dir.Read("samen-20261222-093005-3.txt"), "001  0:00:01\r\n");
    EXPECT_EQ(dir.Read("finish.txt"), "001  0:00:01  12\r\n");
    EXPECT_EQ(dir.Read("samen-20261222-093005.txt"), "earlier\r\n");
}

TEST_F(RaceFilesTest, StartTimeRoundTrips) {
    dir.Write("start.txt", "");
    // An empty start file means that the race has not started. That is an answer, not an error.
    EXPECT_EQ(files.ReadStart(), std::nullopt);
    // 9 * 3600 + 30 * 60 is 34200 seconds of the day, written as 9:30:00 with no leading zero on
    // the hour.
    files.WriteStart(9 * 3600 + 30 * 60);
    EXPECT_EQ(dir.Read("start.txt"), "9:30:00\r\n");
    EXPECT_EQ(files.ReadStart(), 9 * 3600 + 30 * 60);
    // A bare LF ends the line as well as CR LF does.
    dir.Write("start.txt", "14:05:07\n");
    EXPECT_EQ(files.ReadStart(), 14 * 3600 + 5 * 60 + 7);
    // The byte-order mark is a literal of its own because a hex escape takes in every hex digit
    // that follows: joined to the time, \xBF would run on into the 14.
    dir.Write("start.txt",
              "\xEF\xBB\xBF"
              "14:05:07\r\n");
    EXPECT_EQ(files.ReadStart(), 14 * 3600 + 5 * 60 + 7) << "as an editor may save it";
    dir.Write("start.txt", "\xEF\xBB\xBF");
    // A mark with nothing after it counts as an empty file, so there is no start yet.
    EXPECT_EQ(files.ReadStart(), std::nullopt);
}

// A start file that holds no start time: the message names the file, shows
// what it holds instead and says what the operator can do about it.
TEST_F(RaceFilesTest, ABadStartFileIsNamedWithWhatItHoldsAndWhatToDo) {
    static const struct {
        // The row with a zero byte gives its length, 10, because a plain literal would end at that
        // byte. The message shows the byte as '?', so that it cannot cut the text short.
        std::optional<std::string> content;  // nothing: no start file
        // A part the message must contain. The first line alone decides: a good time on the second
        // line does not help, and an empty first line is reported as empty.
        const char* shown;
    } cases[] = {
        {"garbage\r\n", "bevat geen starttijd (U:MM:SS) maar \"garbage\"."},
        {"\r\n", "bevat geen starttijd (U:MM:SS): de eerste regel is leeg."},
        {"\r\n9:30:00\r\n", "de eerste regel is leeg"},
        {"25:00:00\r\n", "\"25:00:00\""},
        {"9:30:00x\r\n9:30:00\r\n", "\"9:30:00x\""},
        {std::string("9:30\0:00\r\n", 10), "\"9:30?:00\""},
        {Utf16("9.30\r\n", true), "maar \"9.30\"."},
        {std::nullopt, "ontbreekt."},
    };
    // Each of these must stand in every message, whatever is wrong with the file, the missing file
    // included.
    const char* advice[] = {"kies OK voor een nieuwe wedstrijd", "de oude bestanden blijven bewaard",
                            "zet de starttijd als U:MM:SS in start.txt", "kies Annuleren"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        // Takes away the previous row's file, so that the row without content really has none.
        // Removing a file that is not there is no error.
        std::filesystem::remove(FromUtf8(dir.PathOf("start.txt")));
        if (c.content) dir.Write("start.txt", *c.content);
        try {
            files.ReadStart();
            // Reached when ReadStart returns without throwing, which would otherwise let the row
            // pass with nothing checked.
            ADD_FAILURE() << "no error";
        } catch (const RaceError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find("Het startbestand " + dir.PathOf("start.txt") + " "), std::string::npos) << message;
            EXPECT_NE(message.find(c.shown), std::string::npos) << message;
            for (const char* step : advice) EXPECT_NE(message.find(step), std::string::npos) << message;
        }
        // Both sides are optionals, so for the missing file this also checks that the failed read
        // did not create one.
        EXPECT_EQ(dir.Read("start.txt"), c.content) << "unchanged";
    }
}

// Notepad saves "Unicode" as UTF-16 with a byte-order mark, little-endian,
// or big-endian: both race files read as the text they hold.
TEST_F(RaceFilesTest, FilesSavedAsUtf16AreReadAsTheirText) {
    for (const bool little : {true, false}) {
        SCOPED_TRACE(little ? "little-endian" : "big-endian");
        dir.Write("start.txt", Utf16("9:30:00\r\n", little));
        EXPECT_EQ(files.ReadStart(), 9 * 3600 + 30 * 60);
        // The three lines end in CR LF, in LF and in nothing, so this also shows that line ends
        // are found in the decoded text and not in the raw bytes.
        dir.Write("finish.txt", Utf16("001  0:00:01\r\n002  0:00:02  7\n003  0:00:03", little));
        EXPECT_EQ(files.ReadFinishLines(),
                  (std::vector<std::string>{"001  0:00:01", "002  0:00:02  7", "003  0:00:03"}));
    }
    static const struct {
        const char* name;
        // U+1F3C3 is two UTF-16 units but one character, so it leaves one space: with the two
        // before the bib, the line ends in three. FE FE is neither byte order's mark, so that file
        // is read as bytes, and each FE becomes a space of its own.
        std::string content;
        std::vector<std::string> lines;
    } cases[] = {
        {"only the byte-order mark", "\xFF\xFE", {}},
        {"a character past U+FFFF, one character",
         Utf16(u"001  0:00:01  \U0001F3C3\r\n002  0:00:02", true),
         {"001  0:00:01   ", "002  0:00:02"}},
        {"the marks the other way round are no UTF-16",
         "\xFE\xFE"
         "001  0:00:01\r\n002  0:00:02\r\n",
         {"  001  0:00:01", "002  0:00:02"}},
    };
    for (const auto& c : cases) {
        dir.Write("finish.txt", c.content);
        EXPECT_EQ(files.ReadFinishLines(), c.lines) << c.name;
    }
}

// The end of a file that a power cut, an editor that could not save it
// whole, or a hand edit left. Without its line end, a last line with
// anything a finish line cannot hold is torn, left out and kept with the
// file as found, and a whole one is read as its number and time: its bib
// may have lost a digit. With its line end, the last line was not torn: it
// is read as an earlier line is, each character outside the line format a
// space, unless it holds the zeros of bytes that never arrived. Whatever was
// found, the first save writes digits, spaces, colons and CR LF only.
TEST_F(RaceFilesTest, TheLastLineIsReadByWhetherItHasItsLineEnd) {
    using Lines = std::vector<std::string>;
    // A character takes two bytes here, so cutting one byte off leaves half of the final 8. The
    // bib then reads 1234567 followed by U+FFFD, which is EF BF BD in UTF-8.
    const std::string bibCut = Utf16("001  0:00:01\r\n002  0:00:02  12345678", true);
    // Its last character is the LF, so the same cut leaves a whole CR and half an LF. The line end
    // is incomplete, and the CR is part of the torn text.
    const std::string bibCutCrLf = Utf16("001  0:00:01\r\n002  0:00:02  1234567\r\n", true);
    const std::string bibCutBig = Utf16("001  0:00:01\r\n002  0:00:02  12345678", false);
    const struct {
        const char* name;
        std::string content;
        Lines lines;
        // The last line when it was left out of `lines`, as UTF-8 text, or nothing when it was
        // read. The row of zeros is torn although its CR LF arrived; its length is 14 + 12 + 6 =
        // 32 bytes.
        std::optional<std::string> torn;
        // True when the last line was read without a complete line end. A torn line leaves it
        // false, since that line was not read at all.
        bool lastUnended;
        // The last line as it stood, when it was read as something else: "002  0:12:31  211"
        // without its end is read without the bib, and "24a" with its end as "24 ". A change to an
        // earlier line is not reported here, though the file is still kept.
        std::optional<std::string> lastAsFound;
        // Follows what the lines lost. One blank after the time is read as it stands, so no backup
        // is needed; a dropped bib or a replaced character needs one.
        bool kept;  // the file as found is kept as a backup at the first save
    } cases[] = {
        {"UTF-16, an odd last byte inside the bib",
         bibCut.substr(0, bibCut.size() - 1),
         {"001  0:00:01"},
         "002  0:00:02  1234567\xEF\xBF\xBD",
         false,
         std::nullopt,
         true},
        {"UTF-16, an odd last byte after the bib's CR",
         bibCutCrLf.substr(0, bibCutCrLf.size() - 1),
         {"001  0:00:01"},
         "002  0:00:02  1234567\r\xEF\xBF\xBD",
         false,
         std::nullopt,
         true},
        {"UTF-16 big-endian, an odd last byte inside the bib",
         bibCutBig.substr(0, bibCutBig.size() - 1),
         {"001  0:00:01"},
         "002  0:00:02  1234567\xEF\xBF\xBD",
         false,
         std::nullopt,
         true},
        {"UTF-16, a lone surrogate in the last line, ended",
         Utf16(u"001  0:00:01\r\n002  0:00:02  \xD83C\r\n", true),
         {"001  0:00:01", "002  0:00:02   "},
         std::nullopt,
         false,
         "002  0:00:02  \xEF\xBF\xBD",
         true},
        {"a letter in the last bib, no line end",
         "001  0:00:01\r\n002  0:00:02  12a",
         {"001  0:00:01"},
         "002  0:00:02  12a",
         false,
         std::nullopt,
         true},
        {"a letter in the last bib, ended",
         "001  0:00:01\r\n002  0:00:02\r\n003  0:07:00  24a\r\n",
         {"001  0:00:01", "002  0:00:02", "003  0:07:00  24 "},
         std::nullopt,
         false,
         "003  0:07:00  24a",
         true},
        {"a word after the last bib, ended",
         "001  0:00:01\r\n002  0:00:02\r\n003  0:07:00  245 DNF\r\n",
         {"001  0:00:01", "002  0:00:02", "003  0:07:00  245    "},
         std::nullopt,
         false,
         "003  0:07:00  245 DNF",
         true},
        {"a letter in the last bib, LF ended",
         "001  0:00:01\n002  0:00:02  7b\n",
         {"001  0:00:01", "002  0:00:02  7 "},
         std::nullopt,
         false,
         "002  0:00:02  7b",
         true},
        {"a tab in the last line, ended",
         "001  0:00:01\r\n002  0:00:02\t\r\n",
         {"001  0:00:01", "002  0:00:02 "},
         std::nullopt,
         false,
         "002  0:00:02\t",
         true},
        {"zeros where the last line's bytes never arrived, its end arrived",
         std::string("001  0:00:01\r\n\0\0\0\0\0\0\0\0\0\0\0\0  45\r\n", 32),
         {"001  0:00:01"},
         std::string(12, '\0') + "  45",
         false,
         std::nullopt,
         true},
        {"a blank after the time, no line end",
         "001  0:00:01\r\n002  0:12:31 ",
         {"001  0:00:01", "002  0:12:31 "},
         std::nullopt,
         true,
         std::nullopt,
         false},
        {"a bib, no line end",
         "001  0:00:01\r\n002  0:12:31  211",
         {"001  0:00:01", "002  0:12:31"},
         std::nullopt,
         true,
         "002  0:12:31  211",
         true},
        {"blanks after the bib, no line end",
         "001  0:00:01\r\n002  0:12:31  245  ",
         {"001  0:00:01", "002  0:12:31"},
         std::nullopt,
         true,
         "002  0:12:31  245  ",
         true},
        {"the bib's two spaces, no line end",
         "001  0:00:01\r\n002  0:12:31  ",
         {"001  0:00:01", "002  0:12:31"},
         std::nullopt,
         true,
         "002  0:12:31  ",
         true},
        {"a bib, cut in the line end",
         "001  0:00:01\r\n002  0:12:31  211\r",
         {"001  0:00:01", "002  0:12:31"},
         std::nullopt,
         true,
         "002  0:12:31  211",
         true},
        {"an earlier line edited with a letter",
         "001  0:00:01  2\xC3\xA9\r\n002  0:00:02\r\n",
         {"001  0:00:01  2 ", "002  0:00:02"},
         std::nullopt,
         false,
         std::nullopt,
         true},
        {"an earlier UTF-16 line with a lone surrogate",
         Utf16(u"001  0:00:01  \xDC00\r\n002  0:00:02\r\n", true),
         {"001  0:00:01   ", "002  0:00:02"},
         std::nullopt,
         false,
         std::nullopt,
         true},
    };
    const std::string backup = "finish-20261222-100000.txt";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One RaceFiles serves all the rows: each read makes the new content the known one, so a
        // row does not depend on the save before it.
        dir.Write("finish.txt", c.content);
        FinishFileEnd end;
        Lines lines = files.ReadFinishLines(0, &end);
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(end.torn, c.torn);
        EXPECT_EQ(end.lastUnended, c.lastUnended);
        EXPECT_EQ(end.lastAsFound, c.lastAsFound);

        // The number is 004 even where one line was read. The save writes the lines as given and
        // does not number them anew.
        lines.emplace_back("004  0:00:04");
        files.SaveFinishList(lines);
        const std::string written = dir.Read("finish.txt").value_or("");
        EXPECT_EQ(written, AsFile(lines));
        EXPECT_EQ(written.find_first_not_of("0123456789 :\r\n"), std::string::npos) << written;
        // Byte for byte as found, UTF-16 and zeros included; nothing at all where no backup is
        // due.
        EXPECT_EQ(dir.Read(backup), c.kept ? std::optional(c.content) : std::nullopt);
        // Frees the plain backup name, or the next row's backup would be called -2.
        std::filesystem::remove(FromUtf8(dir.PathOf(backup)));
    }
}

TEST_F(RaceFilesTest, FinishLinesAreWrittenWithCrLfAndTrailingSpaces) {
    // Nothing was read before and no file is there. Saving an empty list still creates the file,
    // as an empty one.
    files.SaveFinishList({});
    EXPECT_EQ(dir.Read("finish.txt"), "");
    // The trailing spaces after 0:12:40 must survive both writing and reading: lines are not
    // trimmed.
    files.SaveFinishList({"001  0:12:07  245", "002  0:12:31", "003  0:12:40  "});
    EXPECT_EQ(dir.Read("finish.txt"), "001  0:12:07  245\r\n002  0:12:31\r\n003  0:12:40  \r\n");
    files.SaveFinishList({"001  0:12:07  245", "002  0:12:31", "003  0:12:40  ", "004  0:13:00"});
    EXPECT_EQ(files.ReadFinishLines(),
              (std::vector<std::string>{"001  0:12:07  245", "002  0:12:31", "003  0:12:40  ", "004  0:13:00"}));
}

TEST_F(RaceFilesTest, ReadsFinishFilesAsTheyMayBeFound) {
    using Lines = std::vector<std::string>;
    static const struct {
        const char* name;
        // In the odd bytes, the zero, the FF and the CR without an LF each become a space, so "0",
        // those three and "1" give "0   1". A zero is taken as a space there because it is not in
        // the last line. The length 21 is given because of the zero.
        std::string content;
        // An empty line stays in the list as an empty line, so the lines after it keep their
        // places.
        Lines lines;
    } cases[] = {
        {"empty", "", {}},
        {"LF endings", "001  0:00:01\n002  0:00:02\n", {"001  0:00:01", "002  0:00:02"}},
        {"mixed endings", "001  0:00:01\r\n002  0:00:02\n", {"001  0:00:01", "002  0:00:02"}},
        {"torn last line", "001  0:00:01\r\n002  0:0", {"001  0:00:01"}},
        {"whole last line without its line end", "001  0:00:01\r\n002  0:00:02", {"001  0:00:01", "002  0:00:02"}},
        {"a bib on the last line without its line end",
         "001  0:00:01\r\n002  0:00:02  7",
         {"001  0:00:01", "002  0:00:02"}},
        {"a letter on the last line, ended",
         "001  0:00:01\r\n002  0:00:02  7a\r\n",
         {"001  0:00:01", "002  0:00:02  7 "}},
        {"empty line", "001  0:00:01\r\n\r\n002  0:00:02\r\n", {"001  0:00:01", "", "002  0:00:02"}},
        {"trailing spaces", "001  0:00:01  \r\n", {"001  0:00:01  "}},
        {"odd bytes", std::string("0\0\xff\r1\r\n002  0:00:02\r\n", 21), {"0   1", "002  0:00:02"}},
        {"byte-order mark",
         "\xEF\xBB\xBF"
         "001  0:00:01\r\n",
         {"001  0:00:01"}},
        {"only a byte-order mark", "\xEF\xBB\xBF", {}},
    };
    for (const auto& c : cases) {
        dir.Write("finish.txt", c.content);
        EXPECT_EQ(files.ReadFinishLines(), c.lines) << c.name;
    }
}

// A file is read as it was found; the first save then writes it out as the
// list, appending only when the file already is the start of the list's text.
// A torn line is no line of the list: the file is replaced, and first kept.
TEST_F(RaceFilesTest, TheFirstSaveAfterReadingWritesTheFileAsTheList) {
    static const struct {
        const char* name;
        std::string content;
        // The file torn in its line end still takes an append: "001  0:00:01" and CR are how the
        // list's text begins, so an LF and the new line complete it. LF endings or a byte-order
        // mark differ from that text earlier on, and the file is written whole.
        bool appends;
    } cases[] = {
        {"as the program writes it", "001  0:00:01\r\n002  0:00:02  7\r\n", true},
        {"torn line", "001  0:00:01\r\n002  0:0", false},
        {"torn in its line end", "001  0:00:01\r", true},
        {"empty", "", true},
        {"LF endings", "001  0:00:01\n002  0:00:02\n", false},
        {"mixed endings", "001  0:00:01\r\n002  0:00:02\n", false},
        {"byte-order mark",
         "\xEF\xBB\xBF"
         "001  0:00:01\r\n",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dir.Write("finish.txt", c.content);
        std::vector<std::string> lines = files.ReadFinishLines();
        // Putting the file in order waits for a save, so a program that merely looks at a race
        // leaves no trace.
        EXPECT_EQ(dir.Read("finish.txt"), c.content) << "reading changes nothing";
        lines.emplace_back("003  0:00:03");
        fs.ResetCounts();
        files.SaveFinishList(lines);
        EXPECT_EQ(dir.Read("finish.txt"), AsFile(lines));
        // Compares the content as well as the presence: a missing backup reads as nothing, which
        // does not equal the row's text.
        const bool kept = dir.Read("finish-20261222-100000.txt") == c.content;
        std::filesystem::remove(FromUtf8(dir.PathOf("finish-20261222-100000.txt")));
        EXPECT_EQ(fs.Calls(Op::Rename), (c.appends ? 0 : 1) + (kept ? 1 : 0));
        // Made a std::string so that the names are compared as text; two char pointers would be
        // compared as addresses.
        EXPECT_EQ(kept, c.name == std::string("torn line"));
        lines.emplace_back("004  0:00:04");
        fs.ResetCounts();
        files.SaveFinishList(lines);
        EXPECT_EQ(dir.Read("finish.txt"), AsFile(lines));
        EXPECT_EQ(fs.Calls(Op::Rename), 0) << "from then on a new line is appended";
    }
}

// The first new finish after a read, as the program makes it: the list
// loaded from the lines read, the new line as an edit. An append when the
// file is the list's text, as the program writes it, or the start of it;
// else the whole file, written as the list (a torn line's file kept first).
TEST_F(RaceFilesTest, TheFirstFinishAfterReadingIsAnAppendOnlyOntoTheListsText) {
    static const struct {
        const char* name;
        std::string content;
        // Lines out of order, once loaded, no longer match the file, which is then written whole.
        // It held nothing that the list lacks, so no backup is made.
        bool appends;
        bool keeps = false;  // the file as found is kept as a backup
    } cases[] = {
        {"as the program writes it", "001  0:00:01\r\n002  0:00:02  7\r\n", true},
        {"empty", "", true},
        {"torn line", "001  0:00:01\r\n002  0:0", false, true},
        {"whole last line without its line end", "001  0:00:01\r\n002  0:00:02", true},
        {"a bib on the last line without its line end", "001  0:00:01\r\n002  0:00:02  7", false, true},
        {"a letter on the last line, ended", "001  0:00:01\r\n002  0:00:02  7a\r\n", false, true},
        {"lines out of order", "002  0:00:02  7\r\n001  0:00:01\r\n", false},
        {"LF endings", "001  0:00:01\n002  0:00:02\n", false},
        {"byte-order mark",
         "\xEF\xBB\xBF"
         "001  0:00:01\r\n",
         false},
        {"UTF-16", Utf16("001  0:00:01\r\n002  0:00:02  7\r\n", true), false},
        {"UTF-16, big-endian", Utf16("001  0:00:01\r\n002  0:00:02  7\r\n", false), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(FromUtf8(dir.PathOf("finish-20261222-100000.txt")));
        dir.Write("finish.txt", c.content);
        FinishList list;
        list.Load(files.ReadFinishLines());
        bool appends = c.appends;
        // The first finish meets the file as found, the second the file as the first save left it,
        // which must be an append in every row.
        for (const char* line : {"003  0:00:03", "004  0:00:04  9"}) {
            const FinishListEdit edit{FinishListEdit::Kind::Insert, list.PlaceFor(line), line};
            fs.ResetCounts();
            // The first finish's backup is still there at the second, so a backup counts as new
            // only if it was missing before this save.
            const bool kept = dir.Read("finish-20261222-100000.txt").has_value();
            // The save gets the lines without the edit, and the edit apart. The list takes the
            // edit afterwards, so a save that throws leaves the list as it was.
            files.SaveFinishList(list.Lines(), edit);
            list.Apply(edit);
            EXPECT_EQ(dir.Read("finish.txt"), AsFile(list.Lines()));
            const bool keeps = !kept && dir.Read("finish-20261222-100000.txt").has_value();
            EXPECT_EQ(keeps, !kept && c.keeps);
            if (keeps) {
                EXPECT_EQ(dir.Read("finish-20261222-100000.txt"), c.content) << "the file as found";
            }
            // A torn line costs two renames at the first finish, for the backup and the new file,
            // and none at the second.
            EXPECT_EQ(fs.Calls(Op::Rename), (appends ? 0 : 1) + (keeps ? 1 : 0)) << line;
            appends = true;  // from then on the file is the list's text
        }
    }
}

// Waits until the file system's clock has moved on from the file's last
// change, so that a change made now carries a time stamp of its own, as a
// change by hand always does.
void AwaitTheNextTimeStamp(const testing::TempDir& dir, const std::string& name) {
    namespace fs = std::filesystem;
    const fs::file_time_type written = fs::last_write_time(FromUtf8(dir.PathOf(name)));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The deadline keeps a file system whose time stamps do not move on from hanging the test;
    // after ten seconds the caller simply goes on.
    while (std::chrono::steady_clock::now() < deadline) {
        // The probe lies in the same directory, so its time stamp comes from the same file system,
        // in the same steps, as the file's.
        dir.Write("probe", "x");
        if (fs::last_write_time(FromUtf8(dir.PathOf("probe"))) > written) break;
    }
    // The tests count the files in the directory, so the probe must not stay.
    fs::remove(FromUtf8(dir.PathOf("probe")));
}

// What another program may do to a race file between two changes.
struct Meddling {
    const char* name;
    // Gets the directory and the file's name, so the same kind of change can be made to either
    // race file.
    std::function<void(const testing::TempDir&, const std::string& file)> act;
    std::optional<std::string> kept;  // the backup it should leave, if any
};

// Rewrites the existing file without putting another in its place, so only its size and time stamp
// can give the change away. The stream is a temporary: it is flushed and closed at the end of the
// statement.
void InPlace(const testing::TempDir& dir, const std::string& file, const std::string& content) {
    std::ofstream(FromUtf8(dir.PathOf(file)), std::ios::binary | std::ios::trunc) << content;
}

// Puts another file under the same name, as editors that save through a copy do. The copy is gone
// after the rename and does not count among the directory's files.
void RenamedOver(const testing::TempDir& dir, const std::string& file, const std::string& content) {
    dir.Write("copy", content);
    std::filesystem::rename(FromUtf8(dir.PathOf("copy")), FromUtf8(dir.PathOf(file)));
}

// The lines take 14, 17 and 14 bytes with their ends. A cut at 14 leaves the first line whole; a
// cut at 20 ends inside the second, after "002  0".
const std::string kThree = "001  0:00:01\r\n002  0:00:02  7\r\n003  0:00:03\r\n";

TEST_F(RaceFilesTest, AFinishFileChangedBehindItsBackIsKeptAndReplacedByTheList) {
    // A file that holds just the beginning of what was last written, down to nothing, has nothing
    // the list lacks, and is replaced without a backup. Whatever differs from that is kept, even
    // the same lines with LF endings.
    const std::vector<Meddling> cases = {
        {"deleted", [](auto& d, auto& f) { std::filesystem::remove(FromUtf8(d.PathOf(f))); }, {}},
        {"emptied", [](auto& d, auto& f) { InPlace(d, f, ""); }, {}},
        {"cut short", [](auto& d, auto& f) { InPlace(d, f, kThree.substr(0, 20)); }, {}},
        {"an older copy renamed over it", [](auto& d, auto& f) { RenamedOver(d, f, kThree.substr(0, 14)); }, {}},
        {"grown by another program", [](auto& d, auto& f) { InPlace(d, f, kThree + "003  0:00:09\r\n"); },
         kThree + "003  0:00:09\r\n"},
        {"edited to another length",
         [](auto& d, auto& f) { InPlace(d, f, "001  0:00:01  17\r\n002  0:00:02  7\r\n003  0:00:03\r\n"); },
         "001  0:00:01  17\r\n002  0:00:02  7\r\n003  0:00:03\r\n"},
        {"edited, same length",
         [](auto& d, auto& f) {
             // The edit keeps the file and its length, so the time stamp is all that tells.
             // Without the wait, it could equal that of the program's own write.
             AwaitTheNextTimeStamp(d, f);
             InPlace(d, f, "001  0:00:01\r\n002  0:00:02  8\r\n003  0:00:03\r\n");
         },
         "001  0:00:01\r\n002  0:00:02  8\r\n003  0:00:03\r\n"},
        {"another race's file renamed over it", [](auto& d, auto& f) { RenamedOver(d, f, "001  0:45:00\r\n"); },
         "001  0:45:00\r\n"},
        {"the same lines by hand, LF endings",
         [](auto& d, auto& f) { RenamedOver(d, f, "001  0:00:01\n002  0:00:02  7\n003  0:00:03\n"); },
         "001  0:00:01\n002  0:00:02  7\n003  0:00:03\n"},
    };
    std::vector<std::string> lines = {"001  0:00:01", "002  0:00:02  7", "003  0:00:03"};
    for (const Meddling& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir fresh;
        RaceFiles race{fs, clock, fresh.Path()};
        fresh.Write("finish.txt", "");
        // Reading the empty file makes it known, so the save that follows is an append onto it and
        // leaves no backup.
        race.ReadFinishLines();
        race.SaveFinishList(lines);
        // The rows are variations on this text, so there is no point in going on if it was not
        // written.
        ASSERT_EQ(fresh.Read("finish.txt"), kThree);
        c.act(fresh, "finish.txt");

        std::vector<std::string> four = lines;
        four.emplace_back("004  0:00:04");
        race.SaveFinishList(four);
        EXPECT_EQ(fresh.Read("finish.txt"), AsFile(four));
        EXPECT_EQ(fresh.Read("finish-20261222-100000.txt"), c.kept);
        EXPECT_EQ(fresh.Names().size(), c.kept ? 2U : 1U) << "no other file";

        four.emplace_back("005  0:00:05");
        fs.ResetCounts();
        race.SaveFinishList(four);
        EXPECT_EQ(fresh.Read("finish.txt"), AsFile(four));
        EXPECT_EQ(fs.Calls(Op::Rename), 0) << "the next finish is an append again";
    }
}

// The same after a read, of a file as the program writes it or not, and
// after a correction: what the file was last known to hold decides.
TEST_F(RaceFilesTest, AFinishFileChangedAfterAReadOrACorrectionIsKeptWhenItHoldsAnythingElse) {
    using Kind = FinishListEdit::Kind;
    // With LF alone the lines take 13, 16 and 13 bytes, so the cut at 18 ends inside the second
    // line, after its number and two spaces.
    const std::string lf = "001  0:00:01\n002  0:00:02  7\n003  0:00:03\n";
    // What the file holds after a bib 5 is put on the first line. That line now takes 17 bytes, so
    // the cut at 25 ends eight bytes into the second.
    const std::string corrected = "001  0:00:01  5\r\n002  0:00:02  7\r\n003  0:00:03\r\n";
    const struct {
        const char* name;
        std::string read;  // the file read at the start
        bool correct;      // then a bib put on line 1
        std::string found;
        // The comparison is with the latest known text. After the correction the old first line,
        // "001  0:00:01" and CR LF, is no longer how the file begins, since "  5" now follows the
        // time, so that cut file is kept. LF endings turned into CR LF count as a change as well.
        bool kept;
    } cases[] = {
        {"read as written, then cut short", kThree, false, kThree.substr(0, 20), false},
        {"read as written, then emptied", kThree, false, "", false},
        {"read as written, then edited", kThree, false, corrected, true},
        {"read as written, then grown by another program", kThree, false, kThree + "004  0:00:09\r\n", true},
        {"read with LF endings, then cut short", lf, false, lf.substr(0, 18), false},
        {"read with LF endings, then given CR LF endings", lf, false, kThree, true},
        {"corrected, then cut short", kThree, true, corrected.substr(0, 25), false},
        {"corrected, then cut back to before the correction", kThree, true, kThree.substr(0, 14), true},
        {"corrected, then edited", kThree, true, "001  0:00:01  6\r\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir fresh;
        RaceFiles race{fs, clock, fresh.Path()};
        fresh.Write("finish.txt", c.read);
        FinishList list;
        list.Load(race.ReadFinishLines());
        if (c.correct) {
            const FinishListEdit bib{Kind::Replace, 0, "001  0:00:01  5"};
            race.SaveFinishList(list.Lines(), bib);
            list.Apply(bib);
            // The rows cut and edit this text, so the correction must have gone through as
            // expected.
            ASSERT_EQ(fresh.Read("finish.txt"), corrected);
        }
        // A rename puts another file in place, so the change shows even if it falls within one
        // step of the time stamp.
        RenamedOver(fresh, "finish.txt", c.found);

        for (const char* line : {"004  0:00:04", "005  0:00:05"}) {
            const FinishListEdit finish{Kind::Insert, list.Count(), line};
            // Reset for each finish, so the count after the loop is the second one's. The first
            // may rename, as it has to deal with the file as found.
            fs.ResetCounts();
            race.SaveFinishList(list.Lines(), finish);
            list.Apply(finish);
            EXPECT_EQ(fresh.Read("finish.txt"), AsFile(list.Lines()));
        }
        EXPECT_EQ(fs.Calls(Op::Rename), 0) << "the next finish is an append again";
        EXPECT_EQ(fresh.Read("finish-20261222-100000.txt"), c.kept ? std::optional(c.found) : std::nullopt);
        EXPECT_EQ(fresh.Names().size(), c.kept ? 2U : 1U) << "no other file";
    }
}

TEST_F(RaceFilesTest, AStartFileChangedBehindItsBackIsKeptAndReplaced) {
    const std::vector<Meddling> cases = {
        {"untouched", [](auto&, auto&) {}, {}},
        {"deleted", [](auto& d, auto& f) { std::filesystem::remove(FromUtf8(d.PathOf(f))); }, {}},
        {"started by another program", [](auto& d, auto& f) { RenamedOver(d, f, "9:12:00\r\n"); }, "9:12:00\r\n"},
        {"written in place", [](auto& d, auto& f) { InPlace(d, f, "9:12:00\r\n"); }, "9:12:00\r\n"},
    };
    for (const Meddling& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir fresh;
        RaceFiles race{fs, clock, fresh.Path()};
        fresh.Write("start.txt", "");
        // The start file was read as empty, so a start time found there later can only be another
        // program's.
        EXPECT_EQ(race.ReadStart(), std::nullopt);
        c.act(fresh, "start.txt");
        // The time now written takes the place of the other program's 9:12:00, which lives on in
        // the backup. A deleted file is simply made again.
        race.WriteStart(10 * 3600);
        EXPECT_EQ(fresh.Read("start.txt"), "10:00:00\r\n");
        EXPECT_EQ(fresh.Read("start-20261222-100000.txt"), c.kept);
        EXPECT_EQ(fresh.Names().size(), c.kept ? 2U : 1U) << "no other file";
    }
}

// Another program may write to a race file while the program's own write is
// still being flushed: what it wrote must not pass for the program's own.
TEST_F(RaceFilesTest, AChangeMadeWhileItsOwnWriteIsFlushedIsKeptAtTheNextChange) {
    using Kind = FinishListEdit::Kind;
    const std::vector<std::string> three = {"001  0:00:01", "002  0:00:02  7", "003  0:00:03"};
    const std::string other = "009  0:00:09\r\n";  // what the other program adds
    const struct {
        const char* name;
        std::string file;
        // Adding a line ends with a sync of the file, and a replacement with a sync of the
        // directory once the new file is in place, so each row waits for a different call.
        Op flushed;                          // the last call of the write, after which the other program writes
        std::optional<FinishListEdit> edit;  // the program's write: this edit, or else the start
        std::vector<std::string> after;      // the list it then holds
        std::string next;                    // the next finish line it records
        // The program's own text with the other program's line after it: the file as the next
        // change finds it.
        std::string kept;
    } cases[] = {
        {"a line added while a finish is flushed",
         "finish.txt",
         Op::Sync,
         FinishListEdit{Kind::Insert, 3, "004  0:00:04"},
         {"001  0:00:01", "002  0:00:02  7", "003  0:00:03", "004  0:00:04"},
         "005  0:00:05",
         kThree + "004  0:00:04\r\n" + other},
        {"a line added once a correction is in place",
         "finish.txt",
         Op::SyncDirectory,
         FinishListEdit{Kind::Remove, 0, {}, true},
         {"001  0:00:02  7", "002  0:00:03"},
         "003  0:00:05",
         "001  0:00:02  7\r\n002  0:00:03\r\n" + other},
        {"a line added once the start is in place",
         "start.txt",
         Op::SyncDirectory,
         std::nullopt,
         {},
         {},
         "9:00:00\r\n" + other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir fresh;
        RaceFiles race{fs, clock, fresh.Path()};
        fresh.Write("start.txt", "");
        fresh.Write("finish.txt", kThree);
        race.ReadStart();
        race.ReadFinishLines();
        // Once the write is flushed and closed, before the program looks at
        // the file again (a file still open for writing could not be
        // written by another program on Windows).
        bool flushed = false;
        bool written = false;
        // Called before each file system call. Once the write's last call has been seen, the next
        // Identify is RaceFiles looking at the file it has just written, and the other program's
        // line goes in right before it. `written` limits that to one time.
        fs.BeforeEachCall([&](Op op) {
            flushed = flushed || op == c.flushed;
            if (!flushed || op != Op::Identify || written) return;
            written = true;
            std::ofstream(FromUtf8(fresh.PathOf(c.file)), std::ios::binary | std::ios::app) << other;
        });
        if (c.edit) {
            race.SaveFinishList(three, *c.edit);
        } else {
            race.WriteStart(9 * 3600);
        }
        // The hook refers to this row's locals while `fs` lives on to the next row, so it must be
        // taken off here.
        fs.BeforeEachCall({});
        // If the line was not added, the checks below would prove nothing about it.
        ASSERT_TRUE(written);

        if (c.edit) {
            // Had the look after the first write taken the added line for the program's own, this
            // save would go on from there, and no backup would be made.
            race.SaveFinishList(c.after, {Kind::Insert, static_cast<int>(c.after.size()), c.next});
            std::vector<std::string> expected = c.after;
            expected.push_back(c.next);
            EXPECT_EQ(fresh.Read("finish.txt"), AsFile(expected));
        } else {
            race.WriteStart(10 * 3600);
            EXPECT_EQ(fresh.Read("start.txt"), "10:00:00\r\n");
        }
        const std::string stem = c.file.substr(0, c.file.find('.'));
        EXPECT_EQ(fresh.Read(stem + "-20261222-100000.txt"), c.kept);
        // The two race files and the one backup.
        EXPECT_EQ(fresh.Names().size(), 3U) << "no other file";
    }
}

TEST_F(RaceFilesTest, ABackupOfAChangedFileNeverOverwritesAnother) {
    dir.Write("finish.txt", "");
    files.ReadFinishLines();
    files.SaveFinishList({"001  0:00:01"});
    // Takes the plain name for the stamp the save is about to use, so the backup has to go to -2.
    dir.Write("finish-20261222-100000.txt", "earlier\r\n");
    RenamedOver(dir, "finish.txt", "001  0:45:00\r\n");
    files.SaveFinishList({"001  0:00:01", "002  0:00:02"});
    EXPECT_EQ(dir.Read("finish-20261222-100000.txt"), "earlier\r\n");
    EXPECT_EQ(dir.Read("finish-20261222-100000-2.txt"), "001  0:45:00\r\n");
    EXPECT_EQ(dir.Read("finish.txt"), "001  0:00:01\r\n002  0:00:02\r\n");
}

// Whether a race file is still the one last read or written here: a resume
// asks it of the files read while the start-up question was open.
TEST_F(RaceFilesTest, AFileIsUnchangedUntilSomethingElseChangesIt) {
    const struct {
        const char* name;
        // Called once for each race file, with its name.
        std::function<void(const testing::TempDir&, const std::string&)> change;
        bool unchanged;
    } cases[] = {
        {"nothing", [](const testing::TempDir&, const std::string&) {}, true},
        {"a line added",
         [](const testing::TempDir& d, const std::string& name) { d.Write(name, *d.Read(name) + "x\r\n"); }, false},
        {"replaced by a copy of itself",
         [](const testing::TempDir& d, const std::string& name) {
             // The copy has the same text and length, but it is another file. What is asked is
             // whether this is the file last read, not whether its text is the same.
             d.Write("copy.txt", *d.Read(name));
             std::filesystem::rename(FromUtf8(d.PathOf("copy.txt")), FromUtf8(d.PathOf(name)));
         },
         false},
        {"removed",
         [](const testing::TempDir& d, const std::string& name) { std::filesystem::remove(FromUtf8(d.PathOf(name))); },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dir.Write("start.txt", "9:30:00\r\n");
        dir.Write("finish.txt", "001  0:00:01\r\n");
        // A new RaceFiles for each row, which knows neither file yet. Files it has not read do not
        // count as unchanged, even though nobody has touched them.
        RaceFiles fresh{fs, clock, dir.Path()};
        EXPECT_FALSE(fresh.StartFileUnchanged()) << "not read yet";
        EXPECT_FALSE(fresh.FinishFileUnchanged()) << "not read yet";
        fresh.ReadStart();
        fresh.ReadFinishLines();
        c.change(dir, "start.txt");
        c.change(dir, "finish.txt");
        EXPECT_EQ(fresh.StartFileUnchanged(), c.unchanged);
        EXPECT_EQ(fresh.FinishFileUnchanged(), c.unchanged);

        // What it writes itself is what it knows.
        fresh.WriteStart(10 * 3600);
        fresh.SaveFinishList({"001  0:00:01", "002  0:00:02"});
        EXPECT_TRUE(fresh.StartFileUnchanged());
        EXPECT_TRUE(fresh.FinishFileUnchanged());
    }
}

// The one decision of a save: whether a backup is kept first, and whether
// the file takes an append or is replaced whole.
TEST(DecideFinishSave, KeepsWhatOnlyTheFileHeldAndAppendsOnlyOntoTheListsText) {
    using Lines = std::vector<std::string>;
    // `two` is two lines of 14 bytes with their ends, which agrees with the 28 here and with the 2
    // and 28 in `listed`.
    const FileSystem::Identity file{28, 1, 7, 100};
    const Lines two{"001  0:00:01", "002  0:00:02"};
    const Lines three{"001  0:00:01", "002  0:00:02", "003  0:00:03"};
    const FinishListEdit addThird{FinishListEdit::Kind::Insert, 2, "003  0:00:03"};
    const FinishListEdit bibOnFirst{FinishListEdit::Kind::Replace, 0, "001  0:00:01  7"};
    // Known to be the list's text, so no content is held; the three below hold the text that was
    // read, as it differs from what the list would write.
    const KnownFinishFile listed{file, std::nullopt, false, 2, 28};
    const KnownFinishFile readLf{file, "001  0:00:01\n002  0:00:02\n", false, 0, 0};
    // The text is right but for its last CR LF, so an append must begin with that line end:
    // "\r\n003  0:00:03\r\n".
    const KnownFinishFile readUnended{file, "001  0:00:01\r\n002  0:00:02", false, 0, 0};
    // A torn line is not in the list, so the file is kept before the first save. It is kept even
    // when found cut down to its first line, where the same cut from `listed` is not.
    const KnownFinishFile readTorn{file, "001  0:00:01\r\n002  0:00:02\r\n003  0:0", true, 0, 0};
    const struct {
        const char* name;
        KnownFinishFile known;
        // Nothing when the file is still the known one, else the text found in its place. Without
        // a known file, any text found is kept.
        std::optional<std::string> found;
        Lines lines;
        // With an edit, `lines` is the list before it; without one, the new line is already in
        // `lines`. `two` with addThird and `three` with no edit ask for the same append.
        const FinishListEdit* edit;
        std::string backup;
        // The bytes to add, or nothing when the file does not take an append. Changing an existing
        // line rules an append out, even with new lines after it.
        std::optional<std::string> append;
    } cases[] = {
        {"the list's text, a line added", listed, std::nullopt, three, nullptr, "", "003  0:00:03\r\n"},
        {"the list's text, a line added as an edit", listed, std::nullopt, two, &addThird, "", "003  0:00:03\r\n"},
        {"the list's text, a line changed", listed, std::nullopt, two, &bibOnFirst, "", std::nullopt},
        {"the list's text, no change", listed, std::nullopt, two, nullptr, "", std::nullopt},
        {"the list's text, lines added and an edit", listed, std::nullopt, three, &bibOnFirst, "", std::nullopt},
        {"not known", {}, "", three, nullptr, "", std::nullopt},
        {"not known, something there", {}, "001  0:45:00\r\n", three, nullptr, "001  0:45:00\r\n", std::nullopt},
        {"changed, cut short", listed, "001  0:00:01\r\n", three, nullptr, "", std::nullopt},
        {"changed, grown by someone else", listed, "001  0:00:01\r\n002  0:00:02\r\n009  0:00:09\r\n", three, nullptr,
         "001  0:00:01\r\n002  0:00:02\r\n009  0:00:09\r\n", std::nullopt},
        {"read with LF endings", readLf, std::nullopt, three, nullptr, "", std::nullopt},
        {"read with LF endings, then cut short", readLf, "001  0:00:01\n", three, nullptr, "", std::nullopt},
        {"read without its last line end", readUnended, std::nullopt, three, nullptr, "", "\r\n003  0:00:03\r\n"},
        {"read with a torn last line", readTorn, std::nullopt, three, nullptr,
         "001  0:00:01\r\n002  0:00:02\r\n003  0:0", std::nullopt},
        {"read with a torn last line, then cut short", readTorn, "001  0:00:01\r\n", three, nullptr, "001  0:00:01\r\n",
         std::nullopt},
    };
    for (const auto& c : cases) {
        const FinishSave save = DecideFinishSave(c.known, c.found, c.lines, c.edit);
        EXPECT_EQ(save.backup, c.backup) << c.name;
        EXPECT_EQ(save.append, c.append) << c.name;
    }
}

TEST(BackupFileName, DateAndTimeOfDay) {
    // Hour, minute and second are worked out from the seconds of the day and padded to two digits:
    // 3 * 3600 + 4 * 60 + 5 gives 030405.
    EXPECT_EQ(BackupFileName("finish", {2026, 1, 2, 3 * 3600 + 4 * 60 + 5}), "finish-20260102-030405.txt");
    // 86399 is the last second of a day, 23:59:59. A third argument of 3 adds -3; left out, it
    // adds nothing.
    EXPECT_EQ(BackupFileName("finish", {2026, 12, 22, 86399}, 3), "finish-20261222-235959-3.txt");
    EXPECT_EQ(BackupFileName("start", {2026, 12, 22, 9 * 3600}), "start-20261222-090000.txt");
}

}  // namespace
}  // namespace tavrel
