// The Feature dock: every GenICam feature of the open camera as a tree with an editor per
// feature, user-level filter and search, favorites, feature files and the re-reads after a write.
#ifndef QFEATURESWIDGET_H
#define QFEATURESWIDGET_H

#include "FeatureValue.h"
#include "QFeatureDescIndex.h"
#include "QFeatureInvalidationLists.h"

#include <GenApi/GenApi.h>

#include <functional>

#include <QDomDocument>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QWidget>

class QAction;
class QCheckBoxEx;
class QComboBox;
class QFeaturesLoadSaveThread;
class QGetFeaturesThread;
class QImageButton;
class QIntegerParamSetCtrl;
class QLabel;
class QLineEditEx;
class QLoadingDlg;
class QMenu;
class QPropertyComboBox;
class QPropertyLineEdit;
class QPropertyPushButton;
class QSearchWidget;
class QSplitter;
class QTextEdit;
class QTimer;
class QTreeWidgetEx;
class QTreeWidgetItem;
class QTreeWidgetItemEx;
class QHBoxLayout;
class QVBoxLayout;

// Kind of a tree item, the Qt::UserRole data of column 0.
enum _FEATURE_ITEM_KIND_
{
    FEATURE_ITEM_FAVORITE = 1,
    FEATURE_ITEM_FAVORITES_ROOT = 2,
    FEATURE_ITEM_FEATURE = 3,
    FEATURE_ITEM_CATEGORY = 4,
};

class QFeaturesWidget : public QWidget
{
    Q_OBJECT

public:
    explicit QFeaturesWidget(QWidget* parent = nullptr);
    ~QFeaturesWidget() override;

    bool InitWidget();
    void Release();

    void OnCameraOpen(long lCameraID);
    void OnCameraClose(long lCameraID);
    // Ends the tree's reading of the camera (the running read is cut short and waited for, pending
    // ones are dropped): called before the camera's node map goes.
    void StopReading();
    void OnCameraStartShot();
    void OnCameraStopShot();
    void UpdateFeatures(_FEATURES_UPDATE_TYPE_ eType, QString strName);
    void LoadCamFeatures();
    void SaveCamFeatures();
    void OnOptionsChanged();
    void OnTriggerModeChanged(int nMode);

    // Description index (read-only over the open camera's document).
    void GenerateDomElementMap(QDomElement& element);
    bool GetDomElementNode(QString strName, QDomElement& element);
    bool IsFeatureImplemented(QString strRef);
    bool IsFeatureAvailable(QString strRef);
    bool IsFeatureLocked(QString strRef);
    bool GetIntegerInc(QString strName, long long& nInc);
    bool GetInterIncByPValue(QString strName, long long& nInc);
    bool IsFeatureVisibility(QString strName);
    // The documentation text, each text of the description in it shown up to nChars characters.
    QString GetFeatureDocText(QDomElement* pElement, int nChars = QFeatureDescIndex::kPaneChars);
    QString GetFeatureValueInfo(QDomElement* pElement);

    // Invalidation lists.
    void ResetFeaturesInvalidatorMap();
    void GenerateFeaturePValueList();
    void GenerateFeaturePairList();
    void GenerateFeaturesTLParamsLocked();
    void GeneratePSelectedList();
    void GenerateFeaturePollingTimeList();
    QList<QString> GetFeatureInvalidatorList(QString strName);

    // Tree.
    QTreeWidgetItemEx* GetItemByName(QString strName, bool bFavorite);
    void GetChildItems(QTreeWidgetItem* pItem, QList<QTreeWidgetItem*>& listItems);
    bool IsItemVisiableInSearchMode(QString strName, QString strDisplayName);

    // Favorites.
    bool GetFavoritesFromFile();
    bool SaveFavoritesToFile();
    bool GenerateFavoritesItems();
    void ReadOneFavorite(QDomElement& element);
    bool IsFavoritesItem(QString strName);
    static QString FavoritesFilePath();

    // For tests: the views a user works with.
    QTreeWidgetEx* FeatureTree() const { return m_pTreeFeatures; }
    QTreeWidgetItemEx* RootItem() const { return m_pRootItem; }
    QTreeWidgetItemEx* FavoritesRootItem() const { return m_pFavoritesRootItem; }
    QPropertyComboBox* UserLevelCombo() const { return m_pComboUserLevel; }
    QLineEditEx* SearchEdit() const { return m_pEditSearch; }
    QTextEdit* DescriptionPane() const { return m_pTextDescription; }
    QMenu* ContextMenu() const { return m_pMenu; }
    QGetFeaturesThread* FeaturesReader() const { return m_pGetFeaturesThread; }
    QFeaturesLoadSaveThread* LoadSaveThread() const { return m_pLoadSaveThread; }
    const QMap<QString, QTreeWidgetItemEx*>& FeatureItems() const { return m_mapFeatureItems; }
    const QMap<QString, QTreeWidgetItemEx*>& FavoriteItems() const { return m_mapFavoriteItems; }
    const QMap<QString, QString>& Favorites() const { return m_mapFavorites; }
    const QList<QString>& TLParamsLockedList() const { return m_lists.TLParamsLockedList(); }

signals:
    void SigUpdateTargetFrameRate();
    void SigAcquisitionModeChanged();
    void SigTriggerModeChanged();
    void SigCompressionModeChanged();
    // After every read has been applied and nothing is queued (tests wait on it).
    void SigFeaturesUpdated();
    // The columns were fitted anew: the widget asks for another width (see sizeHint).
    void SigColumnsFitted();

public slots:
    void OnUserLevelChanged(int index);
    void OnItemClicked(QTreeWidgetItem* pItem, int nColumn);
    void OnItemExpanded(QTreeWidgetItem* pItem);
    void OnFeaturesSearch(QString strText);
    void OnEditSearchTextChanged(QString strText);
    void OnBtnSearch();

    void OnUpdateFeatures(QString strName, QVariant dataVar, bool bFavorites);
    void OnNodeValues(QVariantMap mapValues);
    void OnUpdateFeatureThreadStart();
    void OnUpdateFeatureThreadEnd();
    void OnUpdateFeatureThreadFinished();
    void OnBtnRefresh();
    void RefreshFeatures();
    void OnTimerRefreshFinished();
    void OnTimeInvalidaterFeaturesUpdate();
    void UpdateFeatureOnSetFailed(QString strFeatureName);
    void OnIntegerNodeValueChanged(QString strNodeName, qlonglong nValue);
    void OnFloatNodeValueChanged(QString strNodeName, double fValue);
    void OnEnumerationNodeValueChanged(QString strNodeName, int nValue, QPropertyComboBox* pCommbo);
    void OnBooleanNodeValueChanged(QString strNodeName, int nValue, QPropertyComboBox* pCombox);
    void OnStringRegNodeValueChanged(QString strNodeName, QString strValue);
    void OnCommandNodeBtnClicked(QString strNodeName, QPropertyPushButton* pCommandBtn);

    void OnTreeFeaturesCustomContextMenuRequested(const QPoint& pos);
    void OnActionFavoriteAdd();
    void OnActionFavoriteRemove();
    void OnActionFavoriteRemoveAll();
    void OnFeaturesSaveRst(bool bRst, QString strFileUrl);
    void OnFeaturesLoadRst(bool bRst);

    void OnTimerFeaturePolling();

    bool IsIPAddrFeature(QString strName);
    bool IsMacAddrFeature(QString strName);
    bool IsSubNetMaskFeature(QString strName);

    QSize sizeHint() const override;

protected:
    void changeEvent(QEvent* pEvent) override;

private:
    bool InitCtrl();
    bool InitLayout();
    bool InitMenu();
    bool InitSignals();
    bool InitFeaturesTree();
    void RefreshWidgetInfo();

    void ResetFeaturesTree();
    // Sizes the columns to what they show (see the definition); runs once the tree has settled
    // after a change.
    void FitColumns();
    bool InsertCategoryRootNodeChild(QTreeWidgetItemEx* pParent, QDomElement* pCategory, QDomNodeList listCategories);
    void RemoveAllItems();
    QTreeWidgetItemEx* NewFavoriteItem(const QString& strName);

    // Editors, rebuilt from every value report.
    void UpdateBooleanNode(QDomElement* pElement, GenApi_3_0::_EAccessMode eMode, bool bValue, bool bFavorite);
    void UpdateCommandNode(QDomElement* pElement, GenApi_3_0::_EAccessMode eMode, bool bFavorite);
    void UpdateIntegerNode(QDomElement* pElement, GenApi_3_0::_EAccessMode eMode, long long nValue, long long nMax,
                           long long nMin, bool bFavorite);
    void UpdateEnumerationNode(QDomElement* pElement, GenApi_3_0::_EAccessMode eMode, int nValue, bool bFavorite);
    void UpdateFloatNode(QDomElement* pElement, GenApi_3_0::_EAccessMode eMode, double fValue, double fMax, double fMin,
                         bool bFavorite);
    void UpdateStringRegNode(QDomElement* pElement, GenApi_3_0::_EAccessMode eMode, char* pValue, int nMaxLength,
                             bool bFavorite);
    void UpdateIntRegNode(QDomElement* pElement, GenApi_3_0::_EAccessMode eMode, bool bFavorite);
    void AddEnumerationEntry(QComboBox* pCombo, QDomElement* pEntry);

    // The shared part of the builders: prepares the item and decides whether an editor follows.
    struct EditorContext;
    bool BeginEditor(QDomElement* pElement, GenApi_3_0::_EAccessMode eMode, bool bFavorite, bool bNeedCamera,
                     EditorContext& ctx, const std::function<void(const QDomElement&)>& onChild = {});
    void FinishEditor(EditorContext& ctx, QWidget* pEditor, bool bDisable);
    // Puts the editor into the item's value column under the feature's name, connects its change
    // signal (queued) and finishes the item; an editor whose signal cannot be connected stays idle.
    template <class Editor, class Signal, class Slot>
    void PlaceEditor(EditorContext& ctx, Editor* pEditor, Signal signal, Slot slot, bool bDisable);
    void ApplyItemLevel(QTreeWidgetItemEx* pItem);
    // The client's own words in the value column: a Boolean editor's two entries (index 0 "True",
    // 1 "False") and the description as the value's tool tip.
    static QString BooleanText(int nIndex);
    void SetDocToolTip(QTreeWidgetItemEx* pItem, QDomElement* pElement);
    // After a language change: those words, and the description pane, in the language now chosen.
    void RetranslateFeatureTexts();
    // The description pane shows the feature of that name (nothing for an unknown one).
    // By value: callers pass the name described, which this clears first.
    void ShowDescription(QString strName);

    void ReportSetFailure(const QString& strDetails);
    QString CameraLastError();
    QWidget* MessageParent();
    void StartPendingRead();

    // Camera and description.
    long m_lCameraID = -1;
    QFeatureDescIndex m_index;
    QFeatureInvalidationLists m_lists{m_index};
    QVariantMap m_mapNodeValues;  // what the reader last reported of reference nodes and ranges

    // View.
    QString m_strSearchText;
    QTreeWidgetEx* m_pTreeFeatures = nullptr;
    QTreeWidgetItemEx* m_pRootItem = nullptr;
    QTreeWidgetItemEx* m_pFavoritesRootItem = nullptr;
    QMap<QString, QTreeWidgetItemEx*> m_mapFeatureItems;
    QMap<QString, QTreeWidgetItemEx*> m_mapFavoriteItems;
    QLineEditEx* m_pEditSearch = nullptr;
    QSearchWidget* m_pBtnSearch = nullptr;
    QPropertyComboBox* m_pComboUserLevel = nullptr;
    QLabel* m_pLabelUserLevel = nullptr;
    QLabel* m_pLabelDescription = nullptr;
    QTextEdit* m_pTextDescription = nullptr;
    QString m_strDescribed;  // the feature the description pane shows
    QCheckBoxEx* m_pCheckShowUnavailable = nullptr;
    QCheckBoxEx* m_pCheckPolling = nullptr;
    QImageButton* m_pBtnRefresh = nullptr;
    QWidget* m_pUpperPane = nullptr;
    QWidget* m_pLowerPane = nullptr;
    QSplitter* m_pSplitter = nullptr;
    QWidget* m_pBottomBar = nullptr;
    QWidget* m_pSearchBar = nullptr;
    QVBoxLayout* m_pMainLayout = nullptr;
    QHBoxLayout* m_pBottomLayout = nullptr;
    QMenu* m_pMenu = nullptr;
    QAction* m_pActionAddFavorite = nullptr;
    QAction* m_pActionRemove = nullptr;
    QAction* m_pActionRemoveAll = nullptr;

    // Reads and writes.
    QFeaturesLoadSaveThread* m_pLoadSaveThread = nullptr;
    QGetFeaturesThread* m_pGetFeaturesThread = nullptr;
    QTimer* m_pTimerPolling = nullptr;
    QTimer* m_pTimerInvalidate = nullptr;
    QTimer* m_pTimerRefresh = nullptr;
    QTimer* m_pTimerFitColumns = nullptr;  // single shot: the columns are fitted after a change
    int m_nFittedName = -1;                // the widths the columns were last fitted to
    int m_nFittedValue = -1;
    QPointer<QLoadingDlg> m_pLoadingDlg;
    QString m_strLastSetFeature;
    bool m_bShotStopped = false;
    // Requests that came while a read ran: all features, or the union of these names.
    bool m_bPendingAll = false;
    bool m_bPendingSome = false;
    QList<QString> m_listPendingNames;

    // Favorites.
    QMap<QString, QString> m_mapFavorites;
    QTreeWidgetItemEx* m_pContextItem = nullptr;
    bool m_bFavoritesFileRead = false;  // the file was absent or read whole
    bool m_bFavoritesChanged = false;   // added or removed since the start
};

#endif
