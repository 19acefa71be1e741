#pragma once

#include "race/race_recorder.h"

namespace tavrel::testing {

// The recorder with what the tests read beside the display, and its one path
// for an operation of a test's own.
class TestRecorder final : public RaceRecorder {
public:
    using RaceRecorder::RaceRecorder;

    using RaceRecorder::ElapsedTime;
    using RaceRecorder::FinishCount;
    using RaceRecorder::JournalPath;
    using RaceRecorder::StartTime;

    using RaceRecorder::Action;
    using RaceRecorder::Note;
    using RaceRecorder::Perform;
};

}  // namespace tavrel::testing
