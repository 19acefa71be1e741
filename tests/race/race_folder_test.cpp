// Where the race files go, and what the operator reads when a folder cannot
// be used: the race folder and the data folder chosen from what the system
// tells, the documents folder of the XDG user-dirs file, the reasons in
// Dutch, and the messages that name the folder and say what to do.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "race/data_folder.h"
#include "race/failure_reason.h"
#include "race/file_system.h"
#include "race/os/os.h"
#include "race/race_error.h"
#include "race/race_folder.h"
#include "support/fake_system_facts.h"
#include "support/fakes.h"

namespace tavrel {
namespace {

using testing::FakeSystemFacts;
using testing::TempDir;

// The advice for SystemKind::Windows, spelled out here instead of taken from the program, so a
// change of its wording there makes a test fail. Both tests of folder messages append it to a
// reason when the race folder is the one beside the program.
const std::string kUnpackOnWindows =
    "Pak het programma uit in een map van jezelf, bijvoorbeeld op het bureaublad (niet onder Program Files), en "
    "start het daar.";
// The same advice for SystemKind::Posix. It offers the home folder as well and leaves out Program
// Files, so the two texts cannot stand in for each other in a comparison.
const std::string kUnpackElsewhere =
    "Pak het programma uit in een map van jezelf, bijvoorbeeld in de persoonlijke map of op het bureaublad, en "
    "start het daar.";

// The message of a RaceError thrown by `choose`, or "" when none is.
template <typename Choice>
std::string Refusal(Choice choose) {
    // Catches RaceError alone: an exception of another type passes through and fails the test that
    // called, instead of being taken for a refusal.
    try {
        choose();
    } catch (const RaceError& error) {
        return error.what();
    }
    return "";
}

// The text is read as data, not as shell script: as the rows have it, a value counts only when it
// is quoted, begins with $HOME/ or /, and has nothing but a comment after it. An escaped dollar or
// backquote is a plain character, while an unescaped one after that start makes the whole value
// unusable. The last XDG_DOCUMENTS_DIR line decides even when it is unusable, so a good line
// before it is not fallen back on. Unusable and absent both come out as "".
TEST(DocumentsFolderInUserDirs, TakesOnlyWhatTheFilePlainlySays) {
    // The value of $HOME in the rows. With it "$HOME/Documenten" becomes /home/op/Documenten, and
    // "$HOME/" becomes /home/op, since a separator at the end is dropped; "/srv/wedstrijd/docs/"
    // loses its last separator in the same way.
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
    // A home folder that already ends in a separator must not give /home/op//Documenten, which
    // would differ as text from the same folder named without it.
    EXPECT_EQ(DocumentsFolderInUserDirs("XDG_DOCUMENTS_DIR=\"$HOME/Documenten\"", "/home/op/"), "/home/op/Documenten")
        << "a home folder given with a trailing separator";
    // With an empty home folder plain substitution would give /Documenten, an absolute path at the
    // root. The value is refused instead.
    EXPECT_EQ(DocumentsFolderInUserDirs("XDG_DOCUMENTS_DIR=\"$HOME/Documenten\"", ""), "") << "no home folder";
}

// Distinct errors share a text where the operator can do the same about them: permission_denied
// and operation_not_permitted read alike. The reasons have no capital and no full stop, because
// the messages further down put them after "Reden: " and add the stop themselves.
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
        {std::errc::file_exists, "er staat al een bestand of een koppeling met die naam"},
        {std::errc::is_a_directory, "het is een map, geen bestand"},
        {std::errc::not_a_directory, "een deel van het pad is een bestand, geen map"},
        {std::errc::too_many_symbolic_link_levels,
         "te veel koppelingen na elkaar (een koppeling die naar zichzelf leidt)"},
        {std::errc::filename_too_long, "de naam is te lang"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FailureReason(std::make_error_code(c.error)), c.expected) << c.expected;
    }
#ifdef EDQUOT
    // std::errc has no name for a used-up quota, so the code is built from the errno value in the
    // generic category, and only where the platform defines EDQUOT.
    EXPECT_EQ(FailureReason({EDQUOT, std::generic_category()}), "de schijf is vol") << "a quota used up";
#endif
    // Any other in the system's words, which may be English: said to be the system's.
    const std::error_code other = std::make_error_code(std::errc::io_error);
    EXPECT_EQ(FailureReason(other), "fout van het systeem: " + other.message());
}

// The system's own errors, as its file system reports them, read the same.
TEST(FailureReason, OfTheSystemsOwnErrors) {
    // Unlike the table above, this one makes real calls on a real folder, so it also checks the
    // step from what the platform reports to an error code that FailureReason recognises.
    TempDir dir;
    dir.Write("bestand", "");
    FileSystem& fs = SystemFileSystem();
    std::unique_ptr<WritableFile> file;
    // The calls run while the table is being filled, from top to bottom, as a braced list is
    // evaluated in order. None of them may change the folder, or a later row would meet something
    // else.
    const struct {
        const char* name;
        std::error_code error;
        const char* expected;
    } cases[] = {
        {"a file in a folder that is gone",
         fs.Open(JoinPath(dir.PathOf("gone"), "finish.txt"), FileSystem::OpenMode::CreateNew, file),
         "de map bestaat niet (meer)"},
        {"a new file where one is", fs.Open(dir.PathOf("bestand"), FileSystem::OpenMode::CreateNew, file),
         "er staat al een bestand of een koppeling met die naam"},
        {"a folder made where a file is", fs.MakeDirectory(dir.PathOf("bestand")),
         "er staat al een bestand of een koppeling met die naam"},
        // Which Windows refuses as ERROR_ACCESS_DENIED, and the port tells as what it is.
        {"a folder opened as a file", fs.Open(dir.Path(), FileSystem::OpenMode::AppendExisting, file),
         "het is een map, geen bestand"},
        {"a folder read as a file",
         [&] {
             std::string content;
             return fs.ReadFile(dir.Path(), content);
         }(),
         "het is een map, geen bestand"},
#ifndef _WIN32
        {"a path through a file",
         fs.Open(JoinPath(dir.PathOf("bestand"), "finish.txt"), FileSystem::OpenMode::CreateNew, file),
         "een deel van het pad is een bestand, geen map"},
#endif
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FailureReason(c.error), c.expected) << c.name << ": " << c.error.message();
    }
#ifndef _WIN32
    // The target is the link's own name, taken relative to the folder, so following it never ends.
    // A bare mkdir answers that the name exists when it meets a link; the text expected here
    // requires MakeDirectory to report the loop instead.
    std::filesystem::create_symlink("rond", dir.PathOf("rond"));
    EXPECT_EQ(FailureReason(fs.MakeDirectory(dir.PathOf("rond"))),
              "te veel koppelingen na elkaar (een koppeling die naar zichzelf leidt)")
        << "a folder made where a link leads round in a circle";
#endif
}

// A message is the folder, the reason and the advice, and the advice depends on more than the
// error. A folder that cannot be written leads to unpacking elsewhere when it is beside the
// program, but to setting its rights when it is the user's; a full disk gets one advice for both
// places. A name in the way is told apart by the file given: none means the race folder itself,
// tavrel.lock means that file.
TEST(UnusableFolderMessage, NamesTheFolderTheReasonAndWhatToDo) {
    // Each system's own advice where to unpack the program.
    const struct {
        SystemKind kind;
        std::string folder;
        std::string unpack;
    } systems[] = {
        {SystemKind::Windows, "C:\\Program Files\\tavrel", kUnpackOnWindows},
        {SystemKind::Posix, "/opt/tavrel", kUnpackElsewhere},
    };
    for (const auto& [kind, folder, unpack] : systems) {
        const std::string head =
            "De wedstrijdbestanden kunnen niet bewaard worden in de map:\n" + folder + "\n\nReden: ";
        const std::string again = " en start het programma opnieuw.";
        const std::string freeSpace =
            "Maak ruimte vrij op de schijf: verwijder bijvoorbeeld bestanden uit Downloads of maak de Prullenbak leeg "
            "(niets uit de wedstrijdmap of de journaalmap)," +
            again;
        const std::string inTheWay =
            "Op die plaats staat geen map maar een bestand of een koppeling: verwijder het of geef het een andere "
            "naam," +
            again;
        const std::string mayWrite = "Zorg dat deze gebruiker die map mag aanmaken en erin mag schrijven," + again;
        const std::string lockAway = "Verwijder tavrel.lock uit de wedstrijdmap of geef het een andere naam," + again;
        const auto user = RaceFolderPlace::UserFolder;
        const auto beside = RaceFolderPlace::BesideProgram;
        // The table is built anew for each system because the expected texts contain that system's
        // unpacking advice: nine rows, so eighteen messages in all.
        const struct {
            const char* name;
            std::errc error;
            RaceFolderPlace place;
            // Empty when the failure is about the folder itself. With tavrel.lock the file is
            // named before the reason if the lock file is what is wrong, as when it is a folder;
            // with no permission or a full disk it stays out of the text, as the cause lies in the
            // folder or the disk.
            const char* file;
            std::string expected;
        } cases[] = {
            {"no permission beside the program", std::errc::permission_denied, beside, "",
             "geen toegang (deze gebruiker mag hier niet schrijven).\n\n" + unpack},
            {"no permission, met at the lock", std::errc::permission_denied, beside, "tavrel.lock",
             "geen toegang (deze gebruiker mag hier niet schrijven).\n\n" + unpack},
            {"a read-only folder of the user's", std::errc::read_only_file_system, user, "",
             "de schijf is alleen te lezen (schrijfbeveiligd).\n\n" + mayWrite},
            {"a full disk beside the program", std::errc::no_space_on_device, beside, "",
             "de schijf is vol.\n\n" + freeSpace},
            {"a full disk of the user's folder", std::errc::no_space_on_device, user, "tavrel.lock",
             "de schijf is vol.\n\n" + freeSpace},
            {"the race folder is a file", std::errc::file_exists, user, "",
             "er staat al een bestand of een koppeling met die naam.\n\n" + inTheWay},
            {"the race folder is a loop of links", std::errc::too_many_symbolic_link_levels, user, "",
             "te veel koppelingen na elkaar (een koppeling die naar zichzelf leidt).\n\n" + inTheWay},
            {"the lock file is a folder", std::errc::is_a_directory, beside, "tavrel.lock",
             "tavrel.lock: het is een map, geen bestand.\n\n" + lockAway},
            {"the lock file is a loop of links", std::errc::too_many_symbolic_link_levels, user, "tavrel.lock",
             "tavrel.lock: te veel koppelingen na elkaar (een koppeling die naar zichzelf leidt).\n\n" + lockAway},
        };
        for (const auto& c : cases) {
            EXPECT_EQ(UnusableFolderMessage(folder, std::make_error_code(c.error), c.place, kind, c.file),
                      head + c.expected)
                << c.name << " on " << folder;
        }
    }
}

TEST(AlreadyRunningMessage, SendsTheOperatorBackToTheOpenWindow) {
    EXPECT_EQ(AlreadyRunningMessage("/home/op/wedstrijd"),
              "Het programma draait al voor deze map:\n/home/op/wedstrijd\n\nGa verder in het venster dat al open is "
              "(zie de taakbalk). Dit tweede venster stopt zonder iets te wijzigen.");
}

TEST(RaceFolderPath, BesideTheProgramUnlessItRunsFromTheTemporaryFolder) {
    // The rows keep pointers into this string, so it must outlive the table and stay unchanged.
    const std::string temporary = "C:\\Users\\Jos\\AppData\\Local\\Temp";
    const struct {
        const char* name;
        const char* executable;
        const char* temporary;
        bool refused;
    } cases[] = {
        {"unpacked on the desktop", "C:\\Users\\Jos\\Desktop\\tavrel-1.0", temporary.c_str(), false},
        {"opened inside the zip by Explorer", "C:\\Users\\Jos\\AppData\\Local\\Temp\\Temp1_tavrel-1.0.zip\\tavrel-1.0",
         temporary.c_str(), true},
        {"by another archive tool", "C:\\Users\\Jos\\AppData\\Local\\Temp\\7zO0A1B2C3D", temporary.c_str(), true},
        {"in the temporary folder itself", "C:\\Users\\Jos\\AppData\\Local\\Temp", temporary.c_str(), true},
        {"named in other letters and separators", "c:/users/jos/appdata/local/temp/Rar$EXa0.123/tavrel-1.0",
         temporary.c_str(), true},
        {"given with a trailing separator", "C:\\Users\\Jos\\AppData\\Local\\Temp\\x",
         "C:\\Users\\Jos\\AppData\\Local\\Temp\\", true},
        {"a folder whose name begins alike", "C:\\Users\\Jos\\AppData\\Local\\Temporary\\tavrel", temporary.c_str(),
         false},
        {"a system that names no such folder", "/tmp/tavrel-1.0", "", false},
    };
    for (const auto& c : cases) {
        FakeSystemFacts system;
        system.executableFolder = c.executable;
        system.temporary = c.temporary;
        std::string folder;
        const std::string refusal = Refusal([&] { folder = RaceFolderPath(RaceFolderPlace::BesideProgram, system); });
        if (c.refused) {
            // The path is quoted as the system gave it, in its own letters and separators, not in
            // the form used for the comparison.
            EXPECT_EQ(refusal,
                      "Het programma is gestart vanuit een tijdelijke map:\n" + std::string(c.executable) +
                          "\n\nDat gebeurt als je tavrel.exe opent zonder de zip uit te pakken. Het systeem ruimt die "
                          "map later op, met de wedstrijdbestanden erin. Het programma stopt zonder iets te "
                          "schrijven.\n\nPak eerst de hele zip uit (rechtsklik op de zip \u203a Alles "
                          "uitpakken\u2026) in een map van jezelf, zoals het bureaublad, en start tavrel.exe daar.")
                << c.name;
        } else {
            EXPECT_EQ(refusal, "") << c.name;
            // Beside the program means the program's own folder: no tavrel folder is added, in
            // contrast to the user's folder below.
            EXPECT_EQ(folder, c.executable) << c.name;
        }
        EXPECT_TRUE(system.disksAsked.empty()) << c.name << ": nothing is looked at before the folder is chosen";
    }

    FakeSystemFacts unknown;
    unknown.executableError = std::make_error_code(std::errc::no_such_file_or_directory);
    EXPECT_EQ(
        Refusal([&] { RaceFolderPath(RaceFolderPlace::BesideProgram, unknown); }),
        "De map waarin het programma staat, is niet te vinden.\n\nReden: de map bestaat niet (meer).\n\nStart het "
        "programma opnieuw. Lukt het dan nog niet, pak het dan opnieuw uit in een map van jezelf en start het "
        "daar.");
}

// The places are tried in order: the documents folder the system itself knows, then the one the
// user-dirs file names if it exists, then the home folder; tavrel is added to whichever is found.
// A miss at one step is no error but leads to the next, until there is no usable home folder
// either.
TEST(RaceFolderPath, InTheUsersDocumentsFolderElseTheHomeFolder) {
    const std::string userDirs = "/home/op/.config/user-dirs.dirs";
    // Where the same file lies when XDG_CONFIG_HOME is /etc/op. The row that sets it also fills
    // userDirs and lets both documents folders exist, so reading the wrong file would give
    // Documenten instead of Elders.
    const std::string elsewhere = "/etc/op/user-dirs.dirs";
    const std::string documents = "XDG_DOCUMENTS_DIR=\"$HOME/Documenten\"\n";
    const struct {
        const char* name;
        std::map<std::string, std::string> variables;
        std::map<std::string, std::string> files;
        // The folders that exist for the fake. /home/op/Documenten is listed even without a
        // user-dirs file, where the result must still be the home folder: the usual name is not
        // guessed.
        std::set<std::string> folders;
        std::string known;
        std::string expected;
        SystemKind kind = SystemKind::Posix;
    } cases[] = {
        {"the system's own documents folder",
         {},
         {},
         {},
         "C:\\Users\\Jos\\Documents",
         "C:\\Users\\Jos\\Documents\\tavrel",
         SystemKind::Windows},
        {"the documents folder of the user-dirs file",
         {{"HOME", "/home/op"}},
         {{userDirs, documents}},
         {"/home/op/Documenten"},
         "",
         "/home/op/Documenten/tavrel"},
        {"a home folder given with a trailing separator",
         {{"HOME", "/home/op/"}},
         {{userDirs, documents}},
         {"/home/op/Documenten"},
         "",
         "/home/op/Documenten/tavrel"},
        {"a documents folder that does not exist",
         {{"HOME", "/home/op"}},
         {{userDirs, documents}},
         {},
         "",
         "/home/op/tavrel"},
        {"no user-dirs file", {{"HOME", "/home/op"}}, {}, {"/home/op/Documenten"}, "", "/home/op/tavrel"},
        {"the user-dirs file of XDG_CONFIG_HOME",
         {{"HOME", "/home/op"}, {"XDG_CONFIG_HOME", "/etc/op"}},
         {{userDirs, documents}, {elsewhere, "XDG_DOCUMENTS_DIR=\"$HOME/Elders\"\n"}},
         {"/home/op/Documenten", "/home/op/Elders"},
         "",
         "/home/op/Elders/tavrel"},
        {"a relative XDG_CONFIG_HOME is ignored",
         {{"HOME", "/home/op"}, {"XDG_CONFIG_HOME", "etc/op"}},
         {{userDirs, documents}},
         {"/home/op/Documenten"},
         "",
         "/home/op/Documenten/tavrel"},
        {"an untrusted value",
         {{"HOME", "/home/op"}},
         {{userDirs, "XDG_DOCUMENTS_DIR=\"$(id)\"\n"}},
         {},
         "",
         "/home/op/tavrel"},
    };
    for (const auto& c : cases) {
        FakeSystemFacts system;
        system.variables = c.variables;
        system.files = c.files;
        system.folders = c.folders;
        system.knownDocuments = c.known;
        system.kind = c.kind;
        EXPECT_EQ(RaceFolderPath(RaceFolderPlace::UserFolder, system), c.expected) << c.name;
    }

    const std::string noHome =
        "De wedstrijdmap is niet te bepalen: het systeem noemt geen persoonlijke map (HOME is niet ingesteld).\n\n"
        "Meld je aan als een gewone gebruiker en start het programma vanuit het menu, of stel HOME in op je "
        "persoonlijke map en start het programma opnieuw.";
    // Unset, empty and relative are refused alike. The optional keeps the first two apart, as an
    // unset variable has no entry in the map and an empty one does.
    for (const std::optional<std::string>& home :
         {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>("home/op")}) {
        FakeSystemFacts system;
        if (home) system.variables["HOME"] = *home;
        EXPECT_EQ(Refusal([&] { RaceFolderPath(RaceFolderPlace::UserFolder, system); }), noHome)
            << (home ? "HOME=" + *home : "HOME unset");
    }
}

// Being in memory is judged before the room left, so a tmpfs with 1,234,567 bytes free is refused
// for being a tmpfs and no advice to free space is given. The advice then depends on the place,
// and for the place beside the program on the system as well.
TEST(UnfitFolderMessage, RefusesADiskThatARestartEmptiesOrThatIsNearlyFull) {
    constexpr std::uint64_t kGigabyte = 1'000'000'000;
    const std::string folder = "/home/op/Documenten/tavrel";
    const std::string head = "De wedstrijdbestanden kunnen niet bewaard worden in de map:\n" + folder + "\n\nReden: ";
    const std::string inMemory =
        "die map staat in het geheugen van de computer (tmpfs), dat bij een herstart leeg gemaakt wordt: de "
        "wedstrijdbestanden zouden dan verloren gaan.\n\n";
    const std::string freeSpace =
        "Maak ruimte vrij op de schijf: verwijder bijvoorbeeld bestanden uit Downloads of maak de Prullenbak leeg "
        "(niets uit de wedstrijdmap of de journaalmap), en start het programma opnieuw.";
    const auto user = RaceFolderPlace::UserFolder;
    const auto beside = RaceFolderPlace::BesideProgram;
    const struct {
        const char* name;
        // Bytes free, whether the disk is in memory, and its size. Without a size, 0 bytes free is
        // not taken for a full disk, while 0 free of a known size is; a tmpfs is refused with or
        // without a size.
        SystemFacts::Disk disk;
        RaceFolderPlace place;
        // Empty when the folder will do. The limit itself is enough: 10,000,000 bytes pass and
        // 9,999,999 do not. The latter is shown as 9,9 MB, cut off and not rounded, or the message
        // would say that 10,0 MB is free and 10,0 MB needed.
        std::string expected;
        SystemKind kind = SystemKind::Posix;
    } cases[] = {
        {"a disk with room", {500'000'000, false, kGigabyte}, user, ""},
        {"just enough room", {10'000'000, false, kGigabyte}, beside, ""},
        // A FUSE file system without a statfs of its own answers 0 blocks, 0 free.
        {"a disk of no size", {0, false, std::nullopt}, beside, ""},
        {"a disk of no size for documents", {0, false, std::nullopt}, user, ""},
        {"a tmpfs beside the program", {500'000'000, true, kGigabyte}, beside, head + inMemory + kUnpackElsewhere},
        {"a disk in memory beside the program on Windows",
         {500'000'000, true, kGigabyte},
         beside,
         head + inMemory + kUnpackOnWindows,
         SystemKind::Windows},
        {"a tmpfs for documents",
         {500'000'000, true, kGigabyte},
         user,
         head + inMemory +
             "Laat de documentenmap (XDG_DOCUMENTS_DIR in ~/.config/user-dirs.dirs) naar een map op de schijf van de "
             "computer wijzen en start het programma opnieuw."},
        {"one byte short",
         {9'999'999, false, kGigabyte},
         user,
         head + "de schijf is bijna vol: er is nog 9,9 MB vrij, een wedstrijd heeft minstens 10,0 MB nodig.\n\n" +
             freeSpace},
        {"a full disk",
         {0, false, kGigabyte},
         beside,
         head + "de schijf is bijna vol: er is nog 0,0 MB vrij, een wedstrijd heeft minstens 10,0 MB nodig.\n\n" +
             freeSpace},
        {"a disk smaller than a race needs, all of it free",
         {4'000'000, false, 4'000'000},
         user,
         head + "de schijf is bijna vol: er is nog 4,0 MB vrij, een wedstrijd heeft minstens 10,0 MB nodig.\n\n" +
             freeSpace},
        {"a tmpfs nearly full", {1'234'567, true, 2'000'000}, beside, head + inMemory + kUnpackElsewhere},
        {"a tmpfs of no size", {0, true, std::nullopt}, beside, head + inMemory + kUnpackElsewhere},
    };
    for (const auto& c : cases) {
        FakeSystemFacts system;
        system.disk = c.disk;
        system.kind = c.kind;
        EXPECT_EQ(UnfitFolderMessage(folder, system, c.place), c.expected) << c.name;
        EXPECT_EQ(system.disksAsked, std::vector<std::string>{folder}) << c.name;
    }

    // Not made yet: judged by the folder it will be made in, before it is made.
    const std::string parent = "/home/op/Documenten";
    const struct {
        const char* name;
        // The folders the fake reports as not there. If the race folder is among them, its parent
        // is asked, but no folder higher up: with the parent gone too, the message stays empty.
        std::set<std::string> missing;
        std::error_code error;
        bool refused;
        std::vector<std::string> asked;
    } unmade[] = {
        {"on a tmpfs", {folder}, {}, true, {folder, parent}},
        {"its parent gone as well", {folder, parent}, {}, false, {folder, parent}},
        {"a system that does not tell", {}, std::make_error_code(std::errc::io_error), false, {folder}},
    };
    for (const auto& c : unmade) {
        FakeSystemFacts system;
        // A tmpfs, which is refused as soon as an answer about it comes through. An empty message
        // therefore shows that no answer was used, not that the disk was found good.
        system.disk = {500'000'000, true, kGigabyte};
        system.missing = c.missing;
        system.diskError = c.error;
        EXPECT_EQ(UnfitFolderMessage(folder, system, user).empty(), !c.refused) << c.name;
        EXPECT_EQ(system.disksAsked, c.asked) << c.name;
    }
}

// Windows looks at LOCALAPPDATA alone, Posix at XDG_DATA_HOME and then at .local/share under HOME;
// the variables of the other system are passed over even when they are set. On Posix a relative or
// empty value counts as absent: with XDG_DATA_HOME relative/data and HOME /home/op the result is
// /home/op/.local/share/tavrel. An empty result means that there is no data folder, and nothing is
// thrown.
TEST(DataFolderPath, FromTheUsersEnvironmentByTheSystemsRule) {
    const auto windows = SystemKind::Windows;
    const auto posix = SystemKind::Posix;
    const struct {
        SystemKind kind;
        std::map<std::string, std::string> variables;
        // Separators inside the value stay as they are and only the one before tavrel is the
        // system's own, hence D:/Data\tavrel; a separator at the end of the value is not doubled.
        std::string expected;
    } cases[] = {
        {windows, {{"LOCALAPPDATA", "C:\\Users\\op\\AppData\\Local"}}, "C:\\Users\\op\\AppData\\Local\\tavrel"},
        {windows, {{"LOCALAPPDATA", "C:\\Users\\op\\AppData\\Local\\"}}, "C:\\Users\\op\\AppData\\Local\\tavrel"},
        {windows, {{"LOCALAPPDATA", "D:/Data"}}, "D:/Data\\tavrel"},
        {windows, {{"LOCALAPPDATA", ""}, {"HOME", "/home/op"}}, ""},
        {windows, {{"XDG_DATA_HOME", "/home/op/.data"}, {"HOME", "/home/op"}}, ""},
        {windows, {}, ""},
        {posix, {{"XDG_DATA_HOME", "/home/op/.data"}, {"HOME", "/home/op"}}, "/home/op/.data/tavrel"},
        {posix, {{"HOME", "/home/op"}}, "/home/op/.local/share/tavrel"},
        {posix, {{"XDG_DATA_HOME", ""}, {"HOME", "/home/op"}}, "/home/op/.local/share/tavrel"},
        {posix, {{"XDG_DATA_HOME", "relative/data"}, {"HOME", "/home/op"}}, "/home/op/.local/share/tavrel"},
        {posix, {{"XDG_DATA_HOME", "/srv/data/"}}, "/srv/data/tavrel"},
        {posix, {{"HOME", "relative"}}, ""},
        {posix, {{"HOME", ""}}, ""},
        {posix, {{"LOCALAPPDATA", "C:\\Users\\op\\AppData\\Local"}}, ""},
        {posix, {}, ""},
    };
    for (const auto& c : cases) {
        FakeSystemFacts system;
        system.kind = c.kind;
        system.variables = c.variables;
        std::string shown = c.kind == windows ? "Windows: " : "Posix: ";
        for (const auto& [name, value] : c.variables) shown.append(name).append("=").append(value).append(" ");
        EXPECT_EQ(DataFolderPath(system), c.expected) << shown;
    }
}

}  // namespace
}  // namespace tavrel
