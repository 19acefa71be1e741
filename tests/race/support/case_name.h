#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace tavrel::testing {

// A row's description as the name of the test it makes: its words run
// together, each capitalised, with every character other than an ASCII
// letter or digit left out ("attach: rename" -> "AttachRename").
inline std::string CaseName(std::string_view description) {
    std::string name;
    bool wordStarts = true;
    for (const char c : description) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80 || !std::isalnum(byte)) {
            wordStarts = true;
            continue;
        }
        name += wordStarts ? static_cast<char>(std::toupper(byte)) : c;
        wordStarts = false;
    }
    return name;
}

}  // namespace tavrel::testing
