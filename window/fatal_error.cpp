#include "window/fatal_error.h"

#include <QMessageBox>

#include <cstdlib>
#include <iostream>

namespace tavrel {

void ExitAtOnce(int status) {
    std::cerr.flush();
    std::_Exit(status);
}

void EndWithError(QWidget* parent, const std::string& message, const ExitProgram& exitProgram) {
    std::cerr << "tavrel: " << message << std::endl;
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Tavrel"), QString::fromStdString(message), QMessageBox::Ok,
                    parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
    exitProgram(1);
}

}  // namespace tavrel
