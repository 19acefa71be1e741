#include <QFontDatabase>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTimer>
#include <QWindow>

#include "race/finish_line.h"

#include "window/fonts.h"
#include "window_fixture.h"

namespace tavrel::testing {

class MainWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<WindowRun> run;

private slots:
    void initTestCase() { InstallFontSubstitutes(); }
    void init() { run = std::make_unique<WindowRun>(); }
    void cleanup() {
        run.reset();
        QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    void geometry_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("rect");
        const struct {
            const char* name;
            QRect rect;
        } controls[] = {
            {"lblClock", {8, 8, 148, 49}},      {"lblChrono", {160, 8, 164, 49}},  {"cmdStart", {192, 8, 121, 49}},
            {"Label1", {320, 8, 117, 41}},      {"txtBorstnr", {96, 64, 121, 41}}, {"Label4", {240, 64, 195, 33}},
            {"lstFinish", {48, 112, 217, 484}}, {"Label2", {272, 112, 163, 41}},   {"Label6", {272, 152, 163, 57}},
            {"Label3", {272, 216, 163, 65}},    {"Label7", {272, 288, 163, 57}},   {"Label8", {272, 368, 163, 41}},
            {"Label9", {272, 416, 163, 73}},    {"Label5", {272, 520, 161, 113}},  {"txtTeller", {160, 600, 105, 33}},
        };
        for (const auto& control : controls) {
            QTest::newRow(control.name) << QString::fromLatin1(control.name) << control.rect;
        }
    }

    void geometry() {
        QFETCH(QString, name);
        QFETCH(QRect, rect);
        run->Open(QStringLiteral("OK"));
        QCOMPARE(run->window->size(), QSize(444, 662));
        QWidget* control = run->window->findChild<QWidget*>(name);
        QVERIFY(control != nullptr);
        QCOMPARE(control->geometry(), rect);
    }

    void autoSizedLabelsKeepTheirPlace() {
        run->Open(QStringLiteral("OK"));
        QCOMPARE(run->Find<QLabel>("Label0")->pos(), QPoint(0, 608));
        QCOMPARE(run->Find<QLabel>("lblAuteur")->pos(), QPoint(142, 640));
        QVERIFY(!run->Find<QLabel>("lblAuteur")->text().isEmpty());
#ifdef TAVREL_DEFAULT_CONTACT
        QCOMPARE(run->Find<QLabel>("lblAuteur")->text(), QStringLiteral(TAVREL_DEFAULT_CONTACT));
#endif
    }

    // The design sets each text in a box of fixed size: wrapped, it must fit.
    void everyTextFitsItsLabel() {
        if (QFontDatabase::families().isEmpty()) {
            // Qt's offscreen platform has no fonts on Windows; the Windows build measures this on
            // its own platform instead.
            QSKIP("no fonts to measure on this platform");
        }
        run->Open(QStringLiteral("OK"));
        for (QLabel* label : run->window->findChildren<QLabel*>()) {
            if (label->text().isEmpty()) continue;
            const QFontMetrics metrics(label->font());
            const QRect needed = metrics.boundingRect(QRect(0, 0, label->width(), 10000),
                                                      int(label->alignment()) | Qt::TextWordWrap, label->text());
            QVERIFY2(needed.height() <= label->height() && needed.width() <= label->width(),
                     qPrintable(label->objectName() + QStringLiteral(" needs %1x%2, has %3x%4")
                                                          .arg(needed.width())
                                                          .arg(needed.height())
                                                          .arg(label->width())
                                                          .arg(label->height())));
        }
    }

    void startupQuestion() {
        run->Open(QStringLiteral("OK"));
        QCOMPARE(run->boxes->titles, QStringList{QStringLiteral("Opgelet")});
        QCOMPARE(run->boxes->buttons, QStringList{QStringLiteral("OK|Annuleren")});
        const QString question = QStringLiteral(
            "moet de start van de wedstrijd nog gegeven worden,\n"
            "   of is dit een heropstart nadat de start reeds eerder was gegeven...\n\n"
            "klik <OK> voor start    <Annuleren> voor verdergaan met eerdere start ?");
        // Below it, where the race files are, the folder on a line of its own.
        const QString folder =
            QStringLiteral("\n\nDe wedstrijdbestanden staan in:\n") + QString::fromStdString(run->dir.Path());
        QCOMPARE(run->boxes->texts, QStringList{question + folder});
        QCOMPARE(run->window->windowTitle(), QStringLiteral("Tavrel voor verwerking van uitslagen"));
    }

    void escapeAtTheStartupQuestionContinues() {
        run->dir.Write("start.txt", "9:00:00\r\n");
        run->dir.Write("finish.txt", "001  0:10:00\r\n");
        run->boxes = std::make_unique<BoxAnswerer>();
        run->boxes->Escape();
        run->Create().PrepareRace();
        QVERIFY(run->recorder->RaceRunning());
        QCOMPARE(run->FinishFile(), std::string("001  0:10:00\r\n"));
    }

    void awaitingStartAfterAFirstStart() {
        MainWindow& window = run->Open(QStringLiteral("OK"));
        QVERIFY(run->Start()->isVisible());
        QVERIFY(run->Start()->isEnabled());
        QCOMPARE(QApplication::focusWidget(), run->Start());
        QVERIFY(run->Bib()->isHidden());
        QCOMPARE(run->Bib()->text(), QString());
        QCOMPARE(run->Counter(), QString());
        QCOMPARE(run->Find<QLabel>("lblChrono")->text(), QString());
        QVERIFY(run->Find<QLabel>("Label1")->isVisible());
        for (const char* name : {"Label2", "Label3", "Label4", "Label5", "Label6", "Label7", "Label8", "Label9"}) {
            QVERIFY2(run->Find<QLabel>(name)->isHidden(), name);
        }
        for (const char* name : {"Label0", "lblAuteur", "lblClock", "lblChrono"}) {
            QVERIFY2(run->Find<QLabel>(name)->isVisible(), name);
        }
        auto* timer = window.findChild<QTimer*>(QStringLiteral("cmdKlok"));
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 1000);
    }

    void enterPressesStartWhereverTheFocusIs_data() {
        QTest::addColumn<QString>("focus");
        QTest::newRow("on START") << QStringLiteral("cmdStart");
        QTest::newRow("on the list") << QStringLiteral("lstFinish");
        QTest::newRow("on the counter") << QStringLiteral("txtTeller");
    }

    void enterPressesStartWhereverTheFocusIs() {
        QFETCH(QString, focus);
        MainWindow& window = run->Open(QStringLiteral("OK"));
        QWidget* focused = window.findChild<QWidget*>(focus);
        focused->setFocus();
        QSignalSpy clicks(run->Start(), &QPushButton::clicked);
        run->clock.Set(9, 30, 0);
        QTest::keyClick(focused, Qt::Key_Return);

        QCOMPARE(clicks.count(), 1);
        QCOMPARE(run->dir.Read("start.txt"), std::optional<std::string>("9:30:00\r\n"));
        QCOMPARE(run->Find<QLabel>("lblChrono")->text(), QStringLiteral("0:00:00"));
        QVERIFY(run->Start()->isHidden());
        QVERIFY(run->Bib()->isVisible());
        QCOMPARE(QApplication::focusWidget(), run->Bib());
        QVERIFY(run->Find<QLabel>("Label1")->isHidden());
        for (const char* name : {"Label2", "Label3", "Label4", "Label5", "Label6", "Label7", "Label8", "Label9"}) {
            QVERIFY2(run->Find<QLabel>(name)->isVisible(), name);
        }
        // Enter now belongs to the bib-number field: it records a finish.
        QTest::keyClick(run->Bib(), Qt::Key_Return);
        QCOMPARE(clicks.count(), 1);
        QCOMPARE(run->ListLines(), QStringList{QStringLiteral("001  0:00:00")});
    }

    void startHandledLateKeepsThePressTime_data() {
        QTest::addColumn<QString>("focus");
        QTest::newRow("Enter on START") << QStringLiteral("cmdStart");
        QTest::newRow("Enter elsewhere") << QStringLiteral("lstFinish");
    }

    // The start signal's press, handled late, gives the start its moment.
    void startHandledLateKeepsThePressTime() {
        QFETCH(QString, focus);
        MainWindow& window = run->Open(QStringLiteral("OK"));
        QWidget* focused = window.findChild<QWidget*>(focus);
        focused->setFocus();
        // A key handled at once (the window system's clock: 5 s) shows how
        // the two clocks lie; START is pressed 2.6 s later and handled 5.2 s later.
        run->clock.Set(9, 59, 58);
        WindowRun::StampedKey(focused, Qt::Key_Shift, QString(), 5'000);
        run->clock.Set(10, 0, 3, 200'000'000);
        WindowRun::StampedKey(focused, Qt::Key_Return, QStringLiteral("\r"), 7'600);

        QCOMPARE(run->dir.Read("start.txt"), std::optional<std::string>("10:00:00\r\n"));
        QCOMPARE(run->Find<QLabel>("lblChrono")->text(), QStringLiteral("0:00:03"));
        QVERIFY(run->Start()->isHidden());
    }

    void aClickOnStartTakesTheMomentOfTheButtonsPress() {
        run->Open(QStringLiteral("OK"));
        run->clock.Set(9, 59, 58);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        press.setTimestamp(5'000);
        QApplication::sendEvent(run->Start(), &press);
        run->clock.Set(9, 59, 59, 900'000'000);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        release.setTimestamp(6'900);
        QApplication::sendEvent(run->Start(), &release);
        QCOMPARE(run->dir.Read("start.txt"), std::optional<std::string>("9:59:58\r\n"));
    }

    void resumeLoadsTheListWithoutMovingTheFocus() {
        run->dir.Write("start.txt", "10:00:00\r\n");
        run->dir.Write("finish.txt", "001  0:10:00  245\r\n002  0:11:40\r\n003  0:13:20  17\r\n");
        run->clock.Set(10, 20, 5);
        run->Open(QStringLiteral("Annuleren"));

        QCOMPARE(run->ListLines(), (QStringList{QStringLiteral("001  0:10:00  245"), QStringLiteral("002  0:11:40"),
                                                QStringLiteral("003  0:13:20  17")}));
        QCOMPARE(run->CurrentRow(), 2);
        QVERIFY(run->List()->selectionModel()->isRowSelected(2));
        QCOMPARE(run->Counter(), QStringLiteral("3"));
        QCOMPARE(run->Find<QLabel>("lblChrono")->text(), QStringLiteral("0:20:05"));
        QVERIFY(run->Start()->isHidden());
        QVERIFY(!run->Start()->isEnabled());
        QCOMPARE(QApplication::focusWidget(), run->Bib());  // the first focus, by the tab order

        // While the race runs the list cannot keep the focus; a click on a
        // line selects it and leaves the focus in the bib-number field.
        run->List()->setFocus();
        QCOMPARE(QApplication::focusWidget(), run->Bib());
        const QRect line = run->LineRect(0);
        QTest::mouseClick(run->List()->viewport(), Qt::LeftButton, {}, line.center());
        QCOMPARE(run->CurrentRow(), 0);
        QCOMPARE(QApplication::focusWidget(), run->Bib());

        // A click on the line already selected does it as well.
        run->List()->setFocus();
        QTest::mouseClick(run->List()->viewport(), Qt::LeftButton, {}, line.center());
        QCOMPARE(QApplication::focusWidget(), run->Bib());

        // And so does a double click.
        run->List()->setFocus();
        QTest::mouseDClick(run->List()->viewport(), Qt::LeftButton, {}, line.center());
        QCOMPARE(run->CurrentRow(), 0);
        QCOMPARE(QApplication::focusWidget(), run->Bib());
    }

    // Whatever the operator clicks or tabs to during the race, the next
    // digits and Enter record a finish with that bib. Keys and clicks go
    // through the window, as the platform delivers them.
    void theNextDigitsAndEnterAlwaysRecord_data() {
        QTest::addColumn<int>("lines");         // in the resumed race, the last selected
        QTest::addColumn<QString>("target");    // a control, or a key
        QTest::addColumn<QPoint>("at");         // where in the control; (-1, -1): its centre
        QTest::addColumn<bool>("selectsLine");  // or leaves the last line selected
        const QPoint centre(-1, -1);
        const QPoint emptyPartOfTheList(100, 440);
        const QPoint firstLine(100, 10);
        const struct {
            const char* name;
            int lines;
            const char* target;
            QPoint at;
            bool selectsLine;
        } rows[] = {
            {"the empty part of the list", 3, "lstFinish", emptyPartOfTheList, false},
            {"a line", 3, "lstFinish", firstLine, true},
            {"a line of a long list", 150, "lstFinish", firstLine, true},
            {"the counter", 3, "txtTeller", centre, false},
            {"the bib-number field", 3, "txtBorstnr", centre, false},
            {"the clock", 3, "lblClock", centre, false},
            {"the race clock", 3, "lblChrono", centre, false},
            {"an instruction", 3, "Label6", centre, false},
            {"the counter's label", 3, "Label0", centre, false},
            {"the contact", 3, "lblAuteur", centre, false},
            {"the window's background", 3, "frmTavrel", QPoint(20, 300), false},
            {"Tab", 3, "Tab", centre, false},
            {"Shift+Tab", 3, "Backtab", centre, false},
            // Its type-ahead search took the 1 for line 100.
            {"Tab into a long list", 150, "Tab", centre, false},
        };
        for (const auto& row : rows) {
            QTest::newRow(row.name) << row.lines << QString::fromLatin1(row.target) << row.at << row.selectsLine;
        }
    }

    void theNextDigitsAndEnterAlwaysRecord() {
        QFETCH(int, lines);
        QFETCH(QString, target);
        QFETCH(QPoint, at);
        QFETCH(bool, selectsLine);
        std::string file;
        for (int n = 1; n <= lines; ++n) file += ComposeFinishLine(n, n) + "\r\n";
        run->dir.Write("start.txt", "10:00:00\r\n");
        run->dir.Write("finish.txt", file);
        run->clock.Set(10, 20, 5);
        MainWindow& window = run->Open(QStringLiteral("Annuleren"));
        QWindow* platformWindow = window.windowHandle();
        int selected = lines - 1;

        if (target == QStringLiteral("Tab")) {
            QTest::keyClick(platformWindow, Qt::Key_Tab);
        } else if (target == QStringLiteral("Backtab")) {
            QTest::keyClick(platformWindow, Qt::Key_Backtab, Qt::ShiftModifier);
        } else {
            QWidget* control = target == window.objectName() ? &window : window.findChild<QWidget*>(target);
            QVERIFY(control != nullptr);
            QWidget* surface = control == run->List() ? run->List()->viewport() : control;
            const QPoint point = at == QPoint(-1, -1) ? surface->rect().center() : at;
            QVERIFY(surface->rect().contains(point));
            if (selectsLine) selected = run->List()->indexAt(point).row();
            QTest::mouseClick(platformWindow, Qt::LeftButton, {}, surface->mapTo(&window, point));
        }
        // A bib with Ctrl goes on the line the list shows selected.
        QCOMPARE(run->CurrentRow(), selected);
        QVERIFY(run->List()->selectionModel()->isRowSelected(selected));
        QCOMPARE(run->recorder->List().Selection(), selected);
        QCOMPARE(QApplication::focusWidget(), run->Bib());

        for (const char digit : {'1', '2', '3'}) QTest::keyClick(platformWindow, digit);
        QTest::keyClick(platformWindow, Qt::Key_Return);

        QCOMPARE(run->ListCount(), lines + 1);
        QCOMPARE(run->ListLines().last(), QString::fromStdString(Pad3(lines + 1) + "  0:20:05  123"));
        QCOMPARE(QApplication::focusWidget(), run->Bib());
        QCOMPARE(run->FinishFile(), run->ListAsFile());
    }

    void resumeOfAnEmptyListShowsCounterZero() {
        run->dir.Write("start.txt", "10:00:00\r\n");
        run->dir.Write("finish.txt", "");
        run->Open(QStringLiteral("Annuleren"));
        QCOMPARE(run->Counter(), QStringLiteral("0"));
        QCOMPARE(run->ListCount(), 0);
    }

    void clockClickShowsTheTimeAtOnce() {
        run->Open(QStringLiteral("OK"));
        auto* clock = run->Find<QLabel>("lblClock");
        run->clock.Set(8, 7, 6);
        QTest::mouseClick(clock, Qt::LeftButton);
        QCOMPARE(clock->text(), QStringLiteral("8:07:06"));
        QCOMPARE(QApplication::focusWidget(), run->Start());  // the bib field is hidden before the start

        run->Start()->click();
        run->List()->setFocus();
        run->clock.Set(8, 7, 9);
        QTest::mouseClick(clock, Qt::LeftButton);
        QCOMPARE(clock->text(), QStringLiteral("8:07:09"));
        QCOMPARE(QApplication::focusWidget(), run->Bib());
    }

    void aFailedWriteShowsTheErrorAndEndsWithStatusOne() {
        run->Open(QStringLiteral("OK"));
        run->fs.FailOn(FaultyFileSystem::Op::Rename, 1, std::errc::no_space_on_device);
        run->boxes->Answer(QStringLiteral("OK"));
        run->Start()->click();

        QCOMPARE(run->exitStatus, 1);
        QCOMPARE(run->boxes->titles.last(), QStringLiteral("Tavrel"));
        QVERIFY2(run->boxes->texts.last().contains(QString::fromStdString(run->dir.PathOf("start.txt"))),
                 qPrintable(run->boxes->texts.last()));
        QVERIFY(run->boxes->texts.last().contains(QStringLiteral("is mislukt: de schijf is vol")));
        QCOMPARE(run->dir.Read("start.txt"), std::optional<std::string>(""));

        // Nothing runs after the error, not even the clock.
        QVERIFY(!run->window->findChild<QTimer*>(QStringLiteral("cmdKlok"))->isActive());
    }

    void aBadStartFileEndsThePreparation() {
        run->dir.Write("start.txt", "garbage\r\n");
        run->boxes = std::make_unique<BoxAnswerer>();
        run->boxes->Answer(QStringLiteral("Annuleren"));
        run->boxes->Answer(QStringLiteral("OK"));
        run->Create().PrepareRace();
        QCOMPARE(run->exitStatus, 1);
        QCOMPARE(run->boxes->titles, (QStringList{QStringLiteral("Opgelet"), QStringLiteral("Tavrel")}));
        QVERIFY(run->boxes->texts.last().contains(QStringLiteral("\"garbage\"")));
    }
};

}  // namespace tavrel::testing

QTEST_MAIN(tavrel::testing::MainWindowTest)
#include "main_window_test.moc"
