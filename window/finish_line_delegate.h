#pragma once

#include <QStyledItemDelegate>

#include "race/finish_list.h"

namespace tavrel {

// Draws the lines of the finish list, each row the line of that index in
// `list`: a line whose bib number stands on another line too
// (FinishList::BibRepeated) in the warning colour, as red text, or white on
// red while it is selected. Only the drawing changes, never a line's text.
// The view is to be redrawn when the list's repeated bibs change.
class FinishLineDelegate final : public QStyledItemDelegate {
public:
    static const QColor kWarning;

    FinishLineDelegate(const FinishList& list, QObject* parent);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    const FinishList& list_;
};

}  // namespace tavrel
