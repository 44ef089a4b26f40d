// What the tree must hold for a description, worked out from the document on its own.
#pragma once

#include "QTreeWidgetItemEx.h"

#include <QDomDocument>
#include <QSet>

#include <gtest/gtest.h>

inline QDomElement RootCategory(const QDomDocument& doc)
{
    QDomNodeList cats = doc.elementsByTagName("Category");
    for (int i = 0; i < cats.size(); ++i)
        if (cats.at(i).toElement().attribute("Name") == "Root")
            return cats.at(i).toElement();
    return doc.documentElement();
}

// The pFeature names every category of that name lists, in document order.
inline QStringList ListedFeatures(const QDomDocument& doc, const QString& category)
{
    QStringList names;
    QDomNodeList cats = doc.elementsByTagName("Category");
    for (int i = 0; i < cats.size(); ++i) {
        QDomElement c = cats.at(i).toElement();
        if (c.attribute("Name") != category)
            continue;
        for (QDomElement f = c.firstChildElement("pFeature"); !f.isNull(); f = f.nextSiblingElement("pFeature"))
            names << f.text();
    }
    return names;
}

// Children of item, by node name, are what the category lists; a category met again on its own
// path is listed but not opened again. Counts every item checked into *count.
inline void ExpectCategoryItems(const QDomDocument& doc, QTreeWidgetItem* item, const QString& category,
                                QSet<QString> path, int* count)
{
    const QStringList expected = ListedFeatures(doc, category);
    ASSERT_EQ(item->childCount(), expected.size()) << category.toStdString();
    path.insert(category);
    for (int i = 0; i < expected.size(); ++i) {
        auto* child = static_cast<QTreeWidgetItemEx*>(item->child(i));
        EXPECT_EQ(child->GetXMLNodeName(), expected[i]);
        ++*count;
        if (path.contains(expected[i]))
            EXPECT_EQ(child->childCount(), 0);
        else
            ExpectCategoryItems(doc, child, expected[i], path, count);
    }
}
