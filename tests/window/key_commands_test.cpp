#include <QClipboard>
#include <QMimeData>

#include "window/key_commands.h"
#include "window_fixture.h"

namespace tavrel::testing {

using Lines = QStringList;

class KeyCommandsTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<WindowRun> run;

    // One key-down (and its release) exactly as the keyboard sends it. Unlike
    // QTest::keyClick, no separate key-downs are sent for the modifiers.
    void SendKey(Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text = QString(), bool autoRepeat = false,
                 bool release = true) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text, autoRepeat);
        QApplication::sendEvent(run->Bib(), &press);
        if (!release) return;
        QKeyEvent up(QEvent::KeyRelease, key, modifiers, text, autoRepeat);
        QApplication::sendEvent(run->Bib(), &up);
    }

    void ReleaseKey(Qt::Key key) {
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(run->Bib(), &up);
    }

    // Types the text into the bib-number field, key by key.
    void Type(const char* text) {
        for (const char* c = text; *c != '\0'; ++c) QTest::keyClick(run->Bib(), *c);
    }

    // A running race with five finishes, the second and fourth with a bib.
    void FiveFinishes() {
        run->OpenRunning();
        const struct {
            int seconds;
            const char* bib;
        } finishes[] = {{727, ""}, {751, "245"}, {760, ""}, {800, "17"}, {845, ""}};
        for (const auto& finish : finishes) {
            run->clock.now.timeOfDay = 10 * 3600 + finish.seconds;
            Type(finish.bib);
            QTest::keyClick(run->Bib(), Qt::Key_Return);
        }
    }

    const Lines five{QStringLiteral("001  0:12:07"), QStringLiteral("002  0:12:31  245"),
                     QStringLiteral("003  0:12:40"), QStringLiteral("004  0:13:20  17"),
                     QStringLiteral("005  0:14:05")};

private slots:
    void init() { run = std::make_unique<WindowRun>(); }
    void cleanup() {
        run.reset();
        QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    void dispatch_data() {
        QTest::addColumn<int>("qtKey");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("autoRepeat");
        QTest::addColumn<int>("command");
        const int ctrl = Qt::ControlModifier;
        const int shift = Qt::ShiftModifier;
        const int alt = Qt::AltModifier;
        const struct {
            const char* name;
            int key, modifiers;
            bool repeat;
            KeyCommand command;
        } cases[] = {
            {"Delete", Qt::Key_Delete, 0, false, KeyCommand::DeleteLine},
            {"Ctrl+Delete deletes", Qt::Key_Delete, ctrl, false, KeyCommand::DeleteLine},
            {"Insert", Qt::Key_Insert, 0, false, KeyCommand::InsertPlaceholder},
            {"Up", Qt::Key_Up, 0, false, KeyCommand::SelectPrevious},
            {"Ctrl+Up moves up", Qt::Key_Up, ctrl, false, KeyCommand::SelectPrevious},
            {"Down", Qt::Key_Down, 0, false, KeyCommand::SelectNext},
            {"Shift+Down", Qt::Key_Down, shift, false, KeyCommand::SelectNext},
            {"Ctrl alone attaches", Qt::Key_Control, 0, false, KeyCommand::AttachBib},
            {"Ctrl alone, modifier reported", Qt::Key_Control, ctrl, false, KeyCommand::AttachBib},
            {"Ctrl+digit runs nothing", Qt::Key_7, ctrl, false, KeyCommand::None},
            {"Ctrl+Enter runs nothing", Qt::Key_Return, ctrl, false, KeyCommand::None},
            {"Ctrl with Shift held runs nothing", Qt::Key_Control, shift, false, KeyCommand::None},
            {"Shift with Ctrl held runs nothing", Qt::Key_Shift, ctrl, false, KeyCommand::None},
            {"Ctrl with Alt held runs nothing", Qt::Key_Control, alt, false, KeyCommand::None},
            {"Enter records", Qt::Key_Return, 0, false, KeyCommand::RecordFinish},
            {"keypad Enter records", Qt::Key_Enter, int(Qt::KeypadModifier), false, KeyCommand::RecordFinish},
            {"Shift+Enter records", Qt::Key_Return, shift, false, KeyCommand::RecordFinish},
            {"a digit runs nothing", Qt::Key_5, 0, false, KeyCommand::None},
            {"a held Ctrl runs nothing", Qt::Key_Control, ctrl, true, KeyCommand::None},
            {"a held Delete runs nothing", Qt::Key_Delete, 0, true, KeyCommand::None},
            {"a held Insert runs nothing", Qt::Key_Insert, 0, true, KeyCommand::None},
            {"a held Up repeats", Qt::Key_Up, 0, true, KeyCommand::SelectPrevious},
            {"a held Down repeats", Qt::Key_Down, 0, true, KeyCommand::SelectNext},
        };
        for (const auto& c : cases) {
            QTest::newRow(c.name) << c.key << c.modifiers << c.repeat << int(c.command);
        }
    }

    void dispatch() {
        QFETCH(int, qtKey);
        QFETCH(int, modifiers);
        QFETCH(bool, autoRepeat);
        QFETCH(int, command);
        QCOMPARE(int(CommandFor(qtKey, Qt::KeyboardModifiers(modifiers), autoRepeat)), command);
    }

    void filter() {
        for (char16_t c = 0; c < 256; ++c) {
            const bool passes = (c >= u'0' && c <= u'9') || c == u'\b';
            QVERIFY2(FilterBibChar(c) == passes, qPrintable(QString::number(int(c))));
        }
        QVERIFY(!FilterBibChar(u'\u0663'));  // a digit of another script
    }

    void theTypicalFinish() {
        run->OpenRunning();
        for (int n = 1; n <= 16; ++n) QTest::keyClick(run->Bib(), Qt::Key_Return);
        run->clock.Set(10, 23, 41);
        QTest::keyClicks(run->Bib(), QStringLiteral("245"));
        QCOMPARE(run->Bib()->text(), QStringLiteral("245"));
        QTest::keyClick(run->Bib(), Qt::Key_Return);

        QCOMPARE(run->ListLines().last(), QStringLiteral("017  0:23:41  245"));
        QCOMPARE(run->List()->currentRow(), 16);
        QCOMPARE(run->Counter(), QStringLiteral("17"));
        QCOMPARE(run->Bib()->text(), QString());
        QCOMPARE(QApplication::focusWidget(), run->Bib());
        QCOMPARE(run->FinishFile(), run->ListAsFile());
    }

    void enterWithAnEmptyFieldRecordsWithoutBib() {
        run->OpenRunning();
        run->clock.Set(10, 12, 40);
        QTest::keyClick(run->Bib(), Qt::Key_Return);
        QCOMPARE(run->ListLines(), Lines{QStringLiteral("001  0:12:40")});
        QCOMPARE(run->FinishFile(), std::string("001  0:12:40\r\n"));
    }

    void onlyDigitsAndBackspaceEnterTheField() {
        run->OpenRunning();
        QTest::keyClicks(run->Bib(), QStringLiteral("1a 2.&(-3"));
        QCOMPARE(run->Bib()->text(), QStringLiteral("123"));
        QTest::keyClick(run->Bib(), Qt::Key_Backspace);
        QCOMPARE(run->Bib()->text(), QStringLiteral("12"));
        QTest::keyClick(run->Bib(), Qt::Key_Left);
        QTest::keyClick(run->Bib(), Qt::Key_Delete);  // the field's own Delete still works
        QCOMPARE(run->Bib()->text(), QStringLiteral("1"));
        QVERIFY(run->ListLines().isEmpty());
    }

    void pastedTextThatIsNotADigitIsRefused() {
        run->OpenRunning();
        QApplication::clipboard()->setText(QStringLiteral("12a"));
        run->Bib()->paste();
        QCOMPARE(run->Bib()->text(), QString());
        QApplication::clipboard()->setText(QStringLiteral("12"));
        run->Bib()->paste();
        QCOMPARE(run->Bib()->text(), QStringLiteral("12"));
        run->Bib()->insert(QStringLiteral("x"));
        QCOMPARE(run->Bib()->text(), QStringLiteral("12"));
    }

    void enterWithAnEarlierLineSelectedLeavesThatLineAlone() {
        FiveFinishes();
        QTest::keyClick(run->Bib(), Qt::Key_Up);
        QTest::keyClick(run->Bib(), Qt::Key_Up);
        QCOMPARE(run->List()->currentRow(), 2);
        run->clock.Set(10, 15, 0);
        Type("88");
        QTest::keyClick(run->Bib(), Qt::Key_Return);
        Lines expected = five;
        expected << QStringLiteral("006  0:15:00  88");
        QCOMPARE(run->ListLines(), expected);
        QCOMPARE(run->FinishFile(), run->ListAsFile());
    }

    void upThenCtrlPutsTheBibOnTheEarlierLine() {
        FiveFinishes();
        QTest::keyClick(run->Bib(), Qt::Key_Up);
        QTest::keyClick(run->Bib(), Qt::Key_Up);
        Type("33");
        SendKey(Qt::Key_Control, Qt::ControlModifier);
        Lines expected = five;
        expected[2] = QStringLiteral("003  0:12:40  33");
        QCOMPARE(run->ListLines(), expected);
        QCOMPARE(run->List()->currentRow(), 3);
        QCOMPARE(run->Bib()->text(), QString());

        // Ctrl with an empty field takes the next line's bib off.
        SendKey(Qt::Key_Control, Qt::ControlModifier);
        expected[3] = QStringLiteral("004  0:13:20  ");
        QCOMPARE(run->ListLines(), expected);
        QCOMPARE(run->FinishFile(), run->ListAsFile());
        QCOMPARE(QApplication::focusWidget(), run->Bib());
    }

    // The key-down is the command: the bib is on the line before Ctrl is let
    // go, and letting go runs nothing more.
    void ctrlAttachesOnItsKeyDown() {
        FiveFinishes();
        QTest::keyClick(run->Bib(), Qt::Key_Up);
        QTest::keyClick(run->Bib(), Qt::Key_Up);
        Type("33");
        SendKey(Qt::Key_Control, Qt::ControlModifier, QString(), false, false);
        Lines expected = five;
        expected[2] = QStringLiteral("003  0:12:40  33");
        QCOMPARE(run->ListLines(), expected);
        QCOMPARE(run->FinishFile(), run->ListAsFile());
        QCOMPARE(run->Bib()->text(), QString());
        QCOMPARE(run->List()->currentRow(), 3);

        ReleaseKey(Qt::Key_Control);
        QCOMPARE(run->ListLines(), expected);  // line 004 keeps its bib 17
        QCOMPARE(run->List()->currentRow(), 3);
    }

    void aChordWithCtrlWipesNoBib() {
        FiveFinishes();
        QTest::keyClick(run->Bib(), Qt::Key_Up);
        QTest::keyClick(run->Bib(), Qt::Key_Up);
        Type("9");
        // Ctrl held, then 7 pressed: the Ctrl key attaches once; the 7 runs nothing.
        SendKey(Qt::Key_Control, Qt::ControlModifier, QString(), false, false);
        SendKey(Qt::Key_7, Qt::ControlModifier, QStringLiteral("7"));
        SendKey(Qt::Key_Return, Qt::ControlModifier, QStringLiteral("\r"));
        ReleaseKey(Qt::Key_Control);
        Lines expected = five;
        expected[2] = QStringLiteral("003  0:12:40  9");
        QCOMPARE(run->ListLines(), expected);
    }

    void aHeldCtrlRunsOnce() {
        FiveFinishes();
        QTest::keyClick(run->Bib(), Qt::Key_Up);
        QTest::keyClick(run->Bib(), Qt::Key_Up);
        QTest::keyClick(run->Bib(), Qt::Key_Up);
        SendKey(Qt::Key_Control, Qt::ControlModifier, QString(), false, false);
        for (int i = 0; i < 3; ++i) SendKey(Qt::Key_Control, Qt::ControlModifier, QString(), true, false);
        ReleaseKey(Qt::Key_Control);
        Lines expected = five;
        expected[1] = QStringLiteral("002  0:12:31  ");
        QCOMPARE(run->ListLines(), expected);  // line 004 keeps its bib 17
    }

    void deleteAndInsertAsked_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("question");
        const QString del = QStringLiteral("Deze lijn verwijderen ?");
        const QString ins = QStringLiteral("Hier een tijd tussen ?");
        QTest::newRow("Delete, Ja") << int(Qt::Key_Delete) << QStringLiteral("Ja")
                                    << Lines{five[0], five[1], QStringLiteral("003  0:13:20  17"),
                                             QStringLiteral("004  0:14:05")}
                                    << del;
        QTest::newRow("Delete, Nee") << int(Qt::Key_Delete) << QStringLiteral("Nee") << five << del;
        QTest::newRow("Delete, Escape") << int(Qt::Key_Delete) << QString() << five << del;
        QTest::newRow("Insert, Ja") << int(Qt::Key_Insert) << QStringLiteral("Ja")
                                    << Lines{five[0],
                                             five[1],
                                             QStringLiteral("003  9:59:59"),
                                             QStringLiteral("004  0:12:40"),
                                             QStringLiteral("005  0:13:20  17"),
                                             QStringLiteral("006  0:14:05")}
                                    << ins;
        QTest::newRow("Insert, Nee") << int(Qt::Key_Insert) << QStringLiteral("Nee") << five << ins;
    }

    void deleteAndInsertAsked() {
        QFETCH(int, key);
        QFETCH(QString, answer);
        QFETCH(QStringList, after);
        QFETCH(QString, question);
        FiveFinishes();
        const std::string before = run->FinishFile();
        QTest::keyClick(run->Bib(), Qt::Key_Up);
        QTest::keyClick(run->Bib(), Qt::Key_Up);
        answer.isEmpty() ? run->boxes->Escape() : run->boxes->Answer(answer);
        QTest::keyClick(run->Bib(), Qt::Key(key));

        QCOMPARE(run->boxes->Pending(), 0);
        QCOMPARE(run->boxes->texts.last(), question);
        QCOMPARE(run->boxes->titles.last(), QStringLiteral("Opgelet"));
        QCOMPARE(run->boxes->buttons.last(), QStringLiteral("Ja|Nee"));
        QCOMPARE(run->ListLines(), after);
        QCOMPARE(run->Counter(), QString::number(after.size()));
        if (after == five) {
            QCOMPARE(run->FinishFile(), before);
        } else {
            QCOMPARE(run->FinishFile(), run->ListAsFile());
        }
        // Without a window manager the box hands the activation back to no
        // one; the window's own focus is what the operator gets back.
        QCOMPARE(run->window->focusWidget(), run->Bib());
    }
};

}  // namespace tavrel::testing

QTEST_MAIN(tavrel::testing::KeyCommandsTest)
#include "key_commands_test.moc"
