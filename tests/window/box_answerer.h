#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <utility>

namespace tavrel::testing {

// Answers the question boxes the window opens, from inside their own event
// loops: each box that appears gets the next button text of the queue
// pressed, and its title and text are recorded.
class BoxAnswerer {
public:
    BoxAnswerer();
    BoxAnswerer(const BoxAnswerer&) = delete;
    BoxAnswerer& operator=(const BoxAnswerer&) = delete;

    void Answer(const QString& buttonText) { answers_.append({buttonText, {}}); }
    // The same, once `ready` holds while the box is open, or after ten
    // seconds without it (the test then finds what is missing).
    void AnswerWhen(const QString& buttonText, std::function<bool()> ready) {
        answers_.append({buttonText, std::move(ready)});
    }
    int Pending() const { return static_cast<int>(answers_.size()); }
    // Presses Escape instead of a button.
    void Escape() { answers_.append({QString(), {}}); }

    QStringList titles, texts;
    QStringList buttons;  // the button texts of each box, joined by "|"

private:
    void Poll();

    struct QueuedAnswer {
        QString buttonText;  // empty: Escape
        std::function<bool()> ready;
    };

    QList<QueuedAnswer> answers_;
    QTimer timer_;
    QElapsedTimer waiting_;  // since a box waits for its answer to be ready
};

}  // namespace tavrel::testing
