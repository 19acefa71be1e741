#include <gtest/gtest.h>

#include <ostream>

#include "race/race_error.h"
#include "support/case_name.h"
#include "support/recorder_fixture.h"

namespace tavrel {
namespace {

using Lines = std::vector<std::string>;
using testing::FaultyFileSystem;
using Op = FaultyFileSystem::Op;

// A race of five finishes, the second and fourth with a bib.
class Corrections : public testing::RecorderTest {
protected:
    void SetUp() override { RaceWithFinishes({{727, ""}, {751, "245"}, {760, ""}, {800, "17"}, {845, ""}}); }

    void SelectLine(int index) { recorder->SelectLine(index); }
    using Question = testing::FakeDisplay::Question;

    const Lines five{"001  0:12:07", "002  0:12:31  245", "003  0:12:40", "004  0:13:20  17", "005  0:14:05"};
};

// A table of cases, each row a test of its own on a race of its own.
template <typename Case>
class CorrectionRows : public Corrections, public ::testing::WithParamInterface<Case> {
public:
    static std::string Name(const ::testing::TestParamInfo<Case>& info) { return testing::CaseName(info.param.name); }
};

struct AttachCase {
    const char* name;
    int selected;
    const char* bib;
    int line;  // the line that changes, -1 for none
    const char* becomes;
    int selectionAfter;
};

// A row shows as its description in a failure, not as its bytes.
void PrintTo(const AttachCase& c, std::ostream* out) { *out << c.name; }

const AttachCase kAttachCases[] = {
    {"no selection changes nothing", -1, "88", -1, "", -1},
    {"bib on a middle line", 2, "88", 2, "003  0:12:40  88", 3},
    {"empty field takes the bib off", 1, "", 1, "002  0:12:31  ", 2},
    {"a new bib replaces the old one", 3, "9", 3, "004  0:13:20  9", 4},
    {"the last line keeps the selection", 4, "5", 4, "005  0:14:05  5", 4},
};

using AttachBib = CorrectionRows<AttachCase>;

TEST_P(AttachBib, OnTheSelectedLine) {
    const AttachCase& c = GetParam();
    SelectLine(c.selected);
    const int clears = display->bibClears;
    const int focus = display->bibFocusRequests;
    recorder->AttachBib(c.bib);

    Lines expected = five;
    if (c.line >= 0) expected[static_cast<std::size_t>(c.line)] = c.becomes;
    EXPECT_EQ(recorder->List().Lines(), expected);
    EXPECT_EQ(display->lines, expected);
    EXPECT_EQ(recorder->List().Selection(), c.selectionAfter);
    EXPECT_EQ(display->bibClears, clears + (c.line >= 0 ? 1 : 0)) << "the field keeps its text without a line";
    EXPECT_EQ(FinishFile(), ListAsFile());
    if (c.line >= 0) {
        EXPECT_GT(display->bibFocusRequests, focus);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, AttachBib, ::testing::ValuesIn(kAttachCases), AttachBib::Name);

TEST_F(Corrections, AttachBibForARunOfLines) {
    SelectLine(0);
    recorder->AttachBib("1");
    recorder->AttachBib("2");
    recorder->AttachBib("3");
    EXPECT_EQ(recorder->List().Line(0), "001  0:12:07  1");
    EXPECT_EQ(recorder->List().Line(1), "002  0:12:31  2");
    EXPECT_EQ(recorder->List().Line(2), "003  0:12:40  3");
    EXPECT_EQ(recorder->List().Selection(), 3);
}

struct DeleteCase {
    const char* name;
    int selected;
    Lines after;
    int selectionAfter;
};

void PrintTo(const DeleteCase& c, std::ostream* out) { *out << c.name; }

const DeleteCase kDeleteCases[] = {
    {"a middle line", 1, {"001  0:12:07", "002  0:12:40", "003  0:13:20  17", "004  0:14:05"}, 1},
    {"the last line", 4, {"001  0:12:07", "002  0:12:31  245", "003  0:12:40", "004  0:13:20  17"}, 3},
    {"the top line", 0, {"001  0:12:31  245", "002  0:12:40", "003  0:13:20  17", "004  0:14:05"}, 0},
};

using DeleteLine = CorrectionRows<DeleteCase>;

TEST_P(DeleteLine, RenumbersTheRest) {
    const DeleteCase& c = GetParam();
    SelectLine(c.selected);
    recorder->DeleteLine();
    EXPECT_EQ(display->questions, (std::vector<Question>{Question::StartOrResume, Question::Delete}));
    EXPECT_EQ(recorder->List().Lines(), c.after);
    EXPECT_EQ(display->lines, c.after);
    EXPECT_EQ(recorder->List().Selection(), c.selectionAfter);
    EXPECT_EQ(display->counter, "4");
    EXPECT_EQ(recorder->FinishCount(), 4);
    EXPECT_EQ(FinishFile(), ListAsFile());
}

INSTANTIATE_TEST_SUITE_P(Rows, DeleteLine, ::testing::ValuesIn(kDeleteCases), DeleteLine::Name);

struct ChangeCase {
    const char* name;
    const char* handEditedFile;  // resumed from this finish file, if set
    int selected;
    void (*act)(RaceRecorder&);
};

void PrintTo(const ChangeCase& c, std::ostream* out) { *out << c.name; }

const ChangeCase kChangeCases[] = {
    {"a finish", nullptr, -1, [](RaceRecorder& r) { r.RecordFinish(""); }},
    {"a finish with a bib", nullptr, -1, [](RaceRecorder& r) { r.RecordFinish("9"); }},
    {"a finish with a bib before a hand-numbered last line", "001  0:12:07\r\n050  0:20:00\r\n", -1,
     [](RaceRecorder& r) { r.RecordFinish("12"); }},
    {"a bib on the top line", nullptr, 0, [](RaceRecorder& r) { r.AttachBib("3"); }},
    {"the top line deleted", nullptr, 0, [](RaceRecorder& r) { r.DeleteLine(); }},
    {"a line inserted above the top line", nullptr, 0, [](RaceRecorder& r) { r.InsertPlaceholder(); }},
    {"a line inserted above the last line", nullptr, 4, [](RaceRecorder& r) { r.InsertPlaceholder(); }},
};

// The display follows the disk: whatever the window shows of a change, the
// finish file already holds it.
using EveryChange = CorrectionRows<ChangeCase>;

TEST_P(EveryChange, IsOnDiskBeforeTheDisplayShowsIt) {
    const ChangeCase& c = GetParam();
    if (c.handEditedFile != nullptr) {
        dir.Write("finish.txt", c.handEditedFile);
        Prepare(StartupChoice::Resume);
    }
    if (c.selected >= 0) SelectLine(c.selected);
    const std::string before = FinishFile();
    std::vector<std::string> seen;
    display->onShow = [&] { seen.push_back(FinishFile()); };
    clock.Set(10, 30, 0);
    c.act(*recorder);
    display->onShow = nullptr;

    EXPECT_NE(FinishFile(), before);
    EXPECT_EQ(FinishFile(), ListAsFile());
    ASSERT_FALSE(seen.empty());
    for (const std::string& file : seen) EXPECT_EQ(file, FinishFile());
}

INSTANTIATE_TEST_SUITE_P(Rows, EveryChange, ::testing::ValuesIn(kChangeCases), EveryChange::Name);

TEST_F(Corrections, DeletingTheOnlyLineEmptiesEverything) {
    RaceWithFinishes({{60, "3"}});
    SelectLine(0);
    recorder->DeleteLine();
    EXPECT_EQ(recorder->List().Count(), 0);
    EXPECT_EQ(recorder->List().Selection(), -1);
    EXPECT_EQ(display->counter, "0");
    EXPECT_EQ(FinishFile(), "");
    clock.Set(10, 2, 0);
    recorder->RecordFinish("");
    EXPECT_EQ(recorder->List().Line(0), "001  0:02:00") << "numbering starts again at 1";
}

TEST_F(Corrections, InsertPlaceholderAboveTheSelectedLine) {
    SelectLine(2);
    recorder->InsertPlaceholder();
    EXPECT_EQ(display->questions, (std::vector<Question>{Question::StartOrResume, Question::Insert}));
    const Lines expected{"001  0:12:07", "002  0:12:31  245", "003  9:59:59",
                         "004  0:12:40", "005  0:13:20  17",  "006  0:14:05"};
    EXPECT_EQ(recorder->List().Lines(), expected);
    EXPECT_EQ(display->lines, expected);
    EXPECT_EQ(recorder->List().Selection(), 5);
    EXPECT_EQ(display->counter, "6");
    EXPECT_EQ(FinishFile(), ListAsFile());

    clock.Set(10, 15, 0);
    recorder->RecordFinish("");
    EXPECT_EQ(recorder->List().Line(6), "007  0:15:00") << "the next finish counts the placeholder";
}

TEST_F(Corrections, NoOrNothingSelectedChangesNothing) {
    const std::string file = FinishFile();
    static const struct {
        const char* name;
        int selected;
        bool remove;
        size_t questions;
    } cases[] = {
        {"delete answered No", 1, true, 2},
        {"insert answered No", 1, false, 2},
        {"delete with no selection", -1, true, 1},
        {"insert with no selection", -1, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SelectLine(c.selected);
        display->questions.resize(1);
        display->confirmations.push_back(false);
        c.remove ? recorder->DeleteLine() : recorder->InsertPlaceholder();
        display->confirmations.clear();
        EXPECT_EQ(display->questions.size(), c.questions);
        EXPECT_EQ(recorder->List().Lines(), five);
        EXPECT_EQ(FinishFile(), file);
        EXPECT_EQ(display->counter, "5");
    }
}

TEST_F(Corrections, SelectPreviousAndNextStopAtTheEnds) {
    static const struct {
        const char* name;
        int from;
        bool up;
        int to;
    } cases[] = {
        {"up from the middle", 2, true, 1},     {"up on the top line", 0, true, 0},
        {"up with no selection", -1, true, -1}, {"down from the middle", 2, false, 3},
        {"down on the last line", 4, false, 4}, {"down with no selection", -1, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SelectLine(c.from);
        const int focus = display->bibFocusRequests;
        c.up ? recorder->SelectPrevious() : recorder->SelectNext();
        EXPECT_EQ(recorder->List().Selection(), c.to);
        EXPECT_EQ(display->selection, c.to);
        EXPECT_EQ(display->bibFocusRequests, focus + (c.from != c.to ? 1 : 0));
    }
    EXPECT_EQ(recorder->List().Lines(), five);
}

struct FailedRewriteCase {
    const char* name;
    Op op;
    int correction;  // 0 attach, 1 delete, 2 insert
};

void PrintTo(const FailedRewriteCase& c, std::ostream* out) { *out << c.name; }

const FailedRewriteCase kFailedRewriteCases[] = {
    {"attach: write", Op::Write, 0}, {"attach: rename", Op::Rename, 0}, {"delete: flush", Op::Sync, 1},
    {"delete: open", Op::Open, 1},   {"insert: close", Op::Close, 2},   {"insert: rename", Op::Rename, 2},
};

using AFailedRewrite = CorrectionRows<FailedRewriteCase>;

TEST_P(AFailedRewrite, KeepsTheOldFileWhole) {
    const FailedRewriteCase& c = GetParam();
    const std::string file = FinishFile();
    SelectLine(1);
    fs.FailOn(c.op, 1, std::errc::io_error, true);
    try {
        if (c.correction == 0) recorder->AttachBib("8");
        if (c.correction == 1) recorder->DeleteLine();
        if (c.correction == 2) recorder->InsertPlaceholder();
        ADD_FAILURE() << "no error";
    } catch (const RaceError& error) {
        EXPECT_NE(std::string(error.what()).find(dir.PathOf("finish.txt")), std::string::npos) << error.what();
    }
    EXPECT_EQ(FinishFile(), file);
    EXPECT_EQ(dir.Read("tavrel.tmp"), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Rows, AFailedRewrite, ::testing::ValuesIn(kFailedRewriteCases), AFailedRewrite::Name);

TEST_F(Corrections, RenumberingPastNineHundredNinetyNine) {
    RaceWithFinishes({});
    for (int n = 1; n <= 1001; ++n) recorder->RecordFinish(n == 1001 ? "4" : "");
    SelectLine(0);
    recorder->DeleteLine();
    EXPECT_EQ(recorder->List().Line(998), "999  0:00:00");
    EXPECT_EQ(recorder->List().Line(999), "1000  0:00:00  4");
    recorder->SelectLine(0);
    recorder->InsertPlaceholder();
    EXPECT_EQ(recorder->List().Line(0), "001  9:59:59");
    EXPECT_EQ(recorder->List().Line(1000), "1001  0:00:00  4");
    EXPECT_EQ(FinishFile(), ListAsFile());
}

}  // namespace
}  // namespace tavrel
