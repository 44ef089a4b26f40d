// Favorites (kept in FavoriteFeatures.xml beside the program), the context menu and feature files.
#include "QFeaturesWidget.h"
#include "QKitStyle.h"

#include "QCameraRef.h"
#include "QFeaturesLoadSaveThread.h"
#include "QFunction.h"
#include "QLocalCfg.h"

#include "QPropertyComboBox.h"
#include "QTreeWidgetEx.h"
#include "QTreeWidgetItemEx.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QSaveFile>

QString QFeaturesWidget::FavoritesFilePath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/FavoriteFeatures.xml");
}

// Rebuilds the favorites map from the file. Both maps are emptied first, and m_bFavoritesFileRead
// stays false if the open or the parse fails, so a later SaveFavoritesToFile moves the unreadable
// file aside instead of overwriting it. A missing file counts as read: the list is empty and the
// result is true.
bool QFeaturesWidget::GetFavoritesFromFile()
{
    m_mapFavoriteItems.clear();
    m_mapFavorites.clear();
    m_bFavoritesFileRead = false;
    QFile file(FavoritesFilePath());
    if (!file.exists()) {
        m_bFavoritesFileRead = true;
        return true;
    }
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QDomDocument doc;
    if (!doc.setContent(&file))
        return false;
    const QDomElement root = doc.documentElement();
    // Each child element of the root is taken as one favorite. The root's own tag name is never
    // checked.
    for (QDomElement element = root.firstChildElement(); !element.isNull(); element = element.nextSiblingElement())
        ReadOneFavorite(element);
    m_bFavoritesFileRead = true;
    return true;
}

// If Name or Type appears more than once, the last one wins. An entry whose name or type is
// missing or empty is dropped. A repeated name replaces the earlier entry's type, because
// QMap::insert overwrites.
void QFeaturesWidget::ReadOneFavorite(QDomElement& element)
{
    QString strName, strType;
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        if (child.tagName() == QLatin1String("Name"))
            strName = child.text();
        else if (child.tagName() == QLatin1String("Type"))
            strType = child.text();
    }
    if (strName.isEmpty() || strType.isEmpty())
        return;
    m_mapFavorites.insert(strName, strType);
}

// Writes the whole map, in key order, as one line of XML. For example, {Gain: Float} becomes
// <Favorites><Feature><Name>Gain</Name><Type>Float</Type></Feature></Favorites> after the header.
// Returns false and leaves the old file in place if moving it aside, opening or committing fails.
bool QFeaturesWidget::SaveFavoritesToFile()
{
    const QString strPath = FavoritesFilePath();
    // A file that could not be read is kept aside rather than replaced unseen.
    if (!m_bFavoritesFileRead && QFile::exists(strPath)) {
        const QString strAside = strPath + QStringLiteral(".unreadable");
        // An older aside copy is removed first, because QFile::rename fails when the target
        // already exists. If the rename still fails, nothing is written.
        QFile::remove(strAside);
        if (!QFile::rename(strPath, strAside))
            return false;
    }
    QString strText = QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<Favorites>");
    for (auto it = m_mapFavorites.constBegin(); it != m_mapFavorites.constEnd(); ++it)
        strText += QStringLiteral("<Feature><Name>%1</Name><Type>%2</Type></Feature>")
                       .arg(it.key().toHtmlEscaped(), it.value().toHtmlEscaped());
    strText += QStringLiteral("</Favorites>");
    // Whole file or nothing: a crash mid-write must not leave half a list.
    QSaveFile file(strPath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(strText.toLatin1());
    // The temporary file replaces the target only here. On failure the previous file is untouched.
    if (!file.commit())
        return false;
    // After a good write the file on disk matches the map, so the next save may overwrite it
    // directly.
    m_bFavoritesFileRead = true;
    return true;
}

// The item's text is the display form of the name, while the raw node name is kept for lookups.
// The FEATURE_ITEM_FAVORITE role is what makes the context menu offer Remove for it.
QTreeWidgetItemEx* QFeaturesWidget::NewFavoriteItem(const QString& strName)
{
    auto* pItem = new QTreeWidgetItemEx(m_pFavoritesRootItem, 0);
    pItem->setText(0, QFeatureDescIndex::Shown(strName));
    pItem->SetXMLNodeName(strName);
    pItem->SetFavoriteItem(true);
    pItem->setData(0, Qt::UserRole, FEATURE_ITEM_FAVORITE);
    return pItem;
}

// Creates an item only for names that lack one, so calling it again after items were added makes
// no duplicates. Entries with an empty name or type are skipped, and without a favorites root
// nothing is built.
bool QFeaturesWidget::GenerateFavoritesItems()
{
    if (!m_pFavoritesRootItem)
        return false;
    for (auto it = m_mapFavorites.constBegin(); it != m_mapFavorites.constEnd(); ++it) {
        if (it.key().isEmpty() || it.value().isEmpty() || m_mapFavoriteItems.contains(it.key()))
            continue;
        QTreeWidgetItemEx* pItem = NewFavoriteItem(it.key());
        if (!pItem)
            return false;
        m_mapFavoriteItems.insert(it.key(), pItem);
    }
    return true;
}

// Checks the stored map, not the tree items, so a name counts as a favorite even before its item
// exists.
bool QFeaturesWidget::IsFavoritesItem(QString strName)
{
    return m_mapFavorites.contains(strName);
}

// Every action starts hidden and is then shown according to the item's role. m_pContextItem is
// updated only for favorite and feature items. For the favorites root and for categories it keeps
// its earlier value, which the actions shown there do not use.
void QFeaturesWidget::OnTreeFeaturesCustomContextMenuRequested(const QPoint& pos)
{
    if (!m_pTreeFeatures || !m_pMenu || !m_pActionAddFavorite || !m_pActionRemove || !m_pActionRemoveAll)
        return;
    QTreeWidgetItem* pItem = m_pTreeFeatures->itemAt(pos);
    if (!pItem)
        return;
    auto* pItemEx = static_cast<QTreeWidgetItemEx*>(pItem);
    m_pActionAddFavorite->setVisible(false);
    m_pActionRemove->setVisible(false);
    m_pActionRemoveAll->setVisible(false);
    switch (pItem->data(0, Qt::UserRole).toInt()) {
    case FEATURE_ITEM_FAVORITE:
        m_pActionRemove->setVisible(true);
        m_pActionRemove->setEnabled(true);
        m_pContextItem = pItemEx;
        break;
    case FEATURE_ITEM_FAVORITES_ROOT:
        m_pActionRemoveAll->setVisible(true);
        break;
    case FEATURE_ITEM_FEATURE:
        m_pActionAddFavorite->setVisible(true);
        // Add stays visible but is disabled for a feature that is already a favorite.
        m_pActionAddFavorite->setEnabled(!IsFavoritesItem(pItemEx->GetXMLNodeName()));
        m_pContextItem = pItemEx;
        break;
    case FEATURE_ITEM_CATEGORY:
        m_pActionAddFavorite->setVisible(true);
        m_pActionAddFavorite->setEnabled(false);
        break;
    default:
        break;
    }
    // Blocks until the menu closes. The chosen action's slot then works on m_pContextItem. The
    // menu opens at the current cursor position, not at pos.
    m_pMenu->exec(QCursor::pos());
}

// The stored type is the tag name of the node's DOM element, for example Integer. Names missing
// from the index, and names that already have an item, are ignored.
void QFeaturesWidget::OnActionFavoriteAdd()
{
    if (!m_pTreeFeatures || !m_pContextItem || !m_pFavoritesRootItem)
        return;
    const QString strName = m_pContextItem->GetXMLNodeName();
    if (strName.isEmpty())
        return;
    QDomElement element;
    if (!m_index.GetDomElementNode(strName, element) || element.tagName().isEmpty())
        return;
    if (m_mapFavoriteItems.contains(strName))
        return;
    m_mapFavoriteItems.insert(strName, NewFavoriteItem(strName));
    m_mapFavorites.insert(strName, element.tagName());
    m_bFavoritesChanged = true;
    // A full re-read fills in the new item's editor and value.
    UpdateFeatures(FEATURES_UPDATE_ALL, QString());
}

// Both map entries are removed before the item is deleted, so neither map keeps the pointer.
void QFeaturesWidget::OnActionFavoriteRemove()
{
    if (!m_pTreeFeatures || !m_pContextItem)
        return;
    const QString strName = m_pContextItem->GetXMLNodeName();
    m_mapFavorites.remove(strName);
    m_mapFavoriteItems.remove(strName);
    m_bFavoritesChanged = true;
    QKitStyle::DeleteAndClear(m_pContextItem);
}

// Deletes every favorite item but keeps the favorites root.
void QFeaturesWidget::OnActionFavoriteRemoveAll()
{
    if (!m_pTreeFeatures)
        return;
    for (QTreeWidgetItemEx* pItem : qAsConst(m_mapFavoriteItems)) {
        // m_pContextItem is cleared when it points at an item about to be deleted, so a later
        // action cannot use the freed item.
        if (pItem == m_pContextItem)
            m_pContextItem = nullptr;
        delete pItem;
    }
    m_mapFavoriteItems.clear();
    m_mapFavorites.clear();
    m_bFavoritesChanged = true;
}

// Saves the nodes named in the invalidator list of UserSetLoad. Names the index cannot resolve are
// skipped, and if none resolve, no dialog appears. Nothing starts while the load/save thread is
// still running.
void QFeaturesWidget::SaveCamFeatures()
{
    if (!m_pLoadSaveThread)
        return;
    if (m_pLoadSaveThread->isRunning()) {
        QFunction::ShowMessage(MessageParent(), QStringLiteral("Thread is running."), QString(), QString(), 1);
        return;
    }
    QMap<QString, QDomElement> mapFeatures;
    QDomElement element;
    for (const QString& strName : GetFeatureInvalidatorList(QStringLiteral("UserSetLoad")))
        if (m_index.GetDomElementNode(strName, element))
            mapFeatures.insert(strName, element);
    if (mapFeatures.isEmpty())
        return;
    // The suggested file name is the current time down to milliseconds, in the form
    // yyyyMMddhhmmsszzz.xml.
    const QString strSuggested =
        QStringLiteral("%1.xml").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmsszzz")));
    const QString strPath = QFileDialog::getSaveFileName(m_pTreeFeatures, QStringLiteral("Save Attributes"),
                                                         strSuggested, QStringLiteral("XML (*.xml)"));
    if (strPath.isEmpty())
        return;
    m_pLoadSaveThread->SetCameraID(m_lCameraID);
    m_pLoadSaveThread->SetFeaturesSaveInfo(mapFeatures, strPath);
    m_pLoadSaveThread->start();
}

// Success is silent. A failure is logged as critical and shown to the user. The text argument is
// not used.
void QFeaturesWidget::OnFeaturesSaveRst(bool bRst, QString)
{
    QFunction* pFunction = QFunction::Instance();
    if (bRst || !pFunction)
        return;
    pFunction->InsertMessageLog(MESSAGE_LOG_CRITICAL, QStringLiteral("Lumo"), QStringLiteral("Saving attributes failed."));
    QFunction::ShowMessage(MessageParent(), QStringLiteral("Saving attributes failed."), QString(), QString(), 1);
}

void QFeaturesWidget::LoadCamFeatures()
{
    if (!m_pLoadSaveThread)
        return;
    {
        QCameraRef camera(m_lCameraID);
        if (!camera)
            return;
    }
    if (m_pLoadSaveThread->isRunning()) {
        QFunction::ShowMessage(MessageParent(), QStringLiteral("Thread is running."), QString(), QString(), 1);
        return;
    }
    const QString strPath = QFileDialog::getOpenFileName(m_pTreeFeatures, QStringLiteral("Load Attribute"), QString(),
                                                         QStringLiteral("XML (*.xml)"));
    if (strPath.isEmpty())
        return;
    m_pLoadSaveThread->SetCameraID(m_lCameraID);
    m_pLoadSaveThread->SetFeaturesLoadInfo(strPath);
    m_pLoadSaveThread->start();
}

// Either outcome is logged and shown. The tree is always refreshed afterwards, since even a
// partial load may have changed values.
void QFeaturesWidget::OnFeaturesLoadRst(bool bRst)
{
    QFunction* pFunction = QFunction::Instance();
    if (!pFunction)
        return;
    if (bRst) {
        pFunction->InsertMessageLog(MESSAGE_LOG_MESSAGE, QStringLiteral("Lumo"),
                                    QStringLiteral("Loading attributes completed."));
        QFunction::ShowMessage(MessageParent(), QStringLiteral("Loading attributes completed."), QString(),
                               QStringLiteral("Lumo"), 0);
    } else {
        pFunction->InsertMessageLog(MESSAGE_LOG_CRITICAL, QStringLiteral("Lumo"),
                                    QStringLiteral("Loading attributes failed."));
        QFunction::ShowMessage(MessageParent(), QStringLiteral("Loading attributes failed."), QString(), QString(), 1);
    }
    OnBtnRefresh();
}

// Shows the user level stored in the local configuration in the combo box.
void QFeaturesWidget::OnOptionsChanged()
{
    if (QLocalCfg* pCfg = QLocalCfg::Instance())
        if (m_pComboUserLevel)
            m_pComboUserLevel->SetCurrentSel(QVariant(pCfg->GetUserLevel()));
}
