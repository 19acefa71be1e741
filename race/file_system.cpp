#include "race/file_system.h"

#include "race/os/os.h"

namespace tavrel {

std::string JoinPath(const std::string& folder, const std::string& name, SystemKind kind) {
    const char separator = kind == SystemKind::Windows ? '\\' : '/';
    if (!folder.empty() && (folder.back() == separator || folder.back() == '/')) return folder + name;
    return folder + separator + name;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    return JoinPath(folder, name, ThisSystem().Kind());
}

std::error_code MakeDirectories(FileSystem& fs, const std::string& path) {
    // One that is there already is left as it is (MakeDirectory tells it
    // from a file of that name).
    if (fs.Exists(path)) return fs.MakeDirectory(path);
    // The parent, without the separators that end it.
    std::string parent = path.substr(0, path.find_last_of("/\\") + 1);
    while (parent.size() > 1 && (parent.back() == '/' || parent.back() == '\\')) parent.pop_back();
    std::error_code error = fs.MakeDirectory(path);
    if (error == std::errc::no_such_file_or_directory && !parent.empty() && parent.size() < path.size()) {
        if (const std::error_code parentError = MakeDirectories(fs, parent)) return parentError;
        error = fs.MakeDirectory(path);
    }
    // A new directory is on the disk only once its entry in the parent is.
    if (!error && !parent.empty()) error = fs.SyncDirectory(parent);
    return error;
}

}  // namespace tavrel
