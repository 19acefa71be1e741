#pragma once

#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

// The merge of two stations at one finish: L at the line (START at the gun,
// Enter at every crossing, a bib typed now and then) and C at the end of the
// chute (each runner's bib + Enter as they leave, some seconds to minutes
// after the crossing). The merge gives L's times C's bibs, says how sure it is
// of each, and leaves what it cannot tell to the operator. Plain C++20, no Qt.
namespace tavrel::merge {

// A station's finish file as the program reads it: the lines of
// tavrel::ReadFinishText (race/finish_file_text.h).
struct Station {
    std::vector<std::string> lines;
};

// The lines of a finish file's whole text `content` (ReadFinishText).
Station StationOfText(const std::string& content);

// What a line of the result is:
//   Confirmed   L typed the bib, and C has it at this line's place or has
//               no entry for that runner
//   FromChute   C's bib, sure enough to be placed
//   Added       a runner L missed: a line added at an estimated time
//   Open        not sure: 2-3 candidates for the operator
//   Conflict    L typed X, C has X elsewhere: both shown, the operator decides
//   NoBib       no bib: a runner C missed, or left so by the operator
//   FalsePress  a double press at L, or said so by the operator
enum class Mark { Confirmed, FromChute, Added, Open, Conflict, NoBib, FalsePress };

struct Candidate {
    std::string bib;
    double chance = 0;    // 0..1
    int chuteIndex = -1;  // C's entry of the bib; -1: a typo neighbour of a bib typed at L
};

struct MergedLine {
    int lineIndex = -1;   // the index of L's line it is; -1: a line added for a runner L missed
    int chuteIndex = -1;  // C's entry whose bib it takes; -1: none
    // L's own time, never changed; estimated for an added line; nothing: L's
    // line has none that reads (a placeholder "9:59:59" line has none either).
    std::optional<int> raceTime;
    std::string bib;  // proposed or decided; empty: none
    Mark mark = Mark::NoBib;
    // Open: 2-3 of C's bibs and typo neighbours of L's typed bib, best first;
    // Conflict: L's typed bib (chuteIndex: C's entry that has it elsewhere),
    // then C's bib for this place, if any.
    std::vector<Candidate> candidates;
    bool decided = false;  // by the operator's Decision
    // L's line as read; empty for an added line. ResultLines keeps it but for
    // its number and bib.
    std::string lineText;
};

// The operator's decision on one line, held across recomputations.
struct Decision {
    enum class Kind { Bib, NoBib, FalsePress };
    Kind kind = Kind::Bib;
    // L's line; -1 with chuteIndex for a line added for C's entry: Bib adds it
    // with the bib, NoBib without one, FalsePress adds none.
    int lineIndex = -1;
    int chuteIndex = -1;  // for Kind::Bib: C's entry of the bib, if it is one of C's (-1: typed)
    std::string bib;      // Kind::Bib
};

struct Options {
    // The organiser's list of the bibs given out: a bib not on it is never
    // placed without asking. Nothing: no list.
    std::optional<std::set<std::string>> issuedBibs;
    int maxDelaySeconds = 300;      // C's delay after L at most
    int maxStartApartSeconds = 60;  // the two STARTs pressed up to this far apart
};

struct Result {
    std::vector<MergedLine> lines;   // in L's order, the added lines at their time
    int delayFrom = 0, delayTo = 0;  // C's delay after L found: the least and the most, seconds
    int open = 0;                    // lines still to decide: Open and Conflict
    // C's entries (indexes into C's lines) whose bib is on no line and offered
    // for none: most often a runner L missed where the time is too unsure to
    // add a line, or an entry that is no runner.
    std::vector<int> unplacedEntries;
};

// A failure of the merge; what() is a Dutch message for the operator.
class MergeError : public std::runtime_error {
public:
    explicit MergeError(const std::string& message) : std::runtime_error(message) {}
};

// The proposal for L's lines with C's bibs, around the operator's decisions
// (each holds: its line gets the decided bib, none, or is a false press).
// Every one of L's lines is in the result exactly once, with its own time;
// no C entry is used twice, no bib placed twice (a decided bib too: another
// line proposed it becomes Open); a line L missed is added only when that
// is more likely than not and its time is sure to a second (between two of
// L's lines close together), else the entry is left unused; where L has a
// line without a time of its own just there (a placeholder for a finish it
// missed), that line is open with the entry's bib instead. Blank lines are
// left out; a line that starts with a number but has no readable time is
// kept in its place. Throws MergeError, whose message says what is wrong,
// when L or C is no finish file (most of its lines are not finish lines),
// when L or C has no lines, when both are the same file, and when C's times
// are not within maxDelaySeconds (plus the STARTs apart) after L's.
Result Merge(const Station& line, const Station& chute, const std::vector<Decision>& decisions = {},
             const Options& options = {});

// The result as finish-file lines (without line ends), renumbered 001, 002,
// ... in the result's order: sure and decided bibs placed, Open and Conflict
// lines without a bib, added lines at their estimated time, false presses
// left out. A line of L without a readable time keeps its text after the
// number.
std::vector<std::string> ResultLines(const Result& result);

}  // namespace tavrel::merge
