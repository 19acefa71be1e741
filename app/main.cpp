// tavrel: the finish line of a running race.
//
// The composition root: every piece of the program is made here and handed
// to those that use it, in the order they need each other.

#include <QApplication>

#include <string>

#include "race/os.h"
#include "race/race_error.h"
#include "race/race_recorder.h"
#include "window/fatal_error.h"
#include "window/fonts.h"
#include "window/main_window.h"
#include "window/press_clock.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    tavrel::InstallFontSubstitutes();

    // The race files lie beside the executable.
    std::string appDir;
    try {
        appDir = tavrel::ExecutableDirectory();
    } catch (const tavrel::RaceError& error) {
        tavrel::EndWithError(nullptr, error.what());
        return 1;
    }

    tavrel::MainWindow window;
    tavrel::RaceRecorder recorder(window.Display(), tavrel::SystemClock(), tavrel::SystemMonotonicClock(),
                                  tavrel::SystemFileSystem(), appDir);
    tavrel::PressClock presses(tavrel::SystemMonotonicClock(), tavrel::EventTimestampClock());
    window.Attach(recorder, presses);

    window.PrepareRace();
    window.show();
    return app.exec();
}
