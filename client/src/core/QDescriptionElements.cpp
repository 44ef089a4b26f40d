/*
 * Helpers over a camera description's XML DOM. One maps every named element of a subtree by name.
 * The other finds a node's increment, either as a literal or through a caller-supplied lookup of
 * another integer node.
 */
#include "QDescriptionElements.h"

#include <QVector>

void QDescriptionElements::IndexByName(const QDomElement& parent, QMap<QString, QDomElement>& index)
{
    // Pre-order with an explicit stack: children are pushed last-first so they pop in document order.
    QVector<QDomElement> stack;
    for (QDomElement child = parent.lastChildElement(); !child.isNull(); child = child.previousSiblingElement())
        stack.push_back(child);
    while (!stack.isEmpty()) {
        QDomElement element = stack.takeLast();
        // Skipping an EnumEntry also skips everything beneath it, because its children are never
        // pushed.
        if (element.tagName() == QLatin1String("EnumEntry"))
            continue;
        const QString strName = element.attribute(QStringLiteral("Name"));
        if (!strName.isEmpty())
            index.insert(strName, element);
        for (QDomElement child = element.lastChildElement(); !child.isNull(); child = child.previousSiblingElement())
            stack.push_back(child);
    }
}

bool QDescriptionElements::Increment(const QDomElement& element,
                                     const std::function<bool(const char*, long long*)>& readInteger, int& nInc)
{
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        if (child.tagName() == QLatin1String("Inc")) {
            // Inc text that is not a base-10 integer still returns true, with nInc set to 0.
            nInc = child.text().toInt(nullptr, 10);
            return true;
        }
        if (child.tagName() == QLatin1String("pInc")) {
            long long value = 0;
            // A pInc that readInteger cannot resolve does not end the search, so a later Inc or
            // pInc child can still supply the increment.
            if (readInteger(child.text().toUtf8().constData(), &value)) {
                nInc = static_cast<int>(value);
                return true;
            }
        }
    }
    return false;
}
