#include "race/journal_reader.h"

#include <algorithm>
#include <set>
#include <string>

#include "race/finish_line.h"
#include "race/journal_format.h"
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
        if (line.size() <= kStampWidth || line[4] != '-' || line[10] != ' ' || line[kStampWidth - 1] != ' ') return;
        rest_ = line.substr(kStampWidth);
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

// Calls visit(entry) for each line of `text`, the last first, until it
// returns false: a long race's journal is read no further back than needed.
template <typename Visit>
void FromTheEnd(std::string_view text, const Visit& visit) {
    for (std::size_t end = text.size();;) {
        const std::size_t newline = end == 0 ? std::string_view::npos : text.rfind('\n', end - 1);
        const std::size_t begin = newline == std::string_view::npos ? 0 : newline + 1;
        std::string_view line = text.substr(begin, end - begin);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!visit(EntryReader(line)) || begin == 0) return;
        end = begin - 1;
    }
}

// A quoted value of the line format's characters, which need no escapes,
// without its quotes and its number; nothing for any other value.
std::optional<std::string_view> LineWithoutNumber(std::optional<std::string_view> quoted) {
    if (!quoted || quoted->size() < 2) return std::nullopt;
    std::string_view line = quoted->substr(1, quoted->size() - 2);
    if (!InLineFormat(line)) return std::nullopt;
    line.remove_prefix(NumberPartLength(line));
    return line;
}

}  // namespace

std::optional<LocalTime> LastStart(std::string_view text, std::string_view raceFolder) {
    std::optional<LocalTime> start;
    bool found = false;
    FromTheEnd(text, [&](const EntryReader& entry) {
        if (!found && entry.Action() == action::kNewRace) return false;
        if (!found && entry.Action() == action::kStarted) {
            found = true;
            const std::optional<std::string_view> moment = entry.Field(field::kStartMoment);
            if (moment) start = ParseMoment(*moment);
            return start.has_value();
        }
        if (found && entry.Action() == action::kProgramStarted) {
            if (entry.Field(field::kFolder) != Quoted(raceFolder)) start.reset();
            return false;
        }
        return true;
    });
    return start;
}

std::optional<std::string> LastUnconfirmed(std::string_view text) {
    // What the lines after the last ONBEVESTIGD corrected, as read before it.
    std::set<std::string_view, std::less<>> corrected;
    std::optional<std::string> unconfirmed;
    FromTheEnd(text, [&](const EntryReader& entry) {
        const std::string_view name = entry.Action();
        if (name == action::kNewRace || name == action::kStarted) return false;
        const auto correction = std::find_if(kCorrections.begin(), kCorrections.end(),
                                             [name](const Correction& c) { return c.action == name; });
        if (correction != kCorrections.end()) {
            const std::optional<std::string_view> before = LineWithoutNumber(entry.Field(correction->lineBefore));
            if (before) corrected.insert(*before);
        } else if (name == action::kUnconfirmed) {
            const std::optional<std::string_view> line = LineWithoutNumber(entry.Field(field::kLine));
            if (line && !corrected.contains(*line)) unconfirmed = std::string(*line);
            return false;
        }
        return true;
    });
    return unconfirmed;
}

}  // namespace tavrel::journal
