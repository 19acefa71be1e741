#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tavrel {

// What the end of a finish file holds besides whole lines, as found by
// RaceFiles::ReadFinishLines. The program ends every line it writes with CR
// LF, and a power cut can tear only the append in flight (a rewrite goes
// through a temporary file): it may leave a prefix of the line, cut
// anywhere, even inside the bib, or the file made longer with zeros where
// the line's bytes never arrived. A last line that has its line end was not
// torn so. An editor may leave a UTF-16 file cut inside a character.
struct FinishFileEnd {
    // The last line as found when it is such a torn write: without a line
    // end, it holds anything but what a finish line may hold (InLineFormat)
    // or is not a whole finish line (IsWholeFinishLine); with one, it holds a
    // zero byte. It is left out of the lines read; nothing when there is none.
    std::optional<std::string> torn;
    // Whether the last line read has no line end. It is whole, and kept: a
    // hand-edited file may end so, but so does a write cut inside the bib.
    // So it is read without its bib (WithoutBib), its number and time kept.
    bool lastUnended = false;
    // The last line as found when the last line read differs from it:
    // without its line end, its bib left off; with it, each character outside
    // the line format made a space (KeepToLineFormat). Nothing when the last
    // line was read as found, or is torn.
    std::optional<std::string> lastAsFound;
};

// A finish file's text as the program reads it: its lines (CR LF or LF
// endings, trailing spaces kept, a file saved as UTF-16 (Utf16Text) read as
// its text, a UTF-8 byte-order mark left out), a torn last line left out, a
// last line without its line end read without its bib, any other line read
// as KeepToLineFormat makes it.
struct FinishFileText {
    std::vector<std::string> lines;
    FinishFileEnd end;
    // Whether the lines leave out or change anything of the text.
    bool changed = false;
    // Whether the text is exactly that of the lines as the program writes a
    // list: each line + CR LF, in list order, nothing left out or changed.
    bool asWritten = false;
};

// Reads `content`, the whole of a finish file, as above, into a vector with
// room for at least `room` lines. Anything is read: a file that holds no
// finish line gives lines that are none (IsWholeFinishLine tells).
FinishFileText ReadFinishText(const std::string& content, std::size_t room = 0);

}  // namespace tavrel
