#include <QFontMetrics>
#include <QSignalSpy>
#include <QTimer>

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
        QCOMPARE(run->boxes->texts, QStringList{question});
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

    void resumeLoadsTheListWithoutMovingTheFocus() {
        run->dir.Write("start.txt", "10:00:00\r\n");
        run->dir.Write("finish.txt", "001  0:10:00  245\r\n002  0:11:40\r\n003  0:13:20  17\r\n");
        run->clock.Set(10, 20, 5);
        run->Open(QStringLiteral("Annuleren"));

        QCOMPARE(run->ListLines(), (QStringList{QStringLiteral("001  0:10:00  245"), QStringLiteral("002  0:11:40"),
                                                QStringLiteral("003  0:13:20  17")}));
        QCOMPARE(run->List()->currentRow(), 2);
        QVERIFY(run->List()->item(2)->isSelected());
        QCOMPARE(run->Counter(), QStringLiteral("3"));
        QCOMPARE(run->Find<QLabel>("lblChrono")->text(), QStringLiteral("0:20:05"));
        QVERIFY(run->Start()->isHidden());
        QVERIFY(!run->Start()->isEnabled());
        QCOMPARE(QApplication::focusWidget(), run->Bib());  // the first focus, by the tab order

        // The next click on a line hands the focus to the bib-number field.
        run->List()->setFocus();
        QCOMPARE(QApplication::focusWidget(), run->List());
        const QRect line = run->List()->visualItemRect(run->List()->item(0));
        QTest::mouseClick(run->List()->viewport(), Qt::LeftButton, {}, line.center());
        QCOMPARE(run->List()->currentRow(), 0);
        QCOMPARE(QApplication::focusWidget(), run->Bib());

        // A click on the line already selected does it as well.
        run->List()->setFocus();
        QTest::mouseClick(run->List()->viewport(), Qt::LeftButton, {}, line.center());
        QCOMPARE(QApplication::focusWidget(), run->Bib());
    }

    void resumeOfAnEmptyListShowsCounterZero() {
        run->dir.Write("start.txt", "10:00:00\r\n");
        run->dir.Write("finish.txt", "");
        run->Open(QStringLiteral("Annuleren"));
        QCOMPARE(run->Counter(), QStringLiteral("0"));
        QCOMPARE(run->List()->count(), 0);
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
        QVERIFY(run->boxes->texts.last().contains(
            QString::fromStdString(std::make_error_code(std::errc::no_space_on_device).message())));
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
