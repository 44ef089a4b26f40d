/*
 * Declares the feature-tree item: a QTreeWidgetItem with one constructor for each base
 * constructor, get and set pairs for the feature's strings, a favourite flag and a separate parent
 * link, and tests for writability and level visibility.
 */
#pragma once
#include <QString>
#include <QStringList>
#include <QTreeWidgetItem>

// Feature-tree item: what the feature tree knows of one GenICam feature, and the user-level
// filter (0 Guru, 1 Expert, 2 Beginner).
class QTreeWidgetItemEx : public QTreeWidgetItem
{
public:
    explicit QTreeWidgetItemEx(int type = Type);
    QTreeWidgetItemEx(const QStringList& strings, int type = Type);
    QTreeWidgetItemEx(QTreeWidget* view, int type = Type);
    QTreeWidgetItemEx(QTreeWidget* view, const QStringList& strings, int type = Type);
    QTreeWidgetItemEx(QTreeWidget* view, QTreeWidgetItem* after, int type = Type);
    QTreeWidgetItemEx(QTreeWidgetItem* parent, int type = Type);
    QTreeWidgetItemEx(QTreeWidgetItem* parent, const QStringList& strings, int type = Type);
    QTreeWidgetItemEx(QTreeWidgetItem* parent, QTreeWidgetItem* after, int type = Type);
    // Takes the base item's columns; the feature fields start at their defaults.
    QTreeWidgetItemEx(const QTreeWidgetItem& other);
    ~QTreeWidgetItemEx() override;

    // Resets every field to its default and returns true.
    bool Initialize();
    void UnInitialize();

    void SetXMLNodeName(QString name);
    QString GetXMLNodeName();
    void SetDisplayName(QString name);
    QString GetDisplayName();
    void SetToolTip(QString text);
    QString GetToolTip();
    void SetDescription(QString text);
    QString GetDescription();
    void SetAccessMode(QString mode);
    QString GetAccessMode();
    void SetVisibility(QString visibility);
    QString GetVisibility();
    void SetParentItem(QTreeWidgetItemEx* item);
    QTreeWidgetItemEx* GetParentItem();
    void SetFavoriteItem(bool bFavorite);
    bool IsFavoriteItem();

    bool IsAccessModeWrite();
    // nLevel as in the class comment; any other level hides every item whose visibility is not
    // empty.
    bool IsItemVisible(int nLevel);
    void ResetData();

private:
    QString m_strXMLNodeName;
    QString m_strToolTip;
    QString m_strDescription;
    QString m_strAccessMode;
    // Set only through SetParentItem, apart from QTreeWidgetItem::parent().
    QTreeWidgetItemEx* m_pParentItem = nullptr;
    // Compared exactly with Beginner, Expert, Guru and Invisible.
    QString m_strVisibility;
    bool m_bFavorite = false;
    QString m_strDisplayName;
};
