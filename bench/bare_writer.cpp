// The floor of the window benchmark (bench/window_bench.py): the least a Qt 6
// Widgets program does to turn a key press into the same flushed writes the
// program makes. One line edit; Enter appends a line to finish.txt in the
// working folder and flushes it; Delete and Insert ask a question box and,
// on Yes, replace finish.txt durably by a file of the same size.

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

void Check(bool ok, const char* what) {
    if (!ok) {
        std::perror(what);
        std::exit(1);
    }
}

void WriteAll(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t written = ::write(fd, data.data() + done, data.size() - done);
        Check(written > 0, "write");
        done += static_cast<std::size_t>(written);
    }
}

void FlushedAppend(const std::string& data) {
    const int fd = ::open("finish.txt", O_WRONLY | O_APPEND | O_CLOEXEC);
    Check(fd >= 0, "open");
    WriteAll(fd, data);
    Check(::fsync(fd) == 0 && ::close(fd) == 0, "fsync");
}

void DurableReplace(const std::string& data) {
    const int fd = ::open("bare.tmp", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    Check(fd >= 0, "open");
    WriteAll(fd, data);
    Check(::fsync(fd) == 0 && ::close(fd) == 0, "fsync");
    Check(::rename("bare.tmp", "finish.txt") == 0, "rename");
    const int folder = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    Check(folder >= 0 && ::fsync(folder) == 0 && ::close(folder) == 0, "fsync of the folder");
}

class BareField final : public QLineEdit {
public:
    explicit BareField(std::string content) : content_(std::move(content)) {}

protected:
    void keyPressEvent(QKeyEvent* event) override {
        switch (event->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter: {
                const std::string line = "00000  0:00:00\r\n";
                FlushedAppend(line);
                content_ += line;
                return;
            }
            case Qt::Key_Delete:
            case Qt::Key_Insert:
                if (QMessageBox::question(this, QStringLiteral("Opgelet"), QStringLiteral("Zeker ?"),
                                          QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes) {
                    DurableReplace(content_);
                }
                return;
            default: QLineEdit::keyPressEvent(event);
        }
    }

private:
    std::string content_;
};

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    std::ostringstream content;
    content << std::ifstream("finish.txt", std::ios::binary).rdbuf();
    BareField field(content.str());
    field.setWindowTitle(QStringLiteral("bare writer"));
    field.resize(200, 40);
    field.show();
    return app.exec();
}
