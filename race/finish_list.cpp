#include "race/finish_list.h"

#include <algorithm>
#include <cassert>

#include "race/finish_line.h"

namespace tavrel {

int FinishList::Add(std::string line) {
    // The list is in order whenever Add runs, so a binary search finds the
    // first line that sorts after the new one; a new finish goes last at once.
    auto at = lines_.end();
    if (!lines_.empty() && FinishLineLess(line, lines_.back())) {
        at = std::upper_bound(lines_.begin(), lines_.end(), line,
                              [](const std::string& a, const std::string& b) { return FinishLineLess(a, b); });
    }
    const int index = static_cast<int>(at - lines_.begin());
    InsertAt(index, std::move(line));
    return index;
}

void FinishList::InsertAt(int index, std::string line) {
    assert(index >= 0 && index <= Count());
    lines_.insert(lines_.begin() + index, std::move(line));
    if (observer_ != nullptr) observer_->LineInserted(index, lines_[static_cast<std::size_t>(index)]);
    if (selection_ >= index) SelectionMoved(selection_ + 1);
}

void FinishList::RemoveAt(int index) {
    assert(index >= 0 && index < Count());
    lines_.erase(lines_.begin() + index);
    if (observer_ != nullptr) observer_->LineRemoved(index);
    if (selection_ == index) {
        SelectionMoved(-1);
    } else if (selection_ > index) {
        SelectionMoved(selection_ - 1);
    }
}

void FinishList::SetLine(int index, std::string text) {
    assert(index >= 0 && index < Count());
    lines_[static_cast<std::size_t>(index)] = std::move(text);
    if (observer_ != nullptr) observer_->LineReplaced(index, lines_[static_cast<std::size_t>(index)]);
}

void FinishList::SetSelection(int index) {
    assert(index >= -1 && index < Count());
    SelectionMoved(index);
}

void FinishList::SelectionMoved(int selection) {
    selection_ = selection;
    if (observer_ != nullptr) observer_->SelectionSet(selection);
}

}  // namespace tavrel
