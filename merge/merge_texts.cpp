/*
 * Puts marks and delays into the Dutch words and figures that the operator reads.
 */
#include "merge/merge_texts.h"

#include <cstdlib>

namespace tavrel::merge {

std::string_view MarkWord(Mark mark) {
    switch (mark) {
        case Mark::Confirmed: return "bevestigd";
        case Mark::FromChute: return "van de sluis";
        case Mark::Added: return "toegevoegd";
        case Mark::Open: return "open";
        case Mark::Conflict: return "conflict";
        case Mark::NoBib: return "geen borstnummer";
        case Mark::FalsePress: return "valse druk";
    }
    return "?";
}

std::string DelayText(int seconds) {
    // The sign is set apart because division and remainder would each carry it: -75 becomes
    // "-1:15", and -5 becomes "-0:05", where zero minutes alone would lose the minus.
    const int whole = std::abs(seconds);
    const int rest = whole % 60;
    return (seconds < 0 ? "-" : "") + std::to_string(whole / 60) + (rest < 10 ? ":0" : ":") + std::to_string(rest);
}

std::string DelayRangeText(const Result& result) {
    return DelayText(result.delayFrom) + " \u2192 " + DelayText(result.delayTo);
}

}  // namespace tavrel::merge
