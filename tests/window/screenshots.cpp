// Renders the window in both phases to PNG files, for the README:
//   screenshots OUTPUT_DIR
// writes window-awaiting-start.png, window-running.png, window-inactive.png
// (while another program has the keyboard), window-battery-low.png (on
// battery at 8 %), window-slept.png (after a sleep of 25 minutes, on
// battery) and window-scaled-150.png (on a 1366x768 screen at 150 %), on
// screens of the offscreen platform; and merge-window.png, the merge of two
// stations' files of a small race.

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "race/finish_line.h"
#include "race/os/os.h"
#include "window/fonts.h"
#include "window/merge_window.h"
#include "window_fixture.h"

namespace {

// The merge window over a small race of 40 runners: L missed one press
// and typed a bib now and then, C a few seconds to a minute behind.
bool SaveMergeWindow(const QString& path) {
    QTemporaryDir folder;
    std::string line, chute;
    int lineNumber = 0, chuteNumber = 0;
    int time = 31 * 60 + 2;
    for (int runner = 0; runner < 40; ++runner) {
        time += 2 + (runner * 7) % 5;
        const std::string bib = std::to_string(100 + (runner * 37) % 300);
        if (runner != 17) {
            line += tavrel::ComposeFinishLine(++lineNumber, time);
            if (runner % 6 == 2) line += "  " + bib;
            line += "\r\n";
        }
        const int delay = 12 + (runner < 20 ? runner : 40 - runner);
        chute += tavrel::WithBib(tavrel::ComposeFinishLine(++chuteNumber, time + delay), bib) + "\r\n";
    }
    const std::string linePath = QDir(folder.path()).filePath(QStringLiteral("finish.txt")).toStdString();
    // C as the operator names it, from the race folder: the copy of C's
    // finish.txt in a folder of its own.
    QDir(folder.path()).mkdir(QStringLiteral("sluis"));
    QDir::setCurrent(folder.path());
    const std::string chutePath = "sluis/finish.txt";
    std::ofstream(linePath, std::ios::binary) << line;
    std::ofstream(chutePath, std::ios::binary) << chute;

    tavrel::MergeSetup setup;
    setup.fs = &tavrel::SystemFileSystem();
    setup.clock = &tavrel::SystemClock();
    setup.raceFolder = folder.path().toStdString();
    setup.linePath = linePath;
    setup.lineName = "finish.txt";
    tavrel::MergeWindow window(std::move(setup));
    window.resize(900, 640);
    window.show();
    const bool saved = QTest::qWaitForWindowExposed(&window) && window.OpenChute(chutePath) && window.grab().save(path);
    QDir::setCurrent(QDir::rootPath());
    return saved;
}

}  // namespace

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
    saved = SaveMergeWindow(out.filePath(QStringLiteral("merge-window.png"))) && saved;
    return saved ? 0 : 1;
}
