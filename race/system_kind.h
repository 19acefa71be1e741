#pragma once

namespace tavrel {

// The two families of systems the program runs on, as far as the race
// record tells them apart: how a path is written, which variables name the
// user's folders, and where the program is best unpacked. The system itself
// tells which it is (SystemFacts::Kind), so that each rule can be tried on
// either.
enum class SystemKind {
    Posix,    // Linux: '/' between names; XDG_DATA_HOME and HOME
    Windows,  // '\\' between names, '/' read as one too; LOCALAPPDATA
};

}  // namespace tavrel
