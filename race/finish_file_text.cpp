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
    // line without its line end that is not a whole finish line, or zeros
    // where its bytes never arrived.
    if (!lines.empty()) {
        std::string& last = lines.back();
        const bool ended = text.ends_with('\n');
        const bool torn =
            ended ? last.find('\0') != std::string::npos : !InLineFormat(last) || !IsWholeFinishLine(last);
        if (torn) {
            read.end.torn = std::move(last);
            lines.pop_back();
            read.changed = true;
        } else if (!ended) {
            // Cut inside its bib, a line looks the same as whole: a bib that
            // may have lost a digit is never handed on.
            read.end.lastUnended = true;
            if (const std::string_view head = WithoutBib(last); head.size() < last.size()) {
                read.end.lastAsFound = last;
                last = std::string(head);
                read.changed = true;
            }
        } else if (!InLineFormat(last)) {
            read.end.lastAsFound = last;
        }
    }
    // A line edited by hand keeps its place and columns, but never hands on
    // a byte that processing cannot read.
    for (std::string& line : lines) read.changed = KeepToLineFormat(line) || read.changed;
    read.asWritten = crLf && !read.changed && InListOrder(lines);
    return read;
}

}  // namespace tavrel
