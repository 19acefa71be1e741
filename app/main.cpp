// tavrel: the finish line of a running race.

#include <QApplication>

#include <iostream>

#include "race/os.h"
#include "race/race_error.h"
#include "window/fonts.h"
#include "window/main_window.h"
#include "window/message_boxes.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    tavrel::InstallFontSubstitutes();

    std::string appDir;
    try {
        appDir = tavrel::ExecutableDirectory();
    } catch (const tavrel::RaceError& error) {
        std::cerr << "tavrel: " << error.what() << std::endl;
        tavrel::ShowFatalError(nullptr, QString::fromUtf8(error.what()));
        return 1;
    }

    tavrel::MainWindow window(tavrel::SystemClock(), tavrel::SystemFileSystem(), appDir);
    window.PrepareRace();
    window.show();
    return app.exec();
}
