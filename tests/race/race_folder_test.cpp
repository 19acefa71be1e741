// Where the race files go, and what the operator reads when a folder cannot
// be used: the documents folder of the XDG user-dirs file, the reasons in
// Dutch, and the message that names the folder and what to do.

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>
#include <system_error>

#include "race/failure_reason.h"
#include "race/file_system.h"
#include "race/os/os.h"
#include "race/race_folder.h"
#include "support/fakes.h"

namespace tavrel {
namespace {

using testing::TempDir;

TEST(DocumentsFolderInUserDirs, TakesOnlyWhatTheFilePlainlySays) {
    const std::string home = "/home/op";
    const struct {
        const char* name;
        const char* text;
        const char* expected;
    } cases[] = {
        {"under the home folder", "XDG_DOCUMENTS_DIR=\"$HOME/Documenten\"\n", "/home/op/Documenten"},
        {"as xdg-user-dirs-update writes it",
         "# This file is written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Bureaublad\"\n"
         "XDG_DOCUMENTS_DIR=\"$HOME/Documenten\"\nXDG_MUSIC_DIR=\"$HOME/Muziek\"\n",
         "/home/op/Documenten"},
        {"an absolute path", "XDG_DOCUMENTS_DIR=\"/srv/wedstrijd/docs/\"", "/srv/wedstrijd/docs"},
        {"blanks, a comment after it, CR LF", "  XDG_DOCUMENTS_DIR = \"$HOME/Mijn documenten\"  # ja\r\n",
         "/home/op/Mijn documenten"},
        {"escaped quote, backslash, dollar", R"(XDG_DOCUMENTS_DIR="$HOME/a \"b\" \\ \$c \`d\`")",
         R"(/home/op/a "b" \ $c `d`)"},
        {"the home folder itself", "XDG_DOCUMENTS_DIR=\"$HOME/\"", "/home/op"},
        {"the last line counts", "XDG_DOCUMENTS_DIR=\"$HOME/Oud\"\nXDG_DOCUMENTS_DIR=\"$HOME/Nieuw\"\n",
         "/home/op/Nieuw"},
        {"none", "XDG_DESKTOP_DIR=\"$HOME/Bureaublad\"\n", ""},
        {"an empty file", "", ""},
        {"commented out", "# XDG_DOCUMENTS_DIR=\"$HOME/Documenten\"\n", ""},
        {"another name that begins alike", "XDG_DOCUMENTS_DIR_OLD=\"$HOME/Oud\"\n", ""},
        {"a relative path", "XDG_DOCUMENTS_DIR=\"Documenten\"\n", ""},
        {"another variable", "XDG_DOCUMENTS_DIR=\"$USER/Documenten\"\n", ""},
        {"a variable later on", "XDG_DOCUMENTS_DIR=\"$HOME/$USER\"\n", ""},
        {"braces", "XDG_DOCUMENTS_DIR=\"${HOME}/Documenten\"\n", ""},
        {"a name that begins like HOME", "XDG_DOCUMENTS_DIR=\"$HOMEDIR/x\"\n", ""},
        {"a command", "XDG_DOCUMENTS_DIR=\"$(rm -rf ~)\"\n", ""},
        {"backquotes", "XDG_DOCUMENTS_DIR=\"/tmp/`id`\"\n", ""},
        {"unquoted", "XDG_DOCUMENTS_DIR=$HOME/Documenten\n", ""},
        {"no closing quote", "XDG_DOCUMENTS_DIR=\"$HOME/Documenten\n", ""},
        {"more after the value", "XDG_DOCUMENTS_DIR=\"$HOME/a\"; rm -rf ~\n", ""},
        {"a control character", "XDG_DOCUMENTS_DIR=\"$HOME/a\tb\"\n", ""},
        {"an untrusted last line undoes an earlier one",
         "XDG_DOCUMENTS_DIR=\"$HOME/Documenten\"\nXDG_DOCUMENTS_DIR=\"$(id)\"\n", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DocumentsFolderInUserDirs(c.text, home), c.expected) << c.name;
    }
    EXPECT_EQ(DocumentsFolderInUserDirs("XDG_DOCUMENTS_DIR=\"$HOME/Documenten\"", "/home/op/"), "/home/op/Documenten")
        << "a home folder given with a trailing separator";
    EXPECT_EQ(DocumentsFolderInUserDirs("XDG_DOCUMENTS_DIR=\"$HOME/Documenten\"", ""), "") << "no home folder";
}

TEST(FailureReason, InDutchForTheUsualReasonsElseTheSystems) {
    const struct {
        std::errc error;
        const char* expected;
    } cases[] = {
        {std::errc::permission_denied, "geen toegang (deze gebruiker mag hier niet schrijven)"},
        {std::errc::operation_not_permitted, "geen toegang (deze gebruiker mag hier niet schrijven)"},
        {std::errc::read_only_file_system, "de schijf is alleen te lezen (schrijfbeveiligd)"},
        {std::errc::no_such_file_or_directory, "de map bestaat niet (meer)"},
        {std::errc::no_space_on_device, "de schijf is vol"},
        {std::errc::device_or_resource_busy, "het bestand is in gebruik door een ander programma"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FailureReason(std::make_error_code(c.error)), c.expected) << c.expected;
    }
#ifdef EDQUOT
    EXPECT_EQ(FailureReason({EDQUOT, std::generic_category()}), "de schijf is vol") << "a quota used up";
#endif
    const std::error_code other = std::make_error_code(std::errc::io_error);
    EXPECT_EQ(FailureReason(other), other.message());
}

// The system's own errors, as its file system reports them, read the same.
TEST(FailureReason, OfTheSystemsOwnErrors) {
    TempDir dir;
    std::unique_ptr<WritableFile> file;
    const std::error_code gone =
        SystemFileSystem().Open(JoinPath(dir.PathOf("gone"), "finish.txt"), FileSystem::OpenMode::CreateNew, file);
    EXPECT_EQ(FailureReason(gone), "de map bestaat niet (meer)") << gone.message();
#ifdef _WIN32
    // A folder opened as a file to write is refused as ERROR_ACCESS_DENIED.
    const std::error_code denied = SystemFileSystem().Open(dir.Path(), FileSystem::OpenMode::AppendExisting, file);
    EXPECT_EQ(FailureReason(denied), "geen toegang (deze gebruiker mag hier niet schrijven)") << denied.message();
#endif
}

TEST(UnusableFolderMessage, NamesTheFolderTheReasonAndWhatToDo) {
#ifdef _WIN32
    const std::string folder = "C:\\Program Files\\tavrel";
#else
    const std::string folder = "/opt/tavrel";
#endif
    const std::string denied = UnusableFolderMessage(folder, std::make_error_code(std::errc::permission_denied),
                                                     RaceFolderPlace::BesideProgram);
#ifdef _WIN32
    const std::string unpack =
        "Pak het programma uit in een map van uzelf, bijvoorbeeld op het bureaublad (niet onder Program Files), en "
        "start het daar.";
#else
    const std::string unpack =
        "Pak het programma uit in een map van uzelf, bijvoorbeeld in de persoonlijke map of op het bureaublad, en "
        "start het daar.";
#endif
    EXPECT_EQ(denied, "De wedstrijdbestanden kunnen niet bewaard worden in de map:\n" + folder +
                          "\n\nReden: geen toegang (deze gebruiker mag hier niet schrijven).\n\n" + unpack);
    EXPECT_EQ(denied.find("tavrel.lock"), std::string::npos) << "the folder, not the lock file";

    const std::string own = UnusableFolderMessage(folder, std::make_error_code(std::errc::read_only_file_system),
                                                  RaceFolderPlace::UserFolder);
    EXPECT_NE(
        own.find("Reden: de schijf is alleen te lezen (schrijfbeveiligd).\n\n"
                 "Zorg dat deze gebruiker die map mag aanmaken en erin mag schrijven, en start het programma opnieuw."),
        std::string::npos)
        << own;
    for (const RaceFolderPlace place : {RaceFolderPlace::BesideProgram, RaceFolderPlace::UserFolder}) {
        const std::string full =
            UnusableFolderMessage(folder, std::make_error_code(std::errc::no_space_on_device), place);
        EXPECT_NE(
            full.find("Reden: de schijf is vol.\n\nMaak ruimte vrij op de schijf en start het programma opnieuw."),
            std::string::npos)
            << full;
    }
}

TEST(RaceFolderPath, BesideTheProgramOrInTheUsersOwnFolder) {
    EXPECT_EQ(RaceFolderPath(RaceFolderPlace::BesideProgram), ExecutableFolder());
    const std::string documents = DocumentsFolder();
    ASSERT_FALSE(documents.empty()) << "this test's environment names a home folder";
    EXPECT_EQ(RaceFolderPath(RaceFolderPlace::UserFolder), JoinPath(documents, "tavrel"));
}

}  // namespace
}  // namespace tavrel
