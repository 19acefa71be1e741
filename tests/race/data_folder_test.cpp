#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "race/data_folder.h"
#include "race/os/os.h"
#include "support/fakes.h"

namespace tavrel {
namespace {

TEST(DataFolder, EachRaceFolderHasItsOwnJournalAndAlwaysTheSame) {
    const std::string folders[] = {
        "/home/op/tavrel",      "/media/stick/tavrel",  "/home/op/Tavrel",      "C:\\Tavrel", "D:\\Tavrel", "/",
        "/home/op/wedstrijd 1", "/home/op/wedstrijd_1", "/home/op/wedstrijd?1",
    };
    std::set<std::string> names;
    for (const std::string& folder : folders) {
        const std::string name = JournalFileName(folder);
        EXPECT_EQ(name, JournalFileName(std::string(folder))) << "the same folder finds its own journal";
        EXPECT_EQ(name, JournalFileName(folder + (folder[0] == '/' ? "/" : "\\"))) << "a trailing separator";
        EXPECT_TRUE(names.insert(name).second) << folder << " shares " << name;
    }
}

TEST(DataFolder, TheNameShowsTheFolderAndAHashOfItsPath) {
    const struct {
        const char* folder;
        const char* stem;  // without the hash
    } cases[] = {
        {"/home/op/wedstrijd Gent", "wedstrijd_Gent"},
        {"C:\\Users\\op\\Tavrel 2026\\", "Tavrel_2026"},
        {"/home/op/Sint-Niklaas \xC3\xA9", "Sint-Niklaas___"},  // é is two bytes
        {"/home/op/a.b_c-d", "a.b_c-d"},
        {"relative", "relative"},
        {"/", "_"},
        {"/x/0123456789012345678901234567890123456789-and-more", "0123456789012345678901234567890123456789"},
    };
    for (const auto& c : cases) {
        const std::string stem = RaceFolderStem(c.folder);
        ASSERT_GT(stem.size(), 9U) << c.folder;
        EXPECT_EQ(stem.substr(0, stem.size() - 9), c.stem) << c.folder;
        EXPECT_EQ(stem[stem.size() - 9], '-') << stem;
        EXPECT_EQ(stem.find_first_not_of("0123456789abcdef", stem.size() - 8), std::string::npos) << stem;
    }
    // Fixed for ever: a later version of the program must find the journal again.
    EXPECT_EQ(JournalFileName("/home/op/tavrel"), "journaal-tavrel-74c84f94.txt");
}

TEST(DataFolder, EmergencyFoldersAreNamedAfterTheRaceFolderAndTheMoment) {
    const LocalTime time{2026, 12, 22, 9 * 3600 + 30 * 60 + 5};
    const std::string stem = RaceFolderStem("/home/op/tavrel");
    EXPECT_EQ(EmergencyFolderName("/home/op/tavrel", time), "noodkopie-" + stem + "-20261222-093005");
    EXPECT_EQ(EmergencyFolderName("/home/op/tavrel", time, 2), "noodkopie-" + stem + "-20261222-093005-2");
}

TEST(JoinPath, WritesEachSystemsSeparator) {
    const auto windows = SystemKind::Windows;
    const auto posix = SystemKind::Posix;
    const struct {
        SystemKind kind;
        const char* folder;
        const char* expected;
    } cases[] = {
        {windows, "C:\\Tavrel", "C:\\Tavrel\\finish.txt"},
        {windows, "C:\\", "C:\\finish.txt"},
        {windows, "C:/Tavrel/", "C:/Tavrel/finish.txt"},
        {windows, "C:/Tavrel", "C:/Tavrel\\finish.txt"},
        {posix, "/opt/tavrel", "/opt/tavrel/finish.txt"},
        {posix, "/", "/finish.txt"},
        {posix, "/opt/tavrel/", "/opt/tavrel/finish.txt"},
        // A backslash is part of a name there.
        {posix, "/opt/a\\", "/opt/a\\/finish.txt"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JoinPath(c.folder, "finish.txt", c.kind), c.expected) << c.folder;
    }
}

TEST(DataFolder, MakeDirectoriesCreatesMissingParentsAndReportsWhatStopsIt) {
    testing::TempDir dir;
    const std::string deep = JoinPath(JoinPath(JoinPath(dir.Path(), "a"), "b"), "tavrel");
    EXPECT_FALSE(MakeDirectories(SystemFileSystem(), deep));
    EXPECT_TRUE(std::filesystem::is_directory(deep));
    EXPECT_FALSE(MakeDirectories(SystemFileSystem(), deep)) << "an existing directory is success";

    dir.Write("file", "");
    const std::error_code error = MakeDirectories(SystemFileSystem(), JoinPath(dir.PathOf("file"), "tavrel"));
    EXPECT_TRUE(error) << "a file stands where a directory should";

    testing::FaultyFileSystem faulty;
    faulty.FailOn(testing::FaultyFileSystem::Op::MakeDirectory, 2, std::errc::permission_denied);
    EXPECT_EQ(MakeDirectories(faulty, JoinPath(JoinPath(dir.Path(), "c"), "d")), std::errc::permission_denied);
}

}  // namespace
}  // namespace tavrel
