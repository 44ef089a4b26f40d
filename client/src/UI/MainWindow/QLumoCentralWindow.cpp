/*
 * Builds and runs the client's main window: a toolbar, four dock panels (device list, features,
 * log, embedded image info) around a central render view, and the message, hint and dialog
 * windows. Toolbar buttons and menu actions share one integer ID dispatcher that opens and closes
 * cameras, starts and stops live view, sets display and render modes, and saves images, recordings
 * and GenICam files. Only one camera is current at a time (m_lCurCameraID, -1 for none); opening
 * another closes the current one first, and each camera access goes through a QCameraRef looked up
 * by ID. Notices from camera threads are re-emitted as signals to slots of this window, with flags
 * that keep one dialog of each kind open at once. InitWidget must run before use; the dock layout
 * is saved once, on close or in Release, and restored again after the first show.
 */
#include "QLumoCentralWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopWidget>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMenu>
#include <QSettings>
#include <QTimer>
#include <QTreeWidget>

#include <new>

#include "QAboutDlg.h"
#include "QAddCameraWidget.h"
#include "QCameraRef.h"
#include "QCaptureFileName.h"
#include "QScreenFit.h"
#include "QClassifiedFeaturesWidget.h"
#include "QDevListWidget.h"
#include "QDockTitleBar.h"
#include "QDockWidgetEx.h"
#include "QEmbededdedImgInfoWidget.h"
#include "QFeaturesWidget.h"
#include "QFileAccessDlg.h"
#include "QFunction.h"
#include "QHintAdjustDlg.h"
#include "QImageButton.h"
#include "QKitSystem.h"
#include "QLocalCfg.h"
#include "QLumoToolBar.h"
#include "QLumoToolProcess.h"
#include "QMessageBoxDlg.h"
#include "QMessageLogMngWidget.h"
#include "QOptionsWidget.h"
#include "QRenderWidget.h"
#include "QSaveDoneHintDlg.h"

namespace {
// Indexes into m_pDocks and m_pDockTitles; the same order is used by the specs table in InitCtrl
// and the titles in RefreshWidgetInfo.
enum Dock { kDockDevice = 0, kDockFeature = 1, kDockLog = 2, kDockEmbedded = 3 };
// Item types carried in the width of a device tree item's QSize data, whose height holds the
// camera or interface ID; only these two kinds of row can be connected, and the host interface row
// supplies the network export for AddCamera.
constexpr int kGigECameraItem = 5;
constexpr int kUsbCameraItem = 6;
constexpr int kHostInterfaceItem = 3;
// Source name stamped on every log line written by Log.
const char* const kSource = "Lumo";
const char* const kToolIpConfig = "Lumo_IP_Config";
const char* const kToolFirmware = "Lumo_Firmware_Update";

// Split at the last '/': "/a/b.bmp" gives "/a" and "b.bmp"; with no '/' lastIndexOf is -1, so
// FolderOf returns the whole string (left of a negative count) and FileNameOf also the whole
// string (mid from 0).
QString FolderOf(const QString& path) { return path.left(path.lastIndexOf('/')); }
QString FileNameOf(const QString& path) { return path.mid(path.lastIndexOf('/') + 1); }
}  // namespace

// Plain function handed to the camera as its disconnect callback with this window as pUser; it
// only forwards the ID, and OnCameraDisconnectCallBack turns it into a signal so the close work
// runs in a slot of the window.
void LumoCamDisconnectCallBack(void* pUser, long lCameraID) {
    if (pUser) static_cast<QLumoCentralWindow*>(pUser)->OnCameraDisconnectCallBack(lCameraID);
}

QLumoCentralWindow::QLumoCentralWindow(QWidget* parent) : QMainWindow(parent) {}

QLumoCentralWindow::~QLumoCentralWindow() { Release(); }

// Bounds-checked access to the four docks; any index outside 0..3 gives nullptr.
QDockWidgetEx* QLumoCentralWindow::Dock(int nIndex) const {
    return nIndex >= 0 && nIndex < 4 ? m_pDocks[nIndex] : nullptr;
}

// ---- building ----

bool QLumoCentralWindow::InitWidget() {
    // Language comes first so the dock titles set in InitCtrl are translated; a failure here
    // returns before any widget exists, so there is nothing to release.
    if (!InitLanguageVersion()) return false;
    if (!InitCtrl() || !InitMenu() || !InitLayout() || !InitSignals()) {
        // m_bBuilt is still false, so Release frees the feature dialog and freezes the docks
        // without writing this half-built layout over the saved one.
        Release();
        return false;
    }
    // Geometry and dock state are restored only after every dock is added, since restoreState
    // matches docks by the object names set in InitCtrl.
    InitClientSize();
    LoadRenderEngine();
    m_bBuilt = true;
    return true;
}

// Both translators are loaded from the executable's folder; if the first loads and the second
// fails, the first stays installed and the caller still sees failure.
bool QLumoCentralWindow::LoadTranslators() {
    const QString dir = QCoreApplication::applicationDirPath();
    if (!m_translator.load(dir + "/lumo2_en.qm")) return false;
    QCoreApplication::installTranslator(&m_translator);
    if (!m_translatorQt.load(dir + "/qt_zh_CN.qm")) return false;
    QCoreApplication::installTranslator(&m_translatorQt);
    return true;
}

bool QLumoCentralWindow::InitLanguageVersion() {
    QLocalCfg* cfg = QLocalCfg::Instance();
    if (!cfg) return false;
    // 0 means English with no translators, 1 the translated build; any other stored value is
    // accepted without touching the translators or m_nLanguage.
    switch (cfg->GetLanguageVersion()) {
    case 0:
        QCoreApplication::removeTranslator(&m_translator);
        QCoreApplication::removeTranslator(&m_translatorQt);
        m_nLanguage = 0;
        return true;
    case 1:
        if (!LoadTranslators()) return false;
        m_nLanguage = 1;
        return true;
    default: return true;
    }
}

bool QLumoCentralWindow::InitCtrl() {
    // Only operator new can throw here (std::bad_alloc); widgets created before the throw stay as
    // they are and InitWidget reports failure.
    try {
        m_pToolBar = new QLumoToolBar(this);
        // Content widgets start without a parent; setWidget below reparents each into its dock, as
        // addDockWidget does for the docks.
        m_pDevList = new QDevListWidget(nullptr);
        m_pFeatures = new QFeaturesWidget(nullptr);
        m_pMsgLog = new QMessageLogMngWidget(nullptr);
        m_pRenderWidget = new QRenderWidget(this);
        m_pEmbedded = new QEmbededdedImgInfoWidget(nullptr);
        for (QDockWidgetEx*& dock : m_pDocks) dock = new QDockWidgetEx(nullptr);
        m_pMsgBox = new QMessageBoxDlg(parentWidget());
        m_pHintAdjust = new QHintAdjustDlg(this, "Lumo", "");
        m_pSaveHint = new QSaveDoneHintDlg(this, "", "");
    } catch (const std::exception&) {
        return false;
    }
    addToolBar(Qt::TopToolBarArea, m_pToolBar);
    m_pToolBar->setMovable(false);

    // One row per dock in Dock order; minWidth 0 leaves that dock without a minimum width.
    struct DockSpec {
        const char* title;
        const char* name;
        QWidget* content;
        Qt::DockWidgetAreas allowed;
        Qt::DockWidgetArea area;
        int minWidth;
    };
    const DockSpec specs[4] = {
        {QT_TR_NOOP("Device"), "Device", m_pDevList, Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea,
         Qt::LeftDockWidgetArea, 270},
        {QT_TR_NOOP("Feature"), "Feature", m_pFeatures, Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea,
         Qt::LeftDockWidgetArea, 270},
        {QT_TR_NOOP("Log"), "Log", m_pMsgLog, Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea,
         Qt::LeftDockWidgetArea, 0},
        {QT_TR_NOOP("Embedded Information"), "Embedded Image Info", m_pEmbedded, Qt::RightDockWidgetArea,
         Qt::RightDockWidgetArea, 0},
    };
    for (int i = 0; i < 4; ++i) {
        QDockWidgetEx* dock = m_pDocks[i];
        dock->setWindowTitle(tr(specs[i].title));
        dock->setObjectName(specs[i].name);
        dock->setWidget(specs[i].content);
        dock->setAllowedAreas(specs[i].allowed);
        addDockWidget(specs[i].area, dock);
        dock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                          QDockWidget::DockWidgetFloatable);
        // Device and Feature get at least 270 px so their trees stay readable when tabbed
        // together.
        if (specs[i].minWidth) dock->setMinimumWidth(specs[i].minWidth);
        // Each dock gets a custom title bar carrying the same translated title, so both must be
        // updated together, as RefreshWidgetInfo does.
        m_pDockTitles[i] = new QDockTitleBar(nullptr);
        m_pDockTitles[i]->SetTitle(tr(specs[i].title));
        dock->setTitleBarWidget(m_pDockTitles[i]);
    }
    m_pDockTitles[kDockFeature]->SetDrawHeightMinus();
    // Stored show flags are applied after the docks are added and before they are tabbed, so a
    // dock the user closed last time starts hidden.
    LoadViewFlage();
    // Device, Feature and Log end up as tabs of one area with Device in front; Embedded stays
    // alone on the right.
    tabifyDockWidget(m_pDocks[kDockDevice], m_pDocks[kDockFeature]);
    tabifyDockWidget(m_pDocks[kDockFeature], m_pDocks[kDockLog]);
    m_pDocks[kDockDevice]->raise();
    setTabPosition(Qt::AllDockWidgetAreas, QTabWidget::North);

    // The render view is wrapped in a margin-free container so it fills the central area.
    auto* central = new QWidget(this);
    auto* layout = new QHBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pRenderWidget);
    setCentralWidget(central);

    // The style sheet only shapes tab bars; set on the main window it reaches every QTabBar that
    // tabifyDockWidget creates for the docks.
    setStyleSheet(
        "QTabBar{font:14px 'Segoe UI';margin:0px;border:0px;background:#DFE0E2;height:30px;}"
        "QTabBar::tab{min-width:65px;min-height:16px;text-align:center;font:14px 'Segoe UI';margin-left:3px;"
        "margin-right:3px;}"
        "QTabBar::tab:!selected{background:#DFE0E2;color:#666666;border-right:1px solid #b5b5b5;"
        "margin-bottom:7px;margin-top:8px;}"
        "QTabBar::tab:next-selected,QTabBar::tab:!selected:last{background:#DFE0E2;color:#666666;"
        "border-right:0px;margin-bottom:7px;margin-top:8px;}"
        "QTabBar::tab:selected{margin-top:2px;margin-bottom:1px;border-top-left-radius:3px;"
        "border-top-right-radius:3px;background:#F6F7FB;border:1px solid #b5b5b5;border-bottom-color:#ffffff;"
        "color:#666666;font-weight:bold;}");
    return true;
}

bool QLumoCentralWindow::InitSignals() {
    // The chain of && stops at the first connect that fails, and InitWidget then treats the whole
    // window as failed; old-style SIGNAL/SLOT connects fail at run time on a mistyped signature.
    // The column-fit signal is queued so the Feature dock is resized after the tree finishes its
    // own fitting and the emitting call returns.
    return connect(m_pToolBar, SIGNAL(SigToolBarBtnClicked(int)), this, SLOT(OnToolBarBtnClicked(int))) &&
           connect(m_pDevList, SIGNAL(SigOnOpenCamera(long)), this, SLOT(OnOpenCamera(long))) &&
           connect(m_pDevList, SIGNAL(SigClickedTreeItem(int, int)), this, SLOT(OnClickedDeviceTreeItem(int, int))) &&
           connect(m_pDevList, SIGNAL(SigAddRemoteCamera()), this, SLOT(OnActionAddRemoteCamera())) &&
           connect(this, SIGNAL(SigCameraDisconnect(long)), this, SLOT(OnCameraDisconnect(long))) &&
           connect(this, SIGNAL(SigShowMsg(QString, QString, int)), this, SLOT(OnSigShowMsg(QString, QString, int))) &&
           connect(this, SIGNAL(SigAdjustShowMsg(QString, QString)), this,
                   SLOT(OnSigShowAdjustMsg(QString, QString))) &&
           connect(m_pHintAdjust, SIGNAL(SigBtnAccepted(bool)), this, SLOT(OnSigAdjustMsgBtn(bool))) &&
           connect(this, SIGNAL(SigShowSaveMsg(QString, QString)), this, SLOT(OnSigShowSaveMsg(QString, QString))) &&
           connect(m_pRenderWidget, SIGNAL(SigLostPacketSerious()), this, SLOT(OnLossPacketSerious())) &&
           connect(m_pDocks[kDockEmbedded], SIGNAL(visibilityChanged(bool)), this, SLOT(OnEmbeddWigtChanged(bool))) &&
           connect(m_pDocks[kDockLog], SIGNAL(visibilityChanged(bool)), this, SLOT(OnMsgLogWigtChanged(bool))) &&
           connect(m_pRenderWidget, SIGNAL(SigZoomState(bool, bool)), this, SLOT(OnZoomStateChanged(bool, bool))) &&
           connect(m_pDevList, SIGNAL(SigUpdatePreTitle()), m_pRenderWidget, SLOT(OnUpdatePreTitle())) &&
           connect(this, SIGNAL(SigDisplayModeChanged(int)), m_pRenderWidget, SLOT(OnDispalyModeChanged(int))) &&
           connect(m_pFeatures, SIGNAL(SigCompressionModeChanged()), m_pEmbedded, SLOT(OnUpdateAllItems())) &&
           connect(this, SIGNAL(SigUpdateCaptureBtnAndAction(bool)), this,
                   SLOT(OnUpdateCaptureBtnAndAction(bool))) &&
           connect(this, SIGNAL(SigStopRecording()), this, SLOT(OnSigStopRecording())) &&
           connect(m_pFeatures, &QFeaturesWidget::SigColumnsFitted, this, &QLumoCentralWindow::FitFeatureDock,
                   Qt::QueuedConnection) &&
           connect(m_pDocks[kDockFeature], &QDockWidget::visibilityChanged, this, [this](bool bShown) {
               // Only a dock coming into view is fitted; queued so the fit runs after the dock has
               // its new geometry.
               if (bShown) QMetaObject::invokeMethod(this, &QLumoCentralWindow::FitFeatureDock, Qt::QueuedConnection);
           }) &&
           ConnectDeviceDockFit();
}

bool QLumoCentralWindow::ConnectDeviceDockFit() {
    // The dev list's tree is found by type; a dev list without one makes InitSignals, and so
    // InitWidget, fail.
    QTreeWidget* tree = m_pDevList ? m_pDevList->findChild<QTreeWidget*>() : nullptr;
    if (!tree || !tree->model()) return false;
    // Each trigger queues a call rather than fitting at once, so a burst of inserted or changed
    // rows is measured after the tree has laid them out; FitDeviceDock ignores calls whose measure
    // has not changed.
    auto fit = [this] { QMetaObject::invokeMethod(this, &QLumoCentralWindow::FitDeviceDock, Qt::QueuedConnection); };
    QAbstractItemModel* rows = tree->model();
    return connect(rows, &QAbstractItemModel::rowsInserted, this, fit) &&
           connect(rows, &QAbstractItemModel::dataChanged, this, fit) &&
           connect(tree, &QTreeWidget::itemExpanded, this, fit) &&
           connect(m_pDocks[kDockDevice], &QDockWidget::visibilityChanged, this, [fit](bool bShown) {
               if (bShown) fit();
           });
}

void QLumoCentralWindow::Release() {
    // Runs once, from InitWidget's failure path or the destructor, whichever comes first.
    if (m_bReleased) return;
    m_bReleased = true;
    // Only a window that was built has a layout worth keeping; a failed start leaves the saved one.
    // An exit has kept it already, as it was on screen when the user closed the window.
    if (m_bBuilt && !m_bLayoutKept) WriteSettings();
    // From here on, hiding or deleting docks during destruction no longer reaches the slots that
    // save view flags or fit docks.
    FreezeLayout();
    // The feature dialog has no parent, so it is deleted here; data() is null if it was never
    // created or already dropped.
    delete m_pFeatureDlg.data();
}

// Removes every connection from each dock to this window, including the lambdas whose context
// object is this window.
void QLumoCentralWindow::FreezeLayout() {
    // Docks hidden or torn down from here on change neither the view flags nor the saved layout.
    for (QDockWidgetEx* dock : m_pDocks)
        if (dock) disconnect(dock, nullptr, this, nullptr);
}

// Exposes QMainWindow's default menu of dock and toolbar toggles.
QMenu* QLumoCentralWindow::CreatePopupMenuEx() { return QMainWindow::createPopupMenu(); }

bool QLumoCentralWindow::IsEmbedWidgetVisible() {
    // isHidden tells whether the dock was hidden explicitly, so it reads false for a dock not
    // hidden even before the main window itself is visible.
    return m_pDocks[kDockEmbedded] && !m_pDocks[kDockEmbedded]->isHidden();
}

// ---- view flags, layout, render engine, language ----

void QLumoCentralWindow::LoadViewFlage() {
    QLocalCfg* cfg = QLocalCfg::Instance();
    if (!cfg) return;
    // Bit 1 shows Feature, bits 2 and 4 both belong to Log (either one missing hides it), bit 8
    // shows Embedded; Device has no bit and is never hidden here.
    m_nViewFlags = cfg->GetViewShowFlage();
    if (!(m_nViewFlags & 1)) m_pDocks[kDockFeature]->hide();
    if (!(m_nViewFlags & 2)) m_pDocks[kDockLog]->hide();
    if (!(m_nViewFlags & 4)) m_pDocks[kDockLog]->hide();
    if (!(m_nViewFlags & 8)) m_pDocks[kDockEmbedded]->hide();
}

void QLumoCentralWindow::SaveViewFlageToFile() {
    if (!m_pDocks[kDockFeature] || !m_pDocks[kDockLog] || !m_pDocks[kDockEmbedded]) return;
    int flags = 0;
    // Log sets both of its bits (6), so a round trip keeps it shown: Feature shown, Log hidden,
    // Embedded shown gives 1 + 8 = 9, and LoadViewFlage then hides only Log.
    if (!m_pDocks[kDockFeature]->isHidden()) flags += 1;
    if (!m_pDocks[kDockLog]->isHidden()) flags += 6;
    if (!m_pDocks[kDockEmbedded]->isHidden()) flags += 8;
    m_nViewFlags = flags;
    if (QLocalCfg* cfg = QLocalCfg::Instance()) cfg->SetViewShowFlage(flags);
}

void QLumoCentralWindow::OnEmbeddWigtChanged(bool) {
    SaveViewFlageToFile();
    // With no current camera (ID -1) the reference is empty and only the flags are saved.
    QCameraRef camera(m_lCurCameraID);
    if (camera) camera->SetEmbedInfoShown(IsEmbedWidgetVisible());
}
void QLumoCentralWindow::OnMsgLogWigtChanged(bool) { SaveViewFlageToFile(); }

void QLumoCentralWindow::InitClientSize() {
    QLocalCfg* cfg = QLocalCfg::Instance();
    // A first start keeps Qt's default layout; only later starts restore the one saved by
    // WriteSettings.
    if (cfg && m_pRenderWidget && !cfg->IsFirstStartClient()) ReadSettings();
}

void QLumoCentralWindow::WriteSettings() {
    // A window never shown holds the saved layout without its dock sizes: keep the saved one.
    if (!m_baShownState.isEmpty()) return;
    // Stored through QSettings under fixed organization and application names in group
    // "mainWindow"; state version 0 must match the one passed to restoreState.
    QSettings settings("Software Inc.", "Icon Editor");
    settings.beginGroup("mainWindow");
    settings.setValue("geometry", saveGeometry());
    settings.setValue("state", saveState(0));
    settings.endGroup();
}

void QLumoCentralWindow::ReadSettings() {
    QSettings settings("Software Inc.", "Icon Editor");
    settings.beginGroup("mainWindow");
    const QVariant geometry = settings.value("geometry");
    const QVariant state = settings.value("state");
    if (geometry.isValid()) restoreGeometry(geometry.toByteArray());
    if (state.isValid()) {
        restoreState(state.toByteArray(), 0);
        // The state bytes are also kept for showEvent to apply again once the window has its real
        // size; while they are kept, WriteSettings writes nothing.
        m_baShownState = state.toByteArray();
    }
    settings.endGroup();
}

// Qt sizes the docks by what they ask for only until a saved layout is restored or the user drags
// them. From then on the Feature dock is widened here, once it is in front, when its tree comes to
// ask for more than before (a tree built for a camera, a category opened, a language): a width the
// user gave it stays until then, and it is never narrowed.
void QLumoCentralWindow::FitFeatureDock() {
    QDockWidgetEx* dock = m_pDocks[kDockFeature];
    // A tab that is not in front lies outside the window.
    if (!dock || !dock->isVisible() || dock->isFloating() || !rect().intersects(dock->geometry())) return;
    // Laid out by the hints first where Qt still follows them.
    dock->updateGeometry();
    if (layout()) layout()->activate();
    // The size hint follows the tree's columns; m_nFeatureDockWanted remembers the last hint acted
    // on, so an unchanged hint leaves a dragged width alone. Example: hint 320 with width 270
    // resizes to 320; a later drag to 250 stays while the hint is 320; a hint of 400 widens to
    // 400; a hint of 300 with width 320 is only recorded.
    const int wanted = dock->sizeHint().width();
    if (wanted == m_nFeatureDockWanted) return;
    m_nFeatureDockWanted = wanted;
    if (dock->width() < wanted) resizeDocks({dock}, {wanted}, Qt::Horizontal);
}

// The Device dock is widened, once it is in front, when its rows come to need more room than
// before (a camera listed, renamed, or connected and shown in bold) and more than its tree has: a
// camera's serial ends its row. A width the user gave it stays until then; it is never narrowed.
void QLumoCentralWindow::FitDeviceDock() {
    QDockWidgetEx* dock = m_pDocks[kDockDevice];
    // Same guards as FitFeatureDock: a hidden, floating or back tab is left alone.
    if (!dock || !dock->isVisible() || dock->isFloating() || !rect().intersects(dock->geometry())) return;
    QTreeWidget* tree = m_pDevList ? m_pDevList->findChild<QTreeWidget*>() : nullptr;
    if (!tree) return;
    const QAbstractItemView* rows = tree;  // the tree's own measure, public here
    // The width column 0 needs for its widest row, as the view itself measures it.
    const int wanted = rows->sizeHintForColumn(0);
    if (wanted == m_nDeviceRowsWanted) return;
    m_nDeviceRowsWanted = wanted;
    // Only the shortfall is added: rows wanting 310 px in a viewport of 280 px widen the dock by
    // 30 px; rows that already fit change nothing but the recorded measure.
    const int more = wanted - tree->viewport()->width();
    if (more > 0) resizeDocks({dock}, {dock->width() + more}, Qt::Horizontal);
}

void QLumoCentralWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Restored while hidden, the docks come back with their default sizes; laid out at the size
    // the window is shown at, they take the sizes the user left.
    if (m_baShownState.isEmpty()) return;
    // Applied once; clearing the bytes both stops a second restore on a later show and lets
    // WriteSettings save from now on.
    restoreState(m_baShownState, 0);
    m_baShownState.clear();
}

void QLumoCentralWindow::LoadRenderEngine() {
    // 0 or 2, as set by toolbar IDs 19 and 20.
    if (QLocalCfg* cfg = QLocalCfg::Instance()) m_nRenderEngine = cfg->GetRenderEngine();
}

void QLumoCentralWindow::SaveRenderEngineToFile() {
    if (QLocalCfg* cfg = QLocalCfg::Instance()) cfg->SetRenderEngine(m_nRenderEngine);
}

void QLumoCentralWindow::SaveLanguageVersion() {
    if (QLocalCfg* cfg = QLocalCfg::Instance()) cfg->SetLanguageVersion(m_nLanguage);
}

void QLumoCentralWindow::OnActionLangEng() {
    // Removing translators makes Qt send LanguageChange, which reaches changeEvent and retitles
    // the docks; the toolbar is refreshed directly.
    QCoreApplication::removeTranslator(&m_translator);
    QCoreApplication::removeTranslator(&m_translatorQt);
    m_nLanguage = 0;
    SaveLanguageVersion();
    if (m_pToolBar) m_pToolBar->RefreshWidgetInfo();
}

void QLumoCentralWindow::OnActionLangCh() {
    // On a load failure the language and the stored setting stay as they were.
    if (!LoadTranslators()) return;
    m_nLanguage = 1;
    SaveLanguageVersion();
    if (m_pToolBar) m_pToolBar->RefreshWidgetInfo();
}

void QLumoCentralWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) RefreshWidgetInfo();
}

void QLumoCentralWindow::RefreshWidgetInfo() {
    // Before InitCtrl has filled every dock and title, or after it failed part way, there is
    // nothing to retitle.
    for (int i = 0; i < 4; ++i)
        if (!m_pDocks[i] || !m_pDockTitles[i]) return;
    // Same literals as the QT_TR_NOOP titles in InitCtrl, so both translate through the same
    // entries.
    const QString titles[4] = {tr("Device"), tr("Feature"), tr("Log"), tr("Embedded Information")};
    for (int i = 0; i < 4; ++i) {
        m_pDocks[i]->setWindowTitle(titles[i]);
        m_pDockTitles[i]->SetTitle(titles[i]);
    }
}

// ---- messages ----

void QLumoCentralWindow::ErrorBox(const QString& strMsg, const QString& strDetail, int nIcon, const QString& strTitle) {
    // Callers that omit nIcon and strTitle get the defaults declared for ErrorBox.
    QFunction::ShowMessage(this, strMsg, strDetail, strTitle, nIcon);
}

void QLumoCentralWindow::Log(int nLevel, const QString& strMsg) {
    // Levels as used in this file: 0 for completed actions, 1 for failures.
    if (QFunction* hub = QFunction::Instance())
        hub->InsertMessageLog(static_cast<_MESSAGE_LOG_LEVEL_>(nLevel), kSource, strMsg);
}

// ---- dispatcher ----

void QLumoCentralWindow::OnMenuActionTriggered(QAction* pAction) {
    // Menu actions carry the toolbar button ID in their data, so menu and toolbar go through the
    // same dispatcher.
    if (pAction) OnToolBarBtnClicked(pAction->data().toInt());
}

void QLumoCentralWindow::OnToolBarBtnClicked(int nID) {
    // IDs group by task: 0 save image, 2-7 zoom and rotation, 8-10 display mode, 11-16 and 17-18
    // two KV mode groups kept in separate fields, 19-20 render engine, 21-23 connect, live view
    // and record, 24-30 features, files and options, 31-36 tools, language, manual and about;
    // unlisted IDs do nothing.
    switch (nID) {
    case 0: OnActionSaveImg(); break;
    case 2: if (m_pRenderWidget) m_pRenderWidget->DisplayZoomIn(); break;
    case 3: if (m_pRenderWidget) m_pRenderWidget->DisplayZoomOut(); break;
    case 4: if (m_pRenderWidget) m_pRenderWidget->DisplayZoomToFit(); break;
    case 5: if (m_pRenderWidget) m_pRenderWidget->DisplayResume(); break;
    case 6: if (m_pRenderWidget) m_pRenderWidget->RotateLeft(); break;
    case 7: if (m_pRenderWidget) m_pRenderWidget->RotateRight(); break;
    case 8: case 9: case 10:
        OnActionDisplayMode(nID);
        // The chosen mode is remembered so OnContinousShot can apply it to the camera again at
        // each start.
        m_nDisplayMode = nID;
        break;
    case 11: case 12: case 13: case 14: case 15: case 16:
        OnActionKVMode(nID);
        m_nKVMode = nID;
        break;
    case 17: case 18:
        OnActionKVMode(nID);
        m_nKVMode2 = nID;
        break;
    case 19:
        // The engine is set before OnActionKVEngineMode, which passes m_nRenderEngine to the
        // camera, and saved so LoadRenderEngine restores it at the next start.
        m_nRenderEngine = 0;
        OnActionKVEngineMode(19);
        SaveRenderEngineToFile();
        break;
    case 20:
        m_nRenderEngine = 2;
        OnActionKVEngineMode(20);
        SaveRenderEngineToFile();
        break;
    case 21:
        OnActionConnect();
        // After toggling the connection, the button's own click handling runs so its look follows
        // the new state.
        if (m_pToolBar)
            if (auto* b = qobject_cast<QImageButton*>(m_pToolBar->button(21))) b->ControlClickEvent();
        break;
    case 22: OnActionContinousShot(); break;
    case 23: OnActionRecord(true); break;
    case 24: if (m_pFeatures) m_pFeatures->LoadCamFeatures(); break;
    case 25: if (m_pFeatures) m_pFeatures->SaveCamFeatures(); break;
    case 26: OnActionFileAccess(); break;
    case 27: OnActionAddRemoteCamera(); break;
    case 28: OnActionSaveGenIcamFile(); break;
    case 29: OnCameraFeaturesSetting(); break;
    case 30: OnActionOptions(false); break;
    case 31: case 32: OnActionStartTool(nID); break;
    case 33: OnActionLangEng(); break;
    case 34: OnActionLangCh(); break;
    case 35: OnActionUserManual(); break;
    case 36: OnActionAboutLumo(); break;
    default: break;
    }
}

void QLumoCentralWindow::OnClickedDeviceTreeItem(int nType, int nCameraID) {
    UpdateToolBarBtn(nType, nCameraID);
    UpdateMenuBarActions(nType, nCameraID);
}

void QLumoCentralWindow::UpdateToolBarBtn(int nType, int nCameraID) {
    if (m_pToolBar) m_pToolBar->UpdateToolBarBtn(nType, nCameraID);
}

void QLumoCentralWindow::UpdateMenuBarActions(int nType, int nCameraID) {
    emit SigUpdateMenuBarActions(nType, nCameraID);
    emit SigKVEngineChanged(unsigned(m_nRenderEngine), nCameraID);
}

void QLumoCentralWindow::OnZoomStateChanged(bool bZoomIn, bool bZoomOut) {
    emit SigEnabledZoom(bZoomIn, bZoomOut);
    if (m_pToolBar) m_pToolBar->SetToolBarZoomInAndOut(bZoomIn, bZoomOut);
}

// ---- connect, disconnect, loss ----

void QLumoCentralWindow::OnActionConnect() {
    QVariant data;
    if (!m_pDevList || !m_pDevList->GetCurrentItemData(data)) return;
    // Item data packs the item type in width and the camera ID in height.
    const QSize item = data.toSize();
    if (item.width() != kGigECameraItem && item.width() != kUsbCameraItem) return;
    bool connected = false;
    {
        QCameraRef camera(item.height());
        if (!camera) return;
        connected = camera->IsConnect();
    }
    if (connected)
        OnCloseCamera(item.height());
    else
        OnOpenCamera(item.height());
}

void QLumoCentralWindow::OnOpenCamera(long lCameraID) {
    // A negative ID or the camera already current does nothing.
    if (!m_pFeatures || !m_pDevList || !m_pEmbedded || lCameraID < 0 || lCameraID == m_lCurCameraID) return;
    // Only one camera is open at a time; the current one is closed first, which writes its pending
    // captures and ends its live view and recording.
    if (m_lCurCameraID >= 0) OnCloseCamera(m_lCurCameraID);
    QCameraRef camera(lCameraID);
    if (!camera) return;
    // An unreachable camera is left closed.
    if (m_pDevList && !m_pDevList->OnCheckCameraReachable(lCameraID)) return;
    const QString name = camera.Name();
    // Result 0 means success; other codes are turned into text by GenerateCameraOperateError for
    // both the box and the log.
    const int result = camera->OpenCamera();
    if (result != 0) {
        const QString error = QFunction::GenerateCameraOperateError(result);
        ErrorBox(tr("Connecting camera failed."), error);
        Log(1, tr("Connecting %1 failed.(%2)").arg(name, error));
        return;
    }
    Log(0, tr("%1 connected.").arg(name));
    // The camera learns its window and the embedded dock's state, then m_lCurCameraID is set
    // before the widgets are told, since ChangeFeatureSettingWidget and later slots read it.
    camera->m_pCentralWindow = this;
    camera->SetEmbedInfoShown(IsEmbedWidgetVisible());
    m_lCurCameraID = lCameraID;
    m_pFeatures->OnCameraOpen(lCameraID);
    ChangeFeatureSettingWidget(lCameraID);
    m_pEmbedded->OnCameraOpen(lCameraID);
    UpdateToolBarBtn(kGigECameraItem, int(lCameraID));
    UpdateMenuBarActions(kGigECameraItem, int(lCameraID));
    m_pDevList->OnCameraOpen(lCameraID);
    if (m_pRenderWidget) m_pRenderWidget->OnCameraOpen(lCameraID);
    if (QCameraContainer* registry = QCameraContainer::Instance()) registry->SetCurrentCameraID(lCameraID);
    // The disconnect callback is registered only once everything is set up, so a disconnect
    // reported from now on finds the camera current.
    camera->SetCameraDisconnectCallBackInfo(LumoCamDisconnectCallBack, this);
    CheckGigESpeed();
    // A new camera may show the packet loss hint again even if it was declined for the previous
    // one.
    m_bHintShown = false;
}

void QLumoCentralWindow::CheckGigESpeed() {
    QCameraRef camera(m_lCurCameraID);
    // Warning icon 2 with title Hint; the camera stays open and usable.
    if (camera && !camera->IsSuperSpeed())
        ErrorBox(tr("The network speed is less than 1.0 Gbps.\nPlease check the network connection."), "", 2,
                 tr("Hint"));
}

void QLumoCentralWindow::DropFeatureDialog() {
    // QPointer: null if the dialog was never made or was deleted; the pointer is cleared either
    // way.
    if (m_pFeatureDlg) {
        m_pFeatureDlg->close();
        delete m_pFeatureDlg.data();
    }
    m_pFeatureDlg = nullptr;
}

void QLumoCentralWindow::OnCloseCamera(long lCameraID) {
    if (!m_pFeatures || !m_pDevList) return;
    {
        // Checked before anything is stopped; the reference is dropped so none is held across the
        // steps below.
        QCameraRef camera(lCameraID);
        if (!camera) return;
    }
    // Pending captures are written first, while the camera still has its latest frame.
    TakeCapturesOf(lCameraID);
    // bClosing true ends recording, capture and live view without refreshing the feature widgets,
    // which are told of the close below.
    OnStopContinousShot(true);
    // The feature tree's reader uses the node map that closing deletes.
    m_pFeatures->StopReading();
    {
        QCameraRef camera(lCameraID);
        if (!camera) return;
        const QString name = camera.Name();
        // A failed close is only logged; the window still treats the camera as closed.
        const int result = camera->CloseCamera();
        if (result != 0)
            Log(1, tr("Disconnecting %1 failed: %2").arg(name, QFunction::GenerateCameraOperateError(result)));
        else
            Log(0, tr("%1 disconnected.").arg(name));
    }
    if (m_pRenderWidget) m_pRenderWidget->OnStopRender();
    // The feature dialog is bound to this camera, so it is deleted rather than kept for the next
    // one.
    DropFeatureDialog();
    UpdateToolBarBtn(kGigECameraItem, int(lCameraID));
    UpdateMenuBarActions(kGigECameraItem, int(lCameraID));
    m_pDevList->OnCameraClose(m_lCurCameraID);
    m_pFeatures->OnCameraClose(m_lCurCameraID);
    ChangeFeatureSettingWidget(m_lCurCameraID);
    if (m_pEmbedded) m_pEmbedded->OnCameraClose(m_lCurCameraID);
    // Cleared last, after the widgets were told which camera closed.
    m_lCurCameraID = -1;
    if (QCameraContainer* registry = QCameraContainer::Instance()) registry->SetCurrentCameraID(-1);
}

// When the callback comes on another thread, the signal's automatic connection queues
// OnCameraDisconnect onto the window's thread.
void QLumoCentralWindow::OnCameraDisconnectCallBack(long lCameraID) { emit SigCameraDisconnect(lCameraID); }

void QLumoCentralWindow::OnCameraDisconnect(long lCameraID) {
    QCameraContainer* registry = QCameraContainer::Instance();
    if (!registry) return;
    {
        // A camera already removed, as on a repeated callback, is ignored.
        QCameraRef known(lCameraID);
        if (!known) return;
    }
    if (lCameraID == m_lCurCameraID) {
        QString name;
        {
            QCameraRef camera(lCameraID);
            // The name is read before closing, for the offline note logged after.
            name = camera.Name();
        }
        OnCloseCamera(lCameraID);
        Log(1, QString("\"%1\" is offline.").arg(name));
    }
    // Any disconnected camera, current or not, is removed from the registry and the device list.
    registry->DelCameraByID(lCameraID);
    if (m_pDevList) m_pDevList->OnDeleteCamera(lCameraID);
    DropFeatureDialog();
}

// ---- live view ----

void QLumoCentralWindow::OnActionContinousShot() {
    if (!m_pRenderWidget) return;
    bool shotting = false;
    {
        QCameraRef camera(m_lCurCameraID);
        if (!camera) return;
        shotting = camera->IsShotting();
    }
    // Toggle: a camera in live view stops, any other starts.
    if (shotting)
        OnStopContinousShot(false);
    else
        OnContinousShot();
}

void QLumoCentralWindow::OnContinousShot() {
    if (!m_pRenderWidget) return;
    QCameraRef camera(m_lCurCameraID);
    if (!camera) return;
    const QString name = camera.Name();
    LmGvspPixelType format = LmGvspPixelType(0);
    camera->GetCurPixelFormat(format);
    // JPEG output cannot be shown live; the start is refused with the same box and log as a failed
    // start.
    if (uint64_t(uint32_t(format)) == LUMO_PIXEL_JPEG) {
        const QString error = QFunction::GenerateCameraOperateError(-28);
        ErrorBox(tr("Failed to start live view."), error);
        Log(1, tr("%1 failed to start live view. (%2)").arg(name, error));
        return;
    }
    // Display, both KV modes and the render engine are applied to the camera again before each
    // start, since it may have been opened after they were chosen; engine 2 maps back to ID 20,
    // anything else to 19.
    OnActionDisplayMode(m_nDisplayMode);
    OnActionKVMode(m_nKVMode);
    OnActionKVMode(m_nKVMode2);
    OnActionKVEngineMode(m_nRenderEngine == 2 ? 20 : 19);
    // Rotation buttons are enabled only when rendering is not GDI.
    if (m_pToolBar) m_pToolBar->SetRotateBtnEnable(!IsGDIRender());
    // The render widget is told before and after the camera starts fetching frames, with the same
    // camera ID.
    m_pRenderWidget->OnStartRender(true, m_lCurCameraID);
    const int result = camera->OnStartGettingFrame(true);
    m_pRenderWidget->OnStartRender(false, m_lCurCameraID);
    m_pRenderWidget->setFocus(Qt::OtherFocusReason);
    if (result == 0) {
        Log(0, tr("%1 started live view.").arg(name));
        if (m_pFeatures) m_pFeatures->OnCameraStartShot();
        ChangeFeatureSettingWidget(m_lCurCameraID);
        UpdateToolBarBtn(kGigECameraItem, int(m_lCurCameraID));
        UpdateMenuBarActions(kGigECameraItem, int(m_lCurCameraID));
    } else {
        const QString error = QFunction::GenerateCameraOperateError(result);
        ErrorBox(tr("Failed to start live view."), error);
        Log(1, tr("%1 failed to start live view. (%2)").arg(name, error));
        // A failed start leaves the render widget stopped.
        m_pRenderWidget->OnStopRender();
    }
}

void QLumoCentralWindow::OnStopContinousShot(bool bClosing) {
    // The ID is copied so every step works on the same camera even if a called slot changes
    // m_lCurCameraID.
    const long id = m_lCurCameraID;
    {
        QCameraRef camera(id);
        if (!camera) return;
        // A running recording or capture is ended through OnActionRecord's toggle, with its
        // notice, before frames stop; each check takes a fresh reference.
        if (camera->IsRecord()) OnActionRecord(true);
    }
    {
        QCameraRef camera(id);
        if (!camera) return;
        if (camera->IsCapturing()) OnActionRecord(true);
    }
    QCameraRef camera(id);
    if (!camera || !camera->IsShotting()) return;
    const QString name = camera.Name();
    const int result = camera->StopGettingFrame();
    if (result == 0) {
        Log(0, tr("%1 stopped the live view.").arg(name));
        UpdateToolBarBtn(kGigECameraItem, int(id));
        UpdateMenuBarActions(kGigECameraItem, int(id));
        // When closing, OnCloseCamera refreshes the feature widgets itself.
        if (!bClosing) {
            if (m_pFeatures) m_pFeatures->OnCameraStopShot();
            ChangeFeatureSettingWidget(id);
        }
        if (m_pRenderWidget) m_pRenderWidget->OnCloseSubView();
    } else {
        Log(1, tr("%1 failed to stop the live view. (%2)").arg(name, QFunction::GenerateCameraOperateError(result)));
    }
    // Rates of a stream that ended would stay on show; a refused stop ends acquiring all the same.
    if (m_pRenderWidget && !camera->IsShotting()) m_pRenderWidget->OnStopAcquisition();
}

void QLumoCentralWindow::OnActionDisplayMode(int nMode) {
    // The menu and render widget follow the mode even with no camera open; the camera gets it only
    // when one is current.
    emit SigUpdateMenuActions(nMode);
    emit SigDisplayModeChanged(nMode);
    QCameraRef camera(m_lCurCameraID);
    if (!camera) return;
    camera->SetDisplayMode(nMode);
    // The display thread picks the mode up on its next pass; repaint then, without blocking here.
    QTimer::singleShot(200, this, [this] {
        if (m_pRenderWidget) m_pRenderWidget->update();
    });
}

void QLumoCentralWindow::OnActionKVMode(int nMode) {
    // The menu follows the mode even without a camera; both KV groups pass through here.
    emit SigUpdateMenuActions(nMode);
    QCameraRef camera(m_lCurCameraID);
    if (camera) camera->SetKVMode(nMode);
}

void QLumoCentralWindow::OnActionKVEngineMode(int nID) {
    emit SigUpdateMenuActions(nID);
    // The engine value comes from m_nRenderEngine; nID only selects the menu action.
    emit SigKVEngineChanged(unsigned(m_nRenderEngine), m_lCurCameraID);
    QCameraRef camera(m_lCurCameraID);
    if (camera) camera->SetKVEngineMode(m_nRenderEngine);
}

// ---- dialogs ----

void QLumoCentralWindow::ChangeFeatureSettingWidget(long lCameraID) {
    // Nothing to update until the dialog was first opened.
    if (!m_pFeatureDlg) return;
    QCameraRef camera(m_lCurCameraID);
    // The dialog is only retargeted while the current camera is connected and not marked as other.
    if (!camera || !camera->IsConnect() || camera->IsOtherCamera()) return;
    m_pFeatureDlg->SetCurCamera(lCameraID);
    m_pFeatureDlg->UpdateCurrentPage();
}

void QLumoCentralWindow::OnCameraFeaturesSetting() {
    {
        QCameraRef camera(m_lCurCameraID);
        if (!camera) return;
        // Changing attributes is refused while recording or capturing; the reference is released
        // before the dialog opens, since exec below blocks until it closes.
        if (camera->IsRecord()) {
            ErrorBox(tr("Failed to open the attribute settings. \nPlease stop recording first."), "", 2);
            return;
        }
        if (camera->IsCapturing()) {
            ErrorBox(tr("Failed to open the attribute settings. Please stop capturing first."), "", 2);
            return;
        }
    }
    // Sub views of the render widget are closed before the modal dialog opens.
    if (m_pRenderWidget) m_pRenderWidget->OnCloseSubView();
    if (!m_pFeatureDlg) {
        // Created once and kept across opens; OnClassifedFeatuerClosed only hides it, and
        // DropFeatureDialog deletes it when its camera closes.
        m_pFeatureDlg = new QClassifiedFeaturesWidget(nullptr);
        if (!m_pFeatureDlg->InitWidget()) return;
        if (!connect(m_pFeatureDlg, SIGNAL(SigClosedWidget()), this, SLOT(OnClassifedFeatuerClosed()))) return;
        // The dialog widens where a page needs more room than it has: measured on a dialog laid
        // out, not on one whose parts are still 100 px wide.
        QScreenFit::LayOut(m_pFeatureDlg);
    }
    m_pFeatureDlg->SetCurCamera(m_lCurCameraID);
    m_pFeatureDlg->UpdateCurrentPage();
    // Setting window flags hides the widget; exec below shows it again with the new flags.
    m_pFeatureDlg->setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // Frameless and modal: its title bar and close button must be on the screen.
    QScreenFit::Place(m_pFeatureDlg, this);
    m_pFeatureDlg->exec();
}

void QLumoCentralWindow::OnClassifedFeatuerClosed() {
    // Hidden, not deleted, so the next open reuses it; the feature dock is then refreshed to show
    // values the dialog may have changed.
    if (m_pFeatureDlg) m_pFeatureDlg->hide();
    if (m_pFeatures) m_pFeatures->UpdateFeatures(_FEATURES_UPDATE_TYPE_(0), QString());
}

void QLumoCentralWindow::OnActionOptions(bool bFromHint) {
    if (!m_pDevList || !m_pFeatures) return;
    bool recording = false;
    {
        QCameraRef camera(m_lCurCameraID);
        // With no camera the options open as not recording.
        if (camera) recording = camera->IsRecord();
    }
    QOptionsWidget options(parentWidget(), 0);
    if (!options.InitWidget(recording, m_lCurCameraID, bFromHint, m_nLanguage)) {
        ErrorBox(tr("Failed to open the Option window."), "");
        return;
    }
    // Only an accepted dialog (result 1) applies changes.
    if (options.exec(true) != 1) return;
    m_pDevList->OnOptionsChanged();
    m_pFeatures->OnOptionsChanged();
    QCameraContainer* registry = QCameraContainer::Instance();
    if (!QLocalCfg::Instance() || !registry) return;
    // Every registered camera reapplies its abnormal-image and SDK buffer options; each comes with
    // a reference that ReleaseRef gives back, and a null entry ends the loop.
    for (int i = 0; i < registry->GetTotalCameraNum(); ++i) {
        QCamera* camera = registry->GetCameraByIndex(i);  // with a reference for us
        if (!camera) break;
        camera->OnSetThrowAbnormalImage();
        camera->OnSetSDKBuffers();
        camera->ReleaseRef();
    }
}

void QLumoCentralWindow::OnActionSaveGenIcamFile() {
    QLocalCfg* cfg = QLocalCfg::Instance();
    QCameraRef camera(m_lCurCameraID);
    if (!camera || !cfg) return;
    // Proposes the camera model name as file name in the last folder used for images, else the
    // configured output folder; the folder is shared with image saving.
    const QString folder = m_strLastImageFolder.isEmpty() ? cfg->GetDataOutputFolder() : m_strLastImageFolder;
    const QString proposal = QString("%1/%2.xml").arg(folder, camera->GetCameraModelName());
    const QString path = QFileDialog::getSaveFileName(this, tr("Save GenIcam File"), proposal, tr("File (*.xml)"));
    if (path.isEmpty()) return;
    // The folder is remembered only when the file was written.
    if (camera->SaveGenIcamXml(path))
        m_strLastImageFolder = FolderOf(path);
    else
        ErrorBox(tr("Failed to save the GenIcam file."), path);
}

void QLumoCentralWindow::OnActionFileAccess() {
    QFileAccessDlg dialog(this, 0);
    dialog.SetCurCameraID(m_lCurCameraID);
    // Offset by half the difference between the window's and the dialog's sizes.
    dialog.move((width() - dialog.width()) / 2, (height() - dialog.height()) / 2);
    dialog.exec(false);
}

void QLumoCentralWindow::OnActionAddRemoteCamera() {
    QAddCameraWidget dialog(this, 2);
    if (!dialog.InitWidget()) {
        dialog.Release();
        return;
    }
    // Only an accepted dialog with an IP adds the camera to the device list.
    if (dialog.exec(false) != 1) return;
    if (!dialog.GetCameraIP().isEmpty() && m_pDevList) m_pDevList->OnAddRemoteCamera(dialog.GetCameraID());
}

long QLumoCentralWindow::AddCamera(QString strIP) {
    QFunction* function = QFunction::Instance();
    QCameraContainer* registry = QCameraContainer::Instance();
    // 0 is returned when a needed object is missing.
    if (!function || !registry || !m_pDevList) return 0;
    unsigned int netExport = 0;
    QVariant data;
    // When a host interface row is selected, its ID (the item data's height) is passed on;
    // otherwise 0.
    if (m_pDevList->GetCurrentItemData(data) && data.toSize().width() == kHostInterfaceItem)
        netExport = unsigned(data.toSize().height());
    return registry->AddRemoteCamera(function->GetIP(strIP), netExport);
}

void QLumoCentralWindow::OnActionStartTool(int nID) {
    // 31 starts the IP tool, any other ID the firmware tool.
    const QString tool = nID == 31 ? kToolIpConfig : kToolFirmware;
    QStringList args;
    // The tool gets the client's language as an argument, ENG or CH.
    if (m_nLanguage == 0) args << "ENG";
    if (m_nLanguage == 1) args << "CH";
    // A tool that could not be started is not remembered as running.
    if (!QLumoToolProcess::Start(tool, args)) Log(1, tr("Failed to start %1.").arg(tool));
}

void QLumoCentralWindow::OnActionUserManual() {
    QString name;
    // The manual file is picked by language and opened from the executable's folder with the
    // desktop's handler.
    if (m_nLanguage == 0) name = "User Manual of Lumo Client Software for Linux_En.pdf";
    if (m_nLanguage == 1) name = "User Manual of Lumo Client Software for Linux_Ch.pdf";
    QKitSystem::OpenWithDesktop(parentWidget(), QCoreApplication::applicationDirPath() + "/" + name);
}

void QLumoCentralWindow::OnActionAboutLumo() {
    QAboutDlg dialog(parentWidget(), 0);
    dialog.exec(false);
}

void QLumoCentralWindow::closeEvent(QCloseEvent* event) {
    // The layout the user leaves is kept before the camera closes and the window goes.
    if (m_bBuilt && !m_bLayoutKept) {
        // m_bLayoutKept then stops Release from writing again, and FreezeLayout keeps the docks,
        // hidden as the window goes, from changing the saved view flags.
        WriteSettings();
        m_bLayoutKept = true;
        FreezeLayout();
    }
    // Closing the camera also writes its pending captures before the window goes.
    if (m_lCurCameraID >= 0) OnCloseCamera(m_lCurCameraID);
    // The feature dialog has no parent, so it is closed explicitly.
    if (m_pFeatureDlg) m_pFeatureDlg->close();
    QMainWindow::closeEvent(event);
}

// ---- capture and recording ----

void QLumoCentralWindow::OnActionSaveImg() {
    QLocalCfg* cfg = QLocalCfg::Instance();
    if (!cfg) return;
    // The proposed name is a millisecond timestamp with .bmp, in the last image folder or the
    // configured output folder.
    const QString folder = m_strLastImageFolder.isEmpty() ? cfg->GetDataOutputFolder() : m_strLastImageFolder;
    const QString proposal =
        QString("%1//%2").arg(folder, QDateTime::currentDateTime().toString("yyyyMMddhhmmsszzz")) + ".bmp";
    QString filter;
    // filter receives the type the user picked, used below for names with no extension.
    QString path = QFileDialog::getSaveFileName(this, tr("Save Image"), proposal,
                                                tr("Images (*.bmp);;RawData (*.raw);;Images (*.jpg)"), &filter);
    if (path.isEmpty()) return;
    // The folder is remembered as soon as a path is chosen, whether or not the capture then
    // succeeds.
    m_strLastImageFolder = FolderOf(path);
    // A name starting with '.' gets a warning, and the capture still goes ahead.
    if (FileNameOf(path).startsWith('.')) ErrorBox(tr("This file is hidden files."), "", 2);
    // A name without a known extension is written in the type the user chose for it.
    path = QCaptureFileName::Completed(path, filter);
    // Gives the grab thread time for a fresh frame without blocking the GUI thread. The capture
    // belongs to the camera it was asked of: should that camera close (disconnected, lost, another
    // one opened, the client closed) before the wait is over, it is taken then, before it closes.
    const quint64 ticket = ++m_nCaptureTickets;
    // Each capture gets its own ticket so the timer finds it again, or finds it already taken.
    m_pendingCaptures.append(PendingCapture{ticket, m_lCurCameraID, path});
    // The timer's context is this window, so no capture runs after it is destroyed.
    QTimer::singleShot(500, this, [this, ticket] { TakeCapture(ticket); });
}

void QLumoCentralWindow::TakeCapture(quint64 nTicket) {
    // The capture is removed from the list before it is written, so it can never be taken twice.
    for (int i = 0; i < m_pendingCaptures.size(); ++i)
        if (m_pendingCaptures[i].nTicket == nTicket) {
            const PendingCapture capture = m_pendingCaptures.takeAt(i);
            ReportCapture(WriteCapture(capture.lCameraID, capture.strPath));
            return;
        }
    // Already taken when its camera closed.
}

// Every capture still waiting for a frame of the camera is written now, while the camera still
// has its frame; the notices follow once the close is done, so that no dialog runs inside it.
void QLumoCentralWindow::TakeCapturesOf(long lCameraID) {
    QList<PendingCapture> due;
    // The index only advances past captures kept, since takeAt shifts the rest down.
    for (int i = 0; i < m_pendingCaptures.size();)
        if (m_pendingCaptures[i].lCameraID == lCameraID)
            due.append(m_pendingCaptures.takeAt(i));
        else
            ++i;
    for (const PendingCapture& capture : due) {
        const int result = WriteCapture(capture.lCameraID, capture.strPath);
        // Each result is reported by a queued call, so its dialog opens after OnCloseCamera has
        // returned.
        QMetaObject::invokeMethod(this, [this, result] { ReportCapture(result); }, Qt::QueuedConnection);
    }
}

int QLumoCentralWindow::WriteCapture(long lCameraID, const QString& strPath) {
    QCameraRef camera(lCameraID);
    if (!camera) return -24;  // no camera, no frame: said so, not dropped without a word
    // The file name's own extension, never a folder's, says what is written.
    const QCaptureFileName::Format format = QCaptureFileName::FormatOf(strPath);
    // A path whose extension is not a known capture type writes nothing and reports -1.
    if (format == QCaptureFileName::kNone) return -1;
    // The UTF-8 bytes live in a local so the pointer stays valid for the call.
    QByteArray utf8 = strPath.toUtf8();
    return camera->SnapLatestFrame(utf8.data(), int(format));
}

void QLumoCentralWindow::ReportCapture(int nResult) {
    if (nResult == 0) {
        // The notice shows m_strLastImageFolder, set when the path was chosen.
        OnShowSaveMsg(tr("Images captured."), m_strLastImageFolder);
    } else {
        const QString error = QFunction::GenerateCameraOperateError(nResult);
        ErrorBox(tr("Failed to save the captured image."), error);
        Log(1, tr("Failed to save the captured image. (%1)").arg(error));
    }
}

void QLumoCentralWindow::OnActionRecord(bool bNotice) {
    QLocalCfg* cfg = QLocalCfg::Instance();
    QCameraRef camera(m_lCurCameraID);
    if (!cfg || !camera) return;
    // Save mode 1 toggles image capture, 0 toggles raw recording; any other mode does nothing.
    const int mode = cfg->GetSaveMode();
    if (mode == 1) {
        if (camera->IsCapturing())
            EndCapture(camera, bNotice);
        else
            StartCapture(camera);
    } else if (mode == 0) {
        if (camera->IsRecord())
            EndRecording(camera, bNotice);
        else
            StartRecording(camera);
    }
}

void QLumoCentralWindow::StartCapture(const QCameraRef& camera) {
    // The same call ends the capture in EndCapture while the camera is capturing.
    camera->SetImgSave();
    if (m_pToolBar) m_pToolBar->UpdateRecordBtnImg(true);
    emit SigUpdateRecAction(true);
    if (m_pRenderWidget) m_pRenderWidget->OnSetRecord(false, true);
}

void QLumoCentralWindow::EndCapture(const QCameraRef& camera, bool bNotice) {
    // Read before ending, as it tells whether any image was saved during the capture.
    const bool saved = camera->GetIsSaveImaged();
    if (camera->IsCapturing()) camera->SetImgSave();
    QLocalCfg* cfg = QLocalCfg::Instance();
    QString folder = cfg ? cfg->GetDataOutputFolder() : QString();
    // The output folder falls back to Data beside the executable; the notice points at that folder
    // plus the camera name.
    if (folder.isEmpty()) folder = QCoreApplication::applicationDirPath() + "/Data";
    if (m_pToolBar) m_pToolBar->UpdateRecordBtnImg(false);
    emit SigUpdateRecAction(false);
    if (m_pRenderWidget) m_pRenderWidget->OnSetRecord(false, false);
    // Toolbar, menu and render view are reset even when no notice is wanted; with bNotice false
    // nothing at all is shown.
    if (!bNotice) return;
    if (saved)
        OnShowSaveMsg(tr("Images captured."), QString("%1/%2").arg(folder, camera.Name()));
    else
        ErrorBox(tr("No picture saved."), "");
}

void QLumoCentralWindow::StartRecording(const QCameraRef& camera) {
    QLocalCfg* cfg = QLocalCfg::Instance();
    if (!cfg) return;
    // Recordings use their own remembered folder, separate from the image one.
    const QString folder = m_strLastRecordFolder.isEmpty() ? cfg->GetDataOutputFolder() : m_strLastRecordFolder;
    const QString file = QString("%1.raw").arg(QDateTime::currentDateTime().toString("yyyyMMddhhmmsszzz"));
    m_strRecordFile.clear();
    QString proposal;
    // Folder and name are joined with exactly one separator: "/data/" and "/data" both give
    // "/data/" followed by the file name.
    if (folder.isEmpty())
        proposal = file;
    else if (folder.endsWith('/') || folder.endsWith('\\'))
        proposal = folder + file;
    else
        proposal = folder + "/" + file;
    m_strRecordFile = QFileDialog::getSaveFileName(this, tr("Save Record"), proposal, tr("RawData(*.raw)"));
    if (m_strRecordFile.isEmpty()) return;
    m_strLastRecordFolder = FolderOf(m_strRecordFile);
    if (FileNameOf(m_strRecordFile).startsWith('.')) ErrorBox(tr("This file is hidden files."), "", 2);
    if (!m_pRenderWidget) return;
    // A recording is raw data: a name without that ending is given it, as a capture's name is.
    if (QCaptureFileName::FormatOf(m_strRecordFile) != QCaptureFileName::kRaw) m_strRecordFile += ".raw";
    // The render widget enters recording before the camera starts, and leaves it again if the
    // start fails.
    m_pRenderWidget->OnSetRecord(true, true);
    QString dir;
    // The folder is rebuilt from the '/' parts without the file name: "/home/u/rec.raw" splits
    // into "", "home", "u", "rec.raw" and gives "/home/u"; empty parts are skipped, and a
    // non-empty result starts with '/'.
    const QStringList parts = m_strRecordFile.split('/');
    for (int i = 0; i + 1 < parts.size(); ++i)
        if (!parts[i].isEmpty()) dir += "/" + parts[i];
    // Both byte arrays live until the call returns, keeping their pointers valid.
    QByteArray path = m_strRecordFile.toUtf8();
    QByteArray folderUtf8 = dir.toUtf8();
    const int result = camera->StartRecordRawData(path.data(), folderUtf8.data());
    if (result != 0) {
        m_pRenderWidget->OnSetRecord(true, false);
        const QString error = QFunction::GenerateCameraOperateError(result);
        ErrorBox(tr("Recording failed."), error);
        Log(1, tr("Recording failed. (%1)").arg(error));
        return;
    }
    if (m_pToolBar) m_pToolBar->UpdateRecordBtnImg(true);
    emit SigUpdateRecAction(true);
}

void QLumoCentralWindow::EndRecording(const QCameraRef& camera, bool bNotice) {
    // Read before stopping, as it reports whether data was written during the recording.
    const bool written = camera->IsRecordedSuccess();
    if (!m_pRenderWidget) return;
    m_pRenderWidget->OnSetRecord(true, false);
    const int result = camera->StopRecord();
    if (result != 0) {
        // The disk refused frames, or the last ones never reached it: the file is incomplete.
        const QString error = QFunction::GenerateCameraOperateError(result);
        ErrorBox(tr("Recording failed."), error);
        Log(1, tr("Recording failed. (%1)").arg(error));
    } else if (!QFileInfo::exists(m_strRecordFile) || !written) {
        // A stop that succeeded still counts as failed when the file is missing or nothing was
        // written.
        ErrorBox(tr("Recording failed.No data."), "");
    } else if (bNotice) {
        OnShowSaveMsg(tr("Video files saved."), FolderOf(m_strRecordFile));
    }
    if (m_pToolBar) m_pToolBar->UpdateRecordBtnImg(false);
    emit SigUpdateRecAction(false);
}

// ---- notices from camera threads ----

void QLumoCentralWindow::OnShowMsg(QString strTitle, QString strMsg, int nIconType) {
    // These entry points may be called from camera threads; the flags keep one dialog of each kind
    // open at a time, dropping notices that arrive meanwhile.
    if (!m_bMsgShown) emit SigShowMsg(strTitle, strMsg, nIconType);
}

void QLumoCentralWindow::OnShowSaveMsg(QString strMsg, QString strSavePath) {
    if (!m_bSaveHintShown) emit SigShowSaveMsg(strMsg, strSavePath);
}

void QLumoCentralWindow::UpdateCaptureBtnAndAction(bool bCapturing) { emit SigUpdateCaptureBtnAndAction(bCapturing); }

void QLumoCentralWindow::OnStopRecording() { emit SigStopRecording(); }

void QLumoCentralWindow::OnShowAdjustMsg(QString strTitle, QString strMsg) {
    if (!m_bHintShown) emit SigAdjustShowMsg(strTitle, strMsg);
}

void QLumoCentralWindow::OnSigShowMsg(QString strTitle, QString strDetail, int nIconType) {
    // The flag is set for the whole modal run, so notices emitted while the box is open are
    // dropped.
    m_bMsgShown = true;
    if (m_pMsgBox) {
        m_pMsgBox->SetMsgText(strTitle, strDetail, false, nIconType);
        m_pMsgBox->exec();
    }
    // However the box was closed (OK, its title bar), later notices are shown again.
    m_bMsgShown = false;
}

void QLumoCentralWindow::OnSigShowSaveMsg(QString strMsg, QString strSavePath) {
    m_bSaveHintShown = true;
    // A fresh hint dialog is made for each notice, the previous one deleted first.
    delete m_pSaveHint.data();
    m_pSaveHint = new QSaveDoneHintDlg(parentWidget(), "", "");
    m_pSaveHint->SetMsgText(strMsg, strSavePath);
    m_pSaveHint->exec();
    m_bSaveHintShown = false;
}

void QLumoCentralWindow::OnSigShowAdjustMsg(QString strTitle, QString strDetail) {
    // The flag stays set after show returns; only choosing to adjust clears it, so a declined hint
    // is not shown again until a camera is opened.
    m_bHintShown = true;
    if (!m_pHintAdjust) return;
    m_pHintAdjust->SetMsgText(strTitle, strDetail);
    // Placed at the window's bottom right corner, 20 px above its bottom edge, and shown non-modal
    // so live view keeps running.
    const QPoint topLeft = mapToGlobal(QPoint(0, 0));
    m_pHintAdjust->move(topLeft.x() + width() - m_pHintAdjust->width(),
                        topLeft.y() + height() - m_pHintAdjust->height() - 20);
    m_pHintAdjust->setModal(false);
    m_pHintAdjust->show();
}

void QLumoCentralWindow::OnSigAdjustMsgBtn(bool bAdjust) {
    // Adjusting stops live view and opens the options with bFromHint set.
    if (bAdjust) {
        m_bHintShown = false;
        OnStopContinousShot(false);
        OnActionOptions(true);
    } else {
        m_bHintShown = true;
    }
}

void QLumoCentralWindow::OnLossPacketSerious() {
    // Goes through OnShowAdjustMsg, so it is dropped while a hint is open or after one was
    // declined.
    OnShowAdjustMsg(tr("Hint"), tr("The packet loss is too much.Please adjust the bandwidth."));
}

void QLumoCentralWindow::OnUpdateCaptureBtnAndAction(bool bCapturing) {
    if (!m_pToolBar) return;
    m_pToolBar->UpdateRecordBtnImg(bCapturing);
    emit SigUpdateRecAction(bCapturing);
    // Mirrors the capture state into toolbar, menu and render view without touching the camera.
    if (m_pRenderWidget) m_pRenderWidget->OnSetRecord(false, bCapturing);
}

// A camera thread's request only ever stops: it may come after the user stopped already, or
// once for each of several failed frames, and must then start nothing.
void QLumoCentralWindow::OnSigStopRecording() {
    QCameraRef camera(m_lCurCameraID);
    if (!camera) return;
    // With bNotice false, ending a capture shows nothing, and ending a recording shows only its
    // failures.
    if (camera->IsRecord())
        EndRecording(camera, false);
    else if (camera->IsCapturing())
        EndCapture(camera, false);
}
