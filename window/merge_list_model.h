#pragma once

#include <QAbstractTableModel>

#include "merge/two_stations.h"

namespace tavrel {

// The lines of a merge as the merge window lists them, in time order, one
// row a line: its number in the finish file the save writes ("-" for a
// false press, which the save leaves out), the race time, the bib, the
// mark in words (MarkWord, "beslist" added for a decision of the
// operator's) and the candidates, numbered 1-3 for the keys that take them,
// the one chosen with the arrows in brackets.
class MergeListModel final : public QAbstractTableModel {
public:
    enum Column { kNumber, kTime, kBib, kMark, kCandidates, kColumns };

    explicit MergeListModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    // Shows `result` in place of what was shown, as one reset.
    void Show(const merge::Result& result);
    const merge::Result& Shown() const { return result_; }

    // The candidate in brackets on `row`: one of its candidates, by index.
    void SetChosen(int row, int candidate);
    int Chosen() const { return chosen_; }
    int ChosenRow() const { return chosenRow_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Whether the line still waits for the operator: open or a conflict,
    // not decided.
    static bool Waiting(const merge::MergedLine& line);

private:
    merge::Result result_;
    std::vector<int> numbers_;  // each row's number in the file written, 0: left out
    int chosenRow_ = -1;
    int chosen_ = 0;
};

}  // namespace tavrel
