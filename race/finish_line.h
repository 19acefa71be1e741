#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tavrel {

// A finish line is plain text: a sequence number zero-padded to three digits,
// two spaces, the race time as H:MM:SS and, once a bib number has been put on
// it, two more spaces and the bib number:
//
//   "001  0:12:07"        no bib yet
//   "002  0:12:31  245"   bib 245
//   "003  0:12:40  "      bib removed
//
// The functions below work on these fields: the number is the text before the
// first two spaces, the time runs from there to the next two spaces. Up to 999
// lines and under 10 hours of race time that is exactly columns 1-3, 6-12 and
// 15 on; past those limits the fields simply grow.

// The line that stands for a missed finish until it is edited outside the program.
inline constexpr std::string_view kPlaceholderLine = "999  9:59:59";

// n in decimal, zero-padded to at least three digits: 1 -> "001", 1000 -> "1000".
std::string Pad3(int n);

// "017  0:23:41" for n 17 and a race time of 23 min 41 s.
std::string ComposeFinishLine(int n, int raceTime);

// The line with its bib part replaced by `bib`; an empty bib leaves the line
// ending in two spaces. Number and time are kept; a line shorter than 12
// characters is first padded with spaces to 12.
std::string WithBib(std::string_view line, std::string_view bib);

// The line's bib number: what follows its time and two spaces, without
// surrounding spaces; empty for a line without a bib or with its bib removed.
std::string_view BibOf(std::string_view line);

// The line without its bib part: its number, two spaces and its time, as
// far as BibOf's two spaces; all of it when it has no bib part.
std::string_view WithoutBib(std::string_view line);

// The line's race time (ParseRaceTime); nothing when its time does not read
// as one.
std::optional<int> RaceTimeOf(std::string_view line);

// Whether the line has every part the program writes: a number, two spaces,
// a race time (RaceTimeOf) and, if the line goes on, two spaces before its
// bib; blanks after it are allowed. A line cut short before its bib is not
// whole; one cut inside its bib is, as a bib may be of any length.
bool IsWholeFinishLine(std::string_view line);

// Whether the line holds only what a finish line may hold: digits, spaces
// and colons. Processing of the results reads nothing else.
bool InLineFormat(std::string_view line);
// Makes the line InLineFormat: every other character becomes one space, so
// that the fields keep their columns (the bytes of a UTF-8 character count
// as one). Returns whether anything changed.
bool KeepToLineFormat(std::string& line);

// A renumbering gives each line the number part of its place: the place's
// number (Pad3) and two spaces, in place of NumberPartLength's characters;
// everything after them is kept as it is. PlaceNumbers gives the parts of
// places in turn, SetNumberPart puts one on a line, Renumbered makes one
// line so.

// The line with the number part of place n.
std::string Renumbered(std::string_view line, int n);

// The length of what a renumbering replaces: the number and its two spaces,
// or for a line without two spaces its first five characters.
std::size_t NumberPartLength(std::string_view line);

// The number parts of place `first`, first + 1, ... in turn, for a
// renumbering of a long list without a division or an allocation per line.
class PlaceNumbers {
public:
    // REQUIRES: 1 <= first < 10^12.
    explicit PlaceNumbers(std::size_t first = 1);

    // Pad3(n) + "  " for the current place n.
    std::string_view Current() const { return {text_ + start_, sizeof text_ - start_}; }
    void Next();

private:
    char text_[14] = {'0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', ' ', ' '};
    std::size_t start_ = sizeof text_ - 5;  // at least three digits and two spaces
};

// Sets line's number part to `part` (a PlaceNumbers::Current()); false when
// it already read so, and the line is then untouched.
bool SetNumberPart(std::string& line, std::string_view part);

// True when line a sorts before line b in the finish list: by sequence number
// as a number, then by text. Lines that do not start with a number sort after
// those that do.
bool FinishLineLess(std::string_view a, std::string_view b);

}  // namespace tavrel
