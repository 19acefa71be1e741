// A failed write of the race files once the race has started: the list as
// it stands, the failed change included, goes to an emergency copy in the
// data folder before the error, and the error says where.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>

#include "race/data_folder.h"
#include "race/emergency_copy.h"
#include "race/journal_lines.h"
#include "race/os/os.h"
#include "race/race_error.h"
#include "support/recorder_fixture.h"

namespace tavrel {
namespace {

using Lines = std::vector<std::string>;
using testing::FaultyFileSystem;
using Op = FaultyFileSystem::Op;

std::filesystem::path Utf8(const std::string& path) {
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

class EmergencyCopy : public testing::RecorderTest {
protected:
    EmergencyCopy() { data = {&SystemFileSystem(), dataDir.Path()}; }

    // The message of the RaceError that `operation` throws.
    static std::string FailureOf(const std::function<void()>& operation) {
        try {
            operation();
        } catch (const RaceError& error) {
            return error.what();
        }
        ADD_FAILURE() << "no RaceError";
        return {};
    }

    // The names in the data folder that start with "noodkopie-".
    Lines Copies() const {
        Lines copies;
        for (const std::string& name : dataDir.Names()) {
            if (name.starts_with("noodkopie-")) copies.push_back(name);
        }
        return copies;
    }

    std::string JournalText() const { return dataDir.Read(JournalFileName(dir.Path())).value_or(""); }

    testing::TempDir dataDir;
};

TEST_F(EmergencyCopy, EveryFailedChangeOfARunningRaceIsInTheCopy) {
    const struct {
        const char* name;
        Op op;
        int nth;
        std::function<void(RaceRecorder&, testing::FakeDisplay&)> change;
        const char* journaled;  // the action's line, before the failure's
        const char* copied;     // the emergency copy's finish file
    } cases[] = {
        {"a finish whose append fails", Op::Write, 1, [](RaceRecorder& r, auto&) { r.RecordFinish(""); },
         "AANKOMST regel=3 druktijd=10:20:00.000 wedstrijdtijd=0:20:00 borstnr= lijn=\"003  0:20:00\"",
         "001  0:12:07  245\r\n002  0:12:31\r\n003  0:20:00\r\n"},
        {"a finish with a bib whose flush fails", Op::Sync, 1, [](RaceRecorder& r, auto&) { r.RecordFinish("9"); },
         "AANKOMST regel=3 druktijd=10:20:00.000 wedstrijdtijd=0:20:00 borstnr=9 lijn=\"003  0:20:00  9\"",
         "001  0:12:07  245\r\n002  0:12:31\r\n003  0:20:00  9\r\n"},
        {"a bib whose rewrite fails at the rename", Op::Rename, 1,
         [](RaceRecorder& r, auto&) {
             r.SelectPrevious();
             r.AttachBib("17");
         },
         "BORSTNR regel=1 borstnr=17 oud=\"001  0:12:07  245\" nieuw=\"001  0:12:07  17\"",
         "001  0:12:07  17\r\n002  0:12:31\r\n"},
        {"a deletion whose rewrite fails", Op::Write, 1,
         [](RaceRecorder& r, testing::FakeDisplay& d) {
             d.confirmations = {true};
             r.SelectPrevious();
             r.DeleteLine();
         },
         "VERWIJDERD regel=1 lijn=\"001  0:12:07  245\"", "001  0:12:31\r\n"},
        {"an insert whose folder flush fails", Op::SyncDirectory, 1,
         [](RaceRecorder& r, testing::FakeDisplay& d) {
             d.confirmations = {true};
             r.InsertPlaceholder();
         },
         "TUSSENGEVOEGD regel=2 lijn=\"002  9:59:59\"", "001  0:12:07  245\r\n002  9:59:59\r\n003  0:12:31\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RaceWithFinishes({{727, "245"}, {751, ""}});
        clock.Set(10, 20, 0);
        fs.FailOn(c.op, c.nth);
        const std::string message = FailureOf([&] { c.change(*recorder, *display); });

        const Lines copies = Copies();
        ASSERT_EQ(copies.size(), 1U);
        const std::string folder = dataDir.PathOf(copies[0]);
        EXPECT_EQ(copies[0], EmergencyFolderName(dir.Path(), clock.now));
        // The failure may be on the finish file or on its folder, whose flush comes last.
        EXPECT_EQ(message.find("van " + dir.Path()), message.find(" van ") + 1) << message;
        EXPECT_NE(message.find("noodkopie " + folder + " (start.txt en finish.txt)"), std::string::npos) << message;

        std::string start, finish;
        EXPECT_FALSE(SystemFileSystem().ReadFile(JoinPath(folder, "start.txt"), start));
        EXPECT_FALSE(SystemFileSystem().ReadFile(JoinPath(folder, "finish.txt"), finish));
        EXPECT_EQ(start, "10:00:00\r\n");
        EXPECT_EQ(finish, c.copied) << "the whole list, the failed change included";

        const std::string journal = JournalText();
        const std::string tail =
            "2026-12-22 10:20:00.000 " + std::string(c.journaled) + "\r\n2026-12-22 10:20:00.000 FOUT melding=\"";
        EXPECT_NE(journal.find(tail), std::string::npos) << journal;
        EXPECT_TRUE(journal.ends_with(" NOODKOPIE map=" + journal::Quoted(folder) + "\r\n")) << journal;

        std::filesystem::remove_all(folder);
        std::filesystem::remove(dataDir.PathOf(JournalFileName(dir.Path())));
    }
}

TEST_F(EmergencyCopy, AFailedStartKeepsTheStartTime) {
    Prepare(StartupChoice::NewRace);
    clock.Set(9, 30, 0);
    fs.FailOn(Op::Rename, 1);
    const std::string message = FailureOf([&] { recorder->StartRace(); });
    ASSERT_EQ(Copies().size(), 1U);
    const std::string folder = dataDir.PathOf(Copies()[0]);
    EXPECT_EQ(dataDir.Read(JoinPath(Copies()[0], "start.txt")), "9:30:00\r\n");
    EXPECT_EQ(dataDir.Read(JoinPath(Copies()[0], "finish.txt")), "");
    EXPECT_EQ(dir.Read("start.txt"), "") << "the race files as they were";
    EXPECT_NE(message.find(folder), std::string::npos) << message;
}

TEST_F(EmergencyCopy, BeforeTheStartNothingIsCopied) {
    dir.Write("start.txt", "9:30:00\r\n");
    dir.Write("finish.txt", "001  0:12:07\r\n");
    fs.FailOn(Op::Rename, 1);  // the backup of the old list
    const std::string message = FailureOf([&] { Prepare(StartupChoice::NewRace); });
    EXPECT_EQ(Copies(), Lines{});
    EXPECT_EQ(message.find("noodkopie"), std::string::npos) << message;
    EXPECT_NE(JournalText().find(" FOUT melding="), std::string::npos) << "the failure is journaled";
    EXPECT_EQ(dir.Read("finish.txt"), "001  0:12:07\r\n");
}

TEST_F(EmergencyCopy, WhenTheCopyFailsTooTheMessageSaysSo) {
    dataDir.Write("file", "");
    const struct {
        const char* name;
        DataFolder folder;
        const char* said;
    } cases[] = {
        {"no data folder", {}, "Er is geen noodkopie van de lijst gemaakt"},
        {"a file where the data folder should be",
         {&SystemFileSystem(), JoinPath(dataDir.PathOf("file"), "tavrel")},
         "Ook de noodkopie van de lijst is mislukt: Aanmaken van "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        data = c.folder;
        ::testing::internal::CaptureStderr();
        RaceWithFinishes({{727, "245"}});
        fs.FailOn(Op::Write, 1);
        const std::string message = FailureOf([&] { recorder->RecordFinish(""); });
        ::testing::internal::GetCapturedStderr();
        EXPECT_NE(message.find(dir.PathOf("finish.txt")), std::string::npos) << message;
        EXPECT_NE(message.find(c.said), std::string::npos) << message;
        EXPECT_EQ(Copies(), Lines{});
    }
}

// Every message names the file or folder, says why in Dutch, and says what
// the operator does now. During the race that is one numbered list, in the
// order that works, with the start-up question's Enter as the trap it is.
TEST_F(EmergencyCopy, EveryMessageNamesTheFileTheReasonAndWhatToDo) {
    const std::string finish = dir.PathOf("finish.txt");
    const std::string paper =
        "\n\nWat je nu doet:\n1. Noteer vanaf nu elke aankomst op papier: de tijd van de dag tot op de seconde (van "
        "een gsm of een horloge) en het borstnummer.\n2. ";
    const std::string paperAll =
        "\n\nWat je nu doet:\n1. Noteer vanaf nu elke aankomst op papier, ook de laatste: de tijd van de dag tot op de "
        "seconde (van een gsm of een horloge) en het borstnummer.\n2. ";
    const std::string fromCopy =
        "\n3. Vervang start.txt en finish.txt in de wedstrijdmap door een kopie van start.txt en finish.txt uit de "
        "noodkopie.\n4. Start het programma opnieuw en klik bij de vraag op Annuleren, of druk op Escape: Enter kiest "
        "OK, een nieuwe wedstrijd.\n5. Voeg de aankomsten van op papier toe met Insert.";
    const std::string asItIs =
        "\n3. Start het programma opnieuw en klik bij de vraag op Annuleren, of druk op Escape: Enter kiest OK, een "
        "nieuwe wedstrijd. Het programma gaat dan verder met het aankomstbestand (finish.txt) zoals het is.\n4. Voeg "
        "de aankomsten van op papier toe met Insert.";
    const std::string fixIt = "Los het probleem op (steek bijvoorbeeld de USB-stick weer in).";
    const std::string fullDisk = "Maak ruimte vrij op de schijf van " + dir.Path() +
                                 ": verwijder bijvoorbeeld bestanden uit Downloads, of maak de Prullenbak leeg. "
                                 "Verwijder niets uit de wedstrijdmap of de journaalmap.";
    const std::string again = " Start daarna het programma opnieuw.";
    const struct {
        const char* name;
        std::function<void()> act;
        std::vector<std::string> said;
    } cases[] = {
        {"a failed finish, with its emergency copy",
         [this] {
             RaceWithFinishes({{727, "245"}});
             fs.FailOn(Op::Write, 1, std::errc::io_error);
             recorder->RecordFinish("");
         },
         {finish, "staat in de noodkopie ",
          "(start.txt en finish.txt). Schrijf die map op: na OK verdwijnt deze melding.",
          paper + fixIt +
              " Lukt dat niet, pak het programma dan opnieuw uit in een andere map van jezelf: die wordt de "
              "wedstrijdmap." +
              fromCopy}},
        {"a failed finish, no data folder",
         [this] {
             data = {};
             RaceWithFinishes({{727, "245"}});
             fs.FailOn(Op::Write, 1, std::errc::io_error);
             recorder->RecordFinish("");
         },
         {finish,
          "\n\nEr is geen noodkopie van de lijst gemaakt: de journaalmap van deze gebruiker is niet te vinden." +
              paperAll + fixIt + asItIs}},
        {"a full disk during the race",
         [this] {
             RaceWithFinishes({{727, "245"}});
             fs.FailOn(Op::Write, 1);
             recorder->RecordFinish("");
         },
         {finish + " is mislukt: de schijf is vol\n\nDe lijst zoals ze nu is", paper + fullDisk + fromCopy}},
        {"the finish file deleted while the question is open",
         [this, finish] {
             dir.Write("start.txt", "10:00:00\r\n");
             NewRecorder();
             display->startupChoices.push_back(StartupChoice::Resume);
             display->whenAsked = [finish] { std::filesystem::remove(Utf8(finish)); };
             recorder->PrepareRace();
         },
         {"Het aankomstbestand " + finish +
          " ontbreekt.\n\nIs de wedstrijd al gestart? Kies dan geen OK. Zet de nieuwste reservekopie terug als "
          "finish.txt: de nieuwste van de bestanden finish-JJJJMMDD-UUMMSS.txt in de wedstrijdmap en de finish.txt in "
          "de noodkopieën (noodkopie-\u2026-JJJJMMDD-UUMMSS in de journaalmap); de datum en de tijd staan in de naam. "
          "Start daarna het programma opnieuw en klik bij de vraag op Annuleren, of druk op Escape: Enter kiest OK, "
          "een nieuwe wedstrijd.\n\nIs de wedstrijd nog niet gestart? Start het programma opnieuw en kies OK voor een "
          "nieuwe wedstrijd."}},
        {"the finish file a folder",
         [this, finish] {
             dir.Write("start.txt", "10:00:00\r\n");
             std::filesystem::create_directory(Utf8(finish));
             Prepare(StartupChoice::Resume);
         },
         {finish + " is mislukt: het is een map, geen bestand\n\n" + finish +
          " is een map, geen bestand: geef die map een andere naam." + again}},
        {"the start file a folder",
         [this] {
             std::filesystem::create_directory(Utf8(dir.PathOf("start.txt")));
             Prepare(StartupChoice::Resume);
         },
         {dir.PathOf("start.txt") + " is een map, geen bestand: geef die map een andere naam." + again}},
        {"a full disk before the start",
         [this] {
             dir.Write("start.txt", "9:30:00\r\n");
             dir.Write("finish.txt", "001  0:12:07\r\n");
             fs.FailOn(Op::Write, 1);
             Prepare(StartupChoice::NewRace);
         },
         {"is mislukt: de schijf is vol\n\n" + fullDisk + again}},
// A link on Windows needs rights of its own.
#ifndef _WIN32
        {"the finish file a link to nothing",
         [this, finish] {
             dir.Write("start.txt", "10:00:00\r\n");
             std::filesystem::create_symlink(Utf8(dir.PathOf("elders.txt")), Utf8(finish));
             Prepare(StartupChoice::Resume);
         },
         {finish,
          "\n\nEr staat al iets met die naam, misschien een snelkoppeling (link) naar een bestand dat er niet meer is: "
          "verwijder het of geef het een andere naam." +
              again}},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& name : dir.Names()) std::filesystem::remove_all(Utf8(dir.PathOf(name)));
        data = {&SystemFileSystem(), dataDir.Path()};
        const std::string message = FailureOf(c.act);
        for (const std::string& part : c.said)
            EXPECT_NE(message.find(part), std::string::npos) << part << "\n" << message;
    }
}

// A folder put where finish.txt was, during the race: its mend is a step of
// the one list, before the list comes back from the emergency copy, and the
// restart is said once, last (followed in the order of two separate orders,
// the restarted race had an empty list).
TEST_F(EmergencyCopy, AFolderInTheFinishFilesPlaceIsOneStepOfTheList) {
    const std::string finish = dir.PathOf("finish.txt");
    RaceWithFinishes({{727, "245"}});
    std::filesystem::remove(Utf8(finish));
    std::filesystem::create_directory(Utf8(finish));
    clock.Set(10, 20, 0);
    const std::string message = FailureOf([&] { recorder->RecordFinish("31"); });
    ASSERT_EQ(Copies().size(), 1U);
    const std::string failure = message.substr(0, message.find("\n\n"));
    EXPECT_TRUE(failure.ends_with(" van " + finish + " is mislukt: het is een map, geen bestand")) << message;
    EXPECT_EQ(
        message.substr(failure.size()),
        "\n\nDe lijst zoals ze nu is, met deze laatste wijziging, staat in de noodkopie " +
            dataDir.PathOf(Copies()[0]) +
            " (start.txt en finish.txt). Schrijf die map op: na OK verdwijnt deze melding.\n\nWat je nu doet:\n"
            "1. Noteer vanaf nu elke aankomst op papier: de tijd van de dag tot op de seconde (van een gsm of een "
            "horloge) en het borstnummer.\n2. " +
            finish +
            " is een map, geen bestand: geef die map een andere naam.\n3. Vervang start.txt en finish.txt in de "
            "wedstrijdmap door een kopie van start.txt en finish.txt uit de noodkopie.\n4. Start het programma "
            "opnieuw en klik bij de vraag op Annuleren, of druk op Escape: Enter kiest OK, een nieuwe "
            "wedstrijd.\n5. Voeg de aankomsten van op papier toe met Insert.");
    EXPECT_EQ(dataDir.Read(JoinPath(Copies()[0], "finish.txt")), "001  0:12:07  245\r\n002  0:20:00  31\r\n");
}

TEST_F(EmergencyCopy, AFailingCopyIsJournaledWithItsReason) {
    FaultyFileSystem dataFaults;
    data = {&dataFaults, dataDir.Path()};
    RaceWithFinishes({{727, "245"}});
    fs.FailOn(Op::Write, 1);
    dataFaults.FailOn(Op::Rename, 1);  // the copy's start file; the journal renames nothing
    const std::string message = FailureOf([&] { recorder->RecordFinish(""); });
    EXPECT_NE(message.find("Ook de noodkopie van de lijst is mislukt: Schrijven van "), std::string::npos) << message;
    EXPECT_NE(JournalText().find(" NOODKOPIE_MISLUKT melding=\"Schrijven van "), std::string::npos) << JournalText();
}

// A new operation goes the one way every operation goes, and brings no
// handling of a failure of its own: wherever it fails, before its write, in
// it or after, the copy and the journal's FOUT are still written, once.
TEST_F(EmergencyCopy, AnOperationOfItsOwnCannotSkipTheCopy) {
    using Action = testing::TestRecorder::Action;
    const auto planted = [] { throw std::runtime_error("proeffout"); };
    const FinishListEdit edit{FinishListEdit::Kind::Insert, 2, "003  0:20:00  77"};
    const struct {
        const char* name;
        std::function<void(testing::TestRecorder&)> operation;
        const char* journaled;  // between the finishes' lines and FOUT
        const char* copied;     // the emergency copy's finish file
    } cases[] = {
        {"before its action",
         [&](testing::TestRecorder& r) {
             r.Perform([&]() -> std::optional<Action> {
                 planted();
                 return Action{"PROEF regel=3", {}, edit, {}};
             });
         },
         "", "001  0:12:07  245\r\n002  0:12:31\r\n"},
        {"in its write",
         [&](testing::TestRecorder& r) {
             r.Perform(Action{"PROEF regel=3", [&](Action&) { planted(); }, edit, {}});
         },
         "2026-12-22 10:20:00.000 PROEF regel=3\r\n", "001  0:12:07  245\r\n002  0:12:31\r\n003  0:20:00  77\r\n"},
        {"after its action",
         [&](testing::TestRecorder& r) {
             r.Perform(Action{"PROEF regel=3", {}, edit, planted});
         },
         "2026-12-22 10:20:00.000 PROEF regel=3\r\n", "001  0:12:07  245\r\n002  0:12:31\r\n003  0:20:00  77\r\n"},
        {"in a second action of the same operation",
         [&](testing::TestRecorder& r) {
             r.Perform(Action{"PROEF regel=3", {}, edit, [&] {
                                  r.Perform(Action{"PROEF regel=4", [&](Action&) { planted(); }, std::nullopt, {}});
                              }});
         },
         "2026-12-22 10:20:00.000 PROEF regel=3\r\n2026-12-22 10:20:00.000 PROEF regel=4\r\n",
         "001  0:12:07  245\r\n002  0:12:31\r\n003  0:20:00  77\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RaceWithFinishes({{727, "245"}, {751, ""}});
        clock.Set(10, 20, 0);
        const std::string message = FailureOf([&] { c.operation(*recorder); });

        ASSERT_EQ(Copies().size(), 1U);
        const std::string folder = dataDir.PathOf(Copies()[0]);
        EXPECT_TRUE(message.starts_with("proeffout\n\n")) << message;
        EXPECT_NE(message.find("noodkopie " + folder + " (start.txt en finish.txt)"), std::string::npos) << message;
        EXPECT_EQ(dataDir.Read(JoinPath(Copies()[0], "finish.txt")), c.copied);

        const std::string journal = JournalText();
        const std::string finishes =
            "2026-12-22 10:12:31.000 AANKOMST regel=2 druktijd=10:12:31.000 wedstrijdtijd=0:12:31 borstnr= "
            "lijn=\"002  0:12:31\"\r\n";
        const std::string tail = finishes + c.journaled + "2026-12-22 10:20:00.000 FOUT melding=\"proeffout\"\r\n";
        EXPECT_NE(journal.find(tail), std::string::npos) << journal;
        EXPECT_TRUE(journal.ends_with("2026-12-22 10:20:00.000 NOODKOPIE map=" + journal::Quoted(folder) + "\r\n"))
            << journal;
        EXPECT_EQ(journal.find(" FOUT "), journal.rfind(" FOUT ")) << "one failure, journaled once";

        std::filesystem::remove_all(folder);
        std::filesystem::remove(dataDir.PathOf(JournalFileName(dir.Path())));
    }
}

// An operation that fails while another one waits, as for the operator's
// answer to a question, ends its own failure, as it would alone.
TEST_F(EmergencyCopy, AnOperationWithinAQuestionOfAnotherEndsItsOwnFailure) {
    using Action = testing::TestRecorder::Action;
    RaceWithFinishes({{727, "245"}, {751, ""}});
    clock.Set(10, 20, 0);
    std::string message;
    recorder->Perform([&]() -> std::optional<Action> {
        // While the question is open its event loop runs the other one, and
        // the window's handler takes what it throws.
        message = FailureOf([&] {
            recorder->Perform(
                Action{"PROEF regel=3", [](Action&) { throw std::runtime_error("proeffout"); }, std::nullopt, {}});
        });
        return std::nullopt;  // the operator said no
    });

    ASSERT_EQ(Copies().size(), 1U);
    EXPECT_NE(message.find("noodkopie " + dataDir.PathOf(Copies()[0])), std::string::npos) << message;
    const std::string journal = JournalText();
    EXPECT_NE(journal.find("2026-12-22 10:20:00.000 PROEF regel=3\r\n2026-12-22 10:20:00.000 FOUT "
                           "melding=\"proeffout\"\r\n"),
              std::string::npos)
        << journal;
}

TEST_F(EmergencyCopy, TwoCopiesInOneSecondKeepBoth) {
    const LocalTime now = clock.Now();
    const std::string first = WriteEmergencyCopy(data, clock, dir.Path(), 9 * 3600, {"001  0:12:07"});
    const std::string second = WriteEmergencyCopy(data, clock, dir.Path(), 9 * 3600, {"001  0:12:07", "002  0:12:31"});
    EXPECT_EQ(first, dataDir.PathOf(EmergencyFolderName(dir.Path(), now)));
    EXPECT_EQ(second, dataDir.PathOf(EmergencyFolderName(dir.Path(), now, 2)));
    EXPECT_EQ(dataDir.Read(JoinPath(Copies()[0], "finish.txt")), "001  0:12:07\r\n");
    EXPECT_EQ(dataDir.Read(JoinPath(Copies()[1], "finish.txt")), "001  0:12:07\r\n002  0:12:31\r\n");
    EXPECT_EQ(dataDir.Read(JoinPath(Copies()[1], "start.txt")), "9:00:00\r\n");
}

}  // namespace
}  // namespace tavrel
