#include "race/finish_line.h"

#include <algorithm>
#include <cstring>

#include "race/time_of_day.h"

namespace tavrel {

namespace {

constexpr std::string_view kSeparator = "  ";
constexpr std::size_t kDesignedHeadWidth = 12;  // "001  0:12:07"

// Length of the line's number and time, with the spaces between them.
std::size_t HeadLength(std::string_view line) {
    const std::size_t numberEnd = line.find(kSeparator);
    if (numberEnd == std::string_view::npos) return line.size();
    const std::size_t timeStart = numberEnd + kSeparator.size();
    const std::size_t timeEnd = line.find(kSeparator, timeStart);
    return timeEnd == std::string_view::npos ? line.size() : timeEnd;
}

// The line's time: from its number's two spaces to the next two spaces or
// the end; empty for a line without two spaces.
std::string_view TimeField(std::string_view line) {
    // Most lines start with their digits and the two spaces, and their time
    // runs on in digits and colons up to the end or the next two spaces.
    std::size_t digits = 0;
    while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
    if (digits > 0 && line.substr(digits, kSeparator.size()) == kSeparator) {
        const std::size_t timeStart = digits + kSeparator.size();
        std::size_t timeEnd = timeStart;
        while (timeEnd < line.size() && ((line[timeEnd] >= '0' && line[timeEnd] <= '9') || line[timeEnd] == ':')) {
            ++timeEnd;
        }
        if (timeEnd == line.size() || line.substr(timeEnd, kSeparator.size()) == kSeparator) {
            return line.substr(timeStart, timeEnd - timeStart);
        }
    }
    const std::size_t numberEnd = line.find(kSeparator);
    if (numberEnd == std::string_view::npos) return {};
    const std::size_t timeStart = numberEnd + kSeparator.size();
    std::string_view time = line.substr(timeStart, HeadLength(line) - timeStart);
    // A blank a hand edit left after the time is no part of it.
    while (time.ends_with(' ')) time.remove_suffix(1);
    return time;
}

bool IsLineCharacter(char c) { return (c >= '0' && c <= '9') || c == ' ' || c == ':'; }

// The digits of the line's sequence number, without leading zeros; empty
// when the line does not start with a digit.
std::string_view NumberDigits(std::string_view line) {
    std::size_t end = 0;
    while (end < line.size() && line[end] >= '0' && line[end] <= '9') ++end;
    std::string_view digits = line.substr(0, end);
    while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
    return digits;
}

}  // namespace

std::string Pad3(int n) {
    std::string digits = std::to_string(n);
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    return digits;
}

std::string ComposeFinishLine(int n, int raceTime) { return Pad3(n) + std::string(kSeparator) + TimeText(raceTime); }

std::string WithBib(std::string_view line, std::string_view bib) {
    std::string result(line.substr(0, HeadLength(line)));
    if (result.size() < kDesignedHeadWidth) result.resize(kDesignedHeadWidth, ' ');
    result += kSeparator;
    result += bib;
    return result;
}

std::string_view BibOf(std::string_view line) {
    const std::size_t head = HeadLength(line);
    if (head == line.size()) return {};
    std::string_view bib = line.substr(head + kSeparator.size());
    while (!bib.empty() && bib.front() == ' ') bib.remove_prefix(1);
    while (!bib.empty() && bib.back() == ' ') bib.remove_suffix(1);
    return bib;
}

std::string_view WithoutBib(std::string_view line) { return line.substr(0, HeadLength(line)); }

std::optional<int> RaceTimeOf(std::string_view line) { return ParseRaceTime(TimeField(line)); }

bool IsWholeFinishLine(std::string_view line) {
    const std::size_t numberEnd = line.find(kSeparator);
    if (numberEnd == 0 || numberEnd == std::string_view::npos) return false;
    for (const char c : line.substr(0, numberEnd)) {
        if (c < '0' || c > '9') return false;
    }
    // The time runs to the bib's two spaces or the end, so whatever follows
    // it does so after two spaces.
    return RaceTimeOf(line).has_value();
}

bool InLineFormat(std::string_view line) { return std::all_of(line.begin(), line.end(), IsLineCharacter); }

bool KeepToLineFormat(std::string& line) {
    if (InLineFormat(line)) return false;
    std::string kept;
    kept.reserve(line.size());
    bool inCharacter = false;  // the last byte began or went on a UTF-8 character
    for (const char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        const bool continues = inCharacter && byte >= 0x80 && byte < 0xC0;
        inCharacter = byte >= 0x80;
        if (continues) continue;
        kept += IsLineCharacter(c) ? c : ' ';
    }
    line = std::move(kept);
    return true;
}

std::string Renumbered(std::string_view line, int n) {
    std::string result(line);
    SetNumberPart(result, PlaceNumbers(static_cast<std::size_t>(n)).Current());
    return result;
}

std::size_t NumberPartLength(std::string_view line) {
    // Most lines start with their digits and the two spaces: the first two
    // spaces are then right after the digits.
    std::size_t digits = 0;
    while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
    if (digits + 2 <= line.size() && line[digits] == ' ' && line[digits + 1] == ' ') return digits + 2;
    const std::size_t numberEnd = line.find(kSeparator);
    if (numberEnd != std::string_view::npos) return numberEnd + kSeparator.size();
    return std::min<std::size_t>(line.size(), 5);
}

PlaceNumbers::PlaceNumbers(std::size_t first) {
    std::size_t digit = sizeof text_ - kSeparator.size();
    do {
        --digit;
        text_[digit] = static_cast<char>('0' + first % 10);
        first /= 10;
    } while (first > 0 && digit > 0);
    start_ = std::min(start_, digit);
}

void PlaceNumbers::Next() {
    std::size_t digit = sizeof text_ - kSeparator.size();
    while (digit > 0) {
        --digit;
        if (text_[digit] != '9') {
            ++text_[digit];
            break;
        }
        text_[digit] = '0';
    }
    // Past 999 the number grows by a digit whenever a carry reaches the front.
    if (digit < start_) start_ = digit;
}

bool SetNumberPart(std::string& line, std::string_view part) {
    const std::size_t length = NumberPartLength(line);
    if (length == part.size()) {
        // The usual case: a number of the same width, overwritten in place.
        if (std::memcmp(line.data(), part.data(), length) == 0) return false;
        std::memcpy(line.data(), part.data(), length);
        return true;
    }
    line.replace(0, length, part);
    return true;
}

bool FinishLineLess(std::string_view a, std::string_view b) {
    const std::string_view numberA = NumberDigits(a);
    const std::string_view numberB = NumberDigits(b);
    if (numberA.empty() != numberB.empty()) return !numberA.empty();
    if (numberA.size() != numberB.size()) return numberA.size() < numberB.size();
    if (numberA != numberB) return numberA < numberB;
    return a < b;
}

}  // namespace tavrel
