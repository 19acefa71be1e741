#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "race/file_system.h"

// The merge of two stations as the command line asks for it:
//
//   tavrel --samenvoegen                      the merge window; L the race folder's, C chosen in it
//   tavrel --samenvoegen C                    the same with C given (a file dropped on the program)
//   tavrel --samenvoegen L C                  the merge window for L and C
//   tavrel --samenvoegen L C --voorstel OUT   the proposal written to OUT, no window
namespace tavrel::merge {

inline constexpr std::string_view kMergeOption = "--samenvoegen";
inline constexpr std::string_view kProposalOption = "--voorstel";

// Whether the program was started to merge: its first argument is
// kMergeOption. Looks at nothing else, so that the normal start pays nothing
// for it.
bool AsksForMerge(int argc, const char* const* argv);

struct MergeArguments {
    std::string line;      // L's finish file; empty: the race folder's
    std::string chute;     // C's finish file; empty: chosen in the window
    std::string proposal;  // where --voorstel writes; empty: the window
};

// The arguments that follow kMergeOption (UTF-8). Nothing, with `error` set
// to a Dutch message that shows how the program is called, for an unknown
// option, more than two files, and --voorstel without its file or without
// both L and C.
std::optional<MergeArguments> ReadMergeArguments(const std::vector<std::string>& arguments, std::string& error);

// Merges the files of `arguments` and writes the proposal (ResultLines, each
// + CR LF) to arguments.proposal, flushed, and nothing else. Returns 0; or,
// with the Dutch message on `messages` (one line, after "tavrel: "), 1 when a
// file cannot be read or written or the merge refuses its input (MergeError).
// REQUIRES: arguments.line, chute and proposal are given.
int WriteProposal(FileSystem& fs, const MergeArguments& arguments, std::ostream& messages);

// Reads a whole input file of the merge; nothing, with a Dutch message in
// `error` that names the file and the reason ("Het bestand ... bestaat
// niet." for a missing one), when it cannot be read.
std::optional<std::string> ReadInput(FileSystem& fs, const std::string& path, std::string& error);

}  // namespace tavrel::merge
