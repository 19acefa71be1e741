/*
 * Answers questions about the text a finish file would have after an edit, without making the edit
 * or, for size and prefix, building the text. Size and StartsWith walk the pieces that
 * ForEachPiece hands out, while GrowthOver works from the lines and the edit directly to find out
 * whether appending is enough.
 */
#include "race/finish_text.h"

#include <algorithm>

namespace tavrel {

namespace {

// Whether every line already reads with the number of its place.
bool NumberedByPlace(std::span<const std::string> lines) {
    PlaceNumbers number;
    for (const std::string_view line : lines) {
        // Compares the two spaces as well, so a first line starting "01  " does not count as
        // numbered.
        if (line.substr(0, NumberPartLength(line)) != number.Current()) return false;
        number.Next();
    }
    return true;
}

}  // namespace

std::size_t FinishText::LineCount() const {
    if (edit_ == nullptr || edit_->kind == FinishListEdit::Kind::Replace) return lines_.size();
    return edit_->kind == FinishListEdit::Kind::Insert ? lines_.size() + 1 : lines_.size() - 1;
}

std::uint64_t FinishText::Size() const {
    std::uint64_t size = 0;
    ForEachPiece([&](std::string_view piece) { size += piece.size(); });
    return size;
}

// Each piece uses up its share of `start`; once that is empty, whole pieces go to `rest`. With
// start "001  0:12" and a line "001  0:12:07", rest begins with ":07". On a mismatch, `rest` is
// left untouched.
bool FinishText::StartsWith(std::string_view start, std::string* rest) const {
    bool same = true;
    ForEachPiece([&](std::string_view piece) {
        const std::size_t common = std::min(piece.size(), start.size());
        same = same && piece.substr(0, common) == start.substr(0, common);
        if (!same) return;
        start.remove_prefix(common);
        if (rest != nullptr) rest->append(piece.substr(common));
    });
    return same && start.empty();
}

std::optional<std::string> FinishText::After(std::string_view start) const {
    std::string rest;
    if (!StartsWith(start, &rest) || rest.empty()) return std::nullopt;
    return rest;
}

std::optional<std::string> FinishText::GrowthOver(std::size_t saved) const {
    std::string text;
    if (edit_ == nullptr) {
        for (std::size_t i = saved; i < lines_.size(); ++i) {
            text += lines_[i];
            text += kLineEnd;
        }
    } else if (edit_->kind == FinishListEdit::Kind::Insert && static_cast<std::size_t>(edit_->index) == lines_.size()) {
        if (!edit_->renumber) {
            text = edit_->line;
        } else if (NumberedByPlace(lines_)) {
            // Appending is enough only if the renumbering leaves the earlier lines as they are;
            // after 16 of them the new line becomes "017".
            AppendRenumbered(text, edit_->line, static_cast<int>(lines_.size()) + 1);
        } else {
            return std::nullopt;
        }
        text += kLineEnd;
    }
    // Still empty for a removal, a replacement or an insertion higher up, and when no lines were
    // added.
    if (text.empty()) return std::nullopt;
    return text;
}

bool InListOrder(std::span<const std::string> lines) {
    return std::is_sorted(lines.begin(), lines.end(),
                          [](const std::string& a, const std::string& b) { return FinishLineLess(a, b); });
}

}  // namespace tavrel
