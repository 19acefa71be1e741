#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "race/bib_counts.h"
#include "race/finish_list_edit.h"
#include "race/finish_text.h"

namespace tavrel {

// Told of every change of a FinishList once it is made, so that a view can
// mirror it.
class FinishListObserver {
public:
    // Lines first .. first + lines.size() - 1 are new; `lines` are their texts.
    virtual void LinesInserted(int first, std::span<const std::string> lines) = 0;
    virtual void LineRemoved(int index) = 0;
    // Every line is gone, and the selection with them.
    virtual void LinesCleared() = 0;
    // Lines first .. first + lines.size() - 1 now read as `lines`.
    virtual void LinesReplaced(int first, std::span<const std::string> lines) = 0;
    // The selection is now `index` (-1: none), whatever changed it.
    virtual void SelectionSet(int index) = 0;
    // Some bib went from standing on one line to standing on several, or
    // back (BibRepeated): lines not told as changed may read differently.
    virtual void RepeatedBibsChanged() = 0;

protected:
    ~FinishListObserver() = default;
};

// The finish lines in display order (index 0 is the top line) and the
// operator's selection (-1 for none). The finish file stores the same lines.
class FinishList {
public:
    FinishList() = default;
    FinishList(const FinishList&) = delete;
    FinishList& operator=(const FinishList&) = delete;

    // The observer, if any, is told of every later change.
    void SetObserver(FinishListObserver* observer) { observer_ = observer; }

    // Ordered add: the line goes before the first line that sorts after it
    // (FinishLineLess), so a new finish lands at the end and lines loaded from
    // the file come out in number order. Returns the line's index.
    int Add(std::string line);
    // The index Add would give the line, without adding it.
    int PlaceFor(std::string_view line) const;
    // REQUIRES: the list is empty. The lines in the order that adding them
    // one by one gives, told to the observer as one insertion. With
    // `lastUnconfirmed`, the last of `lines` is Unconfirmed.
    void Load(std::vector<std::string> lines, bool lastUnconfirmed = false);

    // Empties the list, its selection (-1) included, told to the observer as
    // one change.
    void Clear();

    // REQUIRES: 0 <= index <= Count(). The line goes exactly at index.
    void InsertAt(int index, std::string line);
    // REQUIRES: 0 <= index < Count(). A selection on the removed line is cleared.
    void RemoveAt(int index);
    // REQUIRES: 0 <= index < Count().
    void SetLine(int index, std::string text);
    // Every line gets the number of its place (1 for the top line), changed
    // in place; the lines that changed are told as one replacement.
    void Renumber();
    // Makes the edit with the operations above, step by step as its one
    // reading tells (ForEachStep): the list then reads as FinishText(lines
    // before, &edit). The edit's own line is told as it came; the lines a
    // renumbering changed, that one included, are told after it as one
    // replacement. REQUIRES: the edit's index is valid for its kind.
    void Apply(const FinishListEdit& edit);

    const std::string& Line(int index) const { return lines_[static_cast<std::size_t>(index)]; }
    int Count() const { return static_cast<int>(lines_.size()); }
    const std::vector<std::string>& Lines() const { return lines_; }

    // Whether the bib number on line `index` (BibOf) stands on another line
    // too. Kept up to date with each change: the answer costs the same
    // however long the list. REQUIRES: 0 <= index < Count().
    bool BibRepeated(int index) const;

    // Whether line `index` was loaded as the last line of a finish file that
    // had no line end, and has not been given a new text since (SetLine,
    // Replace): it may be what a power cut left of a line cut inside its
    // bib. REQUIRES: 0 <= index < Count().
    bool Unconfirmed(int index) const;
    // The index of that line; -1 when there is none.
    int UnconfirmedLine() const { return unconfirmed_; }
    // Line `index` is Unconfirmed from now on: a line that was, when an
    // earlier run loaded it, and that nobody corrected since. Told to the
    // observer as a replacement of the line. REQUIRES: 0 <= index < Count(),
    // and no line is Unconfirmed.
    void MarkUnconfirmed(int index);

    int Selection() const { return selection_; }
    // REQUIRES: -1 <= index < Count().
    void SetSelection(int index);

private:
    class Steps;
    // Lines first .. first + count - 1 get the number parts of places from
    // `place` on; `changed` widens to those that changed (-1, -1: none yet).
    void RenumberRun(int first, int count, std::size_t place, int (&changed)[2]);
    // Tells the observer of the lines `changed`, if any.
    void RenumberedLines(const int (&changed)[2]);
    void SelectionMoved(int selection);
    // Tells the observer that the repeated bibs changed.
    void RepeatsChanged();
    std::span<const std::string> Span(int first, int count) const {
        return {lines_.data() + first, static_cast<std::size_t>(count)};
    }

    std::vector<std::string> lines_;
    int selection_ = -1;
    int unconfirmed_ = -1;  // the Unconfirmed line, -1 for none
    BibCounts bibs_;
    FinishListObserver* observer_ = nullptr;
};

}  // namespace tavrel
