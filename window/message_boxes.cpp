#include "window/message_boxes.h"

#include <QMessageBox>
#include <QPushButton>

namespace tavrel {

namespace {

QString FromRace(std::string_view text) {
    // The race texts use CR LF line ends; a box wants plain line feeds.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))
        .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

}  // namespace

Answer ConfirmBox(QWidget* parent, std::string_view text, std::string_view title, Buttons buttons, Icon icon) {
    QMessageBox box(icon == Icon::Question ? QMessageBox::Question : QMessageBox::NoIcon, FromRace(title),
                    FromRace(text), QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    const bool okCancel = buttons == Buttons::OkCancel;
    QPushButton* first = box.addButton(okCancel ? QStringLiteral("OK") : QStringLiteral("Ja"),
                                       okCancel ? QMessageBox::AcceptRole : QMessageBox::YesRole);
    QPushButton* second = box.addButton(okCancel ? QStringLiteral("Annuleren") : QStringLiteral("Nee"),
                                        okCancel ? QMessageBox::RejectRole : QMessageBox::NoRole);
    box.setDefaultButton(first);
    box.setEscapeButton(second);
    box.exec();
    if (box.clickedButton() == first) return okCancel ? Answer::Ok : Answer::Yes;
    return okCancel ? Answer::Cancel : Answer::No;
}

void ShowFatalError(QWidget* parent, const QString& message) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Tavrel"), message, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace tavrel
