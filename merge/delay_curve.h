#pragma once

#include <vector>

#include "merge/station_rows.h"
#include "merge/two_stations.h"

namespace tavrel::merge {

// C's delay after L at each of L's lines, seconds: a robust local line
// through the delays of a first alignment of the two lists, which pairs
// lines and entries in order, costing each pair the change of delay since
// the pair before it (the delay drifts slowly, the chute's jitter is about a
// second), with L's typed bibs as anchors. The alignment looks only at
// delays from -maxStartApartSeconds to maxDelaySeconds + maxStartApartSeconds.
// Throws MergeError when C's times are not within those delays of L's.
struct DelayCurve {
    std::vector<double> delay;  // per line of L, seconds
};
DelayCurve FindDelays(const std::vector<LineRow>& line, const std::vector<ChuteRow>& chute, const Options& options);

}  // namespace tavrel::merge
