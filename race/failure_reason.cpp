#include "race/failure_reason.h"

#include <cerrno>

namespace tavrel {

bool DiskFull(const std::error_code& error) {
#ifdef EDQUOT
    // A quota used up is a full disk as far as this user is concerned.
    if (error == std::error_condition(EDQUOT, std::generic_category())) return true;
#endif
    return error == std::errc::no_space_on_device;
}

std::string FailureReason(const std::error_code& error) {
    // Compared as portable conditions: each platform's error category maps
    // its own codes onto them (on Windows, ERROR_ACCESS_DENIED is
    // permission_denied and ERROR_WRITE_PROTECT read_only_file_system).
    if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted) {
        return "geen toegang (deze gebruiker mag hier niet schrijven)";
    }
    if (error == std::errc::read_only_file_system) return "de schijf is alleen te lezen (schrijfbeveiligd)";
    if (error == std::errc::no_such_file_or_directory) return "de map bestaat niet (meer)";
    if (DiskFull(error)) return "de schijf is vol";
    if (error == std::errc::device_or_resource_busy) return "het bestand is in gebruik door een ander programma";
    if (error == std::errc::file_exists) return "er staat al een bestand of een koppeling met die naam";
    if (error == std::errc::is_a_directory) return "het is een map, geen bestand";
    if (error == std::errc::not_a_directory) return "een deel van het pad is een bestand, geen map";
    if (error == std::errc::too_many_symbolic_link_levels) {
        return "te veel koppelingen na elkaar (een koppeling die naar zichzelf leidt)";
    }
    if (error == std::errc::filename_too_long) return "de naam is te lang";
    // Said as the system says it, in its own language: marked as such, so
    // that the operator knows it is no word of this program.
    return "fout van het systeem: " + error.message();
}

}  // namespace tavrel
