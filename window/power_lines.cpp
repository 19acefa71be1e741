#include "window/power_lines.h"

#include <QApplication>
#include <QLabel>

#include <string>

#include "race/time_of_day.h"
#include "window/colours.h"
#include "window/finish_line_delegate.h"

namespace tavrel {

namespace {

QString BatteryText(int percent) { return QStringLiteral("Batterij: %1 %").arg(percent); }
QString EmptyBatteryText(int percent) {
    return QStringLiteral("Batterij bijna leeg (%1 %): sluit de lader aan").arg(percent);
}
QString SleptText(const std::string& from, const std::string& to) {
    return QStringLiteral("Geslapen van %1 tot %2").arg(QString::fromStdString(from), QString::fromStdString(to));
}

}  // namespace

PowerLines::PowerLines(QWidget* window, QWidget* bottomRow) : window_(window), bottomRow_(bottomRow) {
    // Their fonts are fitted to their widest texts (WidestText).
    lblBatterij_ = new QLabel(window);
    lblBatterij_->setObjectName(QStringLiteral("lblBatterij"));
    lblBatterij_->setAlignment(Qt::AlignRight | Qt::AlignTop);

    lblBatterijLeeg_ = new QLabel(window);
    lblBatterijLeeg_->setObjectName(QStringLiteral("lblBatterijLeeg"));
    lblBatterijLeeg_->setAlignment(Qt::AlignCenter);
    SetBandColour(lblBatterijLeeg_, kRed);

    lblWakker_ = new QLabel(QStringLiteral("Slaapstand niet tegengehouden"), window);
    lblWakker_->setObjectName(QStringLiteral("lblWakker"));
    lblWakker_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblWakker_->setWordWrap(true);
    SetTextColour(lblWakker_, FinishLineDelegate::kWarning);

    lblSlaap_ = new QLabel(window);
    lblSlaap_->setObjectName(QStringLiteral("lblSlaap"));
    lblSlaap_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lblSlaap_->setWordWrap(true);
    SetTextColour(lblSlaap_, FinishLineDelegate::kWarning);

    for (QLabel* line : {lblBatterij_, lblBatterijLeeg_, lblWakker_, lblSlaap_}) {
        line->setFocusPolicy(Qt::NoFocus);
        line->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->hide();
    }
}

std::optional<QString> PowerLines::WidestText(const QLabel* label) const {
    if (label == lblBatterij_) return BatteryText(100);
    if (label == lblBatterijLeeg_) return EmptyBatteryText(10);
    if (label == lblSlaap_) return SleptText("10:00:00", "10:00:00");
    if (label == lblWakker_) return lblWakker_->text();
    return std::nullopt;
}

void PowerLines::ShowBattery(BatteryLevel level, int percent) {
    const bool band = level == BatteryLevel::Critical;
    lblBatterij_->setText(BatteryText(percent));
    SetTextColour(lblBatterij_, level == BatteryLevel::Normal ? Qt::black : FinishLineDelegate::kWarning);
    lblBatterij_->setVisible(level != BatteryLevel::Hidden && !band);
    lblBatterijLeeg_->setText(EmptyBatteryText(percent));
    lblBatterijLeeg_->setVisible(band);
    // The band lies over the whole bottom row.
    bottomRow_->setVisible(!band);
    lblWakker_->setVisible(sleepNotPrevented_ && !band);
}

void PowerLines::ShowSleepNotPrevented(bool shown) {
    sleepNotPrevented_ = shown;
    lblWakker_->setVisible(shown && !lblBatterijLeeg_->isVisibleTo(window_));
}

void PowerLines::ShowSlept(int from, int to) {
    lblSlaap_->setText(SleptText(TimeText(from), TimeText(to)));
    lblSlaap_->show();
}

void PowerLines::Ring() {
    if (bell_) {
        bell_();
    } else {
        QApplication::beep();
    }
}

void PowerLines::AskAttention() { QApplication::alert(window_); }

}  // namespace tavrel
