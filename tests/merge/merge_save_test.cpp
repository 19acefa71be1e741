#include "merge/merge_save.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "merge/sha256.h"
#include "race/race_error.h"
#include "support/fakes.h"
#include "support/power_cut_file_system.h"

namespace tavrel::merge {
namespace {

using testing::PowerCutFileSystem;

const std::string kOldFinish = "001  0:10:00\r\n002  0:10:02  17\r\n003  0:10:05\r\n";
const std::string kChute = "001  0:10:20  31\r\n002  0:10:21  17\r\n003  0:10:26  44\r\n";

MergedLine Line(int lineIndex, int chuteIndex, int time, std::string bib, Mark mark, std::string text = {}) {
    MergedLine line;
    line.lineIndex = lineIndex;
    line.chuteIndex = chuteIndex;
    line.raceTime = time;
    line.bib = std::move(bib);
    line.mark = mark;
    line.lineText = std::move(text);
    return line;
}

// A result with a line of every kind: one sure from C, one confirmed, one
// added, one left open, one decided by the operator, one false press.
Result Mixed() {
    Result result;
    result.delayFrom = 12;
    result.delayTo = 161;
    result.lines.push_back(Line(0, 0, 600, "31", Mark::FromChute, "001  0:10:00"));
    result.lines.push_back(Line(1, 1, 602, "17", Mark::Confirmed, "002  0:10:02  17"));
    result.lines.push_back(Line(-1, 2, 604, "44", Mark::Added));
    MergedLine open = Line(2, -1, 605, "", Mark::Open, "003  0:10:05");
    open.candidates = {{"58", 0.6, 3}, {"85", 0.3, -1}};
    result.lines.push_back(open);
    MergedLine decided = Line(3, 4, 607, "71", Mark::FromChute, "004  0:10:07");
    decided.decided = true;
    result.lines.push_back(decided);
    MergedLine falsePress = Line(4, -1, 607, "", Mark::FalsePress, "005  0:10:07");
    falsePress.decided = true;
    result.lines.push_back(falsePress);
    result.open = 1;
    result.unplacedEntries = {1};
    return result;
}

LocalTime At(int hours, int minutes, int seconds) {
    LocalTime time;
    time.year = 2027;
    time.month = 1;
    time.day = 3;
    time.timeOfDay = hours * 3600 + minutes * 60 + seconds;
    return time;
}

TEST(EarliestKeptOriginal, TheEarliestOfItsStemOnly) {
    static const struct {
        std::vector<std::string> names;
        std::optional<std::string> earliest;
    } cases[] = {
        {{}, std::nullopt},
        {{"finish.txt", "start.txt", "finish-20270103-100000.txt", "samenvoegen-20270103-100000.txt"}, std::nullopt},
        {{"finish-voor-samenvoegen-20270103-173000.txt"}, "finish-voor-samenvoegen-20270103-173000.txt"},
        {{"finish-voor-samenvoegen-20270103-180000.txt", "finish-voor-samenvoegen-20270103-173000-2.txt",
          "finish-voor-samenvoegen-20270103-173000.txt", "finish-voor-samenvoegen-20261231-235959.txt"},
         "finish-voor-samenvoegen-20261231-235959.txt"},
        {{"finish-voor-samenvoegen-20270103-173000-2.txt", "finish-voor-samenvoegen-20270103-173000.txt"},
         "finish-voor-samenvoegen-20270103-173000.txt"},
        {{"finish-voor-samenvoegen-20270103-173000-10.txt", "finish-voor-samenvoegen-20270103-173000-9.txt"},
         "finish-voor-samenvoegen-20270103-173000-9.txt"},
        // Not a text file of the program's: a name the operator gave a copy.
        {{"finish-voor-samenvoegen-20270103-173000.txt.bak", "finish-voor-samenvoegen-kopie.txt"}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EarliestKeptOriginal(c.names), c.earliest) << ::testing::PrintToString(c.names);
    }
}

TEST(MergeReport, NamesTheInputsAndEveryLineThatWasNotSure) {
    const MergeInput line{"finish.txt", kOldFinish};
    const MergeInput chute{"E:\\finish.txt", kChute};
    const SavedMerge names{"sluis-20270103-173000.txt", "samenvoegen-20270103-173000.txt",
                           "finish-voor-samenvoegen-20270103-173000.txt"};
    const std::string report = MergeReport(line, chute, Mixed(), At(17, 30, 0), names);

    const std::string expected =
        "Samenvoegen van twee posten, 2027-01-03 17:30:00\r\n"
        "\r\n"
        "Lijn (L):  finish.txt, 3 regels, SHA-256 " +
        Sha256Hex(kOldFinish) +
        "\r\n"
        "Sluis (C): E:\\finish.txt, 3 regels, SHA-256 " +
        Sha256Hex(kChute) +
        "\r\n"
        "Kopie van C in deze map: sluis-20270103-173000.txt\r\n"
        "Het vorige finish.txt is bewaard als finish-voor-samenvoegen-20270103-173000.txt\r\n"
        "Vertraging van C na L: 0:12 \u2192 2:41\r\n"
        "Regels in het nieuwe finish.txt: 5\r\n"
        "\r\n"
        "Niet zeker, en wat besliste (4):\r\n"
        "  regel 003 (toegevoegd)  0:10:04  44: het voorstel: een loper die L miste, op een geschatte tijd\r\n"
        "  regel 004 (L regel 3)  0:10:05: niemand: open, zonder borstnummer (kandidaten 58 (60 %), 85 (30 %))\r\n"
        "  regel 005 (L regel 4)  0:10:07  71: de operator: borstnummer 71\r\n"
        "  weggelaten (L regel 5)  0:10:07: de operator: valse druk\r\n"
        "\r\n"
        "Toegevoegd (1):\r\n"
        "  regel 003 (toegevoegd)  0:10:04  44\r\n"
        "\r\n"
        "Open gebleven (1):\r\n"
        "  regel 004 (L regel 3)  0:10:05: kandidaten 58 (60 %), 85 (30 %)\r\n"
        "\r\n"
        "Van C op geen enkele regel (1):\r\n"
        "  C regel 2: 002  0:10:21  17\r\n";
    EXPECT_EQ(report, expected);
}

TEST(MergeReport, SaysNoneForAnEmptySection) {
    Result result;
    result.lines.push_back(Line(0, 0, 600, "31", Mark::FromChute, "001  0:10:00"));
    const std::string report = MergeReport({"a", "001  0:10:00\r\n"}, {"b", kChute}, result, At(9, 0, 0), {});
    EXPECT_NE(report.find("Open gebleven (0):\r\n  geen\r\n"), std::string::npos) << report;
    EXPECT_EQ(report.find("bewaard als"), std::string::npos) << report;
    EXPECT_NE(report.find("Lijn (L):  a, 1 regel, "), std::string::npos) << report;
}

class SaveMergeTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder.Write("finish.txt", kOldFinish);
        clock.now = At(17, 30, 0);
    }
    SavedMerge Save(const Result& result = Mixed()) {
        return SaveMerge(tavrel::SystemFileSystem(), clock, folder.Path(), {"finish.txt", kOldFinish},
                         {"E:\\finish.txt", kChute}, result);
    }

    testing::TempDir folder;
    testing::FakeClock clock;
};

TEST_F(SaveMergeTest, KeepsTheOldFinishFileCopiesCAndWritesTheReportBeforeTheResult) {
    const SavedMerge saved = Save();
    EXPECT_EQ(saved.chuteCopy, "sluis-20270103-173000.txt");
    EXPECT_EQ(saved.report, "samenvoegen-20270103-173000.txt");
    EXPECT_EQ(saved.keptOriginal, "finish-voor-samenvoegen-20270103-173000.txt");
    EXPECT_EQ(folder.Read("finish.txt"),
              "001  0:10:00  31\r\n002  0:10:02  17\r\n003  0:10:04  44\r\n004  0:10:05\r\n005  0:10:07  71\r\n");
    EXPECT_EQ(folder.Read(saved.keptOriginal), kOldFinish);
    EXPECT_EQ(folder.Read(saved.chuteCopy), kChute);
    const std::optional<std::string> report = folder.Read(saved.report);
    ASSERT_TRUE(report);
    EXPECT_NE(report->find("bewaard als finish-voor-samenvoegen-20270103-173000.txt\r\n"), std::string::npos);
    EXPECT_EQ(folder.Names().size(), 4u);
}

TEST_F(SaveMergeTest, ASecondSaveKeepsTheFirstOriginalAndOverwritesNothing) {
    const SavedMerge first = Save();
    const std::string firstResult = *folder.Read("finish.txt");
    const SavedMerge second = Save();
    EXPECT_EQ(second.keptOriginal, "finish-voor-samenvoegen-20270103-173000-2.txt");
    EXPECT_EQ(second.chuteCopy, "sluis-20270103-173000-2.txt");
    EXPECT_EQ(second.report, "samenvoegen-20270103-173000-2.txt");
    EXPECT_EQ(folder.Read(first.keptOriginal), kOldFinish);
    EXPECT_EQ(folder.Read(second.keptOriginal), firstResult);
    EXPECT_EQ(EarliestKeptOriginal(folder.Names()), first.keptOriginal);
}

TEST_F(SaveMergeTest, AnEmptyFinishFileIsNotKept) {
    folder.Write("finish.txt", "");
    const SavedMerge saved = Save();
    EXPECT_EQ(saved.keptOriginal, "");
    EXPECT_EQ(folder.Names().size(), 3u);
}

TEST_F(SaveMergeTest, AFolderThatCannotBeWrittenGetsNothing) {
    testing::FaultyFileSystem fs;
    fs.FailOn(testing::FaultyFileSystem::Op::Open, 1, std::errc::permission_denied);
    try {
        SaveMerge(fs, clock, folder.Path(), {"finish.txt", kOldFinish}, {"E:\\finish.txt", kChute}, Mixed());
        FAIL() << "saved";
    } catch (const RaceError& error) {
        EXPECT_NE(std::string(error.what()).find("sluis-20270103-173000.txt"), std::string::npos) << error.what();
    }
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"finish.txt"});
    EXPECT_EQ(folder.Read("finish.txt"), kOldFinish);
}

// A power cut at any call of the save leaves finish.txt as it was or as the
// merge made it, whole, and never a kept original that differs from the old.
TEST(SaveMergePowerCut, LeavesTheOldOrTheNewFinishFile) {
    const std::string kFolder = "/race";
    PowerCutFileSystem fs{PowerCutFileSystem::Disk{{kFolder}, {{JoinPath(kFolder, "finish.txt"), kOldFinish}}}};
    testing::FakeClock clock;
    clock.now = At(17, 30, 0);
    const std::string newFinish =
        "001  0:10:00  31\r\n002  0:10:02  17\r\n003  0:10:04  44\r\n004  0:10:05\r\n005  0:10:07  71\r\n";
    std::set<std::string> seen;
    std::size_t states = 0;
    const auto check = [&](std::string_view call, const std::string& path) {
        states += fs.ForEachCutState([&](const PowerCutFileSystem::Disk& disk) {
            const auto finish = disk.files.find(JoinPath(kFolder, "finish.txt"));
            ASSERT_NE(finish, disk.files.end()) << "finish.txt gone at " << call << " " << path;
            EXPECT_TRUE(finish->second == kOldFinish || finish->second == newFinish)
                << "at " << call << " " << path << ": " << finish->second;
            seen.insert(finish->second);
            const auto kept = disk.files.find(JoinPath(kFolder, "finish-voor-samenvoegen-20270103-173000.txt"));
            if (kept != disk.files.end() && finish->second == newFinish) {
                EXPECT_EQ(kept->second, kOldFinish);
            }
        });
    };
    fs.BeforeEachCall(check);
    SaveMerge(fs, clock, kFolder, {"finish.txt", kOldFinish}, {"E:\\finish.txt", kChute}, Mixed());
    fs.BeforeEachCall(nullptr);
    check("after the save", kFolder);
    EXPECT_EQ(seen, (std::set<std::string>{kOldFinish, newFinish}));
    EXPECT_GT(states, 10u);
    EXPECT_EQ(fs.Live().files.at(JoinPath(kFolder, "finish-voor-samenvoegen-20270103-173000.txt")), kOldFinish);
}

}  // namespace
}  // namespace tavrel::merge
