// Fuzzes the loading of a finish file and the corrections on what it held:
// any bytes load (or end in a RaceError), loading changes nothing, and after a
// correction the file equals the list, numbered 001, 002, ... in order, and
// holds nothing but what the line format allows.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "race/finish_line.h"
#include "race/os/os.h"
#include "race/race_error.h"
#include "race/race_recorder.h"
#include "support/fakes.h"
#include "support/memory_file_system.h"

namespace {

std::string AsFile(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string content(reinterpret_cast<const char*>(data), size);
    tavrel::testing::MemoryFileSystem fs;
    tavrel::testing::FakeDisplay display;
    tavrel::testing::FakeClock clock;
    tavrel::RaceRecorder recorder(display, clock, clock.Monotonic(), fs, "race");
    const std::string finishPath = tavrel::JoinPath("race", "finish.txt");
    fs.files[tavrel::JoinPath("race", "start.txt")] = "9:30:00\r\n";
    fs.files[finishPath] = content;
    display.startupChoices.push_back(tavrel::StartupChoice::Resume);
    try {
        recorder.PrepareRace();
    } catch (const tavrel::RaceError&) {
        Check(fs.files[finishPath] == content);
        return 0;
    }
    Check(fs.files[finishPath] == content);
    Check(display.lines == recorder.List().Lines());
    Check(display.counter == std::to_string(recorder.List().Count()));

    try {
        recorder.RecordFinish("");
        recorder.SelectPrevious();
        recorder.AttachBib("12");
        recorder.InsertPlaceholder();
        recorder.SelectPrevious();
        recorder.DeleteLine();
    } catch (const tavrel::RaceError&) {
        return 0;  // only the finish counter's limit can end it
    }
    const std::vector<std::string>& lines = recorder.List().Lines();
    Check(fs.files[finishPath] == AsFile(lines));
    Check(fs.files[finishPath].find_first_not_of("0123456789 :\r\n") == std::string::npos);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        Check(lines[i].starts_with(tavrel::Pad3(static_cast<int>(i + 1)) + "  "));
    }
    Check(display.lines == lines);
    return 0;
}
