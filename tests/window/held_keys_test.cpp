#include <QKeyEvent>
#include <QTest>

#include "window/held_keys.h"

namespace tavrel::testing {

using Repeats = HeldKeys::Repeats;

// A key-down after what the keyboard sent before it, judged under each
// system's rule.
class HeldKeysTest : public QObject {
    Q_OBJECT

private slots:
    void aPressAfterOtherKeyEvents_data() {
        QTest::addColumn<Repeats>("repeats");
        QTest::addColumn<QList<int>>("before");    // key-downs as keys, key-ups as -keys
        QTest::addColumn<quint64>("releaseTime");  // of the key-ups before
        QTest::addColumn<quint64>("pressTime");
        QTest::addColumn<bool>("flagged");  // isAutoRepeat() on the press
        QTest::addColumn<bool>("repeat");
        const int enter = Qt::Key_Return;
        const int up = Qt::Key_Up;
        const struct {
            const char* name;
            Repeats repeats;
            QList<int> before;
            quint64 releaseTime, pressTime;
            bool flagged, repeat;
        } rows[] = {
            {"X11: held, a key-down without a key-up", Repeats::WithoutRelease, {enter}, 0, 5040, false, true},
            {"X11: after its key-up, flagged as Qt does when late",
             Repeats::WithoutRelease,
             {enter, -enter},
             5000,
             5000,
             true,
             false},
            {"X11: after its key-up", Repeats::WithoutRelease, {enter, -enter}, 5000, 5040, false, false},
            {"X11: after another key went down", Repeats::WithoutRelease, {enter, up}, 0, 5040, false, false},
            {"X11: another key let go meanwhile", Repeats::WithoutRelease, {enter, up, -up}, 5000, 5040, false, false},
            {"X11: the first key-down", Repeats::WithoutRelease, {}, 0, 5040, false, false},
            {"old X11: flagged", Repeats::AsReleaseAndPress, {enter, -enter}, 5000, 5040, true, true},
            {"old X11: at the key-up's moment", Repeats::AsReleaseAndPress, {enter, -enter}, 5000, 5000, false, true},
            {"old X11: a millisecond later", Repeats::AsReleaseAndPress, {enter, -enter}, 5000, 5001, false, false},
            {"old X11: at another key's key-up", Repeats::AsReleaseAndPress, {up, -up}, 5000, 5000, false, false},
            {"old X11: without times", Repeats::AsReleaseAndPress, {enter, -enter}, 0, 0, false, false},
            {"Windows: flagged", Repeats::Flagged, {enter, -enter}, 5000, 5000, true, true},
            {"Windows: in the key-up's tick", Repeats::Flagged, {enter, -enter}, 5016, 5016, false, false},
            {"Windows: a tick later", Repeats::Flagged, {enter, -enter}, 5016, 5031, false, false},
        };
        for (const auto& r : rows) {
            QTest::newRow(r.name) << r.repeats << r.before << r.releaseTime << r.pressTime << r.flagged << r.repeat;
        }
    }

    void aPressAfterOtherKeyEvents() {
        QFETCH(Repeats, repeats);
        QFETCH(QList<int>, before);
        QFETCH(quint64, releaseTime);
        QFETCH(quint64, pressTime);
        QFETCH(bool, flagged);
        QFETCH(bool, repeat);
        HeldKeys keys(repeats);
        for (const int key : before) {
            QKeyEvent event(key > 0 ? QEvent::KeyPress : QEvent::KeyRelease, key > 0 ? key : -key, Qt::NoModifier);
            event.setTimestamp(key > 0 ? 4000 : releaseTime);
            if (key > 0) {
                keys.Pressed(event);
            } else {
                keys.Released(event);
            }
        }
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), flagged);
        press.setTimestamp(pressTime);
        QCOMPARE(keys.Pressed(press), repeat);
    }

    // The keyboard went to another program: what was held is not known to
    // be still down.
    void aKeyDownAfterTheKeyboardCameBack() {
        for (const Repeats repeats : {Repeats::WithoutRelease, Repeats::AsReleaseAndPress}) {
            HeldKeys keys(repeats);
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            press.setTimestamp(5000);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
            release.setTimestamp(5100);
            keys.Pressed(press);
            if (repeats == Repeats::AsReleaseAndPress) keys.Released(release);
            keys.Forget();
            QKeyEvent again(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            again.setTimestamp(5100);
            QVERIFY(!keys.Pressed(again));
        }
    }
};

}  // namespace tavrel::testing

QTEST_MAIN(tavrel::testing::HeldKeysTest)
#include "held_keys_test.moc"
