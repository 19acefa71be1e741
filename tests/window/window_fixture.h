#pragma once

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include <cstdint>
#include <memory>

#include "box_answerer.h"
#include "race/data_folder.h"
#include "race/os/os.h"
#include "race/power_watch.h"
#include "support/fake_power.h"
#include "support/fakes.h"
#include "support/journal_entries.h"
#include "window/main_window.h"

namespace tavrel::testing {

// One run of the program's window on a temporary directory with a set clock;
// Open() starts it again on the same directory.
struct WindowRun {
    TempDir dir;
    FakeClock clock;
    // The window system stamps its events on the same clock in a test.
    PressClock presses{clock.Monotonic(), clock.Monotonic()};
    FaultyFileSystem fs;
    TempDir data;  // the user's data folder, with the journal
    std::unique_ptr<BoxAnswerer> boxes;
    std::unique_ptr<RaceRecorder> recorder;  // destroyed after the window
    std::unique_ptr<MainWindow> window;
    int exitStatus = -1;  // set when the program would have ended
    // The computer's power, answered by the test; the watch on it is
    // destroyed before the window.
    FakePower power;
    FakeAwakeClock awake{clock.Monotonic()};
    std::unique_ptr<PowerWatch> watch;
    int bells = 0;  // the bells the window rang

    // Starts the window, answering the start-up question with `answer`
    // ("OK" or "Annuleren").
    MainWindow& Open(const QString& answer) {
        boxes = std::make_unique<BoxAnswerer>();
        boxes->Answer(answer);
        Create();
        window->PrepareRace();
        window->show();
        // Keys go to the active window only: without it every test below
        // would fail on its first key, far from the cause.
        constexpr int kActivationBoundMs = 20000;
        if (!QTest::qWaitForWindowActive(window.get(), kActivationBoundMs)) {
            qFatal("The window never became active on the \"%s\" platform: no key would reach it.",
                   qPrintable(QGuiApplication::platformName()));
        }
        return *window;
    }

    // A fresh window and recorder on the directory, put together as the
    // program does; their exit only records the status.
    MainWindow& Create() {
        watch.reset();
        window.reset();
        window = std::make_unique<MainWindow>();
        recorder = std::make_unique<RaceRecorder>(window->Display(), clock, clock.Monotonic(), fs, dir.Path(),
                                                  DataFolder{&SystemFileSystem(), data.Path()});
        window->Attach(*recorder, presses);
        window->SetExitHandler([this](int status) { exitStatus = status; });
        watch =
            std::make_unique<PowerWatch>(power, window->PowerView(), recorder->PowerLog(), clock.Monotonic(), awake);
        window->WatchPower(*watch);
        window->SetBell([this] { ++bells; });
        return *window;
    }

    // A running race, started at 10:00:00.
    MainWindow& OpenRunning() {
        Open(QStringLiteral("OK"));
        clock.Set(10, 0, 0);
        Start()->click();
        return *window;
    }

    // A key press and its release sent to `widget` as the window system would:
    // with the timestamp (milliseconds on its clock) of the moment of the press.
    static void StampedKey(QWidget* widget, Qt::Key key, const QString& text, std::uint64_t timestampMs) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        press.setTimestamp(timestampMs);
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        release.setTimestamp(timestampMs + 80);
        QApplication::sendEvent(widget, &release);
    }

    template <typename T>
    T* Find(const char* name) const {
        return window->findChild<T*>(QString::fromLatin1(name));
    }
    QLineEdit* Bib() const { return Find<QLineEdit>("txtBorstnr"); }
    QListView* List() const { return Find<QListView>("lstFinish"); }
    int ListCount() const { return List()->model()->rowCount(); }
    int CurrentRow() const { return List()->currentIndex().row(); }
    QRect LineRect(int row) const { return List()->visualRect(List()->model()->index(row, 0)); }
    QPushButton* Start() const { return Find<QPushButton>("cmdStart"); }
    QString Counter() const { return Find<QLineEdit>("txtTeller")->text(); }

    // Whether line `row` is drawn in the warning colour, as red text or as
    // white on red: what the operator sees, read from the drawn list.
    bool ShowsWarning(int row) const {
        QCoreApplication::sendPostedEvents();
        const QImage image = List()->viewport()->grab().toImage();
        const QRect line = LineRect(row);
        int warning = 0;
        for (int y = line.top(); y <= line.bottom(); ++y) {
            for (int x = line.left(); x <= line.right(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                warning += pixel.red() > 150 && pixel.green() < 60 && pixel.blue() < 60;
            }
        }
        return warning > 10;
    }

    QStringList ListLines() const {
        QStringList lines;
        for (int i = 0; i < ListCount(); ++i) lines.append(List()->model()->index(i, 0).data().toString());
        return lines;
    }

    // The finish file as the list on screen would write it.
    std::string ListAsFile() const {
        std::string text;
        for (const QString& line : ListLines()) text += line.toStdString() + "\r\n";
        return text;
    }
    std::string FinishFile() const { return dir.Read("finish.txt").value_or("<missing>"); }

    // The journal's lines, each without its time stamp and line end.
    QStringList JournalEntries() const {
        QStringList entries;
        for (const std::string& entry : testing::JournalEntries(data.Read(JournalFileName(dir.Path())).value_or(""))) {
            entries.append(QString::fromStdString(entry));
        }
        return entries;
    }
};

}  // namespace tavrel::testing
