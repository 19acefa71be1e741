#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavrel {

// A race file that an editor saved as UTF-16 (Notepad's "Unicode" and
// "Unicode big endian"): when `content` begins with the byte-order mark of
// UTF-16, little-endian (FF FE) or big-endian (FE FF), the text after it in
// UTF-8; nothing for any other content. A lone surrogate and an odd last byte
// each become U+FFFD, so every content gives a text.
std::optional<std::string> Utf16Text(std::string_view content);

}  // namespace tavrel
