/*
 * Turns a merge result into the cells, colours and headings of a read-only table. Show copies the
 * result and numbers its rows within one reset, so that result_ and numbers_ match index for index
 * whenever a view asks. data() reads those two and the chosen candidate that SetChosen keeps, and
 * composes the text on each call instead of storing it. A new result reaches the views as a reset,
 * a move of the brackets as a change of the cells concerned.
 */
#include "window/merge_list_model.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QString>

#include <cmath>

#include "merge/merge_texts.h"
#include "race/finish_line.h"
#include "race/time_of_day.h"

namespace tavrel {

using merge::Mark;
using merge::MergedLine;

// The one test behind both the highlighted rows and the window's search for the next line, so that
// the search stops at just the rows that stand out.
bool MergeListModel::Waiting(const MergedLine& line) {
    return !line.decided && (line.mark == Mark::Open || line.mark == Mark::Conflict);
}

void MergeListModel::Show(const merge::Result& result) {
    beginResetModel();
    result_ = result;
    numbers_.clear();
    numbers_.reserve(result_.lines.size());
    int number = 0;
    // Only lines that are not a false press raise the count: a false press between two other lines
    // gives 1, 0, 2.
    for (const MergedLine& line : result_.lines) numbers_.push_back(line.mark == Mark::FalsePress ? 0 : ++number);
    chosenRow_ = -1;
    chosen_ = 0;
    endResetModel();
}

// Both members are set before the signals, because a view may ask for the cells at once. The old
// row's cell is announced too, or its brackets would stay on screen. Row -1 leaves no brackets
// anywhere.
void MergeListModel::SetChosen(int row, int candidate) {
    const int before = chosenRow_;
    chosenRow_ = row;
    chosen_ = candidate;
    if (before >= 0 && before < rowCount()) emit dataChanged(index(before, kCandidates), index(before, kCandidates));
    if (row >= 0 && row < rowCount()) emit dataChanged(index(row, kCandidates), index(row, kCandidates));
}

int MergeListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(result_.lines.size());
}

int MergeListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant MergeListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const MergedLine& line = result_.lines[static_cast<std::size_t>(index.row())];
    // The colour does not depend on the column, so it fills the whole row.
    if (role == Qt::BackgroundRole) {
        if (Waiting(line)) return QBrush(QColor(255, 236, 170));
        if (line.mark == Mark::FalsePress) return QBrush(QColor(230, 230, 230));
        return {};
    }
    if (role == Qt::FontRole && Waiting(line)) {
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    if (role != Qt::DisplayRole) return {};
    switch (index.column()) {
        case kNumber: {
            const int number = numbers_[static_cast<std::size_t>(index.row())];
            return number > 0 ? QString::fromStdString(Pad3(number)) : QStringLiteral("-");
        }
        case kTime: return line.raceTime ? QString::fromStdString(TimeText(*line.raceTime)) : QStringLiteral("?");
        case kBib: return QString::fromStdString(line.bib);
        case kMark: {
            QString mark = QString::fromUtf8(merge::MarkWord(line.mark));
            if (line.decided) mark += QStringLiteral(" (beslist)");
            return mark;
        }
        case kCandidates: {
            QStringList shown;
            for (std::size_t i = 0; i < line.candidates.size(); ++i) {
                const merge::Candidate& candidate = line.candidates[i];
                // The chance is a fraction shown as a whole percentage: bib 123 at 0.874 as first
                // candidate reads "1: 123 (87 %)". The last % has no digit after it, so arg()
                // leaves it alone.
                QString text = QStringLiteral("%1: %2 (%3 %)")
                                   .arg(i + 1)
                                   .arg(QString::fromStdString(candidate.bib))
                                   .arg(std::lround(candidate.chance * 100));
                if (index.row() == chosenRow_ && static_cast<int>(i) == chosen_) text = u'[' + text + u']';
                shown.append(text);
            }
            return shown.join(QStringLiteral("   "));
        }
        default: return {};
    }
}

QVariant MergeListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
        case kNumber: return QStringLiteral("Nr");
        case kTime: return QStringLiteral("Tijd");
        case kBib: return QStringLiteral("Borstnr");
        case kMark: return QStringLiteral("Soort");
        case kCandidates: return QStringLiteral("Kandidaten (1-3)");
        default: return {};
    }
}

}  // namespace tavrel
