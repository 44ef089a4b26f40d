/*
 * Each read first looks in the map the reader thread reported, under a key that QGetFeaturesThread
 * derives from the node name. A key present there decides the answer even when its value is
 * invalid or malformed. Only an absent key falls through to a read from the camera on the calling
 * thread, with the name passed as Latin-1 bytes.
 */
#include "QCameraNodeReader.h"

#include "QCameraRef.h"
#include "QGetFeaturesThread.h"

bool QCameraNodeReader::HasCamera() const
{
    QCameraRef camera(m_lCameraID);
    return static_cast<bool>(camera);
}

bool QCameraNodeReader::ReadInteger(const QString& strName, long long& nValue)
{
    if (strName.isEmpty())
        return false;
    const QString strKey = QGetFeaturesThread::IntegerKey(strName);
    // A present but invalid value is the reader thread's own failure; answering false here keeps
    // the caller from trying the camera a second time for the same node.
    if (m_pReported && m_pReported->contains(strKey)) {
        const QVariant var = m_pReported->value(strKey);
        if (!var.isValid())
            return false;
        nValue = var.toLongLong();
        return true;
    }
    QCameraRef camera(m_lCameraID);
    const QByteArray name = strName.toLatin1();
    // The camera test short-circuits, so with no registered camera the result is false and nValue
    // is left as the caller set it.
    return camera && camera->GetIntegerNodePropertyValue(name.constData(), &nValue);
}

bool QCameraNodeReader::ReadIntegerRange(const QString& strName, long long& nValue, long long& nMax, long long& nMin)
{
    const QString strKey = QGetFeaturesThread::RangeKey(strName);
    if (m_pReported && m_pReported->contains(strKey)) {
        // The reported range is a list ordered value, maximum, minimum; any other length counts as
        // unreadable.
        const QVariantList range = m_pReported->value(strKey).toList();
        if (range.size() != 3)
            return false;  // the reader could not read it either
        nValue = range[0].toLongLong(), nMax = range[1].toLongLong(), nMin = range[2].toLongLong();
        // An inverted range is rejected even though the outputs were already written, e.g. max 5
        // and min 10 give false.
        return nMax >= nMin;
    }
    QCameraRef camera(m_lCameraID);
    const QByteArray name = strName.toLatin1();
    return camera && camera->GetIntegerNodePropertyValue(name.constData(), &nValue, &nMax, &nMin);
}

bool QCameraNodeReader::ReadFloatRange(const QString& strName, double& fValue, double& fMax, double& fMin)
{
    const QString strKey = QGetFeaturesThread::RangeKey(strName);
    if (m_pReported && m_pReported->contains(strKey)) {
        const QVariantList range = m_pReported->value(strKey).toList();
        if (range.size() != 3)
            return false;
        fValue = range[0].toDouble(), fMax = range[1].toDouble(), fMin = range[2].toDouble();
        return fMin <= fMax;
    }
    QCameraRef camera(m_lCameraID);
    const QByteArray name = strName.toLatin1();
    return camera && camera->GetFloatNodePropertyValue(name.constData(), &fValue, &fMax, &fMin);
}
