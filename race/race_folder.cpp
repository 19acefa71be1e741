#include "race/race_folder.h"

#include <optional>

#include "race/failure_reason.h"
#include "race/file_system.h"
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

namespace {

constexpr std::string_view kUnpackHereOnWindows =
    "Pak het programma uit in een map van jezelf, bijvoorbeeld op het bureaublad (niet onder Program Files), en "
    "start het daar.";
constexpr std::string_view kUnpackHereElsewhere =
    "Pak het programma uit in een map van jezelf, bijvoorbeeld in de persoonlijke map of op het bureaublad, en start "
    "het daar.";

std::string_view UnpackHere(SystemKind kind) {
    return kind == SystemKind::Windows ? kUnpackHereOnWindows : kUnpackHereElsewhere;
}

constexpr std::string_view kStartAgain = " en start het programma opnieuw.";
constexpr std::string_view kFreeSpace =
    "Maak ruimte vrij op de schijf: verwijder bijvoorbeeld bestanden uit Downloads of maak de Prullenbak leeg "
    "(niets uit de wedstrijdmap of de journaalmap),";

bool Separator(char c) { return c == '/' || c == '\\'; }

char Folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether `path` is `folder` or lies below it. Letters are compared without
// their case and the two separators alike, as Windows names one folder in
// several ways; where the system tells no such folder nothing lies below it.
bool AtOrBelow(std::string_view path, std::string_view folder) {
    while (!folder.empty() && Separator(folder.back())) folder.remove_suffix(1);
    if (folder.empty() || path.size() < folder.size()) return false;
    for (std::size_t i = 0; i < folder.size(); ++i) {
        const bool same = Separator(path[i]) ? Separator(folder[i]) : Folded(path[i]) == Folded(folder[i]);
        if (!same) return false;
    }
    return path.size() == folder.size() || Separator(path[folder.size()]);
}

// "1,5 MB", to one decimal, rounded down: never more than there is.
std::string Megabytes(std::uint64_t bytes) {
    const std::uint64_t tenths = bytes / 100'000;
    return std::to_string(tenths / 10) + "," + std::to_string(tenths % 10) + " MB";
}

std::string CannotKeepIn(const std::string& folder) {
    return "De wedstrijdbestanden kunnen niet bewaard worden in de map:\n" + folder + "\n\n";
}

// A name taken by something other than what the program makes there (a file
// or a link where the race folder goes, a file on its path): the operator
// takes it away.
bool InTheWay(const std::error_code& error) {
    return error == std::errc::file_exists || error == std::errc::is_a_directory ||
           error == std::errc::not_a_directory || error == std::errc::too_many_symbolic_link_levels;
}

}  // namespace

std::string DocumentsFolder(SystemFacts& system) {
    std::string known = system.KnownDocumentsFolder();
    if (!known.empty()) return known;
    const SystemKind kind = system.Kind();
    const std::optional<std::string> homeVariable = system.Variable("HOME");
    if (!homeVariable || homeVariable->empty() || homeVariable->front() != '/') return {};
    std::string home = WithoutTrailingSeparators(*homeVariable);
    // A relative XDG_CONFIG_HOME is invalid and ignored.
    const std::optional<std::string> configHome = system.Variable("XDG_CONFIG_HOME");
    const std::string config = configHome && !configHome->empty() && configHome->front() == '/'
                                   ? *configHome
                                   : JoinPath(home, ".config", kind);
    std::string userDirs;
    if (system.ReadText(JoinPath(config, "user-dirs.dirs", kind), userDirs)) userDirs.clear();
    std::string documents = DocumentsFolderInUserDirs(userDirs, home);
    if (!documents.empty() && system.IsFolder(documents)) return documents;
    return home;
}

std::string RaceFolderPath(RaceFolderPlace place, SystemFacts& system) {
    if (place == RaceFolderPlace::BesideProgram) {
        std::string folder;
        if (const std::error_code error = system.ExecutableFolder(folder)) {
            throw RaceError("De map waarin het programma staat, is niet te vinden.\n\nReden: " + FailureReason(error) +
                            ".\n\nStart het programma opnieuw. Lukt het dan nog niet, pak het dan opnieuw uit in een "
                            "map van jezelf en start het daar.");
        }
        if (AtOrBelow(folder, system.TemporaryFolder())) {
            throw RaceError(
                "Het programma is gestart vanuit een tijdelijke map:\n" + folder +
                "\n\nDat gebeurt als je tavrel.exe opent zonder de zip uit te pakken. Het systeem ruimt die map later "
                "op, met de wedstrijdbestanden erin. Het programma stopt zonder iets te schrijven.\n\n"
                "Pak eerst de hele zip uit (rechtsklik op de zip \u203a Alles uitpakken\u2026) in een map van "
                "jezelf, zoals het bureaublad, en start tavrel.exe daar.");
        }
        return folder;
    }
    const std::string documents = DocumentsFolder(system);
    if (documents.empty()) {
        throw RaceError(
            "De wedstrijdmap is niet te bepalen: het systeem noemt geen persoonlijke map (HOME is niet ingesteld)."
            "\n\nMeld je aan als een gewone gebruiker en start het programma vanuit het menu, of stel HOME in op "
            "je persoonlijke map en start het programma opnieuw.");
    }
    return JoinPath(documents, "tavrel", system.Kind());
}

std::string UnfitFolderMessage(const std::string& folder, SystemFacts& system, RaceFolderPlace place) {
    // A race folder not made yet is judged by the folder it will be made in,
    // so that a refused one is never made.
    SystemFacts::Disk disk;
    if (const std::error_code missing = system.DiskOf(folder, disk)) {
        const std::size_t separator = folder.find_last_of("/\\");
        if (missing != std::errc::no_such_file_or_directory || separator == std::string::npos) return {};
        if (system.DiskOf(folder.substr(0, separator == 0 ? 1 : separator), disk)) return {};
    }
    if (disk.emptiedAtRestart) {
        const std::string remedy =
            place == RaceFolderPlace::UserFolder
                ? "Laat de documentenmap (XDG_DOCUMENTS_DIR in ~/.config/user-dirs.dirs) naar een map op de schijf "
                  "van de computer wijzen" +
                      std::string(kStartAgain)
                : std::string(UnpackHere(system.Kind()));
        return CannotKeepIn(folder) +
               "Reden: die map staat in het geheugen van de computer (tmpfs), dat bij een herstart leeg gemaakt wordt: "
               "de wedstrijdbestanden zouden dan verloren gaan.\n\n" +
               remedy;
    }
    // A disk that tells no size tells nothing of its free space either.
    if (disk.sizeBytes && disk.freeBytes < kRaceFolderFreeBytes) {
        return CannotKeepIn(folder) + "Reden: de schijf is bijna vol: er is nog " + Megabytes(disk.freeBytes) +
               " vrij, een wedstrijd heeft minstens " + Megabytes(kRaceFolderFreeBytes) + " nodig.\n\n" +
               std::string(kFreeSpace) + std::string(kStartAgain);
    }
    return {};
}

std::string UnusableFolderMessage(const std::string& folder, const std::error_code& error, RaceFolderPlace place,
                                  SystemKind kind, std::string_view file) {
    // Only these lie in the file itself; any other reason is the folder's.
    const bool ofTheFile =
        !file.empty() && (error == std::errc::is_a_directory || error == std::errc::too_many_symbolic_link_levels);
    std::string remedy;
    if (DiskFull(error)) {
        remedy = std::string(kFreeSpace) + std::string(kStartAgain);
    } else if (ofTheFile) {
        remedy = "Verwijder " + std::string(file) + " uit de wedstrijdmap of geef het een andere naam," +
                 std::string(kStartAgain);
    } else if (InTheWay(error)) {
        remedy =
            "Op die plaats staat geen map maar een bestand of een koppeling: verwijder het of geef het een andere "
            "naam," +
            std::string(kStartAgain);
    } else if (place == RaceFolderPlace::UserFolder) {
        remedy = "Zorg dat deze gebruiker die map mag aanmaken en erin mag schrijven," + std::string(kStartAgain);
    } else {
        remedy = UnpackHere(kind);
    }
    const std::string reason = ofTheFile ? std::string(file) + ": " + FailureReason(error) : FailureReason(error);
    return CannotKeepIn(folder) + "Reden: " + reason + ".\n\n" + remedy;
}

std::string AlreadyRunningMessage(const std::string& folder) {
    return "Het programma draait al voor deze map:\n" + folder +
           "\n\nGa verder in het venster dat al open is (zie de taakbalk). Dit tweede venster stopt zonder iets te "
           "wijzigen.";
}

}  // namespace tavrel
