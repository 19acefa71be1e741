#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "race/race_display.h"
#include "support/fakes.h"
#include "support/null_display.h"

namespace tavrel::bench {

// A display that shows nothing and resumes the stored race at the start-up
// question.
class QuietDisplay final : public testing::NullDisplay {
public:
    StartupChoice AskStartOrResume(const std::function<void()>& whileAsking) override {
        whileAsking();
        return StartupChoice::Resume;
    }
};

// The wall clock at 11:23:41 on the day of the race, 0:23:41 after its start
// (WriteRace), standing still as the monotonic clock does: every finish has
// the same race time.
void SetClock(testing::FakeClock& clock);

// The finish file of a race of `lines` finishes, each with a bib.
std::string FinishFileOf(int lines);

// A race started at 11:00:00 with `lines` finishes, written to dir.
void WriteRace(const std::string& dir, int lines);

// The floors: the same bytes written with the bare system calls. An append
// to an existing file and its flush; a durable replace (temporary file,
// flush, rename, flush of the folder). Each aborts on a failure.
void FlushedAppend(const std::string& path, std::string_view data);
void DurableReplace(const std::string& dir, const std::string& name, std::string_view data);

}  // namespace tavrel::bench
