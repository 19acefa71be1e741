#include "window/finish_line_delegate.h"

#include <QPalette>

namespace tavrel {

const QColor FinishLineDelegate::kWarning(0xC0, 0x00, 0x00);

FinishLineDelegate::FinishLineDelegate(const FinishList& list, QObject* parent)
    : QStyledItemDelegate(parent), list_(list) {}

void FinishLineDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    if (option->text.size() > kLongestDrawn) {
        option->text.truncate(kLongestDrawn);
        option->text.append(QChar(0x2026));  // …
    }
    const int row = index.row();
    if (row < 0 || row >= list_.Count() || !(list_.BibRepeated(row) || list_.Unconfirmed(row))) return;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        option->palette.setColor(group, QPalette::Text, kWarning);
        option->palette.setColor(group, QPalette::Highlight, kWarning);
        option->palette.setColor(group, QPalette::HighlightedText, Qt::white);
    }
}

}  // namespace tavrel
