#include "race/finish_text.h"

#include <algorithm>

namespace tavrel {

namespace {

// Whether the lines already read with the numbers of their places, the
// first at `place`.
bool NumberedFrom(std::span<const std::string> lines, std::size_t place) {
    PlaceNumbers number(place);
    for (const std::string_view line : lines) {
        if (line.substr(0, NumberPartLength(line)) != number.Current()) return false;
        number.Next();
    }
    return true;
}

// Counts the lines that an edit's steps leave.
struct LineCounter {
    std::size_t lines = 0;

    void Keep(std::size_t /*first*/, std::size_t count, std::size_t /*place*/) { lines += count; }
    void Insert(std::size_t /*index*/, std::string_view /*line*/, std::size_t /*place*/) { ++lines; }
    void Replace(std::size_t /*index*/, std::string_view /*line*/, std::size_t /*place*/) { ++lines; }
    void Remove(std::size_t /*index*/) {}
};

// What an edit's steps append to the text of the lines before, when they
// keep every line as it reads and only add one after the last.
class Growth {
public:
    explicit Growth(std::span<const std::string> lines) : lines_(lines) {}

    void Keep(std::size_t first, std::size_t count, std::size_t place) {
        grows_ = grows_ && (place == 0 || NumberedFrom(lines_.subspan(first, count), place));
    }
    void Insert(std::size_t index, std::string_view line, std::size_t place) {
        if (index != lines_.size()) {
            grows_ = false;
            return;
        }
        finish_text::AddLine([&](std::string_view piece) { text_ += piece; }, line, place);
    }
    void Replace(std::size_t /*index*/, std::string_view /*line*/, std::size_t /*place*/) { grows_ = false; }
    void Remove(std::size_t /*index*/) { grows_ = false; }

    std::optional<std::string> Text() && {
        if (!grows_ || text_.empty()) return std::nullopt;
        return std::move(text_);
    }

private:
    std::span<const std::string> lines_;
    bool grows_ = true;
    std::string text_;
};

}  // namespace

std::size_t FinishText::LineCount() const {
    if (edit_ == nullptr) return lines_.size();
    LineCounter counter;
    ForEachStep(lines_.size(), *edit_, counter);
    return counter.lines;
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
    if (edit_ == nullptr) {
        // No edit: the lines past the saved ones are the growth.
        std::string text;
        for (const std::string& line : lines_.subspan(saved)) {
            text += line;
            text += kLineEnd;
        }
        if (text.empty()) return std::nullopt;
        return text;
    }
    Growth growth(lines_);
    ForEachStep(lines_.size(), *edit_, growth);
    return std::move(growth).Text();
}

bool InListOrder(std::span<const std::string> lines) {
    return std::is_sorted(lines.begin(), lines.end(),
                          [](const std::string& a, const std::string& b) { return FinishLineLess(a, b); });
}

}  // namespace tavrel
