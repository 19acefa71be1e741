#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "race/file_system.h"
#include "race/finish_list_edit.h"

namespace tavrel {

// What the program knows of the finish file since it last read or wrote it,
// kept without a copy of its text once that text is the list's: the list
// itself then holds it.
struct KnownFinishFile {
    std::optional<FileSystem::Identity> identity;  // nothing: not known
    // The text as read, when it is not exactly the list's text.
    std::optional<std::string> text;
    // Whether `text` holds what the lines read leave out or changed (a torn
    // last line, bytes outside the line format): it is kept as a backup
    // before the file is first replaced.
    bool keep = false;
    // Else the file is the list's text: so many lines, so many bytes.
    std::size_t lines = 0;
    std::uint64_t size = 0;
};

// How a save of the finish file goes.
struct FinishSave {
    // What to keep as a backup before the file changes; empty: nothing.
    std::string_view backup;
    // What to append to the file; nothing: the file is replaced whole.
    std::optional<std::string> append;
};

// How to save `lines` with `edit` made (none: as they are) over a finish
// file `known`, which is `found` now when it is no longer that file (empty
// when gone) and nothing when it still is. Appends only when the file is
// known and unchanged, and the new text is the old one with more at its end.
// Keeps a backup of a file changed by someone else unless it holds only what
// was written here, and of a file read with something the list left out or
// changed. The backup refers to `known` or `found`.
// REQUIRES: as RaceFiles::SaveFinishList.
FinishSave DecideFinishSave(const KnownFinishFile& known, const std::optional<std::string>& found,
                            std::span<const std::string> lines, const FinishListEdit* edit);

}  // namespace tavrel
