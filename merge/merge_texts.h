#pragma once

#include <string>
#include <string_view>

#include "merge/two_stations.h"

// The merge's words as the operator reads them, in the window and in the
// report alike.
namespace tavrel::merge {

// The mark of a line in one or two Dutch words: "bevestigd", "van de sluis",
// "toegevoegd", "open", "conflict", "geen borstnummer", "valse druk".
std::string_view MarkWord(Mark mark);

// A delay as minutes and seconds: 12 -> "0:12", 161 -> "2:41", 3600 -> "60:00";
// a negative one with a minus sign before it.
std::string DelayText(int seconds);

// The delay found, "0:12 → 2:41": the least and the most delay of C after L.
std::string DelayRangeText(const Result& result);

}  // namespace tavrel::merge
