#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "race/durable_folder.h"
#include "race/race_error.h"
#include "support/fakes.h"

namespace tavrel {
namespace {

using testing::FaultyFileSystem;
using Op = FaultyFileSystem::Op;

class DurableFolderTest : public ::testing::Test {
protected:
    testing::TempDir dir;
    FaultyFileSystem fs;
    DurableFolder file{fs, dir.Path()};
};

TEST_F(DurableFolderTest, AppendAddsToTheEndAndCreatesAMissingFile) {
    file.Append("finish.txt", "001  0:00:01\r\n");
    file.Append("finish.txt", "002  0:00:02\r\n");
    EXPECT_EQ(dir.Read("finish.txt"), "001  0:00:01\r\n002  0:00:02\r\n");
}

TEST_F(DurableFolderTest, AppendFlushesTheFileAndANewDirectoryEntry) {
    fs.ResetCounts();
    file.Append("finish.txt", "001\r\n");
    EXPECT_EQ(fs.Calls(Op::Sync), 1);
    EXPECT_EQ(fs.Calls(Op::SyncDirectory), 1) << "the file was created";
    fs.ResetCounts();
    file.Append("finish.txt", "002\r\n");
    EXPECT_EQ(fs.Calls(Op::Sync), 1);
    EXPECT_EQ(fs.Calls(Op::SyncDirectory), 0) << "the file existed";
}

TEST_F(DurableFolderTest, ReplaceWritesTheWholeFileAndLeavesNoTemporary) {
    dir.Write("finish.txt", "old\r\n");
    file.Replace("finish.txt", "new\r\n");
    EXPECT_EQ(dir.Read("finish.txt"), "new\r\n");
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"finish.txt"});
}

// A text handed over in pieces, longer than a block: all of it arrives, in
// order, written in whole blocks but the last. A write that fails part-way
// through, or a writer that throws, leaves the old file whole and no
// temporary behind.
TEST_F(DurableFolderTest, AReplaceInPiecesWritesItAllOrNothing) {
    std::string text;
    for (int n = 0; text.size() < 3 * DurableFolder::Text::kBlockSize; ++n) text += std::to_string(n) + "\r\n";
    text.resize(3 * DurableFolder::Text::kBlockSize + 3);                 // three blocks and a bit
    const std::string big(2 * DurableFolder::Text::kBlockSize + 7, 'x');  // one piece longer than two blocks
    const auto write = [&](DurableFolder::Text& out) {
        for (std::size_t at = 0; at < text.size(); at += 5) out.Add(std::string_view(text).substr(at, 5));
        out.Add(big);
        out.Add("");
        out.Add("end");
    };
    const std::string whole = text + big + "end";
    static const struct {
        const char* name;
        std::optional<Op> op;
        int nth;
        bool partial;
        bool throws;
    } cases[] = {
        {"written", std::nullopt, 0, false, false},
        {"the second block fails", Op::Write, 2, false, false},
        {"the second block is torn", Op::Write, 2, true, false},
        {"the long piece fails", Op::Write, 5, false, false},
        {"the writer throws", std::nullopt, 0, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dir.Write("finish.txt", "old\r\n");
        if (c.op) {
            fs.FailOn(*c.op, c.nth);
        } else {
            fs.ResetCounts();
        }
        const auto replace = [&] {
            file.Replace("finish.txt", [&](DurableFolder::Text& out) {
                write(out);
                if (c.throws) throw std::runtime_error("no more");
            });
        };
        if (c.throws) {
            EXPECT_THROW(replace(), std::runtime_error);
        } else if (c.op) {
            EXPECT_THROW(replace(), RaceError);
        } else {
            replace();
            EXPECT_EQ(fs.Calls(Op::Write), 6)
                << "three blocks, one filled by the long piece, a block of its own, the rest";
        }
        EXPECT_EQ(dir.Read("finish.txt"), c.op || c.throws ? "old\r\n" : whole);
        EXPECT_EQ(dir.Names(), std::vector<std::string>{"finish.txt"}) << "no temporary file left";
        EXPECT_EQ(fs.OpenFiles(), 0) << "no file left open";
    }
}

TEST_F(DurableFolderTest, ReadTellsAMissingFileApart) {
    std::string content = "x";
    EXPECT_FALSE(file.Read("start.txt", content));
    dir.Write("start.txt", "");
    EXPECT_TRUE(file.Read("start.txt", content));
    EXPECT_EQ(content, "");
}

TEST_F(DurableFolderTest, ReadOfADirectoryFailsWithItsName) {
    std::filesystem::create_directory(dir.PathOf("finish.txt"));
    std::string content;
    try {
        file.Read("finish.txt", content);
        FAIL() << "no error";
    } catch (const RaceError& error) {
        EXPECT_NE(std::string(error.what()).find(dir.PathOf("finish.txt")), std::string::npos) << error.what();
    }
}

// Each step of an append or a replace, made to fail: the error names the file
// and the reason, and the file holds its old content, or for an append that
// got as far as the flush, the old content plus the complete new line; no
// file is left open.
TEST_F(DurableFolderTest, AFailureAtAnyStepLeavesTheFileWhole) {
    static const struct {
        const char* name;
        bool replace;
        Op op;
        bool partial;
        bool newLineStays;
    } cases[] = {
        {"append: open", false, Op::Open, false, false},       {"append: size", false, Op::Size, false, false},
        {"append: write", false, Op::Write, false, false},     {"append: torn write", false, Op::Write, true, false},
        {"append: flush", false, Op::Sync, false, true},       {"append: close", false, Op::Close, false, true},
        {"replace: open", true, Op::Open, false, false},       {"replace: write", true, Op::Write, false, false},
        {"replace: torn write", true, Op::Write, true, false}, {"replace: flush", true, Op::Sync, false, false},
        {"replace: close", true, Op::Close, false, false},     {"replace: rename", true, Op::Rename, false, false},
    };
    const std::string old = "001  0:00:01\r\n002  0:00:02  7\r\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dir.Write("finish.txt", old);
        fs.FailOn(c.op, 1, std::errc::no_space_on_device, c.partial);
        try {
            if (c.replace) {
                file.Replace("finish.txt", "001  0:00:01  5\r\n002  0:00:02  7\r\n");
            } else {
                file.Append("finish.txt", "003  0:00:03\r\n");
            }
            ADD_FAILURE() << "no error";
        } catch (const RaceError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(dir.PathOf("finish.txt")), std::string::npos) << message;
            EXPECT_NE(message.find("is mislukt: de schijf is vol"), std::string::npos) << message;
        }
        EXPECT_EQ(dir.Read("finish.txt"), c.newLineStays ? old + "003  0:00:03\r\n" : old);
        EXPECT_EQ(dir.Names(), std::vector<std::string>{"finish.txt"}) << "no temporary file left";
        EXPECT_EQ(fs.OpenFiles(), 0) << "no file left open";
    }
}

TEST_F(DurableFolderTest, AFailedDirectoryFlushIsReported) {
    dir.Write("finish.txt", "old\r\n");
    fs.FailOn(Op::SyncDirectory, 1, std::errc::io_error);
    EXPECT_THROW(file.Replace("finish.txt", "new\r\n"), RaceError);
    fs.FailOn(Op::SyncDirectory, 1, std::errc::io_error);
    EXPECT_THROW(file.Append("start.txt", "9:30:00\r\n"), RaceError);
}

TEST_F(DurableFolderTest, AFailedFlushIsNeverRetried) {
    dir.Write("finish.txt", "old\r\n");
    fs.FailOn(Op::Sync, 1, std::errc::io_error);
    EXPECT_THROW(file.Append("finish.txt", "x\r\n"), RaceError);
    EXPECT_EQ(fs.Calls(Op::Sync), 1);
}

TEST_F(DurableFolderTest, AStaleTemporaryIsRemoved) {
    dir.Write("tavrel.tmp", "half a fi");
    dir.Write("finish.txt", "001  0:00:01\r\n");
    file.RemoveStaleTemporary();
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"finish.txt"});
    EXPECT_EQ(fs.Calls(Op::Remove), 1);

    // None there: nothing is removed, and nothing fails.
    fs.ResetCounts();
    EXPECT_NO_THROW(file.RemoveStaleTemporary());
    EXPECT_EQ(fs.Calls(Op::Remove), 0);
    EXPECT_EQ(dir.Read("finish.txt"), "001  0:00:01\r\n");
}

}  // namespace
}  // namespace tavrel
