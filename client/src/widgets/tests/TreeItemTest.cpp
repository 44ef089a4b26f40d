/*
 * Checks QTreeWidgetItemEx: how its visibility string maps to user levels, which access modes
 * count as writable, what ResetData and copying keep, and that its own parent link is separate
 * from Qt's tree parent. Also checks the default font size, text colour and style sheet of
 * QTreeWidgetEx.
 */
#include "QTreeWidgetEx.h"
#include "QTreeWidgetItemEx.h"

#include <gtest/gtest.h>

TEST(TreeWidgetItemEx, VisibilityByUserLevel)
{
    struct Case
    {
        const char* visibility;
        bool guru, expert, beginner, other; // levels 0, 1, 2, 7
    };
    // Matching is case-sensitive. "guru" and an unknown name such as "Custom" hide the item at
    // every level. An empty visibility shows it at every level, including levels outside 0 to 2.
    const Case cases[] = {
        {"Beginner", true, true, true, false}, {"Expert", true, true, false, false},
        {"Guru", true, false, false, false},   {"Invisible", false, false, false, false},
        {"", true, true, true, true},          {"guru", false, false, false, false},
        {"Custom", false, false, false, false},
    };
    for (const Case& c : cases) {
        QTreeWidgetItemEx item(0);
        item.SetVisibility(QString::fromLatin1(c.visibility));
        EXPECT_EQ(item.IsItemVisible(0), c.guru) << c.visibility;
        EXPECT_EQ(item.IsItemVisible(1), c.expert) << c.visibility;
        EXPECT_EQ(item.IsItemVisible(2), c.beginner) << c.visibility;
        EXPECT_EQ(item.IsItemVisible(7), c.other) << c.visibility;
        // -1 must give the same answer as 7: a level outside 0..2 shows the item only when the
        // visibility is empty.
        EXPECT_EQ(item.IsItemVisible(-1), c.other) << c.visibility;
    }
    QTreeWidgetItemEx fresh(0);
    EXPECT_EQ(fresh.GetVisibility(), QStringLiteral("Beginner"));
}

TEST(TreeWidgetItemEx, AccessModeWritableUnlessReadOnly)
{
    // Only "RO" denies writing; every other string here counts as writable, including "NA" and the
    // empty string.
    for (const char* mode : {"RW", "WO", "NA", ""}) {
        QTreeWidgetItemEx item(0);
        item.SetAccessMode(QString::fromLatin1(mode));
        EXPECT_TRUE(item.IsAccessModeWrite()) << mode;
    }
    QTreeWidgetItemEx item(0);
    item.SetAccessMode(QStringLiteral("RO"));
    EXPECT_FALSE(item.IsAccessModeWrite());
}

TEST(TreeWidgetItemEx, ResetDataEnablesAndKeepsTheName)
{
    QTreeWidgetItemEx item(0);
    item.SetXMLNodeName(QStringLiteral("ExposureTime"));
    item.SetVisibility(QStringLiteral("Guru"));
    // The item is disabled first, so that the check after ResetData shows that ResetData enabled
    // it again.
    item.setFlags(item.flags() & ~Qt::ItemIsEnabled);
    item.ResetData();
    EXPECT_TRUE(item.flags() & Qt::ItemIsEnabled);
    EXPECT_EQ(item.GetVisibility(), QStringLiteral("Beginner"));
    EXPECT_EQ(item.GetXMLNodeName(), QStringLiteral("ExposureTime"));
}

TEST(TreeWidgetItemEx, CopyKeepsTextsButNotTheFeatureFields)
{
    QTreeWidgetItemEx source(QStringList{QStringLiteral("Gain"), QStringLiteral("1.00")});
    source.SetXMLNodeName(QStringLiteral("Gain"));
    source.SetVisibility(QStringLiteral("Expert"));
    source.SetFavoriteItem(true);
    // The cast selects the constructor that takes a plain QTreeWidgetItem, so the copy gets only
    // Qt's column texts. The node name, visibility and favourite flag start at their defaults.
    QTreeWidgetItemEx copy(static_cast<const QTreeWidgetItem&>(source));
    EXPECT_EQ(copy.text(0), QStringLiteral("Gain"));
    EXPECT_EQ(copy.text(1), QStringLiteral("1.00"));
    EXPECT_TRUE(copy.GetXMLNodeName().isEmpty());
    EXPECT_EQ(copy.GetVisibility(), QStringLiteral("Beginner"));
    EXPECT_FALSE(copy.IsFavoriteItem());
}

TEST(TreeWidgetItemEx, ParentItemIsIndependentOfTheQtParent)
{
    QTreeWidgetEx tree(nullptr);
    QTreeWidgetItemEx* category = new QTreeWidgetItemEx(&tree, 0);
    // The item is a child of category in Qt's tree, yet GetParentItem stays null until
    // SetParentItem is called.
    QTreeWidgetItemEx* feature = new QTreeWidgetItemEx(static_cast<QTreeWidgetItem*>(category), 0);
    EXPECT_EQ(feature->GetParentItem(), nullptr);
    feature->SetParentItem(category);
    EXPECT_EQ(feature->GetParentItem(), category);
    EXPECT_EQ(tree.font().pixelSize(), 14);
    EXPECT_EQ(tree.palette().color(QPalette::Text), QColor(51, 51, 51));
    EXPECT_TRUE(tree.styleSheet().contains(QStringLiteral(":/Lumo/Resources/tree/unfold.png")));
}
