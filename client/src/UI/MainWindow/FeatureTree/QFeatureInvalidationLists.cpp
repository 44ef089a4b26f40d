/*
 * Derives, from the camera's XML feature description alone, which features must be read again
 * after one changes. A first pass walks every feature element of the whole description and
 * records, per feature, the names it depends on by following pValue, range, lock, gate and
 * pVariable references, with a visited set so cycles end. Once the tree exists, further maps are
 * built over the names placed in it: each feature's pValue target, features paired through a
 * two-step pValue chain, TLParamsLocked-gated features, pSelected lists and features that poll.
 * GetFeatureInvalidatorList reads the dependency map, the pValue map, the pairs, the pVariable map
 * and the pSelected map, so all of them must be generated before it is asked.
 */
#include "QFeatureInvalidationLists.h"

#include "QFeatureDescIndex.h"

#include <QVector>

namespace {

// True when str equals one of the given Latin-1 names exactly, case included; an empty list gives
// false.
bool IsOneOf(const QString& str, std::initializer_list<const char*> names)
{
    for (const char* p : names)
        if (str == QLatin1String(p))
            return true;
    return false;
}

}  // namespace

// Both maps are emptied first so a new description keeps nothing of the previous one; the index
// must already hold the document, since the walk starts at its document element.
void QFeatureInvalidationLists::ResetFeaturesInvalidatorMap()
{
    m_mapInvalidator.clear();
    m_mapPVariable.clear();
    GenerateFeaturesInvalidatorMap(m_index.Document().documentElement());
}

void QFeatureInvalidationLists::GenerateFeaturesInvalidatorMap(const QDomElement& root)
{
    // An explicit stack instead of recursion, so a deeply nested description cannot exhaust the
    // call stack; children are pushed last to first, so they pop in document order and the walk is
    // pre-order.
    QVector<QDomElement> stack;
    if (!root.isNull())
        stack.push_back(root);
    while (!stack.isEmpty()) {
        QDomElement element = stack.takeLast();
        // A feature element is still descended into afterwards, so a feature nested inside another
        // element is found too.
        if (IsOneOf(element.tagName(), {"Enumeration", "Integer", "Boolean", "Float", "Command", "StringReg"}))
            InsertFeatureInvalidator(element);
        for (QDomElement child = element.lastChildElement(); !child.isNull(); child = child.previousSiblingElement())
            stack.push_back(child);
    }
}

// A node named by pValue, pMin and the like is not itself recorded here: WalkProperty records what
// that node refers to (its pValue, pVariable and pInvalidator targets), and
// GetFeatureInvalidatorList matches a feature's own pValue target separately.
void QFeatureInvalidationLists::InsertFeatureInvalidator(const QDomElement& element)
{
    const QString strName = element.attribute(QStringLiteral("Name"));
    QList<QString> listDeps, listVars;
    // One visited set per feature: a node reached twice (shared or in a cycle) is walked once.
    QSet<QString> visited;
    // Seeding the set with the feature's own name stops a reference back to the feature from being
    // walked as its own dependency.
    if (!strName.isEmpty())
        visited.insert(strName);
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        const QString strTag = child.tagName();
        if (IsOneOf(strTag, {"pValue", "pMin", "pMax", "pInc", "pIsLocked", "pIsImplemented", "pIsAvailable"})) {
            WalkProperty(child.text(), listDeps, listVars, visited);
        } else if (strTag == QLatin1String("pVariable")) {
            listDeps.append(child.text());
            listVars.append(child.text());
        } else if (strTag == QLatin1String("EnumEntry")) {
            // Which entries an enumeration offers changes with what gates each one: the gate itself
            // (a feature that holds its own value) and whatever it is computed from.
            for (QDomElement ref = child.firstChildElement(); !ref.isNull(); ref = ref.nextSiblingElement())
                if (IsOneOf(ref.tagName(), {"pIsLocked", "pIsImplemented", "pIsAvailable"})) {
                    listDeps.append(ref.text());
                    WalkProperty(ref.text(), listDeps, listVars, visited);
                }
        }
    }
    // A feature that refers to nothing gets no entry in either map, so GetFeaturePVariableList
    // later returns an empty list for it.
    if (listDeps.isEmpty())
        return;
    if (m_mapInvalidator.contains(strName)) {
        // A name declared twice (invalid description): keep the union rather than lose one.
        for (const QString& s : listDeps)
            if (!m_mapInvalidator[strName].contains(s))
                m_mapInvalidator[strName].append(s);
        for (const QString& s : listVars)
            if (!m_mapPVariable[strName].contains(s))
                m_mapPVariable[strName].append(s);
        return;
    }
    m_mapInvalidator.insert(strName, listDeps);
    m_mapPVariable.insert(strName, listVars);
}

// Entry to WalkProperty with a fresh visited set; results are appended to the caller's lists,
// which are not cleared first.
void QFeatureInvalidationLists::GenerateInvalidatorListByProperty(const QString& strName, QList<QString>& listDeps,
                                                                  QList<QString>& listVars)
{
    QSet<QString> visited;
    WalkProperty(strName, listDeps, listVars, visited);
}

// Depth-first walk over references. The visited check comes first, so cycles end and a name
// reached twice adds its dependencies once; a name the index cannot resolve stays marked and
// contributes nothing. Example: walking X whose pValue is Y, where Y has a pInvalidator Z, appends
// Y, then walks Y and appends Z.
void QFeatureInvalidationLists::WalkProperty(const QString& strName, QList<QString>& listDeps,
                                             QList<QString>& listVars, QSet<QString>& visited)
{
    if (visited.contains(strName))
        return;
    visited.insert(strName);
    QDomElement element;
    if (!m_index.GetDomElementNode(strName, element))
        return;
    // A struct entry takes its register's invalidators: the pInvalidator siblings written before
    // it in the same parent, collected nearest first.
    if (element.tagName() == QLatin1String("StructEntry")) {
        for (QDomElement inv = element.previousSiblingElement(QStringLiteral("pInvalidator")); !inv.isNull();
             inv = inv.previousSiblingElement(QStringLiteral("pInvalidator")))
            listDeps.append(inv.text());
    }
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        const QString strTag = child.tagName();
        const QString strText = child.text();
        if (strTag == QLatin1String("pInvalidator")) {
            listDeps.append(strText);
        } else if (strTag == QLatin1String("pVariable")) {
            listDeps.append(strText);
            listVars.append(strText);
            WalkProperty(strText, listDeps, listVars, visited);
        } else if (strTag == QLatin1String("pValue")) {
            listDeps.append(strText);
            WalkProperty(strText, listDeps, listVars, visited);
        } else if (IsOneOf(strTag, {"pMin", "pMax", "pInc", "pIsLocked", "pIsImplemented", "pIsAvailable"})) {
            WalkProperty(strText, listDeps, listVars, visited);
        }
    }
}

// Maps each tree feature to the text of its pValue, starting from an empty map; a feature without
// a pValue, or unknown to the index, gets no entry.
void QFeatureInvalidationLists::GenerateFeaturePValueList(const QList<QString>& treeFeatures)
{
    m_mapPValue.clear();
    for (const QString& strName : treeFeatures) {
        QDomElement element;
        QString strTarget;
        if (m_index.GetDomElementNode(strName, element) && QFeatureDescIndex::GetPValueText(&element, strTarget))
            m_mapPValue.insert(strName, strTarget);
    }
}

// Two tree features are paired when the node one points to by pValue has a pValue naming the
// other. Example: A's pValue is R and R's pValue is B; if B is in the tree and is not A, A and B
// become each other's partner. Each insert replaces an earlier partner, so a feature in several
// pairs keeps only the last one found in treeFeatures order.
void QFeatureInvalidationLists::GenerateFeaturePairList(const QList<QString>& treeFeatures)
{
    m_mapFeaturePair.clear();
    const QSet<QString> tree(treeFeatures.begin(), treeFeatures.end());
    for (const QString& strName : treeFeatures) {
        QDomElement element, target;
        QString strV1, strV2;
        if (!m_index.GetDomElementNode(strName, element) || !QFeatureDescIndex::GetPValueText(&element, strV1))
            continue;
        if (!m_index.GetDomElementNode(strV1, target) || !QFeatureDescIndex::GetPValueText(&target, strV2))
            continue;
        if (tree.contains(strV2) && strV2 != strName) {
            m_mapFeaturePair.insert(strName, strV2);
            m_mapFeaturePair.insert(strV2, strName);
        }
    }
}

// Keeps tree features whose pIsLocked text is exactly TLParamsLocked or NOT_TLParamsLocked; any
// other lock, or none, leaves a feature out.
void QFeatureInvalidationLists::GenerateFeaturesTLParamsLocked(const QList<QString>& treeFeatures)
{
    m_listTLParamsLocked.clear();
    for (const QString& strName : treeFeatures) {
        QDomElement element;
        QString strLock;
        if (m_index.GetDomElementNode(strName, element) && QFeatureDescIndex::GetPIsLockedText(&element, strLock) &&
            (strLock == QLatin1String("TLParamsLocked") || strLock == QLatin1String("NOT_TLParamsLocked")))
            m_listTLParamsLocked.append(strName);
    }
}

// Only features with at least one pSelected entry are stored, so a missing key means none.
void QFeatureInvalidationLists::GeneratePSelectedList(const QList<QString>& treeFeatures)
{
    m_mapPSelected.clear();
    for (const QString& strName : treeFeatures) {
        QList<QString> list;
        GenerateFeaturePSelectedList(strName, list);
        if (!list.isEmpty())
            m_mapPSelected.insert(strName, list);
    }
}

// Appends, without clearing, the texts of the element's direct pSelected children in document
// order; an unknown name appends nothing.
void QFeatureInvalidationLists::GenerateFeaturePSelectedList(const QString& strName, QList<QString>& list) const
{
    QDomElement element;
    if (!m_index.GetDomElementNode(strName, element))
        return;
    for (QDomElement child = element.firstChildElement(QStringLiteral("pSelected")); !child.isNull();
         child = child.nextSiblingElement(QStringLiteral("pSelected")))
        list.append(child.text());
}

void QFeatureInvalidationLists::GenerateFeaturePollingTimeList(const QList<QString>& treeFeatures)
{
    m_setPollingTime.clear();
    for (const QString& strName : treeFeatures)
        if (IsPollingTimeFeature(strName))
            m_setPollingTime.insert(strName);
}

bool QFeatureInvalidationLists::IsPollingTimeFeature(const QString& strName) const
{
    QSet<QString> visited;
    return IsPollingTimeFeature(strName, visited);
}

// True when the named element, or any element reached from it through pValue or pVariable, has a
// PollingTime child. A name seen before answers false, which ends cycles and means only the first
// path to a shared node is searched.
bool QFeatureInvalidationLists::IsPollingTimeFeature(const QString& strName, QSet<QString>& visited) const
{
    if (visited.contains(strName))
        return false;
    visited.insert(strName);
    QDomElement element;
    if (!m_index.GetDomElementNode(strName, element))
        return false;
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        const QString strTag = child.tagName();
        if (strTag == QLatin1String("PollingTime"))
            return true;
        if ((strTag == QLatin1String("pValue") || strTag == QLatin1String("pVariable")) &&
            IsPollingTimeFeature(child.text(), visited))
            return true;
    }
    return false;
}

bool QFeatureInvalidationLists::IsFeatureInQList(const QString& strName, const QList<QString>& list)
{
    return list.contains(strName);
}

// Reverse lookup of m_mapPValue by a linear scan; several features may share one target and come
// back in key order.
QList<QString> QFeatureInvalidationLists::GetFeaturesNameByPValue(const QString& strTarget) const
{
    QList<QString> list;
    for (auto it = m_mapPValue.constBegin(); it != m_mapPValue.constEnd(); ++it)
        if (it.value() == strTarget)
            list.append(it.key());
    return list;
}

QList<QString> QFeatureInvalidationLists::GetFeaturePVariableList(const QString& strName) const
{
    return m_mapPVariable.value(strName);
}

// For each variable of strName, every feature whose variable list holds the same name, strName
// itself included, except an entry keyed by that variable's own name. Two shared variables can add
// the same feature twice; GetFeatureInvalidatorList removes the repeats.
QList<QString> QFeatureInvalidationLists::GetFeaturesHaveSamePVariable(const QString& strName) const
{
    QList<QString> list;
    for (const QString& strVar : m_mapPVariable.value(strName))
        for (auto it = m_mapPVariable.constBegin(); it != m_mapPVariable.constEnd(); ++it)
            if (it.key() != strVar && it.value().contains(strVar))
                list.append(it.key());
    return list;
}

// strPartner is left untouched when there is no pair.
bool QFeatureInvalidationLists::GetFeatureInPair(const QString& strName, QString& strPartner) const
{
    auto it = m_mapFeaturePair.constFind(strName);
    if (it == m_mapFeaturePair.constEnd())
        return false;
    strPartner = it.value();
    return true;
}

// The output is cleared before the lookup, so on false it is empty.
bool QFeatureInvalidationLists::GetFeaturePSelectedList(const QString& strName, QList<QString>& list) const
{
    list.clear();
    auto it = m_mapPSelected.constFind(strName);
    if (it == m_mapPSelected.constEnd() || it.value().isEmpty())
        return false;
    list = it.value();
    return true;
}

// Builds the names to read again after strName changes, in this order: features whose dependencies
// hold strName or its pValue target (key order), their partners, strName's own partner, features
// sharing a pVariable, its pSelected entries, the fixed acquisition and packet-size pairs, then
// strName itself. Example: B's dependencies hold A and B is paired with C, so changing A yields B,
// C and A.
QList<QString> QFeatureInvalidationLists::GetFeatureInvalidatorList(const QString& strName) const
{
    QList<QString> list;
    // A feature depends on N when N, or N's pValue target, is among its recorded dependencies.
    const auto itTarget = m_mapPValue.constFind(strName);
    for (auto it = m_mapInvalidator.constBegin(); it != m_mapInvalidator.constEnd(); ++it) {
        const QList<QString>& deps = it.value();
        if (deps.contains(strName) || (itTarget != m_mapPValue.constEnd() && deps.contains(itTarget.value())))
            list.append(it.key());
    }
    // The count is fixed before the loop so partners appended inside it are not themselves looked
    // up for partners.
    const int nDependants = list.size();
    QString strPartner;
    for (int i = 0; i < nDependants; ++i)
        if (GetFeatureInPair(list.at(i), strPartner))
            list.append(strPartner);
    if (GetFeatureInPair(strName, strPartner))
        list.append(strPartner);
    list.append(GetFeaturesHaveSamePVariable(strName));
    QList<QString> listSelected;
    if (GetFeaturePSelectedList(strName, listSelected))
        list.append(listSelected);
    // These two pairs are linked by name alone, whatever the description refers to: changing
    // either name refreshes both.
    if (strName == QLatin1String("AcquisitionStart") || strName == QLatin1String("AcquisitionStop"))
        list << QStringLiteral("AcquisitionStop") << QStringLiteral("AcquisitionStart");
    if (strName == QLatin1String("DeviceStreamChannelPacketSize") || strName == QLatin1String("GevSCPSPacketSize"))
        list << QStringLiteral("GevSCPSPacketSize") << QStringLiteral("DeviceStreamChannelPacketSize");
    if (!list.contains(strName))
        list.append(strName);
    // Duplicates out; first occurrence kept so the order is stable from run to run.
    QList<QString> result;
    QSet<QString> seen;
    for (const QString& s : list)
        if (!seen.contains(s)) {
            seen.insert(s);
            result.append(s);
        }
    return result;
}
