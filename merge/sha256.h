#pragma once

#include <string>
#include <string_view>

namespace tavrel::merge {

// The SHA-256 digest of `data` as 64 lowercase hex digits, the form that
// sha256sum and Windows' certutil print, so that whoever receives the merge's
// report can check that its inputs are the files they hold.
std::string Sha256Hex(std::string_view data);

}  // namespace tavrel::merge
