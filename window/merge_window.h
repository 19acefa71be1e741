#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "merge/two_stations.h"
#include "race/clock.h"
#include "race/file_system.h"

class QLabel;
class QTableView;

namespace tavrel {

class MergeListModel;

// What the merge window works on.
struct MergeSetup {
    FileSystem* fs = nullptr;
    Clock* clock = nullptr;  // the time the save's file names take
    std::string raceFolder;  // where the save writes (UTF-8); the caller holds its lock
    std::string linePath;    // L's finish file (UTF-8)
    std::string lineName;    // L as the window and the report name it
    // Asks for a file to open with the system's dialog, titled `title`;
    // empty when the operator cancels. Tests put their own answer here.
    std::function<QString(QWidget* parent, const QString& title)> chooseFile;
    // Asks for a bib typed by the operator (from the officials' paper list);
    // empty when cancelled. Tests put their own answer here.
    std::function<QString(QWidget* parent)> askBib;
    // The merge, merge::Merge unless a test puts its own here.
    std::function<merge::Result(const merge::Station&, const merge::Station&, const std::vector<merge::Decision>&,
                                const merge::Options&)>
        merge;
};

// The window that merges the finish files of two stations, L at the line and
// C at the end of the chute, started on its own (without the race window).
// Its header gives both files with their line counts, the delay found
// ("vertraging 0:12 → 2:41") and "nog te beslissen: N"; below it one list in
// time order, each line with its mark (MergeListModel), and the keys, which
// the window names itself:
//
//   Up, Down          another line
//   Space, Shift+Space  the next or the previous line to decide
//   1, 2, 3           that candidate for the line
//   Left, Right, Enter  a candidate chosen, then taken
//   B                 a bib typed for the line (digits only)
//   G                 "geen borstnummer"
//   V                 "valse druk"
//   Backspace         the line's decision taken back
//   Ctrl+O            C chosen (again)
//   Ctrl+L            the organiser's list of issued bibs chosen
//   Ctrl+S            save
//   Escape            close
//
// Every decision holds, and the proposal is computed again around it; the
// selection then goes on to the next line to decide. Nothing is written until
// the operator saves (merge::SaveMerge): with lines still to decide, a
// question first; then a message says what was written, and the window
// closes. A refused input (a file that cannot be read, no finish file, C
// empty, the same file twice, delays beyond the maximum) or a failed save
// (a folder that cannot be written) shows its Dutch message in a box, and
// nothing is written. Closing writes nothing; with decisions made, it asks
// first.
class MergeWindow final : public QWidget {
public:
    explicit MergeWindow(MergeSetup setup, QWidget* parent = nullptr);
    ~MergeWindow() override;

    // Reads L and C (UTF-8 path) and merges them; false, after a message
    // box, when that is refused. The decisions made so far are dropped.
    bool OpenChute(const std::string& chutePath);
    // C chosen with the dialog, then OpenChute; false when cancelled or
    // refused. With decisions made, it asks first.
    bool ChooseChute();
    // The organiser's list of issued bibs (a text file, one bib a line: the
    // digits a line begins with), taken into the merge; false, after a
    // message box, when unreadable or without a bib.
    bool OpenIssuedBibs(const std::string& path);

    const merge::Result& Shown() const;
    const std::vector<merge::Decision>& Decisions() const { return decisions_; }
    // Whether a save was made.
    bool Saved() const { return saved_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Recompute();
    void ShowHeader();
    int CurrentRow() const;
    void SelectRow(int row);
    // The next line to decide after `row` (before it for a negative
    // direction), round the end; -1 when there is none.
    int NextWaiting(int row, int direction) const;
    void Decide(merge::Decision::Kind kind, int candidate = -1);
    // The current line gets `bib`, typed by the operator.
    void DecideTyped(const std::string& bib);
    void AskBib();
    // `decision` in place of any earlier one on `line` (read before the merge
    // is computed again, which replaces it); then on to the next line to decide.
    void Hold(const merge::MergedLine& line, const merge::Decision& decision);
    void TakeBack();
    void MoveChosen(int step);
    void Save();
    void ChooseIssuedBibs();
    void Refuse(const QString& message);

    MergeSetup setup_;
    std::string lineContent_;
    std::string chutePath_;
    std::string chuteContent_;
    std::optional<merge::Station> line_;
    std::optional<merge::Station> chute_;
    merge::Options options_;
    QString issuedName_;
    std::vector<merge::Decision> decisions_;
    bool saved_ = false;

    QLabel* header_;
    QLabel* status_;
    QLabel* keys_;
    QTableView* list_;
    MergeListModel* model_;
};

}  // namespace tavrel
