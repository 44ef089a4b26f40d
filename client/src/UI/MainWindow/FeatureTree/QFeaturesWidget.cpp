/*
 * Hosts the open camera's feature tree: a search bar and a two-column tree (name, value) above a
 * description pane, and a bar with the user-level choice, polling and refresh controls, plus a
 * favorites context menu. Opening a camera loads its XML description into m_index, derives the
 * invalidation lists in m_lists from it, builds the tree from the Root category and asks the
 * worker thread for every value. The description-index helpers read live values through a
 * QCameraNodeReader made per call from the camera id and the node value cache m_mapNodeValues.
 * Column widths are fitted lazily through a zero-interval timer and reported through sizeHint. A
 * failed set-up throws from the constructor; Release tears everything down, both then and from the
 * destructor.
 */
#include "QFeaturesWidget.h"

#include "QCameraRef.h"
#include "QCameraNodeReader.h"
#include "QFeaturesLoadSaveThread.h"
#include "QFunction.h"
#include "QGetFeaturesThread.h"
#include "QLocalCfg.h"

#include "QCheckBoxEx.h"
#include "QImageButton.h"
#include "QIntegerParamSetCtrl.h"
#include "QKitStyle.h"
#include "QLineEditEx.h"
#include "QLoadingDlg.h"
#include "QPropertyComboBox.h"
#include "QPropertyLineEdit.h"
#include "QPropertyPushButton.h"
#include "QSearchWidget.h"
#include "QTreeWidgetEx.h"
#include "QTreeWidgetItemEx.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <new>

namespace {

// Applied to both scroll bars of the description text; the zero-sized add-line and sub-line rules
// remove the arrow buttons.
const char* const kScrollBarStyle =
    "QScrollBar:vertical{width:10px;background:transparent;margin:0px;}"
    "QScrollBar::handle:vertical{min-height:20px;border-image:url(:/Lumo/Resources/scrollbar/scrollbar.png);}"
    "QScrollBar::handle:vertical:hover{border-image:url(:/Lumo/Resources/scrollbar/scrollbar_hov.png);}"
    "QScrollBar::handle:vertical:pressed{border-image:url(:/Lumo/Resources/scrollbar/scrollbar_sel.png);}"
    "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0px;}"
    "QScrollBar:horizontal{height:10px;background:transparent;margin:0px;}"
    "QScrollBar::handle:horizontal{min-width:20px;border-image:url(:/Lumo/Resources/scrollbar/scrollbar2.png);}"
    "QScrollBar::handle:horizontal:hover{border-image:url(:/Lumo/Resources/scrollbar/scrollbar2_hov.png);}"
    "QScrollBar::handle:horizontal:pressed{border-image:url(:/Lumo/Resources/scrollbar/scrollbar2_sel.png);}"
    "QScrollBar::add-line:horizontal,QScrollBar::sub-line:horizontal{width:0px;}";

const char* const kLabelStyle = "color:#666666;font-size:13px;font-family:Segoe UI;";
// The name column's first width and, in FitColumns, its floor.
constexpr int kNameColumnWidth = 180;

// The item kind is kept in column 0 under Qt::UserRole; a null item reads as 0.
int ItemKind(QTreeWidgetItem* pItem)
{
    return pItem ? pItem->data(0, Qt::UserRole).toInt() : 0;
}

}  // namespace

// A constructor cannot return failure, so a failed set-up releases what was made and throws
// std::bad_alloc; the destructor does not run in that case.
QFeaturesWidget::QFeaturesWidget(QWidget* parent) : QWidget(parent)
{
    if (!InitWidget()) {
        Release();
        throw std::bad_alloc();
    }
}

QFeaturesWidget::~QFeaturesWidget()
{
    Release();
}

bool QFeaturesWidget::InitWidget()
{
    // Short-circuit order matters: the layout places and the signals connect objects made by
    // InitCtrl and InitMenu, so a later step never runs on controls that were not created.
    if (!InitCtrl() || !InitLayout() || !InitMenu() || !InitSignals()) {
        Release();
        return false;
    }
    // An unreadable favorites file costs the favorites, not the client (and it is kept as it is).
    if (!GetFavoritesFromFile()) {
        if (QFunction* pFunction = QFunction::Instance())
            pFunction->InsertMessageLog(MESSAGE_LOG_WARNING, QStringLiteral("Lumo"),
                                        QWidget::tr("The favorites file cannot be read; favorites start empty."));
    }
    // Both check boxes stay in the layout but are not shown.
    m_pCheckShowUnavailable->setVisible(false);
    m_pCheckPolling->setVisible(false);
    return true;
}

bool QFeaturesWidget::InitCtrl()
{
    QLocalCfg* pCfg = QLocalCfg::Instance();
    if (!pCfg)
        return false;
    // Controls are made without a parent; they gain one when InitLayout puts them into layouts,
    // and Release deletes alone those that never did.
    m_pTreeFeatures = new QTreeWidgetEx(nullptr);
    m_pLabelUserLevel = new QLabel(nullptr);
    m_pComboUserLevel = new QPropertyComboBox(nullptr);
    m_pCheckShowUnavailable = new QCheckBoxEx(nullptr);
    m_pCheckPolling = new QCheckBoxEx(nullptr);
    m_pBtnRefresh = new QImageButton(false);
    m_pEditSearch = new QLineEditEx(nullptr);
    m_pBtnSearch = new QSearchWidget(nullptr, m_pEditSearch);
    m_pLoadSaveThread = new QFeaturesLoadSaveThread();
    // Timers are children of this widget, so Qt deletes any left when the widget goes.
    m_pTimerPolling = new QTimer(this);
    m_pTimerInvalidate = new QTimer(this);
    m_pTimerRefresh = new QTimer(this);
    m_pTimerFitColumns = new QTimer(this);
    // Single-shot with no delay: every trigger in one pass of the event loop collapses into one
    // FitColumns call.
    m_pTimerFitColumns->setSingleShot(true);
    m_pTimerFitColumns->setInterval(0);
    m_pLabelDescription = new QLabel(nullptr);
    m_pTextDescription = new QTextEdit(nullptr);
    m_pUpperPane = new QWidget(nullptr);
    m_pLowerPane = new QWidget(nullptr);
    m_pSplitter = new QSplitter(Qt::Vertical, nullptr);
    m_pBottomBar = new QWidget(nullptr);
    m_pSearchBar = new QWidget(nullptr);

    m_pLabelUserLevel->setText(QWidget::tr("User Level:"));
    m_pLabelUserLevel->setStyleSheet(QLatin1String(kLabelStyle));
    m_pLabelDescription->setStyleSheet(QLatin1String(kLabelStyle));

    // The item data (0, 1, 2) is the level read back by OnUserLevelChanged and passed to
    // IsItemVisible; the saved level selects the matching item.
    m_pComboUserLevel->AddItem(QWidget::tr("Guru"), 0);
    m_pComboUserLevel->AddItem(QWidget::tr("Expert"), 1);
    m_pComboUserLevel->AddItem(QWidget::tr("Beginner"), 2);
    m_pComboUserLevel->SetCurrentSel(QVariant(pCfg->GetUserLevel()));
    QKitStyle::FixWidthAtLeast(m_pComboUserLevel, 80);

    m_pCheckShowUnavailable->setText(QStringLiteral("Show Unavailable Favorites"));
    m_pCheckPolling->setText(QStringLiteral("Polling"));

    m_pBtnRefresh->setToolTip(QWidget::tr("Refresh"));
    m_pBtnRefresh->SetBtnImage(QStringLiteral(":/Lumo/Resources/function btn/refresh.png"),
                               QStringLiteral(":/Lumo/Resources/function btn/refresh_hov.png"),
                               QStringLiteral(":/Lumo/Resources/function btn/refresh_sel.png"),
                               QStringLiteral(":/Lumo/Resources/function btn/refresh_dis.png"));
    m_pBtnRefresh->setFixedSize(20, 20);

    m_pEditSearch->setFixedHeight(26);
    m_pBtnSearch->setFixedSize(24, 24);
    m_pBtnSearch->setToolTip(QWidget::tr("Search"));
    // Search stays disabled until a camera is opened.
    m_pBtnSearch->setEnabled(false);

    m_pLabelDescription->setText(QWidget::tr("Feature Description"));
    if (!InitFeaturesTree())
        return false;

    QKitStyle::FillBackground(m_pBottomBar, QColor(236, 244, 244));
    m_pBottomBar->setFixedHeight(24);
    QKitStyle::FillBackground(m_pSearchBar, Qt::white);
    QKitStyle::FillBackground(m_pLabelDescription, QColor(242, 242, 242));
    QKitStyle::FillBackground(this, QColor(218, 226, 230));
    QFont font(QStringLiteral("Segoe UI"));
    font.setPixelSize(13);
    for (QWidget* pWidget : {static_cast<QWidget*>(m_pLabelUserLevel), static_cast<QWidget*>(m_pComboUserLevel),
                             static_cast<QWidget*>(m_pLabelDescription)}) {
        QPalette palette = pWidget->palette();
        palette.setColor(QPalette::WindowText, QColor(102, 102, 102));
        palette.setColor(QPalette::Text, QColor(102, 102, 102));
        pWidget->setPalette(palette);
        pWidget->setFont(font);
    }

    m_pTextDescription->setReadOnly(true);
    m_pTextDescription->verticalScrollBar()->setStyleSheet(QLatin1String(kScrollBarStyle));
    m_pTextDescription->horizontalScrollBar()->setStyleSheet(QLatin1String(kScrollBarStyle));

    // The worker thread is created last, after every control it reports to.
    m_pGetFeaturesThread = new QGetFeaturesThread();
    return true;
}

bool QFeaturesWidget::InitFeaturesTree()
{
    if (!m_pTreeFeatures)
        return false;
    m_pTreeFeatures->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_pTreeFeatures->setColumnCount(2);
    m_pTreeFeatures->setHeaderLabels({QWidget::tr("Feature"), QWidget::tr("Value")});
    m_pTreeFeatures->setColumnWidth(0, kNameColumnWidth);
    m_pTreeFeatures->setContextMenuPolicy(Qt::CustomContextMenu);
    return true;
}

bool QFeaturesWidget::InitLayout()
{
    m_pBottomLayout = new QHBoxLayout(m_pBottomBar);
    m_pBottomLayout->setContentsMargins(0, 0, 0, 0);
    m_pBottomLayout->addSpacing(10);
    m_pBottomLayout->addWidget(m_pLabelUserLevel);
    m_pBottomLayout->addWidget(m_pComboUserLevel);
    m_pBottomLayout->addStretch();
    m_pBottomLayout->addWidget(m_pCheckShowUnavailable);
    m_pBottomLayout->addWidget(m_pCheckPolling);
    m_pBottomLayout->addWidget(m_pBtnRefresh);
    m_pBottomLayout->addSpacing(10);

    m_pSearchBar->setFixedHeight(30);
    auto* pSearchLayout = new QHBoxLayout(m_pSearchBar);
    pSearchLayout->setContentsMargins(0, 0, 0, 0);
    pSearchLayout->addSpacing(10);
    pSearchLayout->addWidget(m_pEditSearch);
    pSearchLayout->addSpacing(10);

    auto* pUpperLayout = new QVBoxLayout(m_pUpperPane);
    pUpperLayout->setContentsMargins(0, 0, 0, 0);
    pUpperLayout->setSpacing(0);
    pUpperLayout->addSpacing(3);
    pUpperLayout->addWidget(m_pSearchBar);
    pUpperLayout->addWidget(m_pTreeFeatures);
    m_pTreeFeatures->setFrameShape(QFrame::NoFrame);
    m_pTreeFeatures->header()->setStyleSheet(QStringLiteral(
        "QHeaderView{background:#f2f2f2;}"
        "QHeaderView::section{background:#f2f2f2;font-size:13px;font-family:Segoe UI;color:#666666;"
        "border-top:1px solid #f2f2f2;border-left:10px solid #f2f2f2;border-right:1px solid white;"
        "border-bottom:1px solid #f2f2f2;height:24px;}"));

    auto* pTitleBar = new QWidget(m_pLowerPane);
    pTitleBar->setFixedHeight(24);
    pTitleBar->setStyleSheet(QStringLiteral("QWidget{background-color:#f2f2f2}"));
    auto* pTitleLayout = new QHBoxLayout(pTitleBar);
    pTitleLayout->setContentsMargins(0, 0, 0, 0);
    pTitleLayout->addSpacing(10);
    pTitleLayout->addWidget(m_pLabelDescription);

    auto* pLowerLayout = new QVBoxLayout(m_pLowerPane);
    pLowerLayout->setContentsMargins(0, 0, 0, 0);
    pLowerLayout->setSpacing(0);
    pLowerLayout->addWidget(pTitleBar);
    pLowerLayout->addWidget(m_pTextDescription, 1);
    pLowerLayout->addWidget(m_pBottomBar);

    m_pSplitter->addWidget(m_pUpperPane);
    m_pSplitter->addWidget(m_pLowerPane);
    m_pSplitter->setStretchFactor(0, 70);
    m_pSplitter->setStretchFactor(1, 30);

    m_pMainLayout = new QVBoxLayout(this);
    m_pMainLayout->setContentsMargins(0, 0, 0, 0);
    m_pMainLayout->addSpacing(8);
    m_pMainLayout->addWidget(m_pSplitter);
    return true;
}

bool QFeaturesWidget::InitMenu()
{
    m_pMenu = new QMenu(this);
    m_pActionAddFavorite = new QAction(QWidget::tr("Add to Favorites"), this);
    m_pActionRemove = new QAction(QWidget::tr("Remove"), this);
    m_pActionRemoveAll = new QAction(QWidget::tr("Remove All"), this);
    m_pMenu->addAction(m_pActionAddFavorite);
    m_pMenu->addAction(m_pActionRemove);
    m_pMenu->addAction(m_pActionRemoveAll);
    return true;
}

// Each connect is attempted even after one fails; the lambda ANDs their results, so one invalid
// connection makes set-up fail.
bool QFeaturesWidget::InitSignals()
{
    bool bOk = true;
    auto check = [&bOk](const QMetaObject::Connection& c) { bOk = bOk && static_cast<bool>(c); };
    check(connect(m_pBtnRefresh, &QPushButton::clicked, this, &QFeaturesWidget::OnBtnRefresh));
    // QOverload picks the int signature of currentIndexChanged.
    check(connect(m_pComboUserLevel, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                  &QFeaturesWidget::OnUserLevelChanged));
    check(connect(m_pTreeFeatures, &QTreeWidget::itemClicked, this, &QFeaturesWidget::OnItemClicked));
    check(connect(m_pTreeFeatures, &QTreeWidget::itemExpanded, this, &QFeaturesWidget::OnItemExpanded));
    check(connect(m_pTreeFeatures, &QWidget::customContextMenuRequested, this,
                  &QFeaturesWidget::OnTreeFeaturesCustomContextMenuRequested));
    check(connect(m_pActionAddFavorite, &QAction::triggered, this, &QFeaturesWidget::OnActionFavoriteAdd));
    check(connect(m_pActionRemove, &QAction::triggered, this, &QFeaturesWidget::OnActionFavoriteRemove));
    check(connect(m_pActionRemoveAll, &QAction::triggered, this, &QFeaturesWidget::OnActionFavoriteRemoveAll));
    check(connect(m_pEditSearch, &QLineEdit::textChanged, this, &QFeaturesWidget::OnEditSearchTextChanged));
    check(connect(m_pEditSearch, &QLineEditEx::SigEnterKeyPress, this, &QFeaturesWidget::OnFeaturesSearch));
    check(connect(m_pBtnSearch, &QPushButton::clicked, this, &QFeaturesWidget::OnBtnSearch));
    check(connect(m_pLoadSaveThread, &QFeaturesLoadSaveThread::SigFeaturesSaveRst, this,
                  &QFeaturesWidget::OnFeaturesSaveRst));
    check(connect(m_pLoadSaveThread, &QFeaturesLoadSaveThread::SigFeaturesLoadRst, this,
                  &QFeaturesWidget::OnFeaturesLoadRst));
    check(connect(m_pTimerPolling, &QTimer::timeout, this, &QFeaturesWidget::OnTimerFeaturePolling));
    check(connect(m_pTimerInvalidate, &QTimer::timeout, this, &QFeaturesWidget::OnTimeInvalidaterFeaturesUpdate));
    check(connect(m_pTimerRefresh, &QTimer::timeout, this, &QFeaturesWidget::OnTimerRefreshFinished));
    // Rows shown, hidden, added or renamed, editors placed and headers retitled (a language) change
    // what the columns must hold.
    auto fitLater = [this] { m_pTimerFitColumns->start(); };
    check(connect(m_pTimerFitColumns, &QTimer::timeout, this, &QFeaturesWidget::FitColumns));
    // itemExpanded is also connected to OnItemExpanded above; both slots run on each expansion.
    check(connect(m_pTreeFeatures, &QTreeWidget::itemExpanded, this, fitLater));
    check(connect(m_pTreeFeatures, &QTreeWidget::itemCollapsed, this, fitLater));
    check(connect(m_pTreeFeatures->model(), &QAbstractItemModel::rowsInserted, this, fitLater));
    check(connect(m_pTreeFeatures->model(), &QAbstractItemModel::dataChanged, this, fitLater));
    check(connect(m_pTreeFeatures->model(), &QAbstractItemModel::headerDataChanged, this, fitLater));
    // A new tree (a camera opened or closed) is fitted afresh.
    check(connect(m_pTreeFeatures->model(), &QAbstractItemModel::modelReset, this, [this] {
        // Resetting the fitted widths to -1 lets the next fit start from the planned widths
        // instead of growing from the previous tree's, and makes sizeHint return the plain hint
        // until then.
        m_nFittedName = m_nFittedValue = -1;
        m_pTimerFitColumns->start();
    }));
    check(connect(m_pGetFeaturesThread, &QGetFeaturesThread::SigNodeValues, this, &QFeaturesWidget::OnNodeValues));
    check(connect(m_pGetFeaturesThread, &QGetFeaturesThread::SigUpdataFeature, this,
                  &QFeaturesWidget::OnUpdateFeatures));
    check(connect(m_pGetFeaturesThread, &QGetFeaturesThread::SigThreadStart, this,
                  &QFeaturesWidget::OnUpdateFeatureThreadStart));
    check(connect(m_pGetFeaturesThread, &QGetFeaturesThread::SigThreadEnd, this,
                  &QFeaturesWidget::OnUpdateFeatureThreadEnd));
    check(connect(m_pGetFeaturesThread, &QThread::finished, this, &QFeaturesWidget::OnUpdateFeatureThreadFinished));
    return bOk;
}

// Also runs from a failed set-up, before every control exists, so each step checks or nulls its
// pointer.
void QFeaturesWidget::Release()
{
    // A file that could not be read is rewritten only when the user has made a new list.
    if (m_bFavoritesFileRead || m_bFavoritesChanged)
        SaveFavoritesToFile();
    if (m_pTimerPolling)
        m_pTimerPolling->stop();
    if (m_pTimerInvalidate)
        m_pTimerInvalidate->stop();
    // Workers first: neither may be destroyed while it runs.
    if (m_pGetFeaturesThread) {
        // Waits for the current run to end; no stop is requested here, while StopReading asks the
        // thread to stop before waiting.
        m_pGetFeaturesThread->wait();
        QKitStyle::DeleteAndClear(m_pGetFeaturesThread);
    }
    if (m_pLoadSaveThread) {
        // exit ends the thread's event loop so that wait can return.
        m_pLoadSaveThread->exit(0);
        m_pLoadSaveThread->wait();
        QKitStyle::DeleteAndClear(m_pLoadSaveThread);
    }
    // m_pLoadingDlg is a QPointer: null once the dialog is gone, and deleting null does nothing.
    delete m_pLoadingDlg.data();
    QKitStyle::DeleteAndClear(m_pTimerPolling);
    QKitStyle::DeleteAndClear(m_pTimerInvalidate);
    QKitStyle::DeleteAndClear(m_pTimerRefresh);
    // Only lookups are cleared; the items themselves are owned by the tree and go with it.
    m_mapFeatureItems.clear();
    m_mapFavoriteItems.clear();
    m_pRootItem = m_pFavoritesRootItem = m_pContextItem = nullptr;
    // Widgets laid out go with the splitter; those never laid out (a failed set-up) go alone.
    QList<QPointer<QWidget>> widgets;
    for (QWidget* pWidget : {static_cast<QWidget*>(m_pTreeFeatures), static_cast<QWidget*>(m_pComboUserLevel),
                             static_cast<QWidget*>(m_pCheckShowUnavailable), static_cast<QWidget*>(m_pCheckPolling),
                             static_cast<QWidget*>(m_pBtnRefresh), static_cast<QWidget*>(m_pEditSearch),
                             static_cast<QWidget*>(m_pLabelUserLevel), static_cast<QWidget*>(m_pLabelDescription),
                             static_cast<QWidget*>(m_pTextDescription), static_cast<QWidget*>(m_pUpperPane),
                             static_cast<QWidget*>(m_pLowerPane), static_cast<QWidget*>(m_pBottomBar),
                             static_cast<QWidget*>(m_pSearchBar)})
        widgets.append(QPointer<QWidget>(pWidget));
    // Deleting a layout does not delete the widgets it manages; those go with the splitter or in
    // the loop below.
    QKitStyle::DeleteAndClear(m_pMainLayout);
    m_pBottomLayout = nullptr;
    QKitStyle::DeleteAndClear(m_pSplitter);
    for (const QPointer<QWidget>& pWidget : widgets)
        if (pWidget && !pWidget->parent())
            delete pWidget.data();
    m_pTreeFeatures = nullptr;
    m_pComboUserLevel = nullptr;
    m_pCheckShowUnavailable = m_pCheckPolling = nullptr;
    m_pBtnRefresh = nullptr;
    m_pEditSearch = nullptr;
    m_pBtnSearch = nullptr;
    m_pLabelUserLevel = m_pLabelDescription = nullptr;
    m_pTextDescription = nullptr;
    m_pUpperPane = m_pLowerPane = m_pBottomBar = m_pSearchBar = nullptr;
    QKitStyle::DeleteAndClear(m_pMenu);
}

// The base handler runs first; on a language change every translated text is set again.
void QFeaturesWidget::changeEvent(QEvent* pEvent)
{
    QWidget::changeEvent(pEvent);
    if (pEvent && pEvent->type() == QEvent::LanguageChange)
        RefreshWidgetInfo();
}

void QFeaturesWidget::RefreshWidgetInfo()
{
    // Returns silently after Release has nulled the controls.
    if (!m_pLabelUserLevel || !m_pComboUserLevel || !m_pBtnRefresh || !m_pBtnSearch || !m_pLabelDescription ||
        !m_pActionAddFavorite || !m_pActionRemove || !m_pActionRemoveAll)
        return;
    m_pLabelUserLevel->setText(QWidget::tr("User Level:"));
    // Indices 0, 1 and 2 follow the AddItem order in InitCtrl.
    m_pComboUserLevel->setItemText(2, QWidget::tr("Beginner"));
    m_pComboUserLevel->setItemText(1, QWidget::tr("Expert"));
    m_pComboUserLevel->setItemText(0, QWidget::tr("Guru"));
    QKitStyle::FixWidthAtLeast(m_pComboUserLevel, 80);
    m_pBtnRefresh->setToolTip(QWidget::tr("Refresh"));
    m_pBtnSearch->setToolTip(QWidget::tr("Search"));
    m_pLabelDescription->setText(QWidget::tr("Attribute Description"));
    m_pActionAddFavorite->setText(QWidget::tr("Add to Favorites"));
    m_pActionRemove->setText(QWidget::tr("Remove"));
    m_pActionRemoveAll->setText(QWidget::tr("Remove All"));
    if (m_pTreeFeatures)
        m_pTreeFeatures->setHeaderLabels({QWidget::tr("Attribute"), QWidget::tr("Value")});
    RetranslateFeatureTexts();
}

// ---- description index ----

void QFeaturesWidget::GenerateDomElementMap(QDomElement& element)
{
    m_index.GenerateDomElementMap(element);
}

bool QFeaturesWidget::GetDomElementNode(QString strName, QDomElement& element)
{
    return m_index.GetDomElementNode(strName, element);
}

// Each of these helpers makes a fresh reader over the current camera id and the node value cache,
// so it sees the camera open at the time of the call.
bool QFeaturesWidget::IsFeatureImplemented(QString strRef)
{
    QCameraNodeReader reader(m_lCameraID, &m_mapNodeValues);
    return QFeatureDescIndex::IsFeatureImplemented(&reader, strRef);
}

bool QFeaturesWidget::IsFeatureAvailable(QString strRef)
{
    QCameraNodeReader reader(m_lCameraID, &m_mapNodeValues);
    return QFeatureDescIndex::IsFeatureAvailable(&reader, strRef);
}

bool QFeaturesWidget::IsFeatureLocked(QString strRef)
{
    QCameraNodeReader reader(m_lCameraID, &m_mapNodeValues);
    return QFeatureDescIndex::IsFeatureLocked(&reader, strRef);
}

bool QFeaturesWidget::GetIntegerInc(QString strName, long long& nInc)
{
    QCameraNodeReader reader(m_lCameraID, &m_mapNodeValues);
    return QFeatureDescIndex::GetIntegerInc(&reader, strName, nInc);
}

bool QFeaturesWidget::GetInterIncByPValue(QString strName, long long& nInc)
{
    QCameraNodeReader reader(m_lCameraID, &m_mapNodeValues);
    return m_index.GetInterIncByPValue(&reader, strName, nInc);
}

bool QFeaturesWidget::IsFeatureVisibility(QString strName)
{
    return m_index.IsFeatureVisibility(strName);
}

QString QFeaturesWidget::GetFeatureValueInfo(QDomElement* pElement)
{
    QCameraNodeReader reader(m_lCameraID, &m_mapNodeValues);
    // Without a camera the reader is not passed, and the text is built from the description alone.
    return QFeatureDescIndex::GetFeatureValueInfo(reader.HasCamera() ? &reader : nullptr, pElement);
}

QString QFeaturesWidget::GetFeatureDocText(QDomElement* pElement, int nChars)
{
    QCameraNodeReader reader(m_lCameraID, &m_mapNodeValues);
    return QFeatureDescIndex::GetFeatureDocText(reader.HasCamera() ? &reader : nullptr, pElement, nChars);
}

bool QFeaturesWidget::IsIPAddrFeature(QString strName)
{
    return QFeatureDescIndex::IsIPAddrFeature(strName);
}

bool QFeaturesWidget::IsMacAddrFeature(QString strName)
{
    return QFeatureDescIndex::IsMacAddrFeature(strName);
}

bool QFeaturesWidget::IsSubNetMaskFeature(QString strName)
{
    return QFeatureDescIndex::IsSubNetMaskFeature(strName);
}

// ---- invalidation lists ----

void QFeaturesWidget::ResetFeaturesInvalidatorMap()
{
    m_lists.ResetFeaturesInvalidatorMap();
}

// These read the names in m_mapFeatureItems, so they must run after ResetFeaturesTree has filled
// it.
void QFeaturesWidget::GenerateFeaturePValueList()
{
    m_lists.GenerateFeaturePValueList(m_mapFeatureItems.keys());
}

void QFeaturesWidget::GenerateFeaturePairList()
{
    m_lists.GenerateFeaturePairList(m_mapFeatureItems.keys());
}

void QFeaturesWidget::GenerateFeaturesTLParamsLocked()
{
    m_lists.GenerateFeaturesTLParamsLocked(m_mapFeatureItems.keys());
}

void QFeaturesWidget::GeneratePSelectedList()
{
    m_lists.GeneratePSelectedList(m_mapFeatureItems.keys());
}

void QFeaturesWidget::GenerateFeaturePollingTimeList()
{
    m_lists.GenerateFeaturePollingTimeList(m_mapFeatureItems.keys());
}

QList<QString> QFeaturesWidget::GetFeatureInvalidatorList(QString strName)
{
    return m_lists.GetFeatureInvalidatorList(strName);
}

void QFeaturesWidget::OnTimerFeaturePolling()
{
    // The polling set is kept; no periodic read is attached to it.
}

// ---- camera life and tree ----

void QFeaturesWidget::OnCameraOpen(long lCameraID)
{
    // The id is stored before the lookup; if no camera answers to it, nothing else changes.
    m_lCameraID = lCameraID;
    QCameraRef camera(m_lCameraID);
    if (!camera)
        return;
    QDomDocument doc;
    camera->GetXMLDomDocument(doc);
    // Cached node values of the previous camera are dropped before the new description is
    // installed, so no reader sees them.
    m_mapNodeValues.clear();
    m_index.SetDocument(doc);
    // Order matters: the dependency maps need the document set just above, and the tree-based
    // lists that follow need the items ResetFeaturesTree creates.
    ResetFeaturesInvalidatorMap();
    ResetFeaturesTree();
    GenerateFeaturePValueList();
    GenerateFeaturePairList();
    GenerateFeaturesTLParamsLocked();
    GeneratePSelectedList();
    GenerateFeaturePollingTimeList();
    if (m_pTimerPolling)
        m_pTimerPolling->start(2000);
    if (m_pEditSearch && m_pBtnSearch) {
        m_pBtnSearch->setEnabled(true);
        m_strSearchText.clear();
        m_pEditSearch->setText(QString());
        ShowDescription(QString());
        UpdateFeatures(FEATURES_UPDATE_ALL, QString());
    }
}

void QFeaturesWidget::StopReading()
{
    if (m_pTimerPolling)
        m_pTimerPolling->stop();
    // Pending requests are dropped so nothing queued starts a new read after the stop.
    m_bPendingAll = m_bPendingSome = false;
    m_listPendingNames.clear();
    if (!m_pGetFeaturesThread)
        return;
    // The stop is requested first, then wait blocks until the thread has returned.
    m_pGetFeaturesThread->RequestStop();
    m_pGetFeaturesThread->wait();
}

void QFeaturesWidget::OnCameraClose(long)
{
    if (!m_pTimerPolling || !m_pTreeFeatures || !m_pBtnSearch || !m_pEditSearch)
        return;
    m_pTimerPolling->stop();
    // Item lookups are emptied before the tree deletes its items, so no map keeps pointers to
    // deleted items.
    RemoveAllItems();
    m_pTreeFeatures->clear();
    m_pRootItem = nullptr;
    // -1 is the id held while no camera is open.
    m_lCameraID = -1;
    m_mapNodeValues.clear();
    m_pBtnSearch->setEnabled(false);
    m_pEditSearch->setText(QString());
    m_strSearchText.clear();
    ShowDescription(QString());
}

void QFeaturesWidget::RemoveAllItems()
{
    m_mapFeatureItems.clear();
    m_mapFavoriteItems.clear();
    m_pContextItem = nullptr;
    // The favorites root is deleted on its own, which takes its children with it; the tree's clear
    // removes the rest.
    QKitStyle::DeleteAndClear(m_pFavoritesRootItem);
}

void QFeaturesWidget::ResetFeaturesTree()
{
    if (!m_pTreeFeatures)
        return;
    RemoveAllItems();
    m_pTreeFeatures->clear();
    m_pRootItem = nullptr;
    QCameraRef camera(m_lCameraID);
    if (!camera)
        return;

    // Favorites are made first so their root sits above the camera root; if building them fails
    // the tree is left with no camera root and m_pRootItem stays null.
    m_pFavoritesRootItem = new QTreeWidgetItemEx(m_pTreeFeatures, 0);
    m_pFavoritesRootItem->setText(0, QStringLiteral("Favorites"));
    m_pFavoritesRootItem->setData(0, Qt::UserRole, FEATURE_ITEM_FAVORITES_ROOT);
    m_pFavoritesRootItem->setExpanded(true);
    if (!GenerateFavoritesItems()) {
        QWidget* pParent = parentWidget() ? parentWidget()->parentWidget() : nullptr;
        QFunction::ShowMessage(pParent, QWidget::tr("Creating Favorites failed."), QString(), QString(), 1);
        return;
    }

    QDomElement root;
    // The tree starts at the category named Root; a description without one starts at its document
    // element.
    const QDomNodeList categories = m_index.Document().elementsByTagName(QStringLiteral("Category"));
    for (int i = 0; i < categories.size(); ++i) {
        QDomElement e = categories.at(i).toElement();
        if (e.attribute(QStringLiteral("Name")) == QLatin1String("Root")) {
            root = e;
            break;
        }
    }
    if (root.isNull())
        root = m_index.Document().documentElement();

    m_pRootItem = new QTreeWidgetItemEx(m_pTreeFeatures, 0);
    m_pRootItem->setText(0, camera.Name(true));
    m_pRootItem->setExpanded(true);
    m_pRootItem->SetParentItem(nullptr);
    m_pRootItem->SetXMLNodeName(root.attribute(QStringLiteral("Name")));
    m_pRootItem->setData(0, Qt::UserRole, FEATURE_ITEM_CATEGORY);
    // The new items are then hidden or shown for the current user level; the insert fails only on
    // a null parent or category.
    if (InsertCategoryRootNodeChild(m_pRootItem, &root, categories))
        OnUserLevelChanged(m_pComboUserLevel ? m_pComboUserLevel->currentIndex() : 0);
}

// Makes one item for each pFeature reference, category or not, and expands a referenced category
// by looking its name up in the category list. Every item starts as a category kind;
// OnItemExpanded later marks leaves as features. An item is hidden when its category's implemented
// gate reads false or the index reports it invisible.
bool QFeaturesWidget::InsertCategoryRootNodeChild(QTreeWidgetItemEx* pParent, QDomElement* pCategory,
                                                  QDomNodeList listCategories)
{
    if (!pParent || !pCategory)
        return false;
    // Categories by name once, and the chain of categories being expanded: a category that
    // lists one of its own ancestors gets the item but is not expanded again.
    QMultiMap<QString, QDomElement> byName;
    for (int i = 0; i < listCategories.size(); ++i) {
        QDomElement e = listCategories.at(i).toElement();
        byName.insert(e.attribute(QStringLiteral("Name")), e);
    }
    QSet<QString> onPath;
    onPath.insert(pCategory->attribute(QStringLiteral("Name")));
    // A category listed in several places is shown in each; only a description that would
    // multiply the tree without bound (shared categories nested deep) gets its repeats unopened.
    QSet<QString> expanded;
    int nItems = 0;
    // The item budget grows with the description: 500 pFeature elements give 20 × 500 + 1000 =
    // 11000 items before repeated categories stop being expanded.
    const int nBudget = 20 * m_index.Document().elementsByTagName(QStringLiteral("pFeature")).size() + 1000;
    std::function<void(QTreeWidgetItemEx*, const QDomElement&)> expand =
        [&](QTreeWidgetItemEx* pItemParent, const QDomElement& category) {
            for (QDomElement child = category.firstChildElement(QStringLiteral("pFeature")); !child.isNull();
                 child = child.nextSiblingElement(QStringLiteral("pFeature"))) {
                const QString strName = child.text();
                auto* pItem = new QTreeWidgetItemEx(pItemParent, 0);
                ++nItems;
                pItem->setText(0, QFeatureDescIndex::Shown(strName));
                pItem->SetXMLNodeName(strName);
                m_mapFeatureItems.insert(strName, pItem);
                pItem->SetParentItem(pItemParent);
                pItem->setData(0, Qt::UserRole, FEATURE_ITEM_CATEGORY);
                QString strImplemented;
                if (m_index.GetCategoryImplementedText(strName, strImplemented) &&
                    !IsFeatureImplemented(strImplemented)) {
                    pItem->SetVisibility(QStringLiteral("Invisible"));
                    pItem->setHidden(true);
                }
                if (!IsFeatureVisibility(strName)) {
                    pItem->SetVisibility(QStringLiteral("Invisible"));
                    pItem->setHidden(true);
                }
                if (onPath.contains(strName) || (expanded.contains(strName) && nItems > nBudget))
                    continue;
                onPath.insert(strName);
                expanded.insert(strName);
                // QMultiMap lists the latest insert first; document order is wanted.
                QList<QDomElement> subs = byName.values(strName);
                for (int i = subs.size() - 1; i >= 0; --i)
                    expand(pItem, subs.at(i));
                onPath.remove(strName);
            }
        };
    expand(pParent, *pCategory);
    return true;
}

// Returns nullptr for an unknown name.
QTreeWidgetItemEx* QFeaturesWidget::GetItemByName(QString strName, bool bFavorite)
{
    return bFavorite ? m_mapFavoriteItems.value(strName, nullptr) : m_mapFeatureItems.value(strName, nullptr);
}

// A null item leaves the list untouched; otherwise the list is replaced by the direct children
// only.
void QFeaturesWidget::GetChildItems(QTreeWidgetItem* pItem, QList<QTreeWidgetItem*>& listItems)
{
    if (!pItem)
        return;
    listItems.clear();
    for (int i = 0; i < pItem->childCount(); ++i)
        listItems.append(pItem->child(i));
}

// Children that are leaves and resolve to a description element are marked as features; children
// with their own children stay categories. The favorites root is left alone.
void QFeaturesWidget::OnItemExpanded(QTreeWidgetItem* pItem)
{
    if (!pItem || !m_pEditSearch || ItemKind(pItem) == FEATURE_ITEM_FAVORITES_ROOT)
        return;
    QDomElement element;
    for (int i = 0; i < pItem->childCount(); ++i) {
        auto* pChild = static_cast<QTreeWidgetItemEx*>(pItem->child(i));
        const QString strName = pChild->GetXMLNodeName();
        if (pChild->childCount() == 0 && !strName.isEmpty() && m_index.GetDomElementNode(strName, element))
            pChild->setData(0, Qt::UserRole, FEATURE_ITEM_FEATURE);
    }
}

void QFeaturesWidget::OnItemClicked(QTreeWidgetItem* pItem, int)
{
    ShowDescription(pItem ? static_cast<QTreeWidgetItemEx*>(pItem)->GetXMLNodeName() : QString());
}

// The pane is cleared and m_strDescribed emptied first, so an empty or unknown name leaves nothing
// shown.
void QFeaturesWidget::ShowDescription(QString strName)
{
    if (!m_pTextDescription)
        return;
    m_pTextDescription->clear();
    m_strDescribed.clear();
    QDomElement element;
    if (strName.isEmpty() || !m_index.GetDomElementNode(strName, element))
        return;
    m_strDescribed = strName;
    m_pTextDescription->insertHtml(GetFeatureDocText(&element));
}

// The argument is not used; the level is the current item's data (0 Guru, 1 Expert, 2 Beginner),
// applied to feature and favorite items alike and saved to the local configuration. Re-applying it
// also undoes what a search hid.
void QFeaturesWidget::OnUserLevelChanged(int)
{
    if (!m_pComboUserLevel)
        return;
    const int nLevel = m_pComboUserLevel->currentData().toInt();
    for (QTreeWidgetItemEx* pItem : qAsConst(m_mapFeatureItems))
        pItem->setHidden(!pItem->IsItemVisible(nLevel));
    for (QTreeWidgetItemEx* pItem : qAsConst(m_mapFavoriteItems))
        pItem->setHidden(!pItem->IsItemVisible(nLevel));
    if (QLocalCfg* pCfg = QLocalCfg::Instance())
        pCfg->SetUserLevel(nLevel);
    if (m_pTimerFitColumns)
        m_pTimerFitColumns->start();
}

// Every name shows whole: the name column is as wide as the widest name shown since the tree was
// built, never narrower than planned; the value column fills the rest of the tree and is never
// narrower than its widest editor asks. Both hold their header's title. Columns grow and do not
// shrink back when a category closes, so the dock does not jump. The widget then asks for the
// width both columns take (see sizeHint; the central window widens the dock to it); a dock
// narrower than that scrolls sideways. A width the user gives a column stays until what the
// column must hold grows.
void QFeaturesWidget::FitColumns()
{
    if (!m_pTreeFeatures)
        return;
    // The tree's measure (indentation, delegate and editors included) is public as the view's.
    const auto* view = static_cast<const QAbstractItemView*>(m_pTreeFeatures);
    // An editor gets the cell less the item's margins, which its own measure leaves out.
    QStyleOptionViewItem cell;
    cell.initFrom(m_pTreeFeatures);
    // Any cell size serves: only the difference between the cell and its text rectangle is used.
    // Example: a text rectangle 992 wide gives margins of 8.
    cell.rect = QRect(0, 0, 1000, 30);
    cell.showDecorationSelected = true;
    const QRect text = m_pTreeFeatures->style()->subElementRect(QStyle::SE_ItemViewItemText, &cell, m_pTreeFeatures);
    const int nMargins = cell.rect.width() - text.width();
    // Until a category opens there is no editor to measure: the title alone sizes the value column.
    const QHeaderView* header = m_pTreeFeatures->header();
    // Each width is the largest of the last fit, the header's title and the content; the name
    // column also never drops below its planned width.
    const int nName =
        qMax(m_nFittedName, qMax(qMax(kNameColumnWidth, header->sectionSizeHint(0)), view->sizeHintForColumn(0)));
    const int nValue =
        qMax(m_nFittedValue, qMax(header->sectionSizeHint(1), view->sizeHintForColumn(1) + nMargins));
    // No growth, no call: the geometry update and the signal come only when a column widens.
    if (nName == m_nFittedName && nValue == m_nFittedValue)
        return;
    if (nName != m_nFittedName)
        m_pTreeFeatures->setColumnWidth(0, nName);
    if (nValue != m_nFittedValue)
        m_pTreeFeatures->setColumnWidth(1, nValue);
    m_nFittedName = nName;
    m_nFittedValue = nValue;
    // Makes the layout ask sizeHint again for the new width.
    updateGeometry();
    emit SigColumnsFitted();
}

// Wide enough for the tree's two columns as last fitted, as the Log dock is for its rows: the
// dock follows, and a width the user gives it stays until the columns need more. At most half
// the main window, which keeps the live view its room.
QSize QFeaturesWidget::sizeHint() const
{
    // Before the first fit the plain hint is returned.
    QSize hint = QWidget::sizeHint();
    if (!m_pTreeFeatures || m_nFittedName < 0)
        return hint;
    // Example: columns of 180 and 220, a frame of 1 and a scroll bar 10 wide ask for 180 + 220 + 2
    // + 10 = 412; in a main window 700 wide the hint becomes 350.
    int nTree = m_nFittedName + m_nFittedValue + 2 * m_pTreeFeatures->frameWidth() +
                m_pTreeFeatures->verticalScrollBar()->sizeHint().width();
    for (QWidget* pParent = parentWidget(); pParent; pParent = pParent->parentWidget())
        if (qobject_cast<QMainWindow*>(pParent)) {
            nTree = qMin(nTree, pParent->width() / 2);
            break;
        }
    // Never narrower than the hint of the widget's own layout.
    hint.setWidth(qMax(hint.width(), nTree));
    return hint;
}

void QFeaturesWidget::OnEditSearchTextChanged(QString strText)
{
    // Only clearing the text acts: it restores the level's visibility and forgets the search;
    // typed text filters only on Enter or the search button.
    if (!strText.isEmpty() || !m_pComboUserLevel)
        return;
    OnUserLevelChanged(m_pComboUserLevel->currentIndex());
    m_strSearchText.clear();
}

void QFeaturesWidget::OnBtnSearch()
{
    if (m_pEditSearch)
        OnFeaturesSearch(m_pEditSearch->text());
}

void QFeaturesWidget::OnFeaturesSearch(QString strText)
{
    if (!m_pComboUserLevel)
        return;
    m_strSearchText = strText.trimmed();
    // Visibility for the level is restored first, so items hidden by an earlier search come back
    // before the new filter.
    OnUserLevelChanged(m_pComboUserLevel->currentIndex());
    if (strText.isEmpty())
        return;
    const int nLevel = m_pComboUserLevel->currentData().toInt();
    QList<QTreeWidgetItemEx*> matches;
    QDomElement element;
    for (QTreeWidgetItemEx* pItem : qAsConst(m_mapFeatureItems)) {
        const QString strName = pItem->GetXMLNodeName();
        // Items unknown to the index or hidden at this level are left as they are.
        if (!m_index.GetDomElementNode(strName, element) || !pItem->IsItemVisible(nLevel))
            continue;
        if (!pItem->GetDisplayName().contains(strText, Qt::CaseInsensitive) &&
            !strName.contains(strText, Qt::CaseInsensitive)) {
            // A match on either the shown name or the node name, case ignored, keeps the item;
            // others are hidden. A match is shown only when its implemented and available gates
            // both pass; otherwise it keeps the visibility the level gave it.
            pItem->setHidden(true);
        } else if (IsFeatureImplemented(QFeatureDescIndex::FirstChildText(&element, QStringLiteral("pIsImplemented"))) &&
                   IsFeatureAvailable(QFeatureDescIndex::FirstChildText(&element, QStringLiteral("pIsAvailable")))) {
            pItem->setHidden(false);
            matches.append(pItem);
        }
    }
    // Only a match's direct parent is shown and expanded.
    for (QTreeWidgetItemEx* pItem : qAsConst(matches))
        if (QTreeWidgetItem* pParent = pItem->parent()) {
            pParent->setHidden(false);
            pParent->setExpanded(true);
        }
}

bool QFeaturesWidget::IsItemVisiableInSearchMode(QString strName, QString strDisplayName)
{
    if (!m_pEditSearch)
        return false;
    // An empty search text shows every name.
    if (m_strSearchText.isEmpty())
        return true;
    return strName.contains(m_strSearchText, Qt::CaseInsensitive) ||
           strDisplayName.contains(m_strSearchText, Qt::CaseInsensitive);
}

QWidget* QFeaturesWidget::MessageParent()
{
    // The grandparent widget, or null when there is no parent.
    return parentWidget() ? parentWidget()->parentWidget() : nullptr;
}
