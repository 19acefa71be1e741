#include "race/race_files.h"

#include <utility>

#include "race/finish_text.h"
#include "race/race_error.h"
#include "race/race_file_text.h"

namespace tavrel {

namespace {

// What the operator can do about a start file that holds no start time.
constexpr const char* kStartFileAdvice =
    "\n\nStart het programma opnieuw en kies OK voor een nieuwe wedstrijd: de oude bestanden blijven bewaard als "
    "reservekopie. Of zet de starttijd als U:MM:SS in start.txt, bijvoorbeeld 9:30:00, en kies Annuleren om verder "
    "te gaan met die start.";

// Shown in an error about the start file: the text as found, within reason.
std::string Printable(std::string_view text) {
    constexpr std::size_t kMaxShown = 40;
    std::string shown;
    for (const char c : text.substr(0, kMaxShown)) {
        const auto byte = static_cast<unsigned char>(c);
        shown += (byte >= 0x20 && byte < 0x7F) ? c : '?';
    }
    if (text.size() > kMaxShown) shown += "...";
    return shown;
}

}  // namespace

std::optional<std::string> RaceFiles::ReadAndRemember(std::string_view name, Known& known) {
    // The identity first: a change between the two readings then shows as a
    // change at the next check, never as the content read.
    known = {};
    const std::optional<FileSystem::Identity> identity = folder_.Identify(name);
    std::string content;
    if (!folder_.Read(name, content)) return std::nullopt;
    if (identity) known = {content, identity};
    return content;
}

// A file looked at right after it was written is not known when it is gone
// already, or is no longer the size written: then another program changed it
// while the write was being flushed, and the next change keeps what it finds.

void RaceFiles::Remember(std::string_view name, Known& known, std::string& content) {
    known = {std::move(content), folder_.Identify(name)};
    content.clear();
    if (!known.identity || known.identity->size != known.content->size()) known = {};
}

void RaceFiles::StoreStart(std::string& content) {
    if (const std::optional<std::string> found = ChangedContent(kStartFileName, start_.identity)) {
        // What the program wrote last holds all of a file that was only cut
        // short or copied back from earlier: nothing of it would be lost.
        if (!(start_.content && start_.content->starts_with(*found))) KeepAsBackup({kStartStem}, *found);
        start_ = {};
    }
    folder_.Replace(kStartFileName, content);
    Remember(kStartFileName, start_, content);
}

std::optional<TimeOfDay> RaceFiles::ReadStart() {
    const std::optional<std::string> content = ReadAndRemember(kStartFileName, start_);
    if (!content) throw RaceError("Het startbestand " + StartFilePath() + " ontbreekt." + kStartFileAdvice);
    std::optional<std::string> decoded;
    const std::string_view text = RaceFileText(*content, decoded);
    if (text.empty()) return std::nullopt;
    std::string_view firstLine = text.substr(0, text.find('\n'));
    if (!firstLine.empty() && firstLine.back() == '\r') firstLine.remove_suffix(1);
    const std::optional<TimeOfDay> start = ParseTimeOfDay(firstLine);
    if (!start) {
        const std::string found =
            firstLine.empty() ? ": de eerste regel is leeg." : " maar \"" + Printable(firstLine) + "\".";
        throw RaceError("Het startbestand " + StartFilePath() + " bevat geen starttijd (U:MM:SS)" + found +
                        kStartFileAdvice);
    }
    return start;
}

void RaceFiles::WriteStart(TimeOfDay start) {
    std::string content = TimeText(start) + std::string(kLineEnd);
    StoreStart(content);
}

}  // namespace tavrel
