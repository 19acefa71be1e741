#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/fakes.h"
#include "support/test_recorder.h"

namespace tavrel::testing {

// A recorder on a temporary directory, a set clock and a fake display; each
// NewRecorder() is a fresh start of the program on the same directory.
class RecorderTest : public ::testing::Test {
protected:
    TestRecorder& NewRecorder() {
        display = std::make_unique<FakeDisplay>();
        recorder = std::make_unique<TestRecorder>(*display, clock, clock.Monotonic(), fs, dir.Path(), data);
        return *recorder;
    }

    // A fresh program answering the start-up question with `choice`.
    TestRecorder& Prepare(StartupChoice choice) {
        NewRecorder();
        display->startupChoices.push_back(choice);
        recorder->PrepareRace();
        return *recorder;
    }

    // A new race started at 10:00:00 with finishes at the given race seconds.
    TestRecorder& RaceWithFinishes(std::initializer_list<std::pair<int, const char*>> finishes) {
        Prepare(StartupChoice::NewRace);
        clock.Set(10, 0, 0);
        recorder->StartRace();
        for (const auto& [seconds, bib] : finishes) {
            clock.now.timeOfDay = 10 * 3600 + seconds;
            recorder->RecordFinish(bib);
        }
        return *recorder;
    }

    std::string FinishFile() const { return dir.Read("finish.txt").value_or("<missing>"); }

    // The finish file as the list would write it.
    std::string ListAsFile() const {
        std::string text;
        for (const std::string& line : recorder->List().Lines()) text += line + "\r\n";
        return text;
    }

    TempDir dir;
    FakeClock clock;
    FaultyFileSystem fs;
    DataFolder data;  // none unless a test sets one: no journal, no emergency copy
    std::unique_ptr<FakeDisplay> display;
    std::unique_ptr<TestRecorder> recorder;
};

}  // namespace tavrel::testing
