/*
 * Drives the merge window with simulated keys and checks what it shows, asks and writes, in a
 * temporary folder, under a set clock and, except in one test, with a merge whose answer is known.
 * Before each test the fixture lays out a finish file (L) and a chute file (C). Opening C runs the
 * merge, and a decision runs it again with the whole list of decisions so far. The fake merge
 * records its arguments in state shared with the test, so what was asked can be compared with what
 * the list and labels show. Answers to message boxes are queued before the key that raises the
 * box.
 */
#include <QApplication>
#include <QLabel>
#include <QTableView>
#include <QTest>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "box_answerer.h"
#include "merge/two_stations.h"
#include "race/finish_line.h"
#include "race/os/os.h"
#include "support/fakes.h"
#include "window/merge_window.h"

namespace tavrel::testing {

using merge::Decision;
using merge::Mark;

const std::string kLine = "001  0:10:00\r\n002  0:10:01\r\n003  0:10:05  17\r\n004  0:10:09\r\n005  0:10:12\r\n";
const std::string kChute =
    "001  0:10:20  31\r\n002  0:10:21  58\r\n003  0:10:25  17\r\n004  0:10:29  44\r\n005  0:10:33  62\r\n";

// What the window asked of the merge, the last time.
struct MergeCalls {
    // Counts merges, so that a test can also prove the fake was not used at all.
    int count = 0;
    // Overwritten at each merge, not appended to: its size is the number of decisions in force at
    // the last merge, not the number of keys pressed.
    std::vector<Decision> decisions;
    merge::Options options;
};

// A merge whose answer the test knows: L's lines by position with C's bibs;
// L's line 2 open between C's 58 and two typo neighbours, line 4 a conflict
// between 44 and 62; each decision made on its line.
merge::Result KnownMerge(MergeCalls& calls, const merge::Station& line, const merge::Station& chute,
                         const std::vector<Decision>& decisions, const merge::Options& options) {
    // Recorded before the throw below, so a merge that is refused leaves its arguments here as
    // well.
    ++calls.count;
    calls.decisions = decisions;
    calls.options = options;
    if (chute.lines.empty()) throw merge::MergeError("Het bestand van de sluis bevat geen aankomsten.");
    merge::Result result;
    result.delayFrom = 20;
    result.delayTo = 21;
    // Pairs the files by position instead of matching times. C therefore needs at least as many
    // lines as L: at() throws std::out_of_range on a shorter one.
    for (std::size_t i = 0; i < line.lines.size(); ++i) {
        merge::MergedLine merged;
        merged.lineIndex = static_cast<int>(i);
        merged.chuteIndex = static_cast<int>(i);
        merged.lineText = line.lines[i];
        merged.raceTime = RaceTimeOf(line.lines[i]);
        merged.bib = std::string(BibOf(chute.lines.at(i)));
        merged.mark = i == 2 ? Mark::Confirmed : Mark::FromChute;
        if (i == 1) {
            merged.mark = Mark::Open;
            merged.bib.clear();
            merged.candidates = {{"58", 0.6, 1}, {"85", 0.3, -1}, {"59", 0.1, -1}};
        }
        if (i == 3) {
            merged.mark = Mark::Conflict;
            merged.bib.clear();
            merged.candidates = {{"44", 0.5, 3}, {"62", 0.5, 4}};
        }
        // Runs after the marks above are set, so a decision overrides them. The candidates stay on
        // a decided line, which lets the operator decide it again by digit.
        for (const Decision& decision : decisions) {
            if (decision.lineIndex != merged.lineIndex) continue;
            merged.decided = true;
            // A line decided as having no bib, or as a false press, loses the bib it had by
            // position.
            merged.bib = decision.kind == Decision::Kind::Bib ? decision.bib : std::string();
            merged.mark = decision.kind == Decision::Kind::Bib     ? Mark::FromChute
                          : decision.kind == Decision::Kind::NoBib ? Mark::NoBib
                                                                   : Mark::FalsePress;
        }
        if (!merged.decided && (merged.mark == Mark::Open || merged.mark == Mark::Conflict)) ++result.open;
        result.lines.push_back(std::move(merged));
    }
    return result;
}

// Qt Test runs init and cleanup around each test and around each row of a data-driven one, so no
// window, file, decision or queued box answer carries over.
class MergeWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TempDir> folder;
    // Lent to the window as a raw pointer, so it must outlive the window. Declared before it, it
    // is also destroyed after it.
    std::unique_ptr<FakeClock> clock;
    std::unique_ptr<MergeWindow> window;
    std::unique_ptr<BoxAnswerer> boxes;
    MergeCalls calls;
    // Read at the moment the window asks, so a test sets it before the key. Empty stands for a
    // cancelled dialog.
    QString chosen;  // what the file dialog answers
    QString typed;   // what the operator types as a bib

    // An empty raceFolder means the test's own folder. Another one moves the place for the output,
    // while L is still read from the test's folder.
    void Open(const std::string& raceFolder = {}, bool realMerge = false) {
        MergeSetup setup;
        setup.fs = &SystemFileSystem();
        setup.clock = clock.get();
        setup.raceFolder = raceFolder.empty() ? folder->Path() : raceFolder;
        setup.linePath = folder->PathOf("finish.txt");
        setup.lineName = "finish.txt";
        setup.chooseFile = [this](QWidget*, const QString&) { return chosen; };
        setup.askBib = [this](QWidget*) { return typed; };
        // With realMerge the hook stays unset, and the window falls back on the merge it uses in
        // the program.
        if (!realMerge)
            setup.merge = [this](const merge::Station& line, const merge::Station& chute,
                                 const std::vector<Decision>& decisions, const merge::Options& options) {
                return KnownMerge(calls, line, chute, decisions, options);
            };
        window = std::make_unique<MergeWindow>(std::move(setup));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    // Found by object name and type: renaming the widget in the window makes this null.
    QTableView* List() const { return window->findChild<QTableView*>(QStringLiteral("lstRegels")); }
    QString Label(const char* name) const { return window->findChild<QLabel*>(QString::fromLatin1(name))->text(); }
    // Counts from 0, so the line numbered 002 in the file is row 1; -1 if no line is chosen.
    int Row() const { return List()->currentIndex().row(); }
    QString Cell(int row, int column) const { return List()->model()->index(row, column).data().toString(); }
    // Keys go to the list, not to the window, as when the operator has the focus there. Shortcuts
    // such as Ctrl+S must work from it.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { QTest::keyClick(List(), key, modifiers); }
    void OpenBoth() {
        Open();
        QVERIFY(window->OpenChute(folder->PathOf("sluis.txt")));
    }

private slots:
    void init() {
        folder = std::make_unique<TempDir>();
        folder->Write("finish.txt", kLine);
        folder->Write("sluis.txt", kChute);
        clock = std::make_unique<FakeClock>();
        // This date and the time below become the stamp 20270103-173000 in the names of the files
        // a save writes.
        clock->now.year = 2027;
        clock->now.month = 1;
        clock->now.day = 3;
        clock->Set(17, 30, 0);
        boxes = std::make_unique<BoxAnswerer>();
        // The record outlives a single test, as Qt Test uses one object for them all, so it is
        // emptied here.
        calls = {};
    }
    void cleanup() {
        // A queued answer that is left over means that a box the test expected did not come.
        QCOMPARE(boxes->Pending(), 0);
        window.reset();
        boxes.reset();
        // Retries while events are processed, so that widgets with a delayed deletion can go
        // before the next test starts.
        QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    void headerAndListShowTheMerge() {
        OpenBoth();
        QCOMPARE(Label("lblBestanden"), QStringLiteral("Lijn (L): finish.txt, 5 regels     Sluis (C): %1, 5 regels")
                                            .arg(QString::fromStdString(folder->PathOf("sluis.txt"))));
        // The fake's delays of 20 and 21 seconds shown as minutes and seconds, and its count of
        // undecided lines: rows 1 and 3.
        QCOMPARE(Label("lblStand"), QStringLiteral("vertraging 0:20 \u2192 0:21     nog te beslissen: 2"));
        QVERIFY(Label("lblToetsen").contains(QStringLiteral("G: geen borstnummer")));
        QCOMPARE(List()->model()->rowCount(), 5);
        // The first line to decide is chosen, its first candidate in brackets.
        QCOMPARE(Row(), 1);
        QCOMPARE(Cell(1, 3), QStringLiteral("open"));
        QCOMPARE(Cell(1, 4), QStringLiteral("[1: 58 (60 %)]   2: 85 (30 %)   3: 59 (10 %)"));
        QCOMPARE(Cell(0, 0), QStringLiteral("001"));
        QCOMPARE(Cell(0, 1), QStringLiteral("0:10:00"));
        QCOMPARE(Cell(0, 2), QStringLiteral("31"));
        QCOMPARE(Cell(0, 3), QStringLiteral("van de sluis"));
        QCOMPARE(Cell(2, 3), QStringLiteral("bevestigd"));
        QCOMPARE(Cell(3, 3), QStringLiteral("conflict"));
    }

    // Each row starts on row 1, with candidates 58, 85 and 59. The kind travels as an int, so the
    // enum needs no registration as a metatype.
    void aKeyDecidesTheLine_data() {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("bib");
        QTest::addColumn<int>("chuteIndex");
        QTest::addColumn<QString>("mark");
        QTest::newRow("1") << QList<int>{Qt::Key_1} << int(Decision::Kind::Bib) << "58" << 1
                           << "van de sluis (beslist)";
        // 85 is a candidate that C does not have, so the decision carries -1 instead of a line of
        // C.
        QTest::newRow("2: a typo neighbour")
            << QList<int>{Qt::Key_2} << int(Decision::Kind::Bib) << "85" << -1 << "van de sluis (beslist)";
        QTest::newRow("3") << QList<int>{Qt::Key_3} << int(Decision::Kind::Bib) << "59" << -1
                           << "van de sluis (beslist)";
        QTest::newRow("Enter") << QList<int>{Qt::Key_Return} << int(Decision::Kind::Bib) << "58" << 1
                               << "van de sluis (beslist)";
        // The brackets start at the first candidate: two steps right reach the third, 59.
        QTest::newRow("Right Right Enter") << QList<int>{Qt::Key_Right, Qt::Key_Right, Qt::Key_Return}
                                           << int(Decision::Kind::Bib) << "59" << -1 << "van de sluis (beslist)";
        // One step left of the first candidate comes round to the third. Key_Enter is the keypad's
        // key and Key_Return the main one, so the rows cover both.
        QTest::newRow("Left Enter: round to the last")
            << QList<int>{Qt::Key_Left, Qt::Key_Enter} << int(Decision::Kind::Bib) << "59" << -1
            << "van de sluis (beslist)";
        QTest::newRow("G") << QList<int>{Qt::Key_G} << int(Decision::Kind::NoBib) << "" << -1
                           << "geen borstnummer (beslist)";
        QTest::newRow("V") << QList<int>{Qt::Key_V} << int(Decision::Kind::FalsePress) << "" << -1
                           << "valse druk (beslist)";
    }
    void aKeyDecidesTheLine() {
        QFETCH(QList<int>, keys);
        QFETCH(int, kind);
        QFETCH(QString, bib);
        QFETCH(int, chuteIndex);
        QFETCH(QString, mark);
        OpenBoth();
        for (const int key : keys) Key(static_cast<Qt::Key>(key));
        // One decision however many keys were pressed: the arrows move the brackets without
        // deciding.
        QCOMPARE(calls.decisions.size(), std::size_t{1});
        const Decision& decision = calls.decisions.front();
        QCOMPARE(int(decision.kind), kind);
        QCOMPARE(decision.lineIndex, 1);
        QCOMPARE(QString::fromStdString(decision.bib), bib);
        // Checked apart from the bib, because it tells a bib backed by a line of C from one that
        // is merely likely.
        QCOMPARE(decision.chuteIndex, chuteIndex);
        QCOMPARE(Cell(1, 3), mark);
        QCOMPARE(Cell(1, 2), bib);
        // On to the next line to decide.
        QCOMPARE(Row(), 3);
        QCOMPARE(Label("lblStand"), QStringLiteral("vertraging 0:20 \u2192 0:21     nog te beslissen: 1"));
    }

    void aTypedBib() {
        OpenBoth();
        typed = QStringLiteral("245");
        Key(Qt::Key_B);
        QCOMPARE(calls.decisions.size(), std::size_t{1});
        QCOMPARE(int(calls.decisions[0].kind), int(Decision::Kind::Bib));
        QCOMPARE(calls.decisions[0].lineIndex, 1);
        // 245 is no candidate and stands nowhere in C, so there is no line to point at.
        QCOMPARE(calls.decisions[0].chuteIndex, -1);
        QCOMPARE(calls.decisions[0].bib, std::string("245"));
        QCOMPARE(Cell(1, 2), QStringLiteral("245"));
        QCOMPARE(Row(), 3);
        // Not digits: refused; cancelled: nothing.
        typed = QStringLiteral("24a");
        // Queued before the key, since the box comes up while the key is being handled.
        boxes->Answer(QStringLiteral("OK"));
        Key(Qt::Key_B);
        // value(0) gives an empty text when no box came, so the test fails on the comparison
        // instead of reading past the end.
        QCOMPARE(boxes->texts.value(0), QStringLiteral("\"24a\" is geen borstnummer: tik alleen cijfers."));
        typed.clear();
        Key(Qt::Key_B);
        // Still the one decision, for 245: neither the refused text nor the cancelled question
        // added one, and row 3 stays a conflict.
        QCOMPARE(calls.decisions.size(), std::size_t{1});
        QCOMPARE(Cell(3, 3), QStringLiteral("conflict"));
    }

    void decisionsHoldAcrossRecomputations() {
        OpenBoth();
        // Decides row 1 as 58 and moves on to row 3, which is why the next digit falls on the
        // conflict.
        Key(Qt::Key_1);
        Key(Qt::Key_2);  // the conflict: 62
        QCOMPARE(calls.decisions.size(), std::size_t{2});
        QCOMPARE(Cell(1, 2), QStringLiteral("58"));
        QCOMPARE(Cell(3, 2), QStringLiteral("62"));
        QVERIFY(Label("lblStand").endsWith(QStringLiteral("nog te beslissen: 0")));
        // Deciding a line again replaces its decision.
        Key(Qt::Key_Up);
        Key(Qt::Key_Up);
        QCOMPARE(Row(), 1);
        Key(Qt::Key_G);
        // Still two: the new decision took the place of the one for the same line, and the one for
        // row 3 was kept.
        QCOMPARE(calls.decisions.size(), std::size_t{2});
        QCOMPARE(Cell(1, 3), QStringLiteral("geen borstnummer (beslist)"));
        QCOMPARE(Cell(3, 2), QStringLiteral("62"));
        // A digit beyond the candidates decides nothing.
        Key(Qt::Key_Down);
        Key(Qt::Key_Down);
        QCOMPARE(Row(), 3);
        // The conflict has two candidates, 44 and 62, so there is no third to take and 62 stands.
        Key(Qt::Key_3);
        QCOMPARE(Cell(3, 2), QStringLiteral("62"));
    }

    void spaceGoesFromOpenLineToOpenLine() {
        OpenBoth();
        Key(Qt::Key_Up);
        QCOMPARE(Row(), 0);
        Key(Qt::Key_Space);
        QCOMPARE(Row(), 1);
        Key(Qt::Key_Space);
        QCOMPARE(Row(), 3);
        // Row 3 is the last undecided line, so the search goes on from the top and finds row 1.
        Key(Qt::Key_Space);
        QCOMPARE(Row(), 1);
        // Backwards from row 1 there is no undecided line above, so it comes round from the bottom
        // to row 3.
        Key(Qt::Key_Space, Qt::ShiftModifier);
        QCOMPARE(Row(), 3);
        // The brackets follow the line.
        QCOMPARE(Cell(3, 4), QStringLiteral("[1: 44 (50 %)]   2: 62 (50 %)"));
        // Row 1 lost its brackets when row 3 was chosen; the candidates and their percentages
        // stay.
        QCOMPARE(Cell(1, 4), QStringLiteral("1: 58 (60 %)   2: 85 (30 %)   3: 59 (10 %)"));
    }

    void backspaceTakesTheDecisionBack() {
        OpenBoth();
        Key(Qt::Key_1);
        QCOMPARE(Row(), 3);
        Key(Qt::Key_Space);
        QCOMPARE(Row(), 3);  // the only line left to decide
        // Space passes over decided lines, so the arrows are needed to get back to row 1.
        Key(Qt::Key_Up);
        Key(Qt::Key_Up);
        Key(Qt::Key_Backspace);
        // The record comes from the last merge, so an empty list shows that the merge ran again
        // without the decision, not just that the window dropped it.
        QCOMPARE(calls.decisions.size(), std::size_t{0});
        QCOMPARE(Cell(1, 3), QStringLiteral("open"));
        QVERIFY(Label("lblStand").endsWith(QStringLiteral("nog te beslissen: 2")));
    }

    void savingWithOpenLinesAsksFirst() {
        OpenBoth();
        boxes->Answer(QStringLiteral("Nee"));
        Key(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(boxes->texts.size(), 1);
        QVERIFY(boxes->texts[0].startsWith(QStringLiteral("Er zijn nog 2 regels niet beslist.")));
        QCOMPARE(boxes->buttons[0], QStringLiteral("Ja|Nee"));
        // After "Nee" the folder holds the two input files and nothing else: no backup or report
        // is written ahead of the answer.
        QCOMPARE(folder->Names(), (std::vector<std::string>{"finish.txt", "sluis.txt"}));
        QVERIFY(window->isVisible());

        boxes->Answer(QStringLiteral("Ja"));
        // Two boxes follow one key here: the question again, then the notice that the file was
        // saved.
        boxes->Answer(QStringLiteral("OK"));
        Key(Qt::Key_S, Qt::ControlModifier);
        // The texts add up over the test: the question refused, the question accepted, the notice.
        QCOMPARE(boxes->texts.size(), 3);
        QVERIFY2(boxes->texts[2].startsWith(QStringLiteral("Opgeslagen in ")), qPrintable(boxes->texts[2]));
        QVERIFY(boxes->texts[2].contains(QStringLiteral("finish-voor-samenvoegen-20270103-173000.txt")));
        QVERIFY(window->Saved());
        QVERIFY(!window->isVisible());
        QCOMPARE(folder->Read("finish.txt"),
                 std::optional<std::string>("001  0:10:00  31\r\n002  0:10:01\r\n003  0:10:05  17\r\n"
                                            "004  0:10:09\r\n005  0:10:12  62\r\n"));
        // L as it was before the save, byte for byte, since finish.txt itself has been
        // overwritten. C is copied under the same stamp.
        QCOMPARE(folder->Read("finish-voor-samenvoegen-20270103-173000.txt"), std::optional<std::string>(kLine));
        QCOMPARE(folder->Read("sluis-20270103-173000.txt"), std::optional<std::string>(kChute));
        const std::optional<std::string> report = folder->Read("samenvoegen-20270103-173000.txt");
        // Must come before the search below, which reads through the optional.
        QVERIFY(report);
        QVERIFY(report->find("Open gebleven (2):") != std::string::npos);
    }

    void savingWithEverythingDecidedAsksNothing() {
        OpenBoth();
        Key(Qt::Key_1);
        // The first key moved on to row 3, so the same digit now takes 44, the first candidate of
        // the conflict.
        Key(Qt::Key_1);
        boxes->Answer(QStringLiteral("OK"));
        Key(Qt::Key_S, Qt::ControlModifier);
        // Just the notice: with no line undecided there is no question before it.
        QCOMPARE(boxes->texts.size(), 1);
        QVERIFY(boxes->texts[0].startsWith(QStringLiteral("Opgeslagen in ")));
        QCOMPARE(folder->Read("finish.txt"),
                 std::optional<std::string>("001  0:10:00  31\r\n002  0:10:01  58\r\n003  0:10:05  17\r\n"
                                            "004  0:10:09  44\r\n005  0:10:12  62\r\n"));
    }

    void leavingWritesNothing() {
        OpenBoth();
        // A decision has to exist for Escape to ask; the next test leaves without one.
        Key(Qt::Key_1);
        boxes->Answer(QStringLiteral("Nee"));
        Key(Qt::Key_Escape);
        QVERIFY(
            boxes->texts.value(0).startsWith(QStringLiteral("Sluiten zonder op te slaan? Er wordt niets geschreven")));
        QVERIFY(window->isVisible());
        boxes->Answer(QStringLiteral("Ja"));
        Key(Qt::Key_Escape);
        QVERIFY(!window->isVisible());
        QCOMPARE(folder->Names(), (std::vector<std::string>{"finish.txt", "sluis.txt"}));
        QCOMPARE(folder->Read("finish.txt"), std::optional<std::string>(kLine));
    }

    void leavingWithoutDecisionsAsksNothing() {
        OpenBoth();
        Key(Qt::Key_Escape);
        QVERIFY(!window->isVisible());
        QCOMPARE(boxes->texts.size(), 0);
        QCOMPARE(folder->Names(), (std::vector<std::string>{"finish.txt", "sluis.txt"}));
    }

    void aRefusedInputWritesNothing_data() {
        QTest::addColumn<QString>("chute");
        QTest::addColumn<QString>("content");  // written to `chute` unless it is L's
        QTest::addColumn<QString>("message");
        QTest::newRow("C empty") << "leeg.txt"
                                 << ""
                                 << "Het bestand van de sluis bevat geen aankomsten.";
        QTest::newRow("the same file twice") << "finish.txt"
                                             << ""
                                             << "Twee keer hetzelfde bestand";
        // The "-" keeps the test from creating the file, so the path leads nowhere.
        QTest::newRow("C missing") << "weg.txt"
                                   << "-"
                                   << "bestaat niet.";
    }
    void aRefusedInputWritesNothing() {
        QFETCH(QString, chute);
        QFETCH(QString, content);
        QFETCH(QString, message);
        // finish.txt is left alone because init has written L there, and this row needs it intact
        // to offer the same file twice.
        if (chute != QStringLiteral("finish.txt") && content != QStringLiteral("-")) {
            folder->Write(chute.toStdString(), content.toStdString());
        }
        // Taken after the row's own file is written, so the comparison at the end shows what the
        // window added.
        const std::vector<std::string> before = folder->Names();
        Open();
        boxes->Answer(QStringLiteral("OK"));
        QVERIFY(!window->OpenChute(folder->PathOf(chute.toStdString())));
        QCOMPARE(boxes->texts.size(), 1);
        QVERIFY2(boxes->texts[0].contains(message), qPrintable(boxes->texts[0]));
        QCOMPARE(boxes->titles[0], QStringLiteral("Opgelet"));
        QVERIFY(Label("lblBestanden").endsWith(QStringLiteral("Sluis (C): nog niet gekozen (Ctrl+O)")));
        // The refused file leaves the list empty, and the header still asks for C.
        QCOMPARE(List()->model()->rowCount(), 0);
        // Saving has nothing to save.
        boxes->Answer(QStringLiteral("OK"));
        Key(Qt::Key_S, Qt::ControlModifier);
        QVERIFY(boxes->texts.value(1).startsWith(QStringLiteral("Er is nog niets om op te slaan")));
        QCOMPARE(folder->Names(), before);
    }

    void aFolderThatCannotBeWrittenGetsNothing() {
        // A folder that was not created: the inputs open as usual and the failure comes at the
        // save.
        Open(folder->PathOf("weg"));
        QVERIFY(window->OpenChute(folder->PathOf("sluis.txt")));
        // Both undecided lines are settled first, so the one box after Ctrl+S is the failure and
        // not the question about open lines.
        Key(Qt::Key_1);
        Key(Qt::Key_1);
        boxes->Answer(QStringLiteral("OK"));
        Key(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(boxes->texts.size(), 1);
        QVERIFY2(boxes->texts[0].contains(QStringLiteral("is mislukt")), qPrintable(boxes->texts[0]));
        QVERIFY(!window->Saved());
        QVERIFY(window->isVisible());
        // L is unchanged in place too: a save that fails leaves no new file next to the inputs.
        QCOMPARE(folder->Names(), (std::vector<std::string>{"finish.txt", "sluis.txt"}));
        // Leaving after it asks, for the decisions made.
        boxes->Answer(QStringLiteral("Ja"));
        // That the question came is checked in cleanup, which fails if this "Ja" is still waiting.
        window->close();
    }

    // The window as the program makes it, on the merge itself.
    void theMergeItself() {
        Open({}, true);
        QVERIFY(window->OpenChute(folder->PathOf("sluis.txt")));
        // Shows that the fake was not called, so the lines below come from the real merge.
        QCOMPARE(calls.count, 0);
        QCOMPARE(List()->model()->rowCount(), 5);
        QVERIFY2(Label("lblStand").startsWith(QStringLiteral("vertraging ")), qPrintable(Label("lblStand")));
        // L and C both have 17 on their third line, so this bib does not hang on how the merge
        // weighs doubtful lines.
        QCOMPARE(Cell(2, 2), QStringLiteral("17"));
    }

    void ctrlOChoosesC() {
        Open();
        chosen = QString::fromStdString(folder->PathOf("sluis.txt"));
        Key(Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(List()->model()->rowCount(), 5);
        QVERIFY(Label("lblStand").endsWith(QStringLiteral("nog te beslissen: 2")));
        // Cancelled: what is shown stays.
        chosen.clear();
        Key(Qt::Key_O, Qt::ControlModifier);
        // An empty choice neither clears the list nor loads C again.
        QCOMPARE(List()->model()->rowCount(), 5);
        // With a decision made, it asks first; "Nee" keeps it.
        Key(Qt::Key_1);
        boxes->Answer(QStringLiteral("Nee"));
        Key(Qt::Key_O, Qt::ControlModifier);
        QVERIFY(boxes->texts.value(0).startsWith(QStringLiteral("Een ander bestand van de sluis kiezen?")));
        // Asks the window itself, because the record of calls tells what the last merge got and
        // not what the window holds now.
        QCOMPARE(window->Decisions().size(), std::size_t{1});
        boxes->Answer(QStringLiteral("Ja"));
        chosen = QString::fromStdString(folder->PathOf("sluis.txt"));
        Key(Qt::Key_O, Qt::ControlModifier);
        // Choosing C again drops the decisions, even though it is the same file: they were made on
        // the earlier merge.
        QCOMPARE(window->Decisions().size(), std::size_t{0});
    }

    void theListOfIssuedBibsGoesIntoTheMerge() {
        OpenBoth();
        // Covers the shapes a list may have: a heading, spaces around a number, a blank line, a
        // bare LF and a second column after a semicolon. Four numbers come out of it: 12, 58, 31
        // and 77.
        folder->Write("nummers.txt", "Borstnummer;Naam\r\n12\r\n 58 \r\n\r\n31\n77;Jan Peeters\r\n");
        chosen = QString::fromStdString(folder->PathOf("nummers.txt"));
        Key(Qt::Key_L, Qt::ControlModifier);
        // Guards the next line, which reads through it.
        QVERIFY(calls.options.issuedBibs);
        QCOMPARE(*calls.options.issuedBibs, (std::set<std::string>{"12", "31", "58", "77"}));
        QVERIFY(Label("lblBestanden").endsWith(QStringLiteral("\nUitgereikte borstnummers: nummers.txt (4 nummers)")));
        folder->Write("leeg-lijst.txt", "\r\n  \r\nNaam\r\n");
        boxes->Answer(QStringLiteral("OK"));
        QVERIFY(!window->OpenIssuedBibs(folder->PathOf("leeg-lijst.txt")));
        QVERIFY(boxes->texts.value(0).contains(QStringLiteral("staat geen enkel borstnummer")));
        // A list without a single number is refused, and the four from the earlier list stay in
        // the options.
        QCOMPARE(calls.options.issuedBibs->size(), std::size_t{4});
    }
};

}  // namespace tavrel::testing

// Makes the QApplication that widgets need and runs the test class. As that class is declared in a
// .cpp file, the moc output is included below it.
QTEST_MAIN(tavrel::testing::MergeWindowTest)
#include "merge_window_test.moc"
