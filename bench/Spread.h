// A figure taken over several runs: its spread beside its median, and how it
// stands against a goal. A goal the median meets or misses by less than the
// spread on the goal's side (the goal lies within the spread: some runs meet
// it, some miss it) is one the runs do not settle: said so, neither met nor
// missed.
#pragma once

#include <algorithm>
#include <vector>

namespace bench {

struct Spread
{
    double lo = 0;
    double hi = 0;
    double width() const { return hi - lo; }
};

// Lowest to highest run, those not taken (negative) left out.
inline Spread spreadOf(std::vector<double> values)
{
    values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return v < 0; }), values.end());
    if (values.empty())
        return { -1, -1 };
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    return { *lo, *hi };
}

// First to third quartile: for many repetitions, whose extremes are the
// moments the machine did something else.
inline Spread middleHalfOf(std::vector<double> values)
{
    if (values.empty())
        return { -1, -1 };
    std::sort(values.begin(), values.end());
    const auto at = [&](double q) {
        const double position = q * double(values.size() - 1);
        const size_t below = size_t(position);
        const size_t above = std::min(below + 1, values.size() - 1);
        return values[below] + (position - double(below)) * (values[above] - values[below]);
    };
    return { at(0.25), at(0.75) };
}

// What follows a figure judged against goal: "" met, " WITHIN SPREAD" or
// " MISSED". A figure or goal that could not be taken (negative) is missed.
inline const char* verdict(double value, double goal, Spread spread)
{
    if (value < 0 || goal < 0)
        return " MISSED";
    if (spread.width() > 0 && spread.lo <= goal && goal <= spread.hi)
        return " WITHIN SPREAD";
    return value <= goal ? "" : " MISSED";
}

} // namespace bench
