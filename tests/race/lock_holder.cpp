// The other process of the folder-lock tests on Windows: takes the lock of
// the folder it is given, says so with the file "holding" there, and waits
// to be ended. Exits 1 when the lock cannot be taken.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

#include "race/os/folder_lock.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::error_code error;
    const std::unique_ptr<tavrel::FolderLock> held = tavrel::FolderLock::Take(argv[1], error);
    if (held == nullptr) return 1;
    std::ofstream(std::filesystem::path(std::string(argv[1])) / "holding").put('y');
    std::this_thread::sleep_for(std::chrono::minutes(2));
    return 0;
}
