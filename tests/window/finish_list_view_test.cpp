#include <QAbstractItemModel>
#include <QImage>
#include <QProxyStyle>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <QThreadPool>

#include <functional>
#include <string>
#include <vector>

#include "window/drawing_threads.h"
#include "window/finish_line_delegate.h"
#include "window_fixture.h"

namespace tavrel::testing {

// The style of the window system, keeping the text of each line it is given to draw.
class DrawnLines final : public QProxyStyle {
public:
    mutable QStringList texts;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        if (const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option);
            item != nullptr && element == CE_ItemViewItem) {
            texts.append(item->text);
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

// The finish list on screen: a view over the recorder's lines that hears of
// each change once, keeps the selected line in view and shows what is on disk.
class FinishListViewTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<WindowRun> run;

    // The race files of a race of `lines` finishes, each with a bib.
    void WriteRace(int lines) {
        std::string file;
        for (int n = 1; n <= lines; ++n) {
            file += QStringLiteral("%1  0:%2:%3  %4\r\n")
                        .arg(n, 3, 10, QLatin1Char('0'))
                        .arg(n / 60 % 60, 2, 10, QLatin1Char('0'))
                        .arg(n % 60, 2, 10, QLatin1Char('0'))
                        .arg(n)
                        .toStdString();
        }
        run->dir.Write("start.txt", "10:00:00\r\n");
        run->dir.Write("finish.txt", file);
    }

    // That race, resumed.
    void Resume(int lines) {
        WriteRace(lines);
        run->Open(QStringLiteral("Annuleren"));
    }

    // Selects a line as the operator does: a click on it.
    void Click(int row) {
        run->List()->scrollTo(run->List()->model()->index(row, 0));
        QTest::mouseClick(run->List()->viewport(), Qt::LeftButton, {}, run->LineRect(row).center());
        QCOMPARE(run->CurrentRow(), row);
    }

    // One key-down and its release, as the keyboard sends them: Ctrl by
    // itself is one key-down (QTest::keyClick would send two).
    void SendKey(Qt::Key key) {
        const Qt::KeyboardModifiers modifiers = key == Qt::Key_Control ? Qt::ControlModifier : Qt::NoModifier;
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(run->Bib(), &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(run->Bib(), &release);
    }

    // The window started on the race files, answering the start-up question
    // with `answer` only once the list holds the stored race read while the
    // question is open; `change` then runs before the answer. Returns whether
    // the list held it.
    bool OpenOnceRead(const QString& answer, int lines, const std::function<void()>& change = {}) {
        bool read = false;
        run->boxes = std::make_unique<BoxAnswerer>();
        run->boxes->AnswerWhen(answer, [&] {
            read = run->ListCount() == lines && run->CurrentRow() == lines - 1;
            if (read && change) change();
            return read;
        });
        run->Create();
        run->window->PrepareRace();
        run->window->show();
        if (!QTest::qWaitForWindowActive(run->window.get())) return false;
        return read;
    }

    // After a resume: the last line selected and in view, the list at its
    // end, the focus in the bib-number field, the list what is on disk.
    void ExpectResumedAtTheLastLine(int lines) {
        QCOMPARE(run->ListCount(), lines);
        QCOMPARE(run->CurrentRow(), lines - 1);
        QVERIFY(run->List()->selectionModel()->isRowSelected(lines - 1));
        QTRY_VERIFY(InView(lines - 1));
        QScrollBar* scroll = run->List()->verticalScrollBar();
        QCOMPARE(scroll->value(), scroll->maximum());
        QCOMPARE(run->window->focusWidget(), run->Bib());
        QCOMPARE(run->Counter(), QString::number(lines));
        QCOMPARE(run->FinishFile(), run->ListAsFile());
    }

    bool InView(int row) const {
        const QRect line = run->LineRect(row);
        return line.isValid() && run->List()->viewport()->rect().contains(line);
    }

private slots:
    void init() { run = std::make_unique<WindowRun>(); }
    void cleanup() {
        run.reset();
        QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    void aRenumberingIsOneChange_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("remove");
        QTest::addColumn<int>("firstChanged");
        QTest::addColumn<int>("lastChanged");
        QTest::newRow("delete the top line") << 0 << true << 0 << 198;
        QTest::newRow("delete a middle line") << 100 << true << 100 << 198;
        QTest::newRow("insert above the top line") << 0 << false << 0 << 200;
        QTest::newRow("insert above the last line") << 199 << false << 199 << 200;
    }

    void aRenumberingIsOneChange() {
        QFETCH(int, row);
        QFETCH(bool, remove);
        QFETCH(int, firstChanged);
        QFETCH(int, lastChanged);
        Resume(200);
        Click(row);
        QAbstractItemModel* model = run->List()->model();
        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
        QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(model, &QAbstractItemModel::modelReset);
        QSignalSpy layout(model, &QAbstractItemModel::layoutChanged);
        run->boxes->Answer(QStringLiteral("Ja"));
        QTest::keyClick(run->Bib(), remove ? Qt::Key_Delete : Qt::Key_Insert);

        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toModelIndex().row(), firstChanged);
        QCOMPARE(changed.at(0).at(1).toModelIndex().row(), lastChanged);
        QCOMPARE(removed.count(), remove ? 1 : 0);
        QCOMPARE(inserted.count(), remove ? 0 : 1);
        QCOMPARE(reset.count() + layout.count(), 0);
        QCOMPARE(model->rowCount(), remove ? 199 : 201);
        QCOMPARE(run->FinishFile(), run->ListAsFile());
    }

    void aResumedRaceIsOneInsertionWithTheLastLineInView() {
        WriteRace(500);
        run->boxes = std::make_unique<BoxAnswerer>();
        run->boxes->Answer(QStringLiteral("Annuleren"));
        run->Create();
        QSignalSpy inserted(run->List()->model(), &QAbstractItemModel::rowsInserted);
        run->window->PrepareRace();
        run->window->show();
        QVERIFY(QTest::qWaitForWindowActive(run->window.get()));

        QCOMPARE(inserted.count(), 1);
        QCOMPARE(run->ListCount(), 500);
        QCOMPARE(run->CurrentRow(), 499);
        QVERIFY(run->List()->selectionModel()->isRowSelected(499));
        QTRY_VERIFY(InView(499));
        QCOMPARE(run->ListLines().first(), QStringLiteral("001  0:00:01  1"));
        QCOMPARE(run->FinishFile(), run->ListAsFile());
    }

    // The stored race is read and laid out while the start-up question is
    // open: after "Annuleren" it shows as a resume always did.
    void aRaceReadWhileTheQuestionIsOpenShowsAsAResume() {
        WriteRace(500);
        QVERIFY(OpenOnceRead(QStringLiteral("Annuleren"), 500));
        ExpectResumedAtTheLastLine(500);
        QTest::keyClick(run->Bib(), Qt::Key_Return);
        ExpectResumedAtTheLastLine(501);
    }

    // The finish file changed while the question was open: the resume shows
    // it as it is at the answer.
    void aFinishFileChangedBeforeTheAnswerShowsAsItIsThen() {
        WriteRace(500);
        QVERIFY(OpenOnceRead(QStringLiteral("Annuleren"), 500, [this] { WriteRace(600); }));
        ExpectResumedAtTheLastLine(600);
    }

    // "OK" after all: the race read meanwhile is gone from the window.
    void okAfterTheRaceWasReadShowsAnEmptyList() {
        WriteRace(500);
        QVERIFY(OpenOnceRead(QStringLiteral("OK"), 500));
        QCOMPARE(run->ListCount(), 0);
        QCOMPARE(run->CurrentRow(), -1);
        QCOMPARE(run->Counter(), QString());
        QVERIFY(run->Start()->isVisible());
        QCOMPARE(run->FinishFile(), "");
    }

    // Qt fills a tall area, such as the scroll bar's groove, in parallel
    // parts: on its one helper thread the window is drawn all the same, and
    // the drawing does not wait on itself.
    void aWindowDrawnOnOneThreadLooksTheSame() {
        Resume(500);
        QTRY_VERIFY(InView(499));
        QThreadPool* pool = QThreadPool::globalInstance();
        const int threads = pool->maxThreadCount();
        const QImage inParallel = run->window->grab().toImage();
        DrawOnOneThread();
        const QImage onOneThread = run->window->grab().toImage();
        const int threadsAfter = pool->maxThreadCount();
        pool->setMaxThreadCount(threads);
        QCOMPARE(threadsAfter, 1);
        QCOMPARE(onOneThread, inParallel);
    }

    // What the operator sees after each action: the selected line in view,
    // and the list left where it was when the selection did not move away.
    void theSelectedLineStaysInView() {
        Resume(300);
        QTRY_VERIFY(InView(299));
        QScrollBar* scroll = run->List()->verticalScrollBar();
        QCOMPARE(scroll->value(), scroll->maximum());

        Click(10);
        const int top = scroll->value();
        QTest::keyClicks(run->Bib(), QStringLiteral("5"));
        SendKey(Qt::Key_Control);
        QCOMPARE(run->CurrentRow(), 11);
        QVERIFY(InView(11));
        QCOMPARE(scroll->value(), top);

        run->boxes->Answer(QStringLiteral("Ja"));
        QTest::keyClick(run->Bib(), Qt::Key_Delete);
        QCOMPARE(run->CurrentRow(), 11);
        QVERIFY(InView(11));

        run->boxes->Answer(QStringLiteral("Ja"));
        QTest::keyClick(run->Bib(), Qt::Key_Insert);
        QCOMPARE(run->CurrentRow(), 299);
        QVERIFY(InView(299));

        QTest::keyClick(run->Bib(), Qt::Key_Return);
        QCOMPARE(run->CurrentRow(), 300);
        QVERIFY(InView(300));
        QCOMPARE(scroll->value(), scroll->maximum());
        QCOMPARE(run->window->focusWidget(), run->Bib());  // the window's own, after the boxes
        QCOMPARE(run->FinishFile(), run->ListAsFile());
    }

    // A line of any length (a damaged or hand-edited finish file) is drawn
    // like any other; a long one cut, as its first characters and a mark that
    // it goes on. In the list and the file it stays whole. A row as wide as a
    // megabyte of text is millions of pixels wide: more than the style of the
    // window system can draw.
    void aLongLineIsDrawnCut_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("length");
        const int longest = int(FinishLineDelegate::kLongestDrawn);
        // The last line is the one the list takes the size of its rows from.
        QTest::newRow("the last line, a megabyte") << 2 << 1'000'000;
        QTest::newRow("a middle line, a megabyte") << 1 << 1'000'000;
        QTest::newRow("the last line, one too long") << 2 << longest + 1;
        QTest::newRow("the last line, the longest drawn whole") << 2 << longest;
    }

    void aLongLineIsDrawnCut() {
        QFETCH(int, row);
        QFETCH(int, length);
        std::vector<std::string> lines = {"001  0:12:07  245", "002  0:12:31", "003  0:13:30  8"};
        lines[row] = (lines[row] + "  ").substr(0, 14);
        lines[row] += std::string(length - lines[row].size(), '7');
        std::string file;
        for (const std::string& line : lines) file += line + "\r\n";
        run->dir.Write("start.txt", "10:00:00\r\n");
        run->dir.Write("finish.txt", file);
        run->Open(QStringLiteral("Annuleren"));
        auto* style = new DrawnLines;
        style->setParent(run->List());
        run->List()->setStyle(style);
        run->List()->viewport()->update();
        QTRY_VERIFY(style->texts.size() >= 3);

        QCOMPARE(run->ListAsFile(), file);
        const QString whole = QString::fromStdString(lines[row]);
        const qsizetype longest = FinishLineDelegate::kLongestDrawn;
        const QString drawn = length > longest ? whole.left(longest) + QChar(0x2026) : whole;
        QCOMPARE(style->texts.at(row), drawn);
        for (int other = 0; other < 3; ++other) {
            if (other != row) QCOMPARE(style->texts.at(other), QString::fromStdString(lines[other]));
        }
        // As wide as the text drawn, no wider.
        const int width = run->LineRect(row).width();
        QVERIFY2(width < run->List()->fontMetrics().horizontalAdvance(drawn) + 100, qPrintable(QString::number(width)));

        // The race goes on.
        QTest::keyClick(run->Bib(), Qt::Key_Return);
        QCOMPARE(run->ListCount(), 4);
        QCOMPARE(run->FinishFile(), run->ListAsFile());
    }

    // A finish file whose last line has no line end (a hand edit, or a
    // power cut inside the bib): that line is drawn in the warning colour
    // until a bib is put on it, whatever else happens meanwhile. A torn
    // last line is no line of the list at all.
    void aLastLineWithoutItsLineEndIsShownInTheWarningColourUntilCorrected() {
        using Shown = std::vector<bool>;
        const auto warned = [this] {
            Shown shown;
            for (int row = 0; row < run->ListCount(); ++row) shown.push_back(run->ShowsWarning(row));
            return shown;
        };
        run->dir.Write("start.txt", "10:00:00\r\n");
        run->dir.Write("finish.txt",
                       "001  0:12:07  245\r\n002  0:12:31\r\n003  0:13:30  8\r\n" + std::string(14, '\0'));
        run->Open(QStringLiteral("Annuleren"));
        QCOMPARE(run->ListCount(), 3);
        QCOMPARE(run->Counter(), QStringLiteral("3"));
        QCOMPARE(warned(), (Shown{false, false, false}));

        run.reset();
        run = std::make_unique<WindowRun>();
        run->dir.Write("start.txt", "10:00:00\r\n");
        run->dir.Write("finish.txt", "001  0:12:07  245\r\n002  0:12:31\r\n003  0:13:30  8");
        run->Open(QStringLiteral("Annuleren"));
        QCOMPARE(run->ListCount(), 3);
        QTRY_VERIFY(InView(2));
        QCOMPARE(warned(), (Shown{false, false, true}));

        run->clock.Set(10, 15, 0);
        QTest::keyClick(run->Bib(), Qt::Key_Return);
        QCOMPARE(run->FinishFile(), run->ListAsFile());
        QCOMPARE(warned(), (Shown{false, false, true, false}));

        Click(2);
        QTest::keyClicks(run->Bib(), QStringLiteral("85"));
        SendKey(Qt::Key_Control);
        QCOMPARE(run->ListLines().at(2), QStringLiteral("003  0:13:30  85"));
        QCOMPARE(warned(), (Shown{false, false, false, false}));
        QCOMPARE(run->FinishFile(), run->ListAsFile());
    }

    // The list shows a change only once the finish file holds it: at each
    // change the view hears of, the file is already as it ends.
    void theListShowsOnlyWhatIsOnDisk_data() {
        QTest::addColumn<int>("row");  // the line selected first; -1: none
        QTest::addColumn<QString>("bib");
        QTest::addColumn<int>("key");
        QTest::newRow("a finish") << -1 << QString() << int(Qt::Key_Return);
        QTest::newRow("a finish with a bib") << -1 << QStringLiteral("12") << int(Qt::Key_Return);
        QTest::newRow("a bib on the top line") << 0 << QStringLiteral("8") << int(Qt::Key_Control);
        QTest::newRow("the top line deleted") << 0 << QString() << int(Qt::Key_Delete);
        QTest::newRow("a line inserted above the top line") << 0 << QString() << int(Qt::Key_Insert);
    }

    void theListShowsOnlyWhatIsOnDisk() {
        QFETCH(int, row);
        QFETCH(QString, bib);
        QFETCH(int, key);
        Resume(50);
        if (row >= 0) Click(row);
        QAbstractItemModel* model = run->List()->model();
        std::vector<std::string> seen;
        const auto look = [&] { seen.push_back(run->FinishFile()); };
        connect(model, &QAbstractItemModel::rowsInserted, this, look);
        connect(model, &QAbstractItemModel::rowsRemoved, this, look);
        connect(model, &QAbstractItemModel::dataChanged, this, look);
        connect(run->List()->selectionModel(), &QItemSelectionModel::currentChanged, this, look);
        const std::string before = run->FinishFile();

        if (key == Qt::Key_Delete || key == Qt::Key_Insert) run->boxes->Answer(QStringLiteral("Ja"));
        QTest::keyClicks(run->Bib(), bib);
        SendKey(Qt::Key(key));

        QVERIFY(run->FinishFile() != before);
        QCOMPARE(run->FinishFile(), run->ListAsFile());
        QVERIFY(!seen.empty());
        for (const std::string& file : seen) QCOMPARE(file, run->FinishFile());
    }
};

}  // namespace tavrel::testing

QTEST_MAIN(tavrel::testing::FinishListViewTest)
#include "finish_list_view_test.moc"
