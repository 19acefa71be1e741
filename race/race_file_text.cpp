/*
 * Turns a race file's raw bytes into a text view, copying them only when they are UTF-16.
 */
#include "race/race_file_text.h"

#include "race/utf16_text.h"

namespace tavrel {

std::string_view RaceFileText(const std::string& content, std::optional<std::string>& decoded) {
    decoded = Utf16Text(content);
    // The view points into `decoded` or `content`, so both must outlive it.
    return decoded ? std::string_view(*decoded) : WithoutByteOrderMark(content);
}

std::string_view WithoutByteOrderMark(std::string_view content) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (content.starts_with(kByteOrderMark)) content.remove_prefix(kByteOrderMark.size());
    return content;
}

}  // namespace tavrel
