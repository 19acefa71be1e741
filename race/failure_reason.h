#pragma once

#include <string>
#include <system_error>

namespace tavrel {

// Why a file operation failed, as the operator reads it in a message: in
// Dutch for the usual reasons (no permission, a read-only medium, a folder
// that is gone, a full disk, a file another program holds, a name taken by
// a file or a folder, a path through a file, a loop of links, a name too
// long), on every platform; any other reason in the system's own words
// (error.message()), marked as the system's.
// The text begins in lower case, to follow "... is mislukt: ".
// REQUIRES: error is set.
std::string FailureReason(const std::error_code& error);

// Whether the error is a full disk, or a disk quota that this user has used up.
bool DiskFull(const std::error_code& error);

}  // namespace tavrel
