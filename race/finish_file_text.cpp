#include "race/finish_file_text.h"

#include <algorithm>

#include "race/finish_line.h"
#include "race/finish_text.h"
#include "race/race_file_text.h"

namespace tavrel {

FinishFileText ReadFinishText(const std::string& content, std::size_t room) {
    std::optional<std::string> decoded;
    const std::string_view text = RaceFileText(content, decoded);
    FinishFileText read;
    std::vector<std::string>& lines = read.lines;
    lines.reserve(std::max(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1, room));
    // As written here: no byte-order mark, each line + CR LF.
    bool crLf = !decoded && text.size() == content.size();
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = text.find('\n', begin);
        const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
        crLf = crLf && end != std::string_view::npos && end > begin && text[end - 1] == '\r';
        if (end == std::string_view::npos) end = text.size();
        if (end > begin && text[end - 1] == '\r') --end;
        lines.emplace_back(text.substr(begin, end - begin));
        begin = next;
    }
    // What a power cut may have left of the last append, or an editor of a
    // file it could not save whole (UTF-16 cut inside a character): a last
    // line with anything a finish line cannot hold.
    if (!lines.empty()) {
        const bool ended = text.ends_with('\n');
        if (!InLineFormat(lines.back()) || (!ended && !IsWholeFinishLine(lines.back()))) {
            read.end.torn = std::move(lines.back());
            lines.pop_back();
            read.changed = true;
        } else {
            read.end.lastUnended = !ended;
        }
    }
    // An earlier line edited by hand keeps its place and columns, but never
    // hands on a byte that processing cannot read.
    for (std::string& line : lines) read.changed = KeepToLineFormat(line) || read.changed;
    read.asWritten = crLf && !read.changed && InListOrder(lines);
    return read;
}

}  // namespace tavrel
