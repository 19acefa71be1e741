#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "race/finish_line.h"
#include "race/finish_list_edit.h"

namespace tavrel {

// The text of a finish file: each finish line followed by CR LF, top to
// bottom. The text of lines with an edit made is told by the edit's one
// reading (ForEachStep), the same that FinishList::Apply makes of it, so it is
// the text of the list that Apply makes of the same lines and edit.

inline constexpr std::string_view kLineEnd = "\r\n";

// The text of `lines` with `edit` made, or of `lines` as they are for no
// edit. It refers to both, which must outlive it and stay unchanged.
// REQUIRES: the edit's index is valid for its kind (FinishListEdit).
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

namespace finish_text {

// Hands `line` + CR LF to `add`, with the number part of `place` unless that
// is 0.
template <typename Add>
void AddLine(const Add& add, std::string_view line, std::size_t place) {
    if (place != 0) {
        add(PlaceNumbers(place).Current());
        line.remove_prefix(NumberPartLength(line));
    }
    add(line);
    add(kLineEnd);
}

// The text's sink of an edit's steps: the pieces in order.
template <typename Add>
class Pieces {
public:
    Pieces(std::span<const std::string> lines, const Add& add) : lines_(lines), add_(add) {}

    void Keep(std::size_t first, std::size_t count, std::size_t place) {
        const std::span<const std::string> kept = lines_.subspan(first, count);
        if (place == 0) {
            for (const std::string& line : kept) {
                add_(std::string_view(line));
                add_(kLineEnd);
            }
            return;
        }
        PlaceNumbers number(place);
        for (std::string_view line : kept) {
            add_(number.Current());
            number.Next();
            line.remove_prefix(NumberPartLength(line));
            add_(line);
            add_(kLineEnd);
        }
    }
    void Insert(std::size_t /*index*/, std::string_view line, std::size_t place) { AddLine(add_, line, place); }
    void Replace(std::size_t /*index*/, std::string_view line, std::size_t place) { AddLine(add_, line, place); }
    void Remove(std::size_t /*index*/) {}

private:
    std::span<const std::string> lines_;
    const Add& add_;
};

}  // namespace finish_text

template <typename Add>
void FinishText::ForEachPiece(const Add& add) const {
    finish_text::Pieces<Add> pieces(lines_, add);
    if (edit_ == nullptr) {
        if (!lines_.empty()) pieces.Keep(0, lines_.size(), 0);
    } else {
        ForEachStep(lines_.size(), *edit_, pieces);
    }
}

}  // namespace tavrel
