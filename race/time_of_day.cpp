#include "race/time_of_day.h"

namespace tavrel {

std::string TimeText(int seconds) {
    const int hours = seconds / 3600;
    const int minutes = seconds / 60 % 60;
    const int secs = seconds % 60;
    std::string text = std::to_string(hours);
    text += ':';
    text += static_cast<char>('0' + minutes / 10);
    text += static_cast<char>('0' + minutes % 10);
    text += ':';
    text += static_cast<char>('0' + secs / 10);
    text += static_cast<char>('0' + secs % 10);
    return text;
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Two digits at text[at], as a number; -1 when they are not both digits.
int TwoDigits(std::string_view text, std::size_t at) {
    if (at + 2 > text.size() || !IsDigit(text[at]) || !IsDigit(text[at + 1])) return -1;
    return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

}  // namespace

std::optional<TimeOfDay> ParseTimeOfDay(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.remove_suffix(1);

    // H:MM:SS is 7 characters, HH:MM:SS is 8.
    if (text.size() != 7 && text.size() != 8) return std::nullopt;
    const std::size_t hourDigits = text.size() - 6;
    int hours = 0;
    for (std::size_t i = 0; i < hourDigits; ++i) {
        if (!IsDigit(text[i])) return std::nullopt;
        hours = hours * 10 + (text[i] - '0');
    }
    if (text[hourDigits] != ':' || text[hourDigits + 3] != ':') return std::nullopt;
    const int minutes = TwoDigits(text, hourDigits + 1);
    const int seconds = TwoDigits(text, hourDigits + 4);
    if (hours > 23 || minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59) return std::nullopt;
    return hours * 3600 + minutes * 60 + seconds;
}

std::optional<int> ParseRaceTime(std::string_view text) {
    constexpr std::size_t kMostHourDigits = 5;  // far past any race, and no overflow
    std::size_t hourDigits = 0;
    int hours = 0;
    while (hourDigits < text.size() && IsDigit(text[hourDigits])) {
        if (hourDigits == kMostHourDigits) return std::nullopt;
        hours = hours * 10 + (text[hourDigits++] - '0');
    }
    if (hourDigits == 0 || text.size() != hourDigits + 6) return std::nullopt;
    if (text[hourDigits] != ':' || text[hourDigits + 3] != ':') return std::nullopt;
    const int minutes = TwoDigits(text, hourDigits + 1);
    const int seconds = TwoDigits(text, hourDigits + 4);
    if (minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59) return std::nullopt;
    return hours * 3600 + minutes * 60 + seconds;
}

int RaceTime(TimeOfDay start, TimeOfDay now) {
    const int difference = now - start;
    return difference < 0 ? difference + kSecondsPerDay : difference;
}

}  // namespace tavrel
