// tavrel: the finish line of a running race.
//
// The composition root: every piece of the program is made here and handed
// to those that use it, in the order they need each other.

#include <QApplication>

#include <memory>
#include <string>
#include <system_error>

#include "app/merge_main.h"
#include "app/program_icon.h"
#include "merge/merge_command.h"
#include "race/data_folder.h"
#include "race/os/folder_lock.h"
#include "race/os/os.h"
#include "race/power_watch.h"
#include "race/race_error.h"
#include "race/race_folder.h"
#include "race/race_recorder.h"
#include "window/drawing_threads.h"
#include "window/fatal_error.h"
#include "window/fonts.h"
#include "window/main_window.h"
#include "window/press_clock.h"
#include "window/session_bus.h"
#include "window/system_power.h"

int main(int argc, char* argv[]) {
    tavrel::UseOnlyARunningSessionBus();
    // Two stations' files merged, in a window of its own or none.
    if (tavrel::merge::AsksForMerge(argc, argv)) return tavrel::RunMerge(argc, argv, 2);

    QApplication app(argc, argv);
    // The start-up question is on screen as soon as a bare question box of
    // Qt's would be: what it does not need waits for its answer (below).
    QApplication::setWindowIcon(tavrel::ProgramIcon(tavrel::kSmallIconLargest));
    tavrel::InstallFontSubstitutes();
    tavrel::DrawOnOneThread();

    // Where the race files lie was chosen when the program was built: beside
    // the executable, or in a folder of the user's own, made at the first
    // start. A folder that would not keep them (gone after a restart, a disk
    // nearly full) is refused before anything is written there. One program
    // per race folder, locked before any race file is touched: a second copy
    // started by mistake must not write beside the first.
    constexpr auto kPlace =
        TAVREL_USER_RACE_FOLDER ? tavrel::RaceFolderPlace::UserFolder : tavrel::RaceFolderPlace::BesideProgram;
    tavrel::SystemFacts& systemFacts = tavrel::ThisSystem();
    std::string raceFolder;
    try {
        raceFolder = tavrel::RaceFolderPath(kPlace, systemFacts);
    } catch (const tavrel::RaceError& error) {
        tavrel::EndWithError(nullptr, error.what());
        return 1;
    }
    if (const std::string unfit = tavrel::UnfitFolderMessage(raceFolder, systemFacts, kPlace); !unfit.empty()) {
        tavrel::EndWithError(nullptr, unfit);
        return 1;
    }
    std::error_code unusable;
    if (kPlace == tavrel::RaceFolderPlace::UserFolder) {
        unusable = tavrel::MakeDirectories(tavrel::SystemFileSystem(), raceFolder);
    }
    if (unusable) {
        tavrel::EndWithError(nullptr, tavrel::UnusableFolderMessage(raceFolder, unusable, kPlace, systemFacts.Kind()));
        return 1;
    }
    const std::unique_ptr<tavrel::FolderLock> lock = tavrel::FolderLock::Take(raceFolder, unusable);
    if (unusable) {
        tavrel::EndWithError(nullptr, tavrel::UnusableFolderMessage(raceFolder, unusable, kPlace, systemFacts.Kind(),
                                                                    tavrel::FolderLock::kFileName));
        return 1;
    }
    if (!lock) {
        tavrel::EndWithError(nullptr, tavrel::AlreadyRunningMessage(raceFolder));
        return 1;
    }

    tavrel::MainWindow window;
    const tavrel::DataFolder data{&tavrel::SystemFileSystem(), tavrel::DataFolderPath(systemFacts)};
    tavrel::RaceRecorder recorder(window.Display(), tavrel::SystemClock(), tavrel::SystemMonotonicClock(),
                                  tavrel::SystemFileSystem(), raceFolder, data);
    tavrel::PressClock presses(tavrel::SystemMonotonicClock(), tavrel::EventTimestampClock());
    window.Attach(recorder, presses);
    window.PrepareRace();

    // Once the question is answered: the icon's large pictures, for the
    // window and the boxes from now on, and the power port, which connects
    // to the system's buses. Kept awake through the race, its battery in
    // sight; given back as the program ends, before the window goes.
    QApplication::setWindowIcon(tavrel::ProgramIcon());
    const std::unique_ptr<tavrel::Power> power = tavrel::SystemPower();
    tavrel::PowerWatch watch(*power, window.PowerView(), recorder.PowerLog(), tavrel::SystemMonotonicClock(),
                             tavrel::AwakeClock());
    window.WatchPower(watch);
    window.show();
    return app.exec();
}
