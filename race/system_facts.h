#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <system_error>

#include "race/system_kind.h"

namespace tavrel {

// What the operating system tells about where the program runs: its own
// folder, the user's environment and folders, and the disk under a folder.
// Only facts, as the system gives them; what the program makes of them (the
// race folder, the data folder, whether a folder is fit for a race) is
// decided in race/, so that each choice can be tried against any answer.
//
// Paths are UTF-8, without a trailing separator. None of the calls throws.
class SystemFacts {
public:
    // What the system tells of the file system that holds a folder.
    struct Disk {
        std::uint64_t freeBytes = 0;    // what this user may still write there
        bool emptiedAtRestart = false;  // it lives in memory (tmpfs, ramfs)
        // Its whole size; nullopt where the file system tells none (a FUSE
        // one without a statfs of its own answers 0 blocks, 0 of them free).
        std::optional<std::uint64_t> sizeBytes;
    };

    virtual ~SystemFacts() = default;

    // Which of the two families the system is: whose rules its paths and
    // folders follow.
    virtual SystemKind Kind() = 0;

    // The folder that holds the running executable.
    virtual std::error_code ExecutableFolder(std::string& folder) = 0;

    // The value of an environment variable; nullopt when it is not set.
    virtual std::optional<std::string> Variable(const std::string& name) = 0;

    // The user's documents folder as the system itself keeps it (Windows'
    // known folder Documents); empty where the system keeps none (elsewhere
    // the user-dirs file names it) or does not tell.
    virtual std::string KnownDocumentsFolder() = 0;

    // The user's folder for temporary files, into which the system's own
    // archive tools unpack a program started from inside an archive (on
    // Windows GetTempPathW, by its long name); empty where there is none such.
    virtual std::string TemporaryFolder() = 0;

    // The whole text of a small file, such as the user-dirs file.
    virtual std::error_code ReadText(const std::string& path, std::string& text) = 0;

    // Whether `path` is an existing folder (a link to one counts).
    virtual bool IsFolder(const std::string& path) = 0;

    // The disk that holds the existing folder `folder`.
    virtual std::error_code DiskOf(const std::string& folder, Disk& disk) = 0;
};

}  // namespace tavrel
