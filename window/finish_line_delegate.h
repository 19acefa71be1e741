#pragma once

#include <QStyledItemDelegate>

#include "race/finish_list.h"

namespace tavrel {

// Draws the lines of the finish list, each row the line of that index in
// `list`: a line whose bib number stands on another line too
// (FinishList::BibRepeated), or that may be cut inside its bib
// (FinishList::Unconfirmed), in the warning colour, as red text, or white on
// red while it is selected. A line longer than kLongestDrawn characters (a
// damaged or hand-edited finish file may hold a line of any length) is drawn
// as its first kLongestDrawn characters and "…", and sized so. Only the
// drawing changes, never a line's text. The view is to be redrawn when the
// list's repeated bibs change.
class FinishLineDelegate final : public QStyledItemDelegate {
public:
    static const QColor kWarning;
    // Far beyond any finish line, and short enough that a row stays as wide
    // as a screen or two: a row of a megabyte of text is millions of pixels
    // wide, beyond what Windows' style can draw (the size of its buffer
    // overflows).
    static constexpr qsizetype kLongestDrawn = 200;

    FinishLineDelegate(const FinishList& list, QObject* parent);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    const FinishList& list_;
};

}  // namespace tavrel
