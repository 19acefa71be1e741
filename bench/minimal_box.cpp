// The floor for the start-up benchmark: the least a Qt 6 Widgets program does
// to put a question box on the screen.

#include <QApplication>
#include <QMessageBox>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Opgelet"), QStringLiteral("klik <OK> voor start"),
                    QMessageBox::Ok | QMessageBox::Cancel);
    return box.exec();
}
