#include "race/file_system.h"

namespace tavrel {

namespace {

#if defined(_WIN32)
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

bool EndsInSeparator(const std::string& path) {
    return !path.empty() && (path.back() == kSeparator || path.back() == '/');
}

}  // namespace

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (EndsInSeparator(folder)) return folder + name;
    return folder + kSeparator + name;
}

std::error_code MakeDirectories(FileSystem& fs, const std::string& path) {
    std::error_code error = fs.MakeDirectory(path);
    if (error != std::errc::no_such_file_or_directory) return error;
    // The parent, without the separators that end it.
    std::string parent = path.substr(0, path.find_last_of("/\\") + 1);
    while (parent.size() > 1 && (parent.back() == '/' || parent.back() == '\\')) parent.pop_back();
    if (parent.empty() || parent.size() >= path.size()) return error;
    if (const std::error_code parentError = MakeDirectories(fs, parent)) return parentError;
    return fs.MakeDirectory(path);
}

}  // namespace tavrel
