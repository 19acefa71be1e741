#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "race/journal_format.h"

namespace tavrel::testing {

// The entries of a journal's text in order, each without its stamp and its
// line end; the empty line that begins each run, and a line cut short
// inside its stamp, left out.
inline std::vector<std::string> JournalEntries(std::string_view text) {
    std::vector<std::string> entries;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.size() > journal::kStampWidth) entries.emplace_back(line.substr(journal::kStampWidth));
    }
    return entries;
}

// Whether `entry` (without its stamp) is one of `action`.
inline bool IsAction(std::string_view entry, std::string_view action) {
    return entry.starts_with(action) && (entry.size() == action.size() || entry[action.size()] == ' ');
}

// " ACTION ": the action as it stands in a stamped line with fields.
inline std::string Spaced(std::string_view action) {
    std::string spaced(1, ' ');
    spaced += action;
    spaced += ' ';
    return spaced;
}

}  // namespace tavrel::testing
