#pragma once

#include <QString>

#include <functional>
#include <optional>

#include "race/power_display.h"

class QLabel;
class QWidget;

namespace tavrel {

// The lines of a window that show the computer's power, none of which takes
// the keyboard or a click: on battery its charge (lblBatterij), in the
// warning colour when low, and when almost empty a band over the window's
// bottom row instead (lblBatterijLeeg; the row's `bottomRow` is hidden
// meanwhile); that the computer may sleep during the race because nothing
// keeps it awake (lblWakker, where the band leaves room); and from when to
// when it slept (lblSlaap). They are created hidden, as children of
// `window` with these object names, for the window's design to place.
class PowerLines final : public PowerDisplay {
public:
    PowerLines(QWidget* window, QWidget* bottomRow);

    // What rings the system's bell; by default QApplication::beep.
    void SetBell(std::function<void()> bell) { bell_ = std::move(bell); }

    // The widest text `label` may show, which its font is to fit; nothing
    // for a label that is none of these lines.
    std::optional<QString> WidestText(const QLabel* label) const;

    void ShowBattery(BatteryLevel level, int percent) override;
    void ShowSleepNotPrevented(bool shown) override;
    void ShowSlept(int from, int to) override;
    void Ring() override;
    void AskAttention() override;

private:
    QWidget* window_;
    QWidget* bottomRow_;
    std::function<void()> bell_;
    QLabel* lblBatterij_ = nullptr;      // the charge, on battery
    QLabel* lblBatterijLeeg_ = nullptr;  // the band of an almost empty battery
    QLabel* lblWakker_ = nullptr;        // nothing keeps the computer awake
    QLabel* lblSlaap_ = nullptr;         // when the computer slept
    bool sleepNotPrevented_ = false;     // lblWakker is to show, where the band leaves room
};

}  // namespace tavrel
