// Node values from a table, standing in for the camera in the description tests.
#pragma once

#include "QFeatureNodeReader.h"

#include <QMap>

struct TableNodeReader : QFeatureNodeReader
{
    QMap<QString, long long> ints;                          // readable integer nodes
    QMap<QString, std::array<long long, 3>> intRanges;      // value, max, min
    QMap<QString, std::array<float, 3>> floatRanges;        // value, max, min

    bool ReadInteger(const QString& n, long long& v) override
    {
        if (!ints.contains(n))
            return false;
        v = ints.value(n);
        return true;
    }
    bool ReadIntegerRange(const QString& n, long long& v, long long& mx, long long& mn) override
    {
        if (!intRanges.contains(n))
            return false;
        auto r = intRanges.value(n);
        v = r[0], mx = r[1], mn = r[2];
        return mx >= mn;
    }
    bool ReadFloatRange(const QString& n, double& v, double& mx, double& mn) override
    {
        if (!floatRanges.contains(n))
            return false;
        auto r = floatRanges.value(n);
        v = r[0], mx = r[1], mn = r[2];
        return mn <= mx;
    }
};
