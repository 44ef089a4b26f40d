/*
 * Holds, beside a tree item's columns, the strings the feature tree keeps for one feature, and
 * decides from its visibility string whether it shows at a given user level. Every constructor
 * forwards to the matching QTreeWidgetItem constructor and then runs Initialize, which sets each
 * field to its default: empty strings, no parent item, not a favourite, and visibility Beginner.
 * The accessors copy values in and out with no checks. IsItemVisible and IsAccessModeWrite compare
 * the stored strings exactly.
 */
#include "QTreeWidgetItemEx.h"

namespace
{
// The default visibility, which shows at every level from 0 to 2.
const char* const kBeginner = "Beginner";
}

QTreeWidgetItemEx::QTreeWidgetItemEx(int type) : QTreeWidgetItem(type)
{
    Initialize();
}

QTreeWidgetItemEx::QTreeWidgetItemEx(const QStringList& strings, int type) : QTreeWidgetItem(strings, type)
{
    Initialize();
}

QTreeWidgetItemEx::QTreeWidgetItemEx(QTreeWidget* view, int type) : QTreeWidgetItem(view, type)
{
    Initialize();
}

QTreeWidgetItemEx::QTreeWidgetItemEx(QTreeWidget* view, const QStringList& strings, int type)
    : QTreeWidgetItem(view, strings, type)
{
    Initialize();
}

QTreeWidgetItemEx::QTreeWidgetItemEx(QTreeWidget* view, QTreeWidgetItem* after, int type)
    : QTreeWidgetItem(view, after, type)
{
    Initialize();
}

QTreeWidgetItemEx::QTreeWidgetItemEx(QTreeWidgetItem* parent, int type) : QTreeWidgetItem(parent, type)
{
    Initialize();
}

QTreeWidgetItemEx::QTreeWidgetItemEx(QTreeWidgetItem* parent, const QStringList& strings, int type)
    : QTreeWidgetItem(parent, strings, type)
{
    Initialize();
}

QTreeWidgetItemEx::QTreeWidgetItemEx(QTreeWidgetItem* parent, QTreeWidgetItem* after, int type)
    : QTreeWidgetItem(parent, after, type)
{
    Initialize();
}

QTreeWidgetItemEx::QTreeWidgetItemEx(const QTreeWidgetItem& other) : QTreeWidgetItem(other)
{
    // The base copy brings the columns and data; the feature fields are reset, not copied.
    Initialize();
}

QTreeWidgetItemEx::~QTreeWidgetItemEx()
{
    Initialize();
}

// Always returns true.
bool QTreeWidgetItemEx::Initialize()
{
    m_strXMLNodeName = QString();
    m_strToolTip = QString();
    m_strDescription = QString();
    m_strAccessMode = QString();
    // Only SetParentItem sets this link; it is separate from the tree's own parent item.
    m_pParentItem = nullptr;
    m_strVisibility = QLatin1String(kBeginner);
    m_bFavorite = false;
    m_strDisplayName = QString();
    return true;
}

void QTreeWidgetItemEx::UnInitialize()
{
}

void QTreeWidgetItemEx::SetXMLNodeName(QString name) { m_strXMLNodeName = name; }
QString QTreeWidgetItemEx::GetXMLNodeName() { return m_strXMLNodeName; }
void QTreeWidgetItemEx::SetDisplayName(QString name) { m_strDisplayName = name; }
QString QTreeWidgetItemEx::GetDisplayName() { return m_strDisplayName; }
void QTreeWidgetItemEx::SetToolTip(QString text) { m_strToolTip = text; }
QString QTreeWidgetItemEx::GetToolTip() { return m_strToolTip; }
void QTreeWidgetItemEx::SetDescription(QString text) { m_strDescription = text; }
QString QTreeWidgetItemEx::GetDescription() { return m_strDescription; }
void QTreeWidgetItemEx::SetAccessMode(QString mode) { m_strAccessMode = mode; }
QString QTreeWidgetItemEx::GetAccessMode() { return m_strAccessMode; }
void QTreeWidgetItemEx::SetVisibility(QString visibility) { m_strVisibility = visibility; }
QString QTreeWidgetItemEx::GetVisibility() { return m_strVisibility; }
void QTreeWidgetItemEx::SetParentItem(QTreeWidgetItemEx* item) { m_pParentItem = item; }
QTreeWidgetItemEx* QTreeWidgetItemEx::GetParentItem() { return m_pParentItem; }
void QTreeWidgetItemEx::SetFavoriteItem(bool bFavorite) { m_bFavorite = bFavorite; }
bool QTreeWidgetItemEx::IsFavoriteItem() { return m_bFavorite; }

bool QTreeWidgetItemEx::IsAccessModeWrite()
{
    // Anything other than exactly "RO" counts as writable, including an empty mode or "ro".
    return m_strAccessMode != QLatin1String("RO");
}

bool QTreeWidgetItemEx::IsItemVisible(int nLevel)
{
    // An empty visibility shows at every level, even levels outside 0 to 2.
    if (m_strVisibility.isEmpty())
        return true;
    if (m_strVisibility == QLatin1String("Invisible"))
        return false;
    const bool bBeginner = m_strVisibility == QLatin1String(kBeginner);
    const bool bExpert = m_strVisibility == QLatin1String("Expert");
    const bool bGuru = m_strVisibility == QLatin1String("Guru");
    // Example: a Guru item shows only at level 0, and an Expert item at 0 and 1. Unrecognised
    // strings, and levels other than 0, 1 and 2, hide the item.
    switch (nLevel) {
    case 2:
        return bBeginner;
    case 1:
        return bBeginner || bExpert;
    case 0:
        return bBeginner || bExpert || bGuru;
    default:
        return false;
    }
}

void QTreeWidgetItemEx::ResetData()
{
    m_strVisibility = QLatin1String(kBeginner);
    // Only the visibility and the enabled flag are restored; the other fields are left as they
    // are.
    setFlags(flags() | Qt::ItemIsEnabled);
}
