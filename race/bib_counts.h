#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tavrel {

// How many lines of a finish list carry each bib number, kept up to date
// line by line, so that whether a bib stands on more than one line is known
// at once however long the race. Bibs of digits count as numbers ("045" is
// 45); any other text, as a hand-edited file may hold, counts as it is.
class BibCounts {
public:
    // The bib of a line added to or taken from the list (BibOf); an empty
    // bib counts for nothing. Each returns true when the bib's other lines
    // change between standing alone and being repeated (its count went from
    // 1 to 2, or from 2 to 1).
    bool Add(std::string_view bib);
    // REQUIRES: the bib was added as often as it is removed.
    bool Remove(std::string_view bib);

    // How many lines carry the bib; 0 for an empty bib.
    int Count(std::string_view bib) const;

private:
    int& CountOf(std::string_view bib);

    // Bibs 0 to 99 999, the ones races use, by number: no allocation per
    // line. The table is made in blocks, each at the first bib in it, so that
    // a race holds only the ranges of bibs it uses.
    std::vector<std::unique_ptr<std::int32_t[]>> small_;
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    std::unordered_map<std::string, int, Hash, std::equal_to<>> others_;
};

}  // namespace tavrel
