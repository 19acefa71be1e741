#pragma once

#include <QAbstractListModel>

#include "race/finish_list.h"

namespace tavrel {

// The finish list as Qt's views see it: one row per line of a FinishList,
// read from the list when a row is drawn, so that a long race costs what is
// on screen and holds no second copy of its lines.
//
// The list changes first and tells its observer after; this model is told
// the same through the calls below and keeps its own row count, so that the
// views hear of each change as Qt expects: rows announced before they count.
class FinishListModel final : public QAbstractListModel {
public:
    explicit FinishListModel(const FinishList& list, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    // DisplayRole: the line's text. A line's colour is the view's delegate's
    // (FinishLineDelegate), from the same list.
    QVariant data(const QModelIndex& index, int role) const override;

    // REQUIRES: told of every change of the list, in order.
    void LinesInserted(int first, int count);
    void LineRemoved(int index);
    // Every row gone at once, as a reset of the model.
    void LinesCleared();
    // One change for all the lines from first on, however many.
    void LinesReplaced(int first, int count);

private:
    const FinishList& list_;
    int rows_ = 0;
};

}  // namespace tavrel
