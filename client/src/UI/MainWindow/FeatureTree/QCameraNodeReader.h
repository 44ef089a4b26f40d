// The description index's view of the open camera: reference values and ranges come from
// what the reader thread last reported; only a node it never reported is read here, on the
// calling thread.
#pragma once

#include "QFeatureNodeReader.h"

#include <QVariantMap>

class QCameraNodeReader : public QFeatureNodeReader
{
public:
    QCameraNodeReader(long lCameraID, const QVariantMap* pReported) : m_lCameraID(lCameraID), m_pReported(pReported) {}

    // False when no camera of that id is registered (the index then answers "no camera").
    bool HasCamera() const;

    bool ReadInteger(const QString& strName, long long& nValue) override;
    bool ReadIntegerRange(const QString& strName, long long& nValue, long long& nMax, long long& nMin) override;
    bool ReadFloatRange(const QString& strName, double& fValue, double& fMax, double& fMin) override;

private:
    long m_lCameraID;
    const QVariantMap* m_pReported;
};
