#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavrel {

// The text of a race file as found: one saved as UTF-16 with its byte-order
// mark (Utf16Text) decoded into `decoded`, any other without a UTF-8
// byte-order mark.
std::string_view RaceFileText(const std::string& content, std::optional<std::string>& decoded);

// The file's text without the UTF-8 byte-order mark an editor may have put
// before it.
std::string_view WithoutByteOrderMark(std::string_view content);

}  // namespace tavrel
