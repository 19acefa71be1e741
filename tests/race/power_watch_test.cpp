#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "race/data_folder.h"
#include "race/os/os.h"
#include "race/power_watch.h"
#include "support/fake_power.h"
#include "support/journal_entries.h"
#include "support/recorder_fixture.h"

namespace tavrel {
namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

constexpr std::optional<BatteryState> Battery(int percent) { return BatteryState{true, percent}; }
constexpr std::optional<BatteryState> Mains(int percent = 100) { return BatteryState{false, percent}; }
constexpr std::optional<BatteryState> kUnknown = std::nullopt;

class PowerWatchTest : public testing::RecorderTest {
protected:
    PowerWatchTest() { data = {&SystemFileSystem(), dataDir.Path()}; }

    // A program started on a new race, its watch ticking from now on.
    void Open() {
        Prepare(StartupChoice::NewRace);
        watch = std::make_unique<PowerWatch>(power, shown, recorder->PowerLog(), clock.Monotonic(), awake);
    }
    void StartAt(int hours, int minutes, int seconds) {
        clock.Set(hours, minutes, seconds);
        recorder->StartRace();
    }
    // `seconds` of the window's one-second tick.
    void Ticks(int seconds) {
        for (int i = 0; i < seconds; ++i) {
            clock.Pass(1s);
            watch->Tick();
        }
    }
    void Sleep(std::chrono::nanoseconds time) {
        clock.Pass(time);
        awake.Sleep(time);
    }

    // The journal's entries after the start-up's, without their time stamps.
    Lines PowerLines() const {
        using namespace journal::action;
        Lines lines;
        for (std::string& entry : testing::JournalEntries(dataDir.Read(JournalFileName(dir.Path())).value_or(""))) {
            bool startUp = false;
            for (const std::string_view action : {kProgramStarted, kNewRace, kStarted, kFinished, kResumed}) {
                startUp = startUp || testing::IsAction(entry, action);
            }
            if (!startUp) lines.push_back(std::move(entry));
        }
        return lines;
    }

    testing::TempDir dataDir;
    testing::FakePower power;
    testing::FakePowerDisplay shown;
    testing::FakeAwakeClock awake{clock.Monotonic()};
    std::unique_ptr<PowerWatch> watch;
};

TEST_F(PowerWatchTest, TheComputerIsKeptAwakeFromTheStartUntilTheWatchEnds) {
    Open();
    Ticks(5);
    EXPECT_EQ(power.keepAwake, 0) << "awaiting the start, nothing is at stake";
    StartAt(10, 0, 0);
    Ticks(1);
    EXPECT_EQ(power.keepAwake, 1);
    Ticks(100);
    EXPECT_EQ(power.keepAwake, 1) << "asked once";
    EXPECT_EQ(power.letSleep, 0);
    watch.reset();
    EXPECT_EQ(power.letSleep, 1);
    EXPECT_FALSE(power.HasListener());
}

TEST_F(PowerWatchTest, TheResumeOfAStartedRaceKeepsItAwakeAtItsFirstTick) {
    Open();
    StartAt(10, 0, 0);
    watch.reset();
    recorder.reset();
    power = {};
    Prepare(StartupChoice::Resume);
    watch = std::make_unique<PowerWatch>(power, shown, recorder->PowerLog(), clock.Monotonic(), awake);
    Ticks(1);
    EXPECT_EQ(power.keepAwake, 1);
}

TEST_F(PowerWatchTest, AProgramEndedBeforeTheStartGivesNothingBack) {
    Open();
    Ticks(3);
    watch.reset();
    EXPECT_EQ(power.letSleep, 0);
}

// What the system answered to keep the computer awake, and what it lost:
// each way taken, refused or lost is journaled; the window says so while no
// way holds.
TEST_F(PowerWatchTest, WhatKeepsTheComputerAwakeIsJournaledAndShownWhileNothingHolds) {
    enum Answer { Taken, Refused, Lost };
    const char* const saver = "org.freedesktop.ScreenSaver";
    const char* const session = "org.gnome.SessionManager";
    const char* const gone = "org.freedesktop.ScreenSaver is weg van de sessiebus";
    const struct {
        const char* name;
        std::vector<std::pair<Answer, const char*>> answers;  // how, or why
        Lines shown;
        Lines journal;
    } cases[] = {
        {"taken", {{Taken, saver}}, {}, {R"(WAKKER via="org.freedesktop.ScreenSaver")"}},
        {"two ways taken",
         {{Taken, saver}, {Taken, session}},
         {},
         {R"(WAKKER via="org.freedesktop.ScreenSaver")", R"(WAKKER via="org.gnome.SessionManager")"}},
        {"refused", {{Refused, "geen sessiebus"}}, {"may sleep"}, {R"(SLAAPSTAND_MOGELIJK reden="geen sessiebus")"}},
        {"refused, then taken another way",
         {{Refused, "org.freedesktop.portal.Desktop: weigert"}, {Taken, "SetThreadExecutionState"}},
         {"may sleep", "kept awake"},
         {R"(SLAAPSTAND_MOGELIJK reden="org.freedesktop.portal.Desktop: weigert")",
          R"(WAKKER via="SetThreadExecutionState")"}},
        {"taken, then one way refused",
         {{Taken, saver}, {Refused, "org.freedesktop.PowerManagement: weigert"}},
         {},
         {R"(WAKKER via="org.freedesktop.ScreenSaver")",
          R"(SLAAPSTAND_MOGELIJK reden="org.freedesktop.PowerManagement: weigert")"}},
        {"the one way lost, then taken again as its service comes back",
         {{Taken, saver}, {Lost, saver}, {Taken, saver}},
         {"may sleep", "kept awake"},
         {R"(WAKKER via="org.freedesktop.ScreenSaver")",
          R"(SLAAPSTAND_MOGELIJK reden="org.freedesktop.ScreenSaver is weg van de sessiebus")",
          R"(WAKKER via="org.freedesktop.ScreenSaver")"}},
        {"one of two ways lost: still kept awake",
         {{Taken, saver}, {Taken, session}, {Lost, saver}},
         {},
         {R"(WAKKER via="org.freedesktop.ScreenSaver")", R"(WAKKER via="org.gnome.SessionManager")",
          R"(SLAAPSTAND_MOGELIJK reden="org.freedesktop.ScreenSaver is weg van de sessiebus")"}},
        {"refused at first, then taken as the service appears late",
         {{Refused, "geen van org.freedesktop.ScreenSaver"}, {Taken, saver}},
         {"may sleep", "kept awake"},
         {R"(SLAAPSTAND_MOGELIJK reden="geen van org.freedesktop.ScreenSaver")",
          R"(WAKKER via="org.freedesktop.ScreenSaver")"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open();
        StartAt(10, 0, 0);
        Ticks(1);
        power.Listener().BatteryRead(kUnknown);
        shown.Take();
        const Lines before = PowerLines();
        for (const auto& [answer, text] : c.answers) {
            switch (answer) {
                case Taken: power.Listener().KeptAwake(text); break;
                case Refused: power.Listener().AwakeRefused(text); break;
                case Lost: power.Listener().AwakeLost(text, gone); break;
            }
        }
        EXPECT_EQ(shown.Take(), c.shown);
        const Lines all = PowerLines();
        EXPECT_EQ(Lines(all.begin() + static_cast<long>(before.size()), all.end()), c.journal);
        watch.reset();
    }
}

// The battery's readings one after another, each half a minute after the
// one before: what the window shows and what the journal writes at each.
TEST_F(PowerWatchTest, TheBatteryShowsOnBatteryWithItsThresholdsAndEachChangeIsJournaled) {
    const struct {
        const char* name;
        std::vector<std::optional<BatteryState>> readings;
        Lines shown;
        Lines journal;
    } cases[] = {
        {"no battery, or unknown: nothing", {kUnknown, kUnknown}, {}, {}},
        {"on the charger: nothing shown, the source journaled", {Mains(55), Mains(56)}, {}, {"STROOM bron=net"}},
        {"on battery",
         {Battery(85), Battery(85), Battery(84)},
         {"battery normal 85", "battery normal 84"},
         {"STROOM bron=batterij lading=85"}},
        {"down through the thresholds",
         {Battery(22), Battery(21), Battery(20), Battery(20), Battery(19), Battery(11), Battery(10), Battery(8)},
         {"battery normal 22", "battery normal 21", "battery low 20", "battery low 19", "battery low 11",
          "battery critical 10", "attention", "bell", "battery critical 8"},
         {"STROOM bron=batterij lading=22", "BATTERIJ_LAAG lading=20", "BATTERIJ_LAAG lading=19",
          "BATTERIJ_LAAG lading=11", "BATTERIJ_LAAG lading=10", "BATTERIJ_LAAG lading=8"}},
        {"a charge that wavers is journaled once at each step down",
         {Battery(15), Battery(16), Battery(15), Battery(14)},
         {"battery low 15", "battery low 16", "battery low 15", "battery low 14"},
         {"STROOM bron=batterij lading=15", "BATTERIJ_LAAG lading=14"}},
        {"the charger in: back to normal",
         {Battery(8), Mains(8), Battery(9)},
         {"battery critical 8", "attention", "bell", "battery hidden", "battery critical 9", "attention", "bell"},
         {"STROOM bron=batterij lading=8", "STROOM bron=net", "STROOM bron=batterij lading=9"}},
        {"the state lost",
         {Battery(50), kUnknown},
         {"battery normal 50", "battery hidden"},
         {"STROOM bron=batterij lading=50", "STROOM bron=onbekend"}},
        {"a charge out of range",
         {Battery(130), Battery(-5)},
         {"battery normal 100", "battery critical 0", "attention", "bell"},
         {"STROOM bron=batterij lading=100", "BATTERIJ_LAAG lading=0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open();
        const Lines before = PowerLines();
        for (const auto& reading : c.readings) {
            power.Listener().BatteryRead(reading);
            clock.Pass(PowerWatch::kSourceEvery);
        }
        EXPECT_EQ(shown.Take(), c.shown);
        const Lines all = PowerLines();
        EXPECT_EQ(Lines(all.begin() + static_cast<long>(before.size()), all.end()), c.journal);
        watch.reset();
    }
}

TEST_F(PowerWatchTest, TheBatteryIsReadAtTheFirstTickThenEveryHalfMinute) {
    Open();
    EXPECT_EQ(power.batteryReads, 0);
    Ticks(1);
    EXPECT_EQ(power.batteryReads, 1);
    Ticks(29);
    EXPECT_EQ(power.batteryReads, 1);
    Ticks(1);
    EXPECT_EQ(power.batteryReads, 2);
    Ticks(60);
    EXPECT_EQ(power.batteryReads, 4);
}

// A loose charger plug flips the source many times a second: the journal
// says so once every half minute, with the count of changes since the line
// before and the source as it is then; a change after a quiet half minute
// goes in at once.
TEST_F(PowerWatchTest, AChangeOfTheSourceIsJournaledAtMostEveryHalfMinuteWithTheCountOfChanges) {
    const struct {
        const char* name;
        int flips;  // 250 ms apart, from the charger onto the battery and back
        Lines atOnce;
        Lines halfAMinuteOn;
    } cases[] = {
        {"a quiet source", 0, {"STROOM bron=net"}, {"STROOM bron=net"}},
        {"one change soon after the first line: held back, then as any change",
         1,
         {"STROOM bron=net"},
         {"STROOM bron=net", "STROOM bron=batterij lading=64"}},
        {"a loose plug, 20 changes in 5 s, back on the charger",
         20,
         {"STROOM bron=net"},
         {"STROOM bron=net", "STROOM bron=net wissels=20"}},
        {"a loose plug, 7 changes, on the battery at last",
         7,
         {"STROOM bron=net"},
         {"STROOM bron=net", "STROOM bron=batterij lading=64 wissels=7"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open();
        Ticks(1);
        const Lines before = PowerLines();
        power.Listener().BatteryRead(Mains());
        for (int flip = 1; flip <= c.flips; ++flip) {
            clock.Pass(250ms);
            power.Listener().BatteryRead(flip % 2 == 1 ? Battery(64) : Mains());
        }
        Ticks(5);
        Lines all = PowerLines();
        EXPECT_EQ(Lines(all.begin() + static_cast<long>(before.size()), all.end()), c.atOnce);
        Ticks(25);
        all = PowerLines();
        EXPECT_EQ(Lines(all.begin() + static_cast<long>(before.size()), all.end()), c.halfAMinuteOn);

        Ticks(30);
        power.Listener().BatteryRead(kUnknown);
        all = PowerLines();
        ASSERT_FALSE(all.empty());
        EXPECT_EQ(all.back(), "STROOM bron=onbekend") << "after a quiet half minute, at once";
        watch.reset();
    }
}

TEST_F(PowerWatchTest, AChangeOfTheSourceHeldBackIsJournaledAsTheWatchEnds) {
    Open();
    power.Listener().BatteryRead(Mains());
    clock.Pass(1s);
    power.Listener().BatteryRead(Battery(64));
    power.Listener().BatteryRead(Mains());
    power.Listener().BatteryRead(Battery(63));
    EXPECT_EQ(PowerLines(), Lines{"STROOM bron=net"});
    watch.reset();
    EXPECT_EQ(PowerLines(), (Lines{"STROOM bron=net", "STROOM bron=batterij lading=63 wissels=3"}));
}

// A sleep between two finishes: the journal and the window say between
// which race times it lay, and the second finish counts the time asleep.
TEST_F(PowerWatchTest, ASleepDuringTheRaceIsJournaledAndShownAndCountsInTheRaceTime) {
    const struct {
        std::chrono::minutes asleep;
        const char* slept;
        const char* journal;
        const char* secondFinish;
    } cases[] = {
        {5min, "slept 61-362", "GESLAPEN van=0:01:01 tot=0:06:02", "002  0:06:02"},
        {25min, "slept 61-1562", "GESLAPEN van=0:01:01 tot=0:26:02", "002  0:26:02"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slept);
        Open();
        StartAt(10, 0, 0);
        Ticks(60);
        recorder->RecordFinish("");
        Ticks(1);
        shown.Take();
        const Lines before = PowerLines();
        Sleep(c.asleep);
        Ticks(1);
        recorder->RecordFinish("");
        EXPECT_EQ(shown.Take(), Lines{c.slept});
        const Lines all = PowerLines();
        EXPECT_EQ(Lines(all.begin() + static_cast<long>(before.size()), all.end()), Lines{c.journal});
        EXPECT_EQ(FinishFile(), "001  0:01:00\r\n" + std::string(c.secondFinish) + "\r\n");
        watch.reset();
    }
}

TEST_F(PowerWatchTest, ASlowTickOrASleepBeforeTheStartIsNoSleepOfTheRace) {
    Open();
    Ticks(1);
    Sleep(10min);
    Ticks(1);
    StartAt(10, 30, 0);
    Ticks(1);
    clock.Pass(20s);  // the event loop held up: both clocks move on
    Ticks(1);
    Sleep(1s);  // less than a sleep is seen by
    Ticks(1);
    EXPECT_EQ(shown.Take(), Lines{});
    EXPECT_EQ(PowerLines(), Lines{});
}

TEST_F(PowerWatchTest, TheSystemsNoticeOfASleepIsJournaledDuringTheRace) {
    Open();
    power.Listener().SleepComing();
    StartAt(10, 0, 0);
    Ticks(1);
    clock.Set(10, 41, 10);
    power.Listener().SleepComing();
    EXPECT_EQ(PowerLines(), Lines{"SLAAP wedstrijdtijd=0:41:10"});
}

// While the race runs and another program has the keyboard, the bell rings
// at once and every few seconds until the window has it back.
TEST_F(PowerWatchTest, TheBellRingsWhileAnotherProgramHasTheKeyboardDuringTheRace) {
    Open();
    Ticks(1);
    watch->KeyboardElsewhere(true);
    Ticks(10);
    EXPECT_EQ(shown.Take(), Lines{}) << "awaiting the start";
    watch->KeyboardElsewhere(false);

    StartAt(10, 0, 0);
    Ticks(1);
    watch->KeyboardElsewhere(true);
    EXPECT_EQ(shown.Take(), Lines{"bell"}) << "at once";
    Ticks(4);
    EXPECT_EQ(shown.Take(), Lines{});
    Ticks(1);
    EXPECT_EQ(shown.Take(), Lines{"bell"});
    Ticks(10);
    EXPECT_EQ(shown.Take(), (Lines{"bell", "bell"}));
    watch->KeyboardElsewhere(false);
    Ticks(20);
    EXPECT_EQ(shown.Take(), Lines{});
    watch->KeyboardElsewhere(true);
    EXPECT_EQ(shown.Take(), Lines{"bell"}) << "lost again: at once";
}

}  // namespace
}  // namespace tavrel
