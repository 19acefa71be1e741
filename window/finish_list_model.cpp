#include "window/finish_list_model.h"

namespace tavrel {

FinishListModel::FinishListModel(const FinishList& list, QObject* parent)
    : QAbstractListModel(parent), list_(list), rows_(list.Count()) {}

int FinishListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

QVariant FinishListModel::data(const QModelIndex& index, int role) const {
    const int row = index.row();
    if (!index.isValid() || row >= rows_ || row >= list_.Count()) return {};
    if (role != Qt::DisplayRole) return {};
    // Finish lines are ASCII; Latin-1 shows any odd byte of a hand-edited file as it is.
    const std::string& line = list_.Line(row);
    return QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size()));
}

void FinishListModel::LinesInserted(int first, int count) {
    if (count <= 0) return;
    beginInsertRows({}, first, first + count - 1);
    rows_ += count;
    endInsertRows();
}

void FinishListModel::LineRemoved(int index) {
    beginRemoveRows({}, index, index);
    --rows_;
    endRemoveRows();
}

void FinishListModel::LinesCleared() {
    beginResetModel();
    rows_ = 0;
    endResetModel();
}

void FinishListModel::LinesReplaced(int first, int count) {
    if (count <= 0) return;
    emit dataChanged(index(first), index(first + count - 1), {Qt::DisplayRole});
}

}  // namespace tavrel
