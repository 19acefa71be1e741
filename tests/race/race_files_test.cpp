#include <gtest/gtest.h>

#include <filesystem>

#include "race/os.h"
#include "race/race_error.h"
#include "race/race_files.h"
#include "support/fakes.h"

namespace tavrel {
namespace {

class RaceFilesTest : public ::testing::Test {
protected:
    testing::TempDir dir;
    RaceFiles files{SystemFileSystem(), dir.Path()};
    LocalTime now{2026, 12, 22, 9 * 3600 + 30 * 60 + 5};
};

TEST_F(RaceFilesTest, EnsureCreatesMissingFilesEmptyAndKeepsExistingOnes) {
    files.EnsureStartFile();
    files.EnsureFinishFile();
    EXPECT_EQ(dir.Read("start.txt"), "");
    EXPECT_EQ(dir.Read("finish.txt"), "");

    dir.Write("finish.txt", "001  0:00:01\r\n");
    files.EnsureFinishFile();
    EXPECT_EQ(dir.Read("finish.txt"), "001  0:00:01\r\n");
}

TEST_F(RaceFilesTest, EnsureFailsOnAFileThatCannotBeRead) {
    std::filesystem::create_directory(dir.PathOf("start.txt"));
    EXPECT_THROW(files.EnsureStartFile(), RaceError);
    EXPECT_TRUE(std::filesystem::is_directory(dir.PathOf("start.txt"))) << "left as it was";
}

TEST_F(RaceFilesTest, ResetEmptiesBothAndKeepsTheFinishLinesAsABackup) {
    dir.Write("start.txt", "9:00:00\r\n");
    dir.Write("finish.txt", "001  0:12:07  245\r\n");
    files.ResetRaceFiles(now);
    EXPECT_EQ(dir.Read("start.txt"), "");
    EXPECT_EQ(dir.Read("finish.txt"), "");
    EXPECT_EQ(dir.Read("finish-20261222-093005.txt"), "001  0:12:07  245\r\n");
    EXPECT_EQ(dir.Names().size(), 3U);
}

TEST_F(RaceFilesTest, ResetOfAnEmptyFinishFileMakesNoBackup) {
    dir.Write("start.txt", "9:00:00\r\n");
    dir.Write("finish.txt", "");
    files.ResetRaceFiles(now);
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"finish.txt", "start.txt"}));
}

TEST_F(RaceFilesTest, ABackupNeverOverwritesAnother) {
    dir.Write("finish-20261222-093005.txt", "earlier\r\n");
    dir.Write("finish.txt", "001  0:00:01\r\n");
    files.SetAsideFinishFile(now);
    EXPECT_EQ(dir.Read("finish-20261222-093005.txt"), "earlier\r\n");
    EXPECT_EQ(dir.Read("finish-20261222-093005-2.txt"), "001  0:00:01\r\n");
    EXPECT_EQ(dir.Read("finish.txt"), "");
}

TEST_F(RaceFilesTest, StartTimeRoundTrips) {
    dir.Write("start.txt", "");
    EXPECT_EQ(files.ReadStart(), std::nullopt);
    files.WriteStart(9 * 3600 + 30 * 60);
    EXPECT_EQ(dir.Read("start.txt"), "9:30:00\r\n");
    EXPECT_EQ(files.ReadStart(), 9 * 3600 + 30 * 60);
    dir.Write("start.txt", "14:05:07\n");
    EXPECT_EQ(files.ReadStart(), 14 * 3600 + 5 * 60 + 7);
    dir.Write("start.txt",
              "\xEF\xBB\xBF"
              "14:05:07\r\n");
    EXPECT_EQ(files.ReadStart(), 14 * 3600 + 5 * 60 + 7) << "as an editor may save it";
    dir.Write("start.txt", "\xEF\xBB\xBF");
    EXPECT_EQ(files.ReadStart(), std::nullopt);
}

TEST_F(RaceFilesTest, ABadStartTimeNamesTheFileAndTheTextFound) {
    static const struct {
        std::string content;
        const char* shown;
    } cases[] = {
        {"garbage\r\n", "\"garbage\""},
        {"\r\n", "\"\""},
        {"25:00:00\r\n", "\"25:00:00\""},
        {"9:30:00x\r\n9:30:00\r\n", "\"9:30:00x\""},
        {std::string("9:30\0:00\r\n", 10), "\"9:30?:00\""},
    };
    for (const auto& c : cases) {
        dir.Write("start.txt", c.content);
        try {
            files.ReadStart();
            ADD_FAILURE() << c.content;
        } catch (const RaceError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(dir.PathOf("start.txt")), std::string::npos) << message;
            EXPECT_NE(message.find(c.shown), std::string::npos) << message;
        }
        EXPECT_EQ(dir.Read("start.txt"), c.content) << "unchanged";
    }
}

TEST_F(RaceFilesTest, FinishLinesAreWrittenWithCrLfAndTrailingSpaces) {
    files.SaveFinishList({});
    EXPECT_EQ(dir.Read("finish.txt"), "");
    files.SaveFinishList({"001  0:12:07  245", "002  0:12:31", "003  0:12:40  "});
    EXPECT_EQ(dir.Read("finish.txt"), "001  0:12:07  245\r\n002  0:12:31\r\n003  0:12:40  \r\n");
    files.AppendFinishLine("004  0:13:00");
    EXPECT_EQ(files.ReadFinishLines(),
              (std::vector<std::string>{"001  0:12:07  245", "002  0:12:31", "003  0:12:40  ", "004  0:13:00"}));
}

TEST_F(RaceFilesTest, ReadsFinishFilesAsTheyMayBeFound) {
    using Lines = std::vector<std::string>;
    static const struct {
        const char* name;
        std::string content;
        Lines lines;
    } cases[] = {
        {"empty", "", {}},
        {"LF endings", "001  0:00:01\n002  0:00:02\n", {"001  0:00:01", "002  0:00:02"}},
        {"mixed endings", "001  0:00:01\r\n002  0:00:02\n", {"001  0:00:01", "002  0:00:02"}},
        {"torn last line", "001  0:00:01\r\n002  0:0", {"001  0:00:01", "002  0:0"}},
        {"empty line", "001  0:00:01\r\n\r\n002  0:00:02\r\n", {"001  0:00:01", "", "002  0:00:02"}},
        {"trailing spaces", "001  0:00:01  \r\n", {"001  0:00:01  "}},
        {"odd bytes", std::string("0\0\xff\r1\r\n", 7), {std::string("0\0\xff\r1", 5)}},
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

TEST_F(RaceFilesTest, AnAppendAfterAnUnendedLastLineKeepsBothLines) {
    static const struct {
        const char* name;
        std::string content;
        std::string after;
    } cases[] = {
        {"torn line", "001  0:00:01\r\n002  0:0", "001  0:00:01\r\n002  0:0\r\n003  0:00:03\r\n"},
        {"torn in its line end", "001  0:00:01\r", "001  0:00:01\r\n003  0:00:03\r\n"},
        {"whole lines", "001  0:00:01\n", "001  0:00:01\n003  0:00:03\r\n"},
        {"empty", "", "003  0:00:03\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dir.Write("finish.txt", c.content);
        const std::vector<std::string> lines = files.ReadFinishLines();
        EXPECT_EQ(dir.Read("finish.txt"), c.content) << "reading changes nothing";
        files.AppendFinishLine("003  0:00:03");
        EXPECT_EQ(dir.Read("finish.txt"), c.after);
        std::vector<std::string> expected = lines;
        expected.emplace_back("003  0:00:03");
        EXPECT_EQ(files.ReadFinishLines(), expected);
        files.AppendFinishLine("004  0:00:04");
        EXPECT_EQ(dir.Read("finish.txt"), c.after + "004  0:00:04\r\n") << "only the first append ends the line";
    }
}

TEST(BackupFileName, DateAndTimeOfDay) {
    EXPECT_EQ(BackupFileName({2026, 1, 2, 3 * 3600 + 4 * 60 + 5}), "finish-20260102-030405.txt");
    EXPECT_EQ(BackupFileName({2026, 12, 22, 86399}, 3), "finish-20261222-235959-3.txt");
}

}  // namespace
}  // namespace tavrel
