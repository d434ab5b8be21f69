#include "notch/TimingFunction.h"

#include <cmath>

namespace vormelo {

namespace {

// One coordinate of the curve at parameter s, with end points 0 and 1.
double bezier(double s, double p1, double p2) {
    const double u = 1 - s;
    return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
}

}  // namespace

double TimingFunction::valueAt(double t) const {
    if (!(t > 0))  // also catches NaN
        return 0;
    if (t >= 1)
        return 1;
    // x(s) is monotone for control x in 0...1, so bisection finds the parameter whose x is t;
    // 60 halvings reach the precision of a double.
    double low = 0;
    double high = 1;
    for (int i = 0; i < 60; ++i) {
        const double mid = (low + high) / 2;
        if (bezier(mid, x1_, x2_) < t)
            low = mid;
        else
            high = mid;
    }
    return bezier((low + high) / 2, y1_, y2_);
}

}  // namespace vormelo
