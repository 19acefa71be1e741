#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "race/clock.h"
#include "race/data_folder.h"

namespace tavrel {

// The race journal of one race folder: an append-only text file in the
// user's data folder with one line per action (journal_lines.h), so that a
// finish deleted by mistake can be brought back and anyone can see what was
// pressed when.
//
// It guards against a lost or broken medium of the race files, not against a
// power cut: each line goes to the system at once, but is never flushed.
// Nothing here throws or stops the race. A line that cannot be written is
// counted as missed and the next one is tried as usual; the first such
// failure of the run is reported with one line on standard error, and the
// count of lines that may be missing is written when the journal works again.
//
// Each run of the program begins its lines with an empty line, which also
// ends a line that a crash may have cut short.
class RaceJournal {
public:
    // The journal of raceFolder in data.path (created when missing); off when
    // there is no data folder (DataFolder::Present).
    RaceJournal(const DataFolder& data, Clock& clock, const std::string& raceFolder);
    RaceJournal(const RaceJournal&) = delete;
    RaceJournal& operator=(const RaceJournal&) = delete;

    // The journal file's full path; empty when the journal is off.
    const std::string& Path() const { return path_; }

    // The journal file's text as it is now, for a resume to read before this
    // run writes to it (the start's moment, journal_reader.h; a line still
    // unconfirmed); empty when the journal is off, missing or cannot be read.
    // Never throws: a journal is no reason to stop a resume.
    std::string Text() const;

    // Appends one line per entry, stamped with the clock's time, in one write.
    void Write(std::string_view entry);
    void Write(const std::vector<std::string>& entries);
    // Appends `entry`, then one Loaded line (journal_lines.h) per finish
    // line, numbered from 1, all stamped with one time: the lines Write would
    // give, but written in pieces of a bounded size, so that a long list is
    // never copied whole. One failed piece counts every line as missed.
    void WriteLoaded(std::string_view entry, const std::vector<std::string>& lines);

private:
    void Append(const std::string& text, int lines);
    // What goes before this run's next line: a line end after a cut or a
    // first line, and the count of lines missed.
    std::string Prefix();
    // Opens the journal to append to, creating it and its folder when missing.
    std::error_code Open(std::unique_ptr<WritableFile>& file);
    // Takes the outcome of appending `lines` lines.
    void Written(std::error_code error, int lines);

    FileSystem* fs_;
    Clock& clock_;
    std::string dataFolder_, path_, raceFolder_;
    bool begun_ = false;   // a line was written in this run
    bool failed_ = false;  // the last write failed: what it left may be cut short
    bool reported_ = false;
    int missed_ = 0;
};

}  // namespace tavrel
