/*
 * Indexes the description document by node name and turns its elements into the HTML text the
 * feature tree shows. SetDocument stores a document and fills the map, and every lookup by name
 * then goes through GetDomElementNode, so the map must be rebuilt whenever the document changes.
 * Live values come only through a QFeatureNodeReader the caller passes, which may be null, while
 * the static getters read nothing but the element handed to them. Text for display is cut with
 * Shown, escaped with stringToHtmlFilter and wrapped by Bold before the parts are joined.
 */
#include "QFeatureDescIndex.h"

#include "QDescriptionElements.h"
#include "QFeatureNodeReader.h"

#include <QSet>
#include <QVector>

namespace {

// Escapes before wrapping; the other order would escape the span tags themselves and show them as
// text.
QString Bold(QString str)
{
    QFeatureDescIndex::stringToHtmlFilter(str);
    QFeatureDescIndex::stringToHtmlB(str, QFeatureDescIndex::HighlightColor());
    return str;
}

// A reference holds only when it reads as a nonzero integer; a null reader or a failed read both
// count as false.
bool ReferenceValue(QFeatureNodeReader* pReader, const QString& strRef)
{
    long long nValue = 0;
    return pReader && pReader->ReadInteger(strRef, nValue) && nValue != 0;
}

}  // namespace

void QFeatureDescIndex::SetDocument(const QDomDocument& doc)
{
    m_domDocument = doc;
    // Emptied first so that names from the previous document cannot survive into the new index.
    m_mapDomElement.clear();
    GenerateDomElementMap(m_domDocument.documentElement());
}

void QFeatureDescIndex::Clear()
{
    m_mapDomElement.clear();
    m_domDocument = QDomDocument();
}

void QFeatureDescIndex::GenerateDomElementMap(const QDomElement& parent)
{
    QDescriptionElements::IndexByName(parent, m_mapDomElement);
}

bool QFeatureDescIndex::GetDomElementNode(const QString& strName, QDomElement& element) const
{
    auto it = m_mapDomElement.constFind(strName);
    if (it == m_mapDomElement.constEnd())
        return false;
    element = it.value();
    return true;
}

QString QFeatureDescIndex::FirstChildText(const QDomElement* pElement, const QString& strTag, bool* pFound)
{
    // A null element gives a null child, so the found flag is false and the text is empty.
    QDomElement child = pElement ? pElement->firstChildElement(strTag) : QDomElement();
    if (pFound)
        *pFound = !child.isNull();
    return child.isNull() ? QString() : child.text();
}

QString QFeatureDescIndex::GetFeatureName(const QDomElement* pElement)
{
    return pElement ? pElement->attribute(QStringLiteral("Name")) : QString();
}

QString QFeatureDescIndex::GetFeatureType(const QDomElement* pElement)
{
    return pElement ? pElement->tagName() : QString();
}

QString QFeatureDescIndex::GetFeatureNameSpace(const QDomElement* pElement)
{
    QString str = pElement ? pElement->attribute(QStringLiteral("NameSpace")) : QString();
    // A missing attribute and an empty one both read as "Standard".
    return str.isEmpty() ? QStringLiteral("Standard") : str;
}

QString QFeatureDescIndex::GetFeatureVisibility(const QDomElement* pElement)
{
    bool bFound = false;
    QString str = FirstChildText(pElement, QStringLiteral("Visibility"), &bFound);
    // The default applies only when the tag is absent; a Visibility child with empty text returns
    // empty, not "Beginner".
    return bFound ? str : QStringLiteral("Beginner");
}

QString QFeatureDescIndex::GetFeatureStreamable(const QDomElement* pElement)
{
    bool bFound = false;
    QString str = FirstChildText(pElement, QStringLiteral("Streamable"), &bFound);
    return bFound ? str : QStringLiteral("Yes");
}

QString QFeatureDescIndex::GetFeatureDisplayName(const QDomElement* pElement)
{
    return FirstChildText(pElement, QStringLiteral("DisplayName"));
}

QString QFeatureDescIndex::GetFeatureDescription(const QDomElement* pElement)
{
    QString str = FirstChildText(pElement, QStringLiteral("Description"));
    str.replace(QLatin1Char('"'), QLatin1Char('\''));
    return str;
}

bool QFeatureDescIndex::GetPValueText(const QDomElement* pElement, QString& strText)
{
    bool bFound = false;
    QString str = FirstChildText(pElement, QStringLiteral("pValue"), &bFound);
    // On a miss strText keeps whatever the caller put in it, and the same holds for the two
    // getters below.
    if (bFound)
        strText = str;
    return bFound;
}

bool QFeatureDescIndex::GetPIsLockedText(const QDomElement* pElement, QString& strText)
{
    bool bFound = false;
    QString str = FirstChildText(pElement, QStringLiteral("pIsLocked"), &bFound);
    if (bFound)
        strText = str;
    return bFound;
}

bool QFeatureDescIndex::GetCategoryImplementedText(const QString& strName, QString& strText) const
{
    QDomElement element;
    if (strName.isEmpty() || !GetDomElementNode(strName, element))
        return false;
    bool bFound = false;
    QString str = FirstChildText(&element, QStringLiteral("pIsImplemented"), &bFound);
    if (bFound)
        strText = str;
    return bFound;
}

bool QFeatureDescIndex::IsFeatureImplemented(QFeatureNodeReader* pReader, const QString& strRef)
{
    // An empty reference means implemented; a reference that cannot be read means not implemented.
    return strRef.isEmpty() || ReferenceValue(pReader, strRef);
}

bool QFeatureDescIndex::IsFeatureAvailable(QFeatureNodeReader* pReader, const QString& strRef)
{
    return strRef.isEmpty() || ReferenceValue(pReader, strRef);
}

bool QFeatureDescIndex::IsFeatureLocked(QFeatureNodeReader* pReader, const QString& strRef)
{
    // Unlike the two tests above, an empty reference means unlocked, and so does an unreadable
    // one.
    return !strRef.isEmpty() && ReferenceValue(pReader, strRef);
}

bool QFeatureDescIndex::GetIntegerInc(QFeatureNodeReader* pReader, const QString& strName, long long& nInc)
{
    if (!pReader)
        return false;
    long long nValue = 0;
    if (!pReader->ReadInteger(strName, nValue))
        return false;
    // nInc is written only on a successful read.
    nInc = nValue;
    return true;
}

bool QFeatureDescIndex::GetInterIncByPValue(QFeatureNodeReader* pReader, const QString& strName, long long& nInc) const
{
    // The pValue chain ends at a repeated name: a cyclic description has no increment there.
    QSet<QString> visited;
    QString strCurrent = strName;
    while (!visited.contains(strCurrent)) {
        visited.insert(strCurrent);
        QDomElement element;
        if (!GetDomElementNode(strCurrent, element))
            return false;
        QString strPValue, strInc, strPInc;
        bool bHasInc = false, bHasPInc = false;
        // All children are scanned, so a later pValue or Inc sibling overrides an earlier one. Any
        // pInc wins over Inc, whatever their order.
        for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
            const QString strTag = child.tagName();
            if (strTag == QLatin1String("pValue")) {
                strPValue = child.text();
            } else if (strTag == QLatin1String("Inc")) {
                strInc = child.text();
                bHasInc = true;
            } else if (strTag == QLatin1String("pInc")) {
                strPInc = child.text();
                bHasInc = bHasPInc = true;
            }
        }
        if (bHasInc) {
            if (bHasPInc) {
                // A pInc whose target cannot be read falls back to an increment of 1.
                if (!GetIntegerInc(pReader, strPInc, nInc))
                    nInc = 1;
            } else {
                bool bOk = false;
                // Decimal only: "0x4" fails to parse and gives 0, and the parse is to int, so a
                // literal beyond int range also gives 0.
                int n = strInc.toInt(&bOk, 10);
                nInc = bOk ? n : 0;
            }
            return true;
        }
        // With no increment and no pValue to follow, the chain ends without a result. For example,
        // A pointing to B and B back to A, neither with Inc, visits A and B and then stops on A
        // with false.
        if (strPValue.isEmpty())
            return false;
        strCurrent = strPValue;
    }
    return false;
}

bool QFeatureDescIndex::IsFeatureVisibility(const QString& strName) const
{
    QDomElement element;
    if (strName.isEmpty() || !GetDomElementNode(strName, element))
        return false;
    QDomElement vis = element.firstChildElement(QStringLiteral("Visibility"));
    // An unknown name is not visible, but a known node without a Visibility child is; any text
    // other than exactly "Invisible" also counts as visible.
    return vis.isNull() || vis.text() != QLatin1String("Invisible");
}

bool QFeatureDescIndex::IsIPAddrFeature(const QString& strName)
{
    static const char* const names[] = {"GevCurrentIPAddress", "GevCurrentSubnetMask", "GevCurrentDefaultGateway",
                                        "GevPersistentIPAddress", "GevPersistentSubnetMask",
                                        "GevPersistentDefaultGateway", "GevSCDA"};
    for (const char* p : names)
        if (strName == QLatin1String(p))
            return true;
    return false;
}

bool QFeatureDescIndex::IsMacAddrFeature(const QString& strName)
{
    return strName == QLatin1String("GevMACAddress");
}

bool QFeatureDescIndex::IsSubNetMaskFeature(const QString& strName)
{
    return strName == QLatin1String("GevCurrentSubnetMask") || strName == QLatin1String("GevPersistentSubnetMask");
}

int QFeatureDescIndex::QString2Int(const QString& strText)
{
    bool bOk = false;
    // A "0x" anywhere in the text, not only at its start, selects base 16. A failed parse returns
    // 0, the same as the text "0".
    int n = strText.contains(QLatin1String("0x")) ? strText.toInt(&bOk, 16) : strText.toInt(&bOk, 10);
    return bOk ? n : 0;
}

void QFeatureDescIndex::stringToHtmlFilter(QString& str)
{
    // The ampersand goes first so the entities the later replacements add are not escaped again;
    // in the other order "<" would end up as "&amp;lt;".
    str.replace(QLatin1String("&"), QLatin1String("&amp;"));
    str.replace(QLatin1String(">"), QLatin1String("&gt;"));
    str.replace(QLatin1String("<"), QLatin1String("&lt;"));
    str.replace(QLatin1String("\""), QLatin1String("&quot;"));
    str.replace(QLatin1String("'"), QLatin1String("&#39;"));
    str.replace(QLatin1String(" "), QLatin1String("&nbsp;"));
    // "\n" and "\r" each become a break, so a "\r\n" pair yields two.
    str.replace(QLatin1String("\n"), QLatin1String("<br>"));
    str.replace(QLatin1String("\r"), QLatin1String("<br>"));
}

void QFeatureDescIndex::stringToHtmlB(QString& str, const QColor& color)
{
    // Two lowercase hex digits per channel, e.g. the highlight colour 62, 134, 227 gives "3e86e3".
    const QString strColor = QStringLiteral("%1%2%3")
                                 .arg(color.red(), 2, 16, QLatin1Char('0'))
                                 .arg(color.green(), 2, 16, QLatin1Char('0'))
                                 .arg(color.blue(), 2, 16, QLatin1Char('0'));
    str = QStringLiteral("<span style=\" color:#") + strColor +
          QStringLiteral("; font-family:Microsoft yahei ;font-weight:bold\">") + str + QStringLiteral("</span>");
}

QString QFeatureDescIndex::Shown(const QString& strText, int nChars)
{
    // A text of at most nChars characters is returned whole, e.g. an empty text with nChars 0.
    // Otherwise the result keeps nChars - 1 characters and adds an ellipsis, so "abcdefg" with
    // nChars 5 becomes "abcd…".
    if (strText.size() <= nChars)
        return strText;
    int nKept = qMax(0, nChars - 1);
    // If the last kept unit is a high surrogate, one fewer is kept, e.g. "abc" followed by an
    // emoji pair gives "abc…" for nChars 5. With nChars 1 or less, only the ellipsis is left.
    if (nKept > 0 && strText.at(nKept - 1).isHighSurrogate())
        --nKept;  // never half a character
    return strText.left(nKept) + QChar(0x2026);
}

QString QFeatureDescIndex::GetFeatureValueInfo(QFeatureNodeReader* pReader, const QDomElement* pElement, int nChars)
{
    // The info starts as a single "<br>", and that alone is returned when there is no reader, no
    // element or no readable value.
    QString strInfo = QStringLiteral("\n");
    stringToHtmlFilter(strInfo);
    if (!pReader || !pElement)
        return strInfo;

    const QString strTag = pElement->tagName();
    const QString strName = GetFeatureName(pElement);
    if (strTag == QLatin1String("Integer")) {
        long long nValue = 0, nMax = 0, nMin = 0;
        if (!pReader->ReadIntegerRange(strName, nValue, nMax, nMin))
            return strInfo;
        // These nodes omit their range, but their increment is still shown.
        static const char* const noRange[] = {"GevPersistentIPAddress", "GevPersistentSubnetMask",
                                              "GevPersistentDefaultGateway", "GevSCDA", "GevSCSP"};
        bool bShowRange = true;
        for (const char* p : noRange)
            if (strName == QLatin1String(p))
                bShowRange = false;
        if (bShowRange)
            strInfo += tr("Min:") + Bold(QString::number(nMin) + QLatin1Char('\n')) + tr("Max:") +
                       Bold(QString::number(nMax) + QLatin1Char('\n'));
        // Only an increment referenced through pInc is shown; a literal Inc child is not.
        const QString strPInc = FirstChildText(pElement, QStringLiteral("pInc"));
        long long nInc = 0;
        if (!strPInc.isEmpty() && GetIntegerInc(pReader, strPInc, nInc))
            strInfo += tr("Inc:") + Bold(QString::number(nInc) + QLatin1Char('\n'));
    } else if (strTag == QLatin1String("Float")) {
        double fValue = 0, fMax = 0, fMin = 0;
        if (pReader->ReadFloatRange(strName, fValue, fMax, fMin))
            strInfo += tr("Min:") + Bold(QStringLiteral("%1").arg(double(fMin)) + QLatin1Char('\n')) + tr("Max:") +
                       Bold(QStringLiteral("%1").arg(double(fMax)) + QLatin1Char('\n'));
    } else if (strTag == QLatin1String("Enumeration")) {
        for (QDomElement entry = pElement->firstChildElement(QStringLiteral("EnumEntry")); !entry.isNull();
             entry = entry.nextSiblingElement(QStringLiteral("EnumEntry"))) {
            const QString strEntry = Shown(entry.attribute(QStringLiteral("Name")), nChars);
            const QString strNameSpace = Shown(entry.attribute(QStringLiteral("NameSpace")), nChars);
            const QString strVisibility = Shown(GetFeatureVisibility(&entry), nChars);
            const QString strValue = Shown(FirstChildText(&entry, QStringLiteral("Value")), nChars);
            // Entries whose pIsImplemented or pIsAvailable reference reads zero or cannot be read
            // are left out; an entry without either child is always listed.
            if (!IsFeatureImplemented(pReader, FirstChildText(&entry, QStringLiteral("pIsImplemented"))) ||
                !IsFeatureAvailable(pReader, FirstChildText(&entry, QStringLiteral("pIsAvailable"))))
                continue;
            strInfo += Bold(QLatin1Char('\n') + strEntry + QLatin1Char('\n')) + tr("Enum Entry Name:") +
                       Bold(strEntry + QLatin1Char('\n')) + tr("Enum Entry Value:") + Bold(strValue + QLatin1Char('\n')) +
                       tr("Name Space:") + Bold(strNameSpace + QLatin1Char('\n')) + tr("Visibility:") +
                       Bold(strVisibility + QLatin1Char('\n'));
        }
    }
    return strInfo;
}

QString QFeatureDescIndex::GetFeatureDocText(QFeatureNodeReader* pReader, const QDomElement* pElement, int nChars)
{
    // A null element gives an empty string, but a null reader still gives the full text without
    // the value part.
    if (!pElement)
        return QString();
    const QString strName = Shown(GetFeatureName(pElement), nChars);
    QString strDescription = Shown(GetFeatureDescription(pElement), nChars) + QStringLiteral("\n\n");
    // Escaped here rather than through Bold because the description is plain text; its trailing
    // "\n\n" turns into two breaks.
    stringToHtmlFilter(strDescription);
    // Joined, not filled in: texts from the description may hold "%1" themselves.
    return Bold(strName + QLatin1Char('\n')) + strDescription + tr("Node Name:") + Bold(strName + QLatin1Char('\n')) +
           tr("Type:") + Bold(Shown(GetFeatureType(pElement), nChars) + QLatin1Char('\n')) + tr("Name Space:") +
           Bold(Shown(GetFeatureNameSpace(pElement), nChars) + QLatin1Char('\n')) + tr("Visibility:") +
           Bold(Shown(GetFeatureVisibility(pElement), nChars) + QLatin1Char('\n')) + tr("Streamable:") +
           Bold(Shown(GetFeatureStreamable(pElement), nChars) + QLatin1Char('\n')) +
           GetFeatureValueInfo(pReader, pElement, nChars);
}
