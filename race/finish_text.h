#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "race/finish_line.h"

namespace tavrel {

// The text of a finish file: each finish line followed by CR LF, top to
// bottom. A change of the finish list is described before it is made, as a
// FinishListEdit, so that the finish file can take it first
// (RaceFiles::SaveFinishList) and the list after (FinishList::Apply); the
// text below of lines with an edit made is the text of the list that Apply
// makes of the same lines and edit.

inline constexpr std::string_view kLineEnd = "\r\n";

// One change of the finish list:
//   Insert   `line` goes in at `index` (0 .. the count of lines); the lines
//            from there on move down one place.
//   Remove   line `index` goes.
//   Replace  line `index` becomes `line`.
// With `renumber`, every line then gets the number of its place
// (Renumbered, counting from 1 at the top).
struct FinishListEdit {
    enum class Kind { Insert, Remove, Replace };

    Kind kind = Kind::Replace;
    int index = 0;
    std::string line;  // unused by Remove
    bool renumber = false;
};

// The text of `lines` with `edit` made, or of `lines` as they are for no
// edit. It refers to both, which must outlive it and stay unchanged.
// REQUIRES: the edit's index is valid for its kind, as above.
class FinishText {
public:
    explicit FinishText(std::span<const std::string> lines, const FinishListEdit* edit = nullptr)
        : lines_(lines), edit_(edit) {}

    // How many lines the text has.
    std::size_t LineCount() const;
    // Its length in bytes.
    std::uint64_t Size() const;

    // Hands the text to `add` piece by piece, in order, without putting it
    // together: add(std::string_view).
    template <typename Add>
    void ForEachPiece(const Add& add) const;

    // Whether the text starts with `start` (or is all of it); what follows
    // `start` is appended to `rest`, if given.
    bool StartsWith(std::string_view start, std::string* rest = nullptr) const;
    // What the text has after `start`; nothing when it does not start with
    // `start` or is no longer.
    std::optional<std::string> After(std::string_view start) const;

    // What to append to the text of the first `saved` lines to make this
    // text, when the edit only adds at the end; nothing when the text
    // differs otherwise, or not at all. REQUIRES: saved <= the count of
    // lines, and with an edit saved is that count.
    std::optional<std::string> GrowthOver(std::size_t saved) const;

private:
    std::span<const std::string> lines_;
    const FinishListEdit* edit_;
};

// Whether the lines are in the order that FinishList::Load gives them: each
// line sorts (FinishLineLess) after or with the one before it.
bool InListOrder(std::span<const std::string> lines);

template <typename Add>
void FinishText::ForEachPiece(const Add& add) const {
    if (edit_ == nullptr) {
        for (const std::string& line : lines_) {
            add(std::string_view(line));
            add(kLineEnd);
        }
        return;
    }
    using Kind = FinishListEdit::Kind;
    const FinishListEdit& edit = *edit_;
    const auto at = static_cast<std::size_t>(edit.index);
    PlaceNumbers number;
    const auto addLine = [&](std::string_view line) {
        if (edit.renumber) {
            add(number.Current());
            number.Next();
            line.remove_prefix(NumberPartLength(line));
        }
        add(line);
        add(kLineEnd);
    };
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (i != at) {
            addLine(lines_[i]);
        } else if (edit.kind == Kind::Insert) {
            addLine(edit.line);
            addLine(lines_[i]);
        } else if (edit.kind == Kind::Replace) {
            addLine(edit.line);
        }
    }
    if (at == lines_.size() && edit.kind == Kind::Insert) addLine(edit.line);
}

}  // namespace tavrel
