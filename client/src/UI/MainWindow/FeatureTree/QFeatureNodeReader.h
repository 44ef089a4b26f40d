// What the description index needs to know of the live camera: the integer value of a
// reference node and the ranges of a feature. The widget answers through the camera
// object; tests answer from a table.
#pragma once

#include <QString>

class QFeatureNodeReader
{
public:
    virtual ~QFeatureNodeReader() = default;
    virtual bool ReadInteger(const QString& strName, long long& nValue) = 0;
    // Value, maximum, minimum; false when the node cannot be read or the range is inverted.
    virtual bool ReadIntegerRange(const QString& strName, long long& nValue, long long& nMax, long long& nMin) = 0;
    virtual bool ReadFloatRange(const QString& strName, double& fValue, double& fMax, double& fMin) = 0;
};
