/*
 * Reads, on a worker thread, the access mode and current value of each feature chosen by the run's
 * update type, plus every favorite, from the camera with the stored ID, and reports them by
 * signal. SetThreadInfo stores a run's inputs and sets m_bRunning, which run clears only at its
 * end, so new inputs are refused meanwhile. run calls UpdateFeature per name; for each feature,
 * UpdateFeature emits a map of reference-node integers and ranges first (when non-empty) and then
 * the feature's value. RequestStop sets m_bStop, which makes every later UpdateFeature call of the
 * run return at once.
 */
#include "QGetFeaturesThread.h"

#include "QCameraRef.h"

#include <QSet>
#include <cstring>

QGetFeaturesThread::QGetFeaturesThread()
{
    // Registration lets QVariant and _FEATURE_VALUE_ travel through queued signals from this
    // thread to receivers on other threads.
    qRegisterMetaType<QVariant>("QVariant");
    qRegisterMetaType<_FEATURE_VALUE_>("FEATURE_VALUE");
}

bool QGetFeaturesThread::SetThreadInfo(long lCameraID, QMap<QString, QDomElement> mapElements,
                                       _FEATURES_UPDATE_TYPE_ eType, QMap<QString, QTreeWidgetItemEx*> mapFeatureItems,
                                       QMap<QString, QTreeWidgetItemEx*> mapFavoriteItems,
                                       QList<QString> listInvalidator, QList<QString> listTLParamsLocked)
{
    // A run that has cleared its flag may still be returning; start() would then be ignored.
    if (m_bRunning || isRunning())
        return false;
    m_lCameraID = lCameraID;
    m_mapElements = mapElements;
    m_eType = eType;
    m_mapFeatureItems = mapFeatureItems;
    m_mapFavoriteItems = mapFavoriteItems;
    m_listInvalidator = listInvalidator;
    m_listTLParamsLocked = listTLParamsLocked;
    // Reset here so a stop asked of the previous run does not skip the features of this one.
    m_bStop = false;
    // Set before the thread starts, so IsBusy is true from now until run ends and a second
    // SetThreadInfo is refused.
    m_bRunning = true;
    return true;
}

void QGetFeaturesThread::run()
{
    emit SigThreadStart();
    // INVALIDATED reads the invalidator list, TLPARAMS the locked transport-layer list, and any
    // other type every key of m_mapFeatureItems in key order.
    if (m_eType == FEATURES_UPDATE_INVALIDATED) {
        for (const QString& strName : qAsConst(m_listInvalidator))
            UpdateFeature(strName, false);
    } else if (m_eType == FEATURES_UPDATE_TLPARAMS) {
        for (const QString& strName : qAsConst(m_listTLParamsLocked))
            UpdateFeature(strName, false);
    } else {
        for (auto it = m_mapFeatureItems.constBegin(); it != m_mapFeatureItems.constEnd(); ++it)
            UpdateFeature(it.key(), false);
    }
    // Favorites are read after the main pass whatever the type, flagged true; a name both in the
    // main list and among favorites is read twice.
    for (auto it = m_mapFavoriteItems.constBegin(); it != m_mapFavoriteItems.constEnd(); ++it)
        UpdateFeature(it.key(), true);
    // Cleared before SigThreadEnd, but the thread is still running until run returns, which is why
    // SetThreadInfo also checks isRunning.
    m_bRunning = false;
    emit SigThreadEnd();
}

// Each reference node is read at most once per map: an empty name, as from a missing tag, is
// skipped, and a present key is not read again. An unreadable node is stored as an invalid
// QVariant, so it is not retried either; e.g. "GainInc" reading 2 gives "i:GainInc" = 2.
void QGetFeaturesThread::ReadInteger(QCamera* pCamera, const QString& strName, QVariantMap& mapValues)
{
    const QString strKey = IntegerKey(strName);
    if (strName.isEmpty() || mapValues.contains(strKey))
        return;
    long long nValue = 0;
    const QByteArray name = strName.toUtf8();
    mapValues.insert(strKey, pCamera->GetIntegerNodePropertyValue(name.constData(), &nValue) ? QVariant(nValue)
                                                                                              : QVariant());
}

void QGetFeaturesThread::ReadReferences(QCamera* pCamera, const QDomElement& element, QVariantMap& mapValues) const
{
    // Each of these tags, on the element and on every EnumEntry of an enumeration, names a node
    // whose integer value goes into the map.
    static const char* const refs[] = {"pIsImplemented", "pIsAvailable", "pIsLocked", "pInc"};
    for (const char* tag : refs)
        ReadInteger(pCamera, element.firstChildElement(QLatin1String(tag)).text(), mapValues);
    const QString strTag = element.tagName();
    if (strTag == QLatin1String("Enumeration")) {
        for (QDomElement entry = element.firstChildElement(QStringLiteral("EnumEntry")); !entry.isNull();
             entry = entry.nextSiblingElement(QStringLiteral("EnumEntry")))
            for (const char* tag : refs)
                ReadInteger(pCamera, entry.firstChildElement(QLatin1String(tag)).text(), mapValues);
    } else if (strTag == QLatin1String("Integer")) {
        // The increment may come from further down the value chain.
        QSet<QString> visited;
        QDomElement current = element;
        // Follows the pValue chain; the visited names end a cycle (A to B to A stops on the second
        // A), and a name absent from m_mapElements yields a null element that ends the loop.
        while (!current.isNull() && !visited.contains(current.attribute(QStringLiteral("Name")))) {
            visited.insert(current.attribute(QStringLiteral("Name")));
            // Uses the last pInc child, so it is read even when the loop above took a different
            // first one; a repeat is skipped by ReadInteger.
            ReadInteger(pCamera, current.lastChildElement(QStringLiteral("pInc")).text(), mapValues);
            // The first element on the chain with its own Inc or pInc supplies the increment, so
            // nothing further along is read.
            if (!current.firstChildElement(QStringLiteral("Inc")).isNull() ||
                !current.firstChildElement(QStringLiteral("pInc")).isNull())
                break;
            current = m_mapElements.value(current.lastChildElement(QStringLiteral("pValue")).text());
        }
    }
}

void QGetFeaturesThread::UpdateFeature(const QString& strName, bool bFavorites)
{
    // Checked once per feature, so a stop takes effect between features, not inside one.
    if (m_bStop)
        return;
    // With no open camera for the ID, nothing is emitted for this feature.
    QCameraRef camera(m_lCameraID);
    if (!camera)
        return;
    _FEATURE_VALUE_ value;
    QVariant var;
    const QByteArray name = strName.toUtf8();
    const char* pName = name.constData();
    GenApi_3_0::_EAccessMode eMode = GenApi_3_0::NI;
    // When only the access mode can be read, var still carries a value holding it; if this read
    // fails var stays invalid.
    if (camera->GetBaseNodeAccessMode(pName, eMode)) {
        value.nAccessMode = static_cast<int>(eMode);
        var.setValue(value);
    }
    auto it = m_mapElements.constFind(strName);
    // A name missing from the element map returns with no signal, even when its access mode was
    // read.
    if (it == m_mapElements.constEnd())
        return;
    const QDomElement& element = it.value();
    const QString strTag = element.tagName();
    QVariantMap mapValues;
    bool bRead = false;
    if (strTag == QLatin1String("Boolean")) {
        int n = 0;
        if ((bRead = camera->GetBooleanNodePropertyValue(pName, &n)))
            value.bBoolValue = n != 0;
    } else if (strTag == QLatin1String("Command") || strTag == QLatin1String("IntReg")) {
        // No value is read for these types, yet var still carries the access mode.
        bRead = true;
    } else if (strTag == QLatin1String("Integer")) {
        bRead = camera->GetIntegerNodePropertyValue(pName, &value.nIntValue, &value.nIntMax, &value.nIntMin);
        // The range list is ordered value, max, min; an unreadable range is stored as an invalid
        // QVariant.
        mapValues.insert(RangeKey(strName), bRead ? QVariant(QVariantList{value.nIntValue, value.nIntMax, value.nIntMin})
                                                  : QVariant());
    } else if (strTag == QLatin1String("Enumeration")) {
        bRead = camera->GetEnumerationNodePropertyValue(pName, &value.nEnumValue, nullptr, 0);
    } else if (strTag == QLatin1String("Float")) {
        bRead = camera->GetFloatNodePropertyValue(pName, &value.fFloatValue, &value.fFloatMax, &value.fFloatMin);
        mapValues.insert(RangeKey(strName), bRead ? QVariant(QVariantList{value.fFloatValue, value.fFloatMax,
                                                                          value.fFloatMin})
                                                  : QVariant());
    } else if (strTag == QLatin1String("StringReg")) {
        // Zeroed first so whatever the read leaves unwritten is already a terminator.
        std::memset(value.chStringValue, 0, sizeof(value.chStringValue));
        bRead = camera->GetStringRegNodePropertyValue(pName, value.chStringValue, 512, &value.nStringMaxLength);
        // Forces index 512 to zero so the text ends even when the read fills all 512 bytes.
        value.chStringValue[512] = 0;
    }
    if (bRead)
        var.setValue(value);
    // References are read even when the feature's own value could not be.
    ReadReferences(camera.get(), element, mapValues);
    // Emitted before the feature's value, so a receiver of both signals has the reference values
    // when it handles the feature.
    if (!mapValues.isEmpty())
        emit SigNodeValues(mapValues);
    // var is invalid when neither the access mode nor the value could be read.
    emit SigUpdataFeature(strName, var, bFavorites);
}
