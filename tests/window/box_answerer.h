#pragma once

#include <QString>
#include <QStringList>
#include <QTimer>

namespace tavrel::testing {

// Answers the question boxes the window opens, from inside their own event
// loops: each box that appears gets the next button text of the queue
// pressed, and its title and text are recorded.
class BoxAnswerer {
public:
    BoxAnswerer();
    BoxAnswerer(const BoxAnswerer&) = delete;
    BoxAnswerer& operator=(const BoxAnswerer&) = delete;

    void Answer(const QString& buttonText) { answers_.append(buttonText); }
    int Pending() const { return static_cast<int>(answers_.size()); }
    // Presses Escape instead of a button.
    void Escape() { answers_.append(QString()); }

    QStringList titles, texts;
    QStringList buttons;  // the button texts of each box, joined by "|"

private:
    void Poll();

    QStringList answers_;
    QTimer timer_;
};

}  // namespace tavrel::testing
