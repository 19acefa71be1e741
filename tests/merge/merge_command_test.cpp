#include "merge/merge_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "race/os/os.h"
#include "support/fakes.h"

namespace tavrel::merge {
namespace {

TEST(AsksForMerge, OnlyTheFirstArgument) {
    const char* plain[] = {"tavrel"};
    const char* merge[] = {"tavrel", "--samenvoegen"};
    const char* later[] = {"tavrel", "x", "--samenvoegen"};
    const char* prefix[] = {"tavrel", "--samenvoegenx"};
    EXPECT_FALSE(AsksForMerge(1, plain));
    EXPECT_TRUE(AsksForMerge(2, merge));
    EXPECT_FALSE(AsksForMerge(3, later));
    EXPECT_FALSE(AsksForMerge(2, prefix));
}

TEST(ReadMergeArguments, FilesAndTheProposal) {
    static const struct {
        std::vector<std::string> arguments;
        bool read;
        const char* line;
        const char* chute;
        const char* proposal;
        const char* error;  // a part of the message
    } cases[] = {
        {{}, true, "", "", "", ""},
        {{"sluis.txt"}, true, "", "sluis.txt", "", ""},
        {{"lijn.txt", "sluis.txt"}, true, "lijn.txt", "sluis.txt", "", ""},
        {{"lijn.txt", "sluis.txt", "--voorstel", "uit.txt"}, true, "lijn.txt", "sluis.txt", "uit.txt", ""},
        {{"--voorstel", "uit.txt", "lijn.txt", "sluis.txt"}, true, "lijn.txt", "sluis.txt", "uit.txt", ""},
        {{"lijn.txt", "sluis.txt", "--voorstel"}, false, "", "", "", "--voorstel vraagt het bestand"},
        {{"lijn.txt", "sluis.txt", "--voorstel", ""}, false, "", "", "", "--voorstel vraagt het bestand"},
        {{"sluis.txt", "--voorstel", "uit.txt"}, false, "", "", "", "vraagt beide bestanden"},
        {{"a", "b", "--voorstel", "c", "--voorstel", "d"}, false, "", "", "", "--voorstel vraagt het bestand"},
        {{"a", "b", "c"}, false, "", "", "", "te veel bestanden"},
        {{"a", "b", "--proposal", "c"}, false, "", "", "", "onbekende optie --proposal"},
    };
    for (const auto& c : cases) {
        const std::string name = ::testing::PrintToString(c.arguments);
        std::string error;
        const std::optional<MergeArguments> read = ReadMergeArguments(c.arguments, error);
        ASSERT_EQ(read.has_value(), c.read) << name << ": " << error;
        if (read) {
            EXPECT_EQ(read->line, c.line) << name;
            EXPECT_EQ(read->chute, c.chute) << name;
            EXPECT_EQ(read->proposal, c.proposal) << name;
        } else {
            EXPECT_NE(error.find(c.error), std::string::npos) << name << ": " << error;
            EXPECT_NE(error.find("gebruik: tavrel --samenvoegen"), std::string::npos) << name << ": " << error;
        }
    }
}

class WriteProposalTest : public ::testing::Test {
protected:
    int Write(const std::string& line, const std::string& chute, const std::string& out) {
        return WriteProposal(SystemFileSystem(), {folder.PathOf(line), folder.PathOf(chute), folder.PathOf(out)},
                             messages);
    }
    testing::TempDir folder;
    std::ostringstream messages;
};

TEST_F(WriteProposalTest, WritesTheProposalAndNothingElse) {
    folder.Write("lijn.txt", "001  0:10:00\r\n002  0:10:02  17\r\n");
    folder.Write("sluis.txt", "001  0:10:20  31\r\n002  0:10:22  17\r\n");
    ASSERT_EQ(Write("lijn.txt", "sluis.txt", "uit.txt"), 0) << messages.str();
    EXPECT_EQ(messages.str(), "");
    const std::optional<std::string> out = folder.Read("uit.txt");
    ASSERT_TRUE(out);
    EXPECT_TRUE(out->starts_with("001  0:10:00  31\r\n002  0:10:02  17\r\n")) << *out;
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"lijn.txt", "sluis.txt", "uit.txt"}));
}

TEST_F(WriteProposalTest, BadInputWritesNothingAndSaysWhy) {
    folder.Write("lijn.txt", "001  0:10:00\r\n");
    folder.Write("leeg.txt", "");
    EXPECT_EQ(Write("weg.txt", "lijn.txt", "uit.txt"), 1);
    EXPECT_EQ(messages.str(), "tavrel: Het bestand " + folder.PathOf("weg.txt") + " bestaat niet.\n");
    messages.str("");
    std::filesystem::create_directory(std::filesystem::u8path(folder.PathOf("map.txt")));
    EXPECT_EQ(Write("lijn.txt", "map.txt", "uit.txt"), 1);
    EXPECT_TRUE(messages.str().starts_with("tavrel: Lezen van " + folder.PathOf("map.txt") + " is mislukt: "))
        << messages.str();
    messages.str("");
    EXPECT_EQ(Write("lijn.txt", "leeg.txt", "uit.txt"), 1);
    EXPECT_TRUE(messages.str().starts_with("tavrel: ")) << messages.str();
    EXPECT_GT(messages.str().size(), 20u) << messages.str();
    EXPECT_FALSE(folder.Read("uit.txt"));
    messages.str("");
    folder.Write("sluis.txt", "001  0:10:20  31\r\n");
    EXPECT_EQ(Write("lijn.txt", "sluis.txt", "weg/uit.txt"), 1);
    EXPECT_TRUE(messages.str().starts_with("tavrel: Schrijven van " + folder.PathOf("weg/uit.txt") + " is mislukt: "))
        << messages.str();
}

}  // namespace
}  // namespace tavrel::merge
