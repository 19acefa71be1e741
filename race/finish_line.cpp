#include "race/finish_line.h"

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

std::string Renumbered(std::string_view line, int n) {
    std::string result = Pad3(n);
    result += kSeparator;
    const std::size_t numberEnd = line.find(kSeparator);
    if (numberEnd != std::string_view::npos) {
        result += line.substr(numberEnd + kSeparator.size());
    } else if (line.size() > 5) {
        result += line.substr(5);
    }
    return result;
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
