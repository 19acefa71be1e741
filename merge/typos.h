#pragma once

#include <optional>
#include <string>

namespace tavrel::merge {

// How close `typed` is to `bib` as one slip of the fingers: 1 two neighbouring
// digits swapped, 2 a digit doubled or dropped, 3 a digit changed; nothing
// when it is the same bib or more than one slip away.
std::optional<int> TypoDistance(const std::string& typed, const std::string& bib);

}  // namespace tavrel::merge
