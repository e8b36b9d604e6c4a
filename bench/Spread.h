#pragma once

#include <QList>
#include <algorithm>

// The median of repeated runs with their lowest and highest value.
struct Spread
{
    double median = 0;
    double low = 0;
    double high = 0;
};

inline Spread spread(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.first(), values.last()};
}
