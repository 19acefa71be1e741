#include "race/journal_start.h"

#include <algorithm>
#include <string>

#include "race/journal_lines.h"

namespace tavrel::journal {

namespace {

// One journal line, read as written: its action and its fields in order.
class EntryReader {
public:
    // `line` without its line end. A line that is not stamped as
    // journal_lines.h writes (the empty line of a run's beginning, a line
    // cut short) has no action.
    explicit EntryReader(std::string_view line) {
        // "2026-12-22 10:12:40.318 ": the date, a space, the time, a space.
        constexpr std::size_t kStamp = 24;
        if (line.size() <= kStamp || line[4] != '-' || line[10] != ' ' || line[kStamp - 1] != ' ') return;
        rest_ = line.substr(kStamp);
        const std::size_t end = rest_.find(' ');
        action_ = rest_.substr(0, end);
        rest_ = end == std::string_view::npos ? std::string_view() : rest_.substr(end);
    }

    std::string_view Action() const { return action_; }

    // The value of the first field `name` as written (a quoted one with its
    // quotes), or nothing when there is none or the line breaks off in a
    // quoted value.
    std::optional<std::string_view> Field(std::string_view name) const {
        std::string_view rest = rest_;
        while (rest.size() > 1 && rest[0] == ' ') {
            rest.remove_prefix(1);
            const std::size_t equals = rest.find('=');
            if (equals == std::string_view::npos) return std::nullopt;
            const std::string_view fieldName = rest.substr(0, equals);
            rest.remove_prefix(equals + 1);
            std::size_t length = 0;
            if (!rest.empty() && rest[0] == '"') {
                // Up to the closing quote; an escaped one is part of the value.
                length = 1;
                while (length < rest.size() && rest[length] != '"') length += rest[length] == '\\' ? 2 : 1;
                if (length >= rest.size()) return std::nullopt;
                ++length;
            } else {
                length = std::min(rest.find(' '), rest.size());
            }
            if (fieldName == name) return rest.substr(0, length);
            rest.remove_prefix(length);
        }
        return std::nullopt;
    }

private:
    std::string_view action_, rest_;
};

}  // namespace

std::optional<LocalTime> LastStart(std::string_view text, std::string_view raceFolder) {
    // The lines from the end backwards: a long race's journal is read no
    // further back than its last start and the OPSTART of its run.
    std::optional<LocalTime> start;
    bool found = false;
    for (std::size_t end = text.size();;) {
        const std::size_t newline = end == 0 ? std::string_view::npos : text.rfind('\n', end - 1);
        const std::size_t begin = newline == std::string_view::npos ? 0 : newline + 1;
        std::string_view line = text.substr(begin, end - begin);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const EntryReader entry(line);
        if (!found && entry.Action() == "NIEUW") return std::nullopt;
        if (!found && entry.Action() == "START") {
            found = true;
            const std::optional<std::string_view> moment = entry.Field("startmoment");
            if (moment) start = ParseMoment(*moment);
            if (!start) return std::nullopt;
        } else if (found && entry.Action() == "OPSTART") {
            return entry.Field("map") == Quoted(raceFolder) ? start : std::nullopt;
        }
        if (begin == 0) return start;
        end = begin - 1;
    }
}

}  // namespace tavrel::journal
