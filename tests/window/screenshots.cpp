// Renders the window in both phases to PNG files, for the README:
//   screenshots OUTPUT_DIR   (writes window-awaiting-start.png, window-running.png)

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <cstdio>

#include "window/fonts.h"
#include "window_fixture.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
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
    return saved ? 0 : 1;
}
