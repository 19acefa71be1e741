#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

#include "race/system_facts.h"

namespace tavrel {

// Where a build of the program keeps the race files; chosen when it is built.
enum class RaceFolderPlace {
    // Beside the executable: the unpacked archive's folder is the race folder.
    BesideProgram,
    // "tavrel" in the user's documents folder (else in the home folder), one
    // for each user: a program installed by the system's package lies in a
    // folder that no user may write.
    UserFolder,
};

// The race folder of `place`, which may not exist yet. Throws RaceError, with
// a message that says what to do, when the system does not tell the
// executable's folder, when it names no home folder, and when the program
// runs from the user's temporary folder (started from inside an archive,
// whose unpacked copy the system deletes later): then nothing has been
// touched yet.
std::string RaceFolderPath(RaceFolderPlace place, SystemFacts& system);

// The user's documents folder: the one the system keeps (Windows), else the
// one that the XDG user-dirs file ($XDG_CONFIG_HOME/user-dirs.dirs, else
// ~/.config/user-dirs.dirs) names (DocumentsFolderInUserDirs) when it exists,
// else the home folder ($HOME, taken only as an absolute path). Empty when
// the system names none of them.
std::string DocumentsFolder(SystemFacts& system);

// The documents folder that the text of an XDG user-dirs file names in its
// line XDG_DOCUMENTS_DIR="..." (the last one, as the shell reads it), for the
// home folder `home`; empty when it names none. The file is the user's, but
// only what it plainly says is taken: "$HOME", "$HOME/..." or an absolute
// path, with \" \\ \$ \` as escapes. Nothing else is expanded: a value with
// any other $, a backquote or a control character names none.
std::string DocumentsFolderInUserDirs(std::string_view userDirs, const std::string& home);

// The free space a race folder needs at the start. The finish file of the
// longest race (RaceRecorder::kMaxFinishes lines of some 20 to 30 bytes) is
// under 1 MB; a rewrite writes the whole list beside the old file before it
// replaces it, a backup keeps another copy, and the journal (some 100 bytes
// an action) and an emergency copy may share the disk. 10 MB holds all of
// that with room to spare, and no working disk has less.
inline constexpr std::uint64_t kRaceFolderFreeBytes = 10'000'000;

// Why the race folder `folder` is not fit for a race, as the message that
// ends the program before the start-up question: it lies on a file system
// that a restart of the computer empties, or its disk tells its size and has
// less than kRaceFolderFreeBytes of it free. A folder not made yet is judged
// by its parent. Empty when it is fit, or when the system does not tell, the
// disk's size included (making the folder, the folder lock or a write then
// meets what is wrong).
std::string UnfitFolderMessage(const std::string& folder, SystemFacts& system, RaceFolderPlace place);

// The message that ends the program when it cannot use the race folder
// `folder` for `error` (creating it, or FolderLock::Take): it names the
// folder, says why (FailureReason) and what to do about it at `place` on a
// system of `kind`.
// `file` is the file in the folder that the program was opening (the lock
// file), named only where the reason lies in it rather than in the folder:
// a folder or a loop of links in its place.
std::string UnusableFolderMessage(const std::string& folder, const std::error_code& error, RaceFolderPlace place,
                                  SystemKind kind, std::string_view file = {});

// The message of a second start for a race folder that another running copy
// of the program holds: it names the folder and sends the operator back to
// that copy's window.
std::string AlreadyRunningMessage(const std::string& folder);

}  // namespace tavrel
