#include "race/race_folder.h"

#include "race/failure_reason.h"
#include "race/file_system.h"
#include "race/os/os.h"
#include "race/race_error.h"

namespace tavrel {

namespace {

constexpr std::string_view kDocumentsKey = "XDG_DOCUMENTS_DIR";
constexpr std::string_view kHome = "$HOME";

bool Blank(char c) { return c == ' ' || c == '\t'; }

std::string_view WithoutLeadingBlanks(std::string_view text) {
    while (!text.empty() && Blank(text.front())) text.remove_prefix(1);
    return text;
}

std::string WithoutTrailingSeparators(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// The folder that one quoted value names, `rest` beginning after its opening
// quote; empty when it names none that can be trusted.
std::string FolderOfValue(std::string_view rest, const std::string& home) {
    std::string value;
    bool fromHome = false;
    bool closed = false;
    std::size_t i = 0;
    if (rest.substr(0, kHome.size()) == kHome &&
        (rest.size() == kHome.size() || rest[kHome.size()] == '/' || rest[kHome.size()] == '"')) {
        fromHome = true;
        i = kHome.size();
    }
    for (; i < rest.size(); ++i) {
        const char c = rest[i];
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return {};
        if (c == '"') {
            closed = true;
            ++i;
            break;
        }
        // Anything the shell would expand or run is not taken.
        if (c == '$' || c == '`') return {};
        if (c == '\\' && i + 1 < rest.size()) {
            const char next = rest[i + 1];
            if (next == '"' || next == '\\' || next == '$' || next == '`') {
                value += next;
                ++i;
                continue;
            }
        }
        value += c;
    }
    if (!closed) return {};
    // After the value, only blanks and maybe a comment.
    const std::string_view after = WithoutLeadingBlanks(rest.substr(i));
    if (!after.empty() && after.front() != '#') return {};
    if (fromHome) {
        if (home.empty() || home.front() != '/') return {};
        return WithoutTrailingSeparators(WithoutTrailingSeparators(home) + value);
    }
    if (value.empty() || value.front() != '/') return {};  // a relative path names nothing
    return WithoutTrailingSeparators(value);
}

}  // namespace

std::string DocumentsFolderInUserDirs(std::string_view userDirs, const std::string& home) {
    std::string folder;
    while (!userDirs.empty()) {
        const std::size_t end = userDirs.find('\n');
        std::string_view line = WithoutLeadingBlanks(userDirs.substr(0, end));
        userDirs.remove_prefix(end == std::string_view::npos ? userDirs.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.substr(0, kDocumentsKey.size()) != kDocumentsKey) continue;
        line = WithoutLeadingBlanks(line.substr(kDocumentsKey.size()));
        if (line.empty() || line.front() != '=') continue;  // another name that begins alike
        line = WithoutLeadingBlanks(line.substr(1));
        // The last assignment counts, as when the shell reads the file.
        folder = !line.empty() && line.front() == '"' ? FolderOfValue(line.substr(1), home) : std::string();
    }
    return folder;
}

std::string RaceFolderPath(RaceFolderPlace place) {
    if (place == RaceFolderPlace::BesideProgram) return ExecutableFolder();
    const std::string documents = DocumentsFolder();
    if (documents.empty()) {
        throw RaceError(
            "De map voor de wedstrijdbestanden is niet te bepalen: het systeem noemt geen persoonlijke map.");
    }
    return JoinPath(documents, "tavrel");
}

std::string UnusableFolderMessage(const std::string& folder, const std::error_code& error, RaceFolderPlace place) {
    std::string remedy;
    if (DiskFull(error)) {
        remedy = "Maak ruimte vrij op de schijf en start het programma opnieuw.";
    } else if (place == RaceFolderPlace::UserFolder) {
        remedy = "Zorg dat deze gebruiker die map mag aanmaken en erin mag schrijven, en start het programma opnieuw.";
    } else {
#ifdef _WIN32
        remedy =
            "Pak het programma uit in een map van uzelf, bijvoorbeeld op het bureaublad (niet onder Program Files), "
            "en start het daar.";
#else
        remedy =
            "Pak het programma uit in een map van uzelf, bijvoorbeeld in de persoonlijke map of op het bureaublad, "
            "en start het daar.";
#endif
    }
    return "De wedstrijdbestanden kunnen niet bewaard worden in de map:\n" + folder +
           "\n\nReden: " + FailureReason(error) + ".\n\n" + remedy;
}

}  // namespace tavrel
