#pragma once

#include <cstddef>
#include <string>

namespace tavrel {

// One change of the finish list, described before it is made, so that the
// finish file can take it first (RaceFiles::SaveFinishList) and the list
// after (FinishList::Apply):
//   Insert   `line` goes in at `index` (0 .. the count of lines); the lines
//            from there on move down one place.
//   Remove   line `index` goes.
//   Replace  line `index` becomes `line`.
// With `renumber`, every line then gets the number of its place, counting
// from 1 at the top.
struct FinishListEdit {
    enum class Kind { Insert, Remove, Replace };

    Kind kind = Kind::Replace;
    int index = 0;
    std::string line;  // unused by Remove
    bool renumber = false;
};

// The one reading of an edit: how the lines after it come from the `count`
// lines before it, told to `sink` top to bottom in steps. Indexes are those
// of the lines before; `place` is the number a line gets (its number part
// becomes PlaceNumbers at that place), 0 when it keeps its own:
//   sink.Keep(first, n, place)       lines first .. first + n - 1 follow;
//                                    renumbered, the first gets `place`, the
//                                    next place + 1, and so on
//   sink.Insert(index, line, place)  `line` follows, new, before line `index`
//                                    (after the last line for `count`)
//   sink.Replace(index, line, place) line `index` follows as `line`
//   sink.Remove(index)               line `index` goes
// A run of no lines is not told. The finish list (FinishList::Apply) and the
// finish file's text (FinishText) are its sinks, so that the file holds the
// list that the change makes. REQUIRES: the edit's index is valid for its
// kind and `count`.
template <typename Sink>
void ForEachStep(std::size_t count, const FinishListEdit& edit, Sink& sink) {
    const auto at = static_cast<std::size_t>(edit.index);
    // The line that ends up at index i has place i + 1.
    const auto place = [&](std::size_t after) -> std::size_t { return edit.renumber ? after + 1 : 0; };
    // The lines from `first` to the end, the first of them at index `after`.
    const auto keep = [&](std::size_t first, std::size_t after) {
        if (first < count) sink.Keep(first, count - first, place(after));
    };
    if (at > 0) sink.Keep(0, at, place(0));
    switch (edit.kind) {
        case FinishListEdit::Kind::Insert:
            sink.Insert(at, edit.line, place(at));
            keep(at, at + 1);
            break;
        case FinishListEdit::Kind::Replace:
            sink.Replace(at, edit.line, place(at));
            keep(at + 1, at + 1);
            break;
        case FinishListEdit::Kind::Remove:
            sink.Remove(at);
            keep(at + 1, at);
            break;
    }
}

}  // namespace tavrel
