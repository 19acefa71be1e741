#include "race/data_folder.h"

#include <cstdint>
#include <cstdio>
#include <optional>

#include "race/stamped_name.h"

namespace tavrel {

namespace {

// 64-bit FNV-1a, folded to 32 bits: short, and fixed for ever, since a
// journal must be found again by the next version of the program too.
std::uint32_t PathHash(const std::string& path) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char c : path) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

// The path without trailing separators, which name the same folder.
std::string Trimmed(std::string path) {
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
    return path;
}

std::string LastName(const std::string& trimmed) {
    const std::size_t separator = trimmed.find_last_of("/\\");
    return separator == std::string::npos ? trimmed : trimmed.substr(separator + 1);
}

bool Readable(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.';
}

}  // namespace

std::string RaceFolderStem(const std::string& raceFolder) {
    constexpr std::size_t kMaxReadable = 40;
    std::string readable;
    const std::string path = Trimmed(raceFolder);
    for (const char c : LastName(path)) {
        if (readable.size() == kMaxReadable) break;
        readable += Readable(c) ? c : '_';
    }
    if (readable.empty()) readable = "_";  // the root of a file system
    char hash[16];
    std::snprintf(hash, sizeof hash, "%08x", static_cast<unsigned>(PathHash(path)));
    return readable + '-' + hash;
}

std::string DataFolderPath(SystemFacts& system) {
    const SystemKind kind = system.Kind();
    if (kind == SystemKind::Windows) {
        const std::optional<std::string> localAppData = system.Variable("LOCALAPPDATA");
        if (!localAppData || localAppData->empty()) return {};
        return JoinPath(*localAppData, "tavrel", kind);
    }
    const auto absolute = [&system](const char* name) {
        std::optional<std::string> value = system.Variable(name);
        // A relative one is invalid and ignored.
        return value && !value->empty() && value->front() == '/' ? *value : std::string();
    };
    const std::string dataHome = absolute("XDG_DATA_HOME");
    if (!dataHome.empty()) return JoinPath(dataHome, "tavrel", kind);
    const std::string home = absolute("HOME");
    if (!home.empty()) return JoinPath(JoinPath(home, ".local/share", kind), "tavrel", kind);
    return {};
}

std::string JournalFileName(const std::string& raceFolder) { return "journaal-" + RaceFolderStem(raceFolder) + ".txt"; }

std::string EmergencyFolderName(const std::string& raceFolder, const LocalTime& time, int suffix) {
    return StampedName("noodkopie-" + RaceFolderStem(raceFolder), time, suffix);
}

}  // namespace tavrel
