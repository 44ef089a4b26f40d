// Read-only layer over the camera's parsed description: node name to element, the node
// properties the feature tree shows, reference tests and the HTML documentation text.
#pragma once

#include <QColor>
#include <QCoreApplication>
#include <QDomDocument>
#include <QDomElement>
#include <QMap>
#include <QString>

class QFeatureNodeReader;

class QFeatureDescIndex
{
    Q_DECLARE_TR_FUNCTIONS(QFeatureDescIndex)

public:
    // Replaces the document and rebuilds the index from its root element.
    void SetDocument(const QDomDocument& doc);
    const QDomDocument& Document() const { return m_domDocument; }
    const QMap<QString, QDomElement>& ElementMap() const { return m_mapDomElement; }
    void Clear();

    // Adds every element below the given one (enumeration entries and their content excepted).
    void GenerateDomElementMap(const QDomElement& parent);
    bool GetDomElementNode(const QString& strName, QDomElement& element) const;

    static QString GetFeatureName(const QDomElement* pElement);
    static QString GetFeatureType(const QDomElement* pElement);
    static QString GetFeatureNameSpace(const QDomElement* pElement);
    static QString GetFeatureVisibility(const QDomElement* pElement);
    static QString GetFeatureStreamable(const QDomElement* pElement);
    static QString GetFeatureDisplayName(const QDomElement* pElement);
    static QString GetFeatureDescription(const QDomElement* pElement);
    static bool GetPValueText(const QDomElement* pElement, QString& strText);
    static bool GetPIsLockedText(const QDomElement* pElement, QString& strText);
    bool GetCategoryImplementedText(const QString& strName, QString& strText) const;

    // Reference tests: a null reader stands for "no camera".
    static bool IsFeatureImplemented(QFeatureNodeReader* pReader, const QString& strRef);
    static bool IsFeatureAvailable(QFeatureNodeReader* pReader, const QString& strRef);
    static bool IsFeatureLocked(QFeatureNodeReader* pReader, const QString& strRef);

    static bool GetIntegerInc(QFeatureNodeReader* pReader, const QString& strName, long long& nInc);
    bool GetInterIncByPValue(QFeatureNodeReader* pReader, const QString& strName, long long& nInc) const;

    bool IsFeatureVisibility(const QString& strName) const;

    static bool IsIPAddrFeature(const QString& strName);
    static bool IsMacAddrFeature(const QString& strName);
    static bool IsSubNetMaskFeature(const QString& strName);
    static int QString2Int(const QString& strText);

    static void stringToHtmlFilter(QString& str);
    static void stringToHtmlB(QString& str, const QColor& color);
    static QColor HighlightColor() { return QColor(62, 134, 227); }

    // A camera's texts come in any length. What the tree and the description pane give Qt to
    // measure and draw is a bounded part of each: the text whole up to nChars characters, else its
    // first nChars - 1 and an ellipsis.
    static QString Shown(const QString& strText, int nChars = kLineChars);
    // On one line of the tree or of a tool tip that holds several: more than a screen's width.
    static constexpr int kLineChars = 512;
    // On its own, in the description pane (which scrolls) or a name's tool tip: more than any
    // description holds.
    static constexpr int kPaneChars = 16384;

    // Each text of the description in them shown up to nChars characters.
    static QString GetFeatureValueInfo(QFeatureNodeReader* pReader, const QDomElement* pElement,
                                       int nChars = kPaneChars);
    static QString GetFeatureDocText(QFeatureNodeReader* pReader, const QDomElement* pElement,
                                     int nChars = kPaneChars);

    // Text of the first direct child with the tag; empty when there is none.
    static QString FirstChildText(const QDomElement* pElement, const QString& strTag, bool* pFound = nullptr);

private:
    QDomDocument m_domDocument;
    QMap<QString, QDomElement> m_mapDomElement;
};
