#pragma once

#include <string>
#include <string_view>
#include <system_error>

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

// The race folder of `place`, which may not exist yet. Throws RaceError when
// the system does not tell the executable's folder, or names no home folder.
std::string RaceFolderPath(RaceFolderPlace place);

// The documents folder that the text of an XDG user-dirs file names in its
// line XDG_DOCUMENTS_DIR="..." (the last one, as the shell reads it), for the
// home folder `home`; empty when it names none. The file is the user's, but
// only what it plainly says is taken: "$HOME", "$HOME/..." or an absolute
// path, with \" \\ \$ \` as escapes. Nothing else is expanded: a value with
// any other $, a backquote or a control character names none.
std::string DocumentsFolderInUserDirs(std::string_view userDirs, const std::string& home);

// The message that ends the program when it cannot use the race folder
// `folder` for `error` (creating it, or FolderLock::Take): it names the
// folder, says why (FailureReason) and what to do about it at `place`.
std::string UnusableFolderMessage(const std::string& folder, const std::error_code& error, RaceFolderPlace place);

}  // namespace tavrel
