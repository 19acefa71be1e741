// Renders the window in both phases to PNG files, for the README:
//   screenshots OUTPUT_DIR
// writes window-awaiting-start.png, window-running.png, window-inactive.png
// (while another program has the keyboard), window-battery-low.png (on
// battery at 8 %), window-slept.png (after a sleep of 25 minutes, on
// battery) and window-scaled-150.png (on a 1366x768 screen at 150 %), on
// screens of the offscreen platform.

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <cstdio>

#include "window/fonts.h"
#include "window_fixture.h"

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" TAVREL_SCREENS);
    QApplication app(argc, argv);
    QApplication::setCursorFlashTime(0);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    tavrel::InstallFontSubstitutes();

    tavrel::testing::WindowRun run;
    run.clock.Set(9, 59, 48);
    run.Open(QStringLiteral("OK"));
    // One tick of the window's clock, so the clocks show the set time.
    const auto tick = [&run] {
        QMetaObject::invokeMethod(run.window->findChild<QTimer*>(QStringLiteral("cmdKlok")), "timeout");
    };
    tick();
    bool saved = run.window->grab().save(out.filePath(QStringLiteral("window-awaiting-start.png")));

    run.clock.Set(10, 0, 0);
    run.Start()->click();
    const struct {
        int seconds;
        const char* bib;
    } finishes[] = {{727, "245"}, {751, ""}, {760, "17"}, {800, "102"}, {845, ""}, {902, "8"}};
    for (const auto& finish : finishes) {
        run.clock.now.timeOfDay = 10 * 3600 + finish.seconds;
        QTest::keyClicks(run.Bib(), QString::fromLatin1(finish.bib));
        QTest::keyClick(run.Bib(), Qt::Key_Return);
    }
    run.clock.Set(10, 15, 31);
    tick();
    QTest::keyClicks(run.Bib(), QStringLiteral("31"));
    saved = run.window->grab().save(out.filePath(QStringLiteral("window-running.png"))) && saved;

    {
        // Another program takes the keyboard.
        QWindow other;
        other.resize(300, 120);
        other.show();
        other.requestActivate();
        saved = QTest::qWaitForWindowActive(&other) &&
                QTest::qWaitFor([&run] { return run.Find<QLabel>("lblInactief")->isVisible(); }) &&
                run.window->grab().save(out.filePath(QStringLiteral("window-inactive.png"))) && saved;
    }
    run.window->activateWindow();
    saved = QTest::qWaitForWindowActive(run.window.get()) && saved;

    // On battery, almost empty; then on the charger, and a sleep of 25
    // minutes, after which the battery is read on battery again.
    tavrel::PowerListener& power = run.power.Listener();
    power.BatteryRead(tavrel::BatteryState{true, 8});
    saved = run.window->grab().save(out.filePath(QStringLiteral("window-battery-low.png"))) && saved;
    power.BatteryRead(tavrel::BatteryState{false, 8});
    run.clock.Pass(std::chrono::minutes(25));
    run.awake.Sleep(std::chrono::minutes(25));
    run.clock.Pass(std::chrono::seconds(1));
    tick();
    power.BatteryRead(tavrel::BatteryState{true, 64});
    saved = run.Find<QLabel>("lblSlaap")->isVisible() &&
            run.window->grab().save(out.filePath(QStringLiteral("window-slept.png"))) && saved;

    bool scaled = false;
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->name() != QStringLiteral("1366x768 at 150 %")) continue;
        run.window->windowHandle()->setScreen(screen);
        scaled = QTest::qWaitFor([&run] { return run.window->size() != QSize(444, 662); }) &&
                 run.window->grab().save(out.filePath(QStringLiteral("window-scaled-150.png")));
    }
    saved = scaled && saved;
    return saved ? 0 : 1;
}
