#include "race/finish_list.h"

#include <algorithm>
#include <cassert>

#include "race/finish_line.h"

namespace tavrel {

namespace {

bool Less(const std::string& a, const std::string& b) { return FinishLineLess(a, b); }

}  // namespace

int FinishList::Add(std::string line) {
    const int index = PlaceFor(line);
    InsertAt(index, std::move(line));
    return index;
}

int FinishList::PlaceFor(std::string_view line) const {
    // The list is in order whenever Add runs, so a binary search finds the
    // first line that sorts after the new one; a new finish goes last at once.
    if (lines_.empty() || !FinishLineLess(line, lines_.back())) return Count();
    // Goes past lines equal to the new one, so equal lines stay in order of arrival: a copy of the
    // middle one of three different lines gets index 2.
    const auto at = std::upper_bound(lines_.begin(), lines_.end(), line,
                                     [](std::string_view a, const std::string& b) { return FinishLineLess(a, b); });
    return static_cast<int>(at - lines_.begin());
}

void FinishList::Load(std::vector<std::string> lines, bool lastUnconfirmed) {
    assert(lines_.empty());
    // Taken before the sort, while the last line read is still the last element: three lines give
    // 2, and an empty file gives -1 even with the flag set.
    unconfirmed_ = lastUnconfirmed && !lines.empty() ? static_cast<int>(lines.size()) - 1 : -1;
    // Adding one by one puts each line after the equal ones before it: a stable sort.
    if (!InListOrder(lines)) {
        // A copy, because the sort moves the strings about. If the last line sorts first and has
        // no equal, upper_bound gives 1 and the index becomes 0.
        std::string last = unconfirmed_ != -1 ? lines.back() : std::string();
        std::stable_sort(lines.begin(), lines.end(), Less);
        // The last of the lines equal to it, as it came last.
        if (unconfirmed_ != -1)
            unconfirmed_ =
                static_cast<int>(std::upper_bound(lines.begin(), lines.end(), last, Less) - lines.begin()) - 1;
    }
    lines_ = std::move(lines);
    bool repeats = false;
    // Add stands left of || so that it runs for each line; the other way round, the first repeat
    // would end the counting.
    for (const std::string& line : lines_) repeats = bibs_.Add(BibOf(line)) || repeats;
    if (observer_ != nullptr && !lines_.empty()) observer_->LinesInserted(0, lines_);
    if (repeats) RepeatsChanged();
}

void FinishList::Clear() {
    lines_ = {};
    bibs_ = {};
    selection_ = -1;
    unconfirmed_ = -1;
    // The one call covers the selection and the repeats too: neither SelectionSet nor
    // RepeatedBibsChanged follows.
    if (observer_ != nullptr) observer_->LinesCleared();
}

void FinishList::InsertAt(int index, std::string line) {
    assert(index >= 0 && index <= Count());
    lines_.insert(lines_.begin() + index, std::move(line));
    // The value -1 stays as it is, since index is at least 0. With 4 unconfirmed, an insertion at
    // 4 makes it 5 and one at 5 leaves it.
    if (unconfirmed_ >= index) ++unconfirmed_;
    // Reads the bib from the stored line, as the parameter has been moved from.
    const bool repeats = bibs_.Add(BibOf(Line(index)));
    if (observer_ != nullptr) observer_->LinesInserted(index, Span(index, 1));
    if (repeats) RepeatsChanged();
    if (selection_ >= index) SelectionMoved(selection_ + 1);
}

void FinishList::RemoveAt(int index) {
    assert(index >= 0 && index < Count());
    // Has to come before the erase: BibOf gives a view into the line's own text.
    const bool repeats = bibs_.Remove(BibOf(Line(index)));
    lines_.erase(lines_.begin() + index);
    if (unconfirmed_ == index) {
        unconfirmed_ = -1;
    } else if (unconfirmed_ > index) {
        --unconfirmed_;
    }
    if (observer_ != nullptr) observer_->LineRemoved(index);
    if (repeats) RepeatsChanged();
    if (selection_ == index) {
        SelectionMoved(-1);
    } else if (selection_ > index) {
        SelectionMoved(selection_ - 1);
    }
}

void FinishList::SetLine(int index, std::string text) {
    assert(index >= 0 && index < Count());
    std::string& line = lines_[static_cast<std::size_t>(index)];
    bool repeats = false;
    const std::string_view before = BibOf(line);
    const std::string_view after = BibOf(text);
    // Both views must be used before the move below, which overwrites the text that `before`
    // points into. An unchanged bib leaves the counts alone.
    if (before != after) {
        repeats = bibs_.Remove(before);
        repeats = bibs_.Add(after) || repeats;
    }
    line = std::move(text);
    // A new text confirms the line even if it reads the same as the old one. Renumber writes to
    // the lines directly and so leaves the mark in place.
    if (unconfirmed_ == index) unconfirmed_ = -1;
    if (observer_ != nullptr) observer_->LinesReplaced(index, Span(index, 1));
    if (repeats) RepeatsChanged();
}

// A renumbering changes only the number part of each line, never its bib:
// the counts stay as they are.
void FinishList::RenumberRun(int first, int count, std::size_t place, int (&changed)[2]) {
    PlaceNumbers number(place);
    for (int i = first; i < first + count; ++i, number.Next()) {
        if (SetNumberPart(lines_[static_cast<std::size_t>(i)], number.Current())) {
            if (changed[0] == -1) changed[0] = i;
            changed[1] = i;
        }
    }
}

void FinishList::RenumberedLines(const int (&changed)[2]) {
    if (observer_ != nullptr && changed[0] != -1) {
        observer_->LinesReplaced(changed[0], Span(changed[0], changed[1] - changed[0] + 1));
    }
}

void FinishList::Renumber() {
    int changed[2] = {-1, -1};
    RenumberRun(0, Count(), 1, changed);
    RenumberedLines(changed);
}

// The list's sink of an edit's steps. The lines renumbered before the edit's
// own line keep their index, those after it move by the line it added or
// removed, so `changed` holds indexes of the list as it ends.
class FinishList::Steps {
public:
    explicit Steps(FinishList& list) : list_(list) {}

    void Keep(std::size_t first, std::size_t count, std::size_t place) {
        if (place != 0) list_.RenumberRun(Index(first) + shift_, static_cast<int>(count), place, changed);
    }
    void Insert(std::size_t index, const std::string& line, std::size_t place) {
        list_.InsertAt(Index(index), line);
        shift_ = 1;
        Number(index, place);
    }
    void Replace(std::size_t index, const std::string& line, std::size_t place) {
        list_.SetLine(Index(index), line);
        Number(index, place);
    }
    void Remove(std::size_t index) {
        list_.RemoveAt(Index(index));
        shift_ = -1;
    }

    int changed[2] = {-1, -1};

private:
    static int Index(std::size_t index) { return static_cast<int>(index); }
    // The edit's own line, at `index` of the list, is renumbered with the
    // others: told as it came, then in their one replacement.
    void Number(std::size_t index, std::size_t place) {
        if (place != 0) list_.RenumberRun(Index(index), 1, place, changed);
    }

    FinishList& list_;
    int shift_ = 0;
};

void FinishList::Apply(const FinishListEdit& edit) {
    Steps steps(*this);
    ForEachStep(lines_.size(), edit, steps);
    RenumberedLines(steps.changed);
}

void FinishList::MarkUnconfirmed(int index) {
    assert(index >= 0 && index < Count() && unconfirmed_ == -1);
    unconfirmed_ = index;
    if (observer_ != nullptr) observer_->LinesReplaced(index, Span(index, 1));
}

bool FinishList::Unconfirmed(int index) const {
    assert(index >= 0 && index < Count());
    return index == unconfirmed_;
}

bool FinishList::BibRepeated(int index) const {
    assert(index >= 0 && index < Count());
    return bibs_.Count(BibOf(Line(index))) > 1;
}

void FinishList::RepeatsChanged() {
    if (observer_ != nullptr) observer_->RepeatedBibsChanged();
}

void FinishList::SetSelection(int index) {
    assert(index >= -1 && index < Count());
    // The observer is told even when the index is the one already selected.
    SelectionMoved(index);
}

void FinishList::SelectionMoved(int selection) {
    selection_ = selection;
    if (observer_ != nullptr) observer_->SelectionSet(selection);
}

}  // namespace tavrel
