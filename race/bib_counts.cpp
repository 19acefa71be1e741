#include "race/bib_counts.h"

#include <cassert>

namespace tavrel {

namespace {

constexpr int kSmallBibs = 100000;
constexpr int kBlock = 1000;  // bibs per block of the table

bool AllDigits(std::string_view bib) {
    for (const char c : bib) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// The one text of a bib: a number without its leading zeros.
std::string_view Canonical(std::string_view bib) {
    if (!AllDigits(bib)) return bib;
    while (bib.size() > 1 && bib.front() == '0') bib.remove_prefix(1);
    return bib;
}

// The number of a canonical bib of digits below kSmallBibs, else -1.
int SmallNumber(std::string_view bib) {
    if (bib.empty() || bib.size() > 5 || !AllDigits(bib)) return -1;
    int number = 0;
    for (const char c : bib) number = number * 10 + (c - '0');
    return number;
}

}  // namespace

int& BibCounts::CountOf(std::string_view bib) {
    // Count() and Remove() look a bib up the same way.
    bib = Canonical(bib);
    const int number = SmallNumber(bib);
    if (number >= 0) {
        if (small_.empty()) small_.resize(kSmallBibs / kBlock);
        std::unique_ptr<std::int32_t[]>& block = small_[static_cast<std::size_t>(number / kBlock)];
        if (!block) block = std::make_unique<std::int32_t[]>(kBlock);
        return block[number % kBlock];
    }
    const auto found = others_.find(bib);
    if (found != others_.end()) return found->second;
    return others_.emplace(std::string(bib), 0).first->second;
}

bool BibCounts::Add(std::string_view bib) {
    if (bib.empty()) return false;
    return ++CountOf(bib) == 2;
}

bool BibCounts::Remove(std::string_view bib) {
    if (bib.empty()) return false;
    bib = Canonical(bib);
    const int number = SmallNumber(bib);
    if (number >= 0) {
        assert(!small_.empty() && small_[static_cast<std::size_t>(number / kBlock)]);
        std::int32_t& count = small_[static_cast<std::size_t>(number / kBlock)][number % kBlock];
        assert(count > 0);
        return --count == 1;
    }
    const auto found = others_.find(bib);
    assert(found != others_.end());
    const int left = --found->second;
    if (left == 0) others_.erase(found);  // a hand-edited bib may be long
    return left == 1;
}

int BibCounts::Count(std::string_view bib) const {
    if (bib.empty()) return 0;
    bib = Canonical(bib);
    const int number = SmallNumber(bib);
    if (number >= 0) {
        if (small_.empty() || !small_[static_cast<std::size_t>(number / kBlock)]) return 0;
        return small_[static_cast<std::size_t>(number / kBlock)][number % kBlock];
    }
    const auto found = others_.find(bib);
    return found == others_.end() ? 0 : found->second;
}

}  // namespace tavrel
