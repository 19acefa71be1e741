#include "box_answerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>

namespace tavrel::testing {

BoxAnswerer::BoxAnswerer() {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start(5);
}

void BoxAnswerer::Poll() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box != nullptr && box->isVisible() && !answers_.isEmpty()) {
        constexpr qint64 kReadyBoundMs = 10000;
        if (const std::function<bool()>& ready = answers_.first().ready; ready && !ready()) {
            if (!waiting_.isValid()) waiting_.start();
            if (waiting_.elapsed() < kReadyBoundMs) return;
        }
        waiting_.invalidate();
        titles.append(box->windowTitle());
        texts.append(box->text());
        QStringList names;
        for (QAbstractButton* button : box->buttons()) names.append(button->text());
        buttons.append(names.join(QLatin1Char('|')));
        const QString answer = answers_.takeFirst().buttonText;
        if (answer.isEmpty()) {
            QTest::keyClick(box, Qt::Key_Escape);
        } else {
            for (QAbstractButton* button : box->buttons()) {
                if (button->text() == answer) button->click();
            }
        }
    }
}

}  // namespace tavrel::testing
