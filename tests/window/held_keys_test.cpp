#include <QKeyEvent>
#include <QTest>

#include "window/held_keys.h"

namespace tavrel::testing {

using SameMoment = HeldKeys::SameMoment;

// A key-down after a key-up, judged under each system's rule: a press at
// its release's timestamp is a repeat under X11 and a new press on Windows,
// where the clock of key events moves in ticks of about 16 ms.
class HeldKeysTest : public QObject {
    Q_OBJECT

private slots:
    void aPressAfterARelease_data() {
        QTest::addColumn<SameMoment>("sameMoment");
        QTest::addColumn<int>("releasedKey");
        QTest::addColumn<quint64>("releaseTime");
        QTest::addColumn<quint64>("pressTime");
        QTest::addColumn<bool>("flagged");  // isAutoRepeat() on the press
        QTest::addColumn<bool>("repeat");
        const struct {
            const char* name;
            SameMoment sameMoment;
            int releasedKey;
            quint64 releaseTime, pressTime;
            bool flagged, repeat;
        } rows[] = {
            {"X11: flagged", SameMoment::IsRepeat, Qt::Key_Return, 5000, 5040, true, true},
            {"X11: at the release's moment", SameMoment::IsRepeat, Qt::Key_Return, 5000, 5000, false, true},
            {"X11: a millisecond later", SameMoment::IsRepeat, Qt::Key_Return, 5000, 5001, false, false},
            {"X11: at another key's release", SameMoment::IsRepeat, Qt::Key_Up, 5000, 5000, false, false},
            {"X11: without times", SameMoment::IsRepeat, Qt::Key_Return, 0, 0, false, false},
            {"Windows: flagged", SameMoment::IsNewPress, Qt::Key_Return, 5000, 5000, true, true},
            {"Windows: in the release's tick", SameMoment::IsNewPress, Qt::Key_Return, 5016, 5016, false, false},
            {"Windows: a tick later", SameMoment::IsNewPress, Qt::Key_Return, 5016, 5031, false, false},
        };
        for (const auto& r : rows) {
            QTest::newRow(r.name) << r.sameMoment << r.releasedKey << r.releaseTime << r.pressTime << r.flagged
                                  << r.repeat;
        }
    }

    void aPressAfterARelease() {
        QFETCH(SameMoment, sameMoment);
        QFETCH(int, releasedKey);
        QFETCH(quint64, releaseTime);
        QFETCH(quint64, pressTime);
        QFETCH(bool, flagged);
        QFETCH(bool, repeat);
        HeldKeys keys(sameMoment);
        QKeyEvent release(QEvent::KeyRelease, releasedKey, Qt::NoModifier);
        release.setTimestamp(releaseTime);
        keys.Released(release);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), flagged);
        press.setTimestamp(pressTime);
        QCOMPARE(keys.IsRepeat(press), repeat);
    }
};

}  // namespace tavrel::testing

QTEST_MAIN(tavrel::testing::HeldKeysTest)
#include "held_keys_test.moc"
