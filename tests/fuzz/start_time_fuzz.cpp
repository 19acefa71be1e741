// Fuzzes the reading of the start file: any bytes give a start time that
// prints and parses back to itself, nothing, or a RaceError; never a crash.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "race/race_error.h"
#include "race/race_files.h"
#include "race/time_of_day.h"
#include "support/fakes.h"
#include "support/memory_file_system.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    if (const std::optional<tavrel::TimeOfDay> time = tavrel::ParseTimeOfDay(text)) {
        if (*time < 0 || *time >= 24 * 3600) std::abort();
        if (tavrel::ParseTimeOfDay(tavrel::TimeText(*time)) != time) std::abort();
    }

    tavrel::testing::MemoryFileSystem fs;
    tavrel::testing::FakeClock clock;
    tavrel::RaceFiles files(fs, clock, "race");
    fs.files[files.StartFilePath()] = text;
    try {
        if (const std::optional<tavrel::TimeOfDay> start = files.ReadStart()) {
            files.WriteStart(*start);
            if (files.ReadStart() != start) std::abort();
        }
    } catch (const tavrel::RaceError&) {
        if (fs.files[files.StartFilePath()] != text) std::abort();  // a bad file is left as found
    }
    return 0;
}
