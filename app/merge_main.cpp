#include "app/merge_main.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/program_icon.h"
#include "merge/merge_command.h"
#include "merge/merge_save.h"
#include "race/os/folder_lock.h"
#include "race/os/os.h"
#include "race/race_error.h"
#include "race/race_files.h"
#include "race/race_folder.h"
#include "window/fatal_error.h"
#include "window/fonts.h"
#include "window/merge_window.h"

namespace tavrel {
namespace {

constexpr auto kPlace =
    TAVREL_USER_RACE_FOLDER ? tavrel::RaceFolderPlace::UserFolder : tavrel::RaceFolderPlace::BesideProgram;

// The arguments as UTF-8, whatever the system's code page (Qt reads
// Windows' wide command line).
std::vector<std::string> Arguments(int first) {
    const QStringList all = QCoreApplication::arguments();
    std::vector<std::string> arguments;
    for (qsizetype i = first; i < all.size(); ++i) arguments.push_back(all[i].toStdString());
    return arguments;
}

bool AsksForProposal(int argc, char* argv[], int first) {
    for (int i = first; i < argc; ++i) {
        if (argv[i] == merge::kProposalOption) return true;
    }
    return false;
}

std::string NativePath(const QString& path) { return QDir::toNativeSeparators(path).toStdString(); }

// The message of a race folder whose lock another program holds: a race
// runs there.
std::string RaceRunsMessage(const std::string& folder) {
    return "In de map " + folder +
           " loopt tavrel nog: samenvoegen kan pas als de wedstrijd daar gesloten is. Sluit eerst dat venster "
           "(zie de taakbalk) en start dan het samenvoegen opnieuw. Er is niets gewijzigd.";
}

}  // namespace

int RunMerge(int argc, char* argv[], int first) {
    if (AsksForProposal(argc, argv, first)) {
        QCoreApplication app(argc, argv);
        std::string error;
        const std::optional<merge::MergeArguments> arguments = merge::ReadMergeArguments(Arguments(first), error);
        if (!arguments) {
            std::cerr << "tavrel: " << error << std::endl;
            return 2;
        }
        return merge::WriteProposal(SystemFileSystem(), *arguments, std::cerr);
    }

    QApplication app(argc, argv);
    QApplication::setWindowIcon(ProgramIcon());
    InstallFontSubstitutes();
    std::string error;
    const std::optional<merge::MergeArguments> arguments = merge::ReadMergeArguments(Arguments(first), error);
    if (!arguments) {
        EndWithError(nullptr, error);
        return 2;
    }

    // The race folder is L's: the program's own unless L is given.
    std::string raceFolder;
    std::string linePath;
    if (arguments->line.empty()) {
        try {
            raceFolder = RaceFolderPath(kPlace, ThisSystem());
        } catch (const RaceError& failed) {
            EndWithError(nullptr, failed.what());
            return 1;
        }
        linePath = JoinPath(raceFolder, std::string(RaceFiles::kFinishFileName));
    } else {
        const QFileInfo line(QString::fromStdString(arguments->line));
        raceFolder = NativePath(line.absolutePath());
        linePath = NativePath(line.absoluteFilePath());
    }
    // Never beside a running race; the lock is held until the window closes.
    std::error_code unusable;
    const std::unique_ptr<FolderLock> lock = FolderLock::Take(raceFolder, unusable);
    if (unusable) {
        EndWithError(nullptr,
                     UnusableFolderMessage(raceFolder, unusable, kPlace, ThisSystem().Kind(), FolderLock::kFileName));
        return 1;
    }
    if (!lock) {
        EndWithError(nullptr, RaceRunsMessage(raceFolder));
        return 1;
    }

    // A folder merged before: L is its finish file as it was before the
    // first merge.
    std::string lineName = QFileInfo(QString::fromStdString(linePath)).fileName().toStdString();
    if (lineName == RaceFiles::kFinishFileName) {
        std::vector<std::string> names;
        for (const QString& name : QDir(QString::fromStdString(raceFolder)).entryList(QDir::Files)) {
            names.push_back(name.toStdString());
        }
        if (const std::optional<std::string> kept = merge::EarliestKeptOriginal(names)) {
            lineName = *kept;
            linePath = JoinPath(raceFolder, *kept);
        }
    }

    MergeSetup setup;
    setup.fs = &SystemFileSystem();
    setup.clock = &SystemClock();
    setup.raceFolder = raceFolder;
    setup.linePath = linePath;
    setup.lineName = lineName;
    MergeWindow window(std::move(setup));
    window.show();
    if (arguments->chute.empty()) {
        window.ChooseChute();
    } else {
        window.OpenChute(NativePath(QFileInfo(QString::fromStdString(arguments->chute)).absoluteFilePath()));
    }
    return app.exec();
}

}  // namespace tavrel
