#include "merge/typos.h"

#include <cstddef>

namespace tavrel::merge {
namespace {

// Whether `longer` is `shorter` with one character more.
bool OneMore(const std::string& longer, const std::string& shorter) {
    std::size_t k = 0;
    while (k < shorter.size() && longer[k] == shorter[k]) ++k;
    return longer.compare(k + 1, std::string::npos, shorter, k, std::string::npos) == 0;
}

}  // namespace

std::optional<int> TypoDistance(const std::string& typed, const std::string& bib) {
    if (typed == bib || typed.empty() || bib.empty()) return std::nullopt;
    if (typed.size() == bib.size()) {
        std::size_t first = 0;
        while (typed[first] == bib[first]) ++first;
        std::size_t last = typed.size() - 1;
        while (typed[last] == bib[last]) --last;
        if (first == last) return 3;
        if (last == first + 1 && typed[first] == bib[last] && typed[last] == bib[first]) return 1;
        return std::nullopt;
    }
    if (typed.size() == bib.size() + 1 && OneMore(typed, bib)) return 2;
    if (bib.size() == typed.size() + 1 && OneMore(bib, typed)) return 2;
    return std::nullopt;
}

}  // namespace tavrel::merge
