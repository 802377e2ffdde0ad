// The currents along the row or the column through the centre of a region, across the region.
#pragma once

#include "acquisition/CapturedFrame.h"

#include <QRect>

#include <vector>

namespace quorin::measure {

enum class ProfileAxis { Row, Column };

struct LineProfile {
    ProfileAxis axis = ProfileAxis::Row;
    int line = 0;                 // the row (or column) it runs along, board coordinates
    int first = 0;                // the column (or row) of currents[0]
    std::vector<double> currents; // nA, one a pixel
};

// Along the region's centre row (or column), clipped to the sensor; no currents for an empty region.
LineProfile lineProfile(const CapturedFrame& frame, QRect region, ProfileAxis axis);

} // namespace quorin::measure
