#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// Told of every change of a FinishList, so that a view can mirror it.
class FinishListObserver {
public:
    virtual void LineInserted(int index, std::string_view text) = 0;
    virtual void LineRemoved(int index) = 0;
    virtual void LineReplaced(int index, std::string_view text) = 0;
    // The selection is now `index` (-1: none), whatever changed it.
    virtual void SelectionSet(int index) = 0;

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

    // REQUIRES: 0 <= index <= Count(). The line goes exactly at index.
    void InsertAt(int index, std::string line);
    // REQUIRES: 0 <= index < Count(). A selection on the removed line is cleared.
    void RemoveAt(int index);
    // REQUIRES: 0 <= index < Count().
    void SetLine(int index, std::string text);

    const std::string& Line(int index) const { return lines_[static_cast<std::size_t>(index)]; }
    int Count() const { return static_cast<int>(lines_.size()); }
    const std::vector<std::string>& Lines() const { return lines_; }

    int Selection() const { return selection_; }
    // REQUIRES: -1 <= index < Count().
    void SetSelection(int index);

private:
    void SelectionMoved(int selection);

    std::vector<std::string> lines_;
    int selection_ = -1;
    FinishListObserver* observer_ = nullptr;
};

}  // namespace tavrel
