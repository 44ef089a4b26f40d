/*
 * Builds the frameless outer window around the central window: it creates that window, builds its
 * menus from the tables below, and sets the enabled state of the entries from the central window's
 * signals. Every entry goes into one action group whose triggered signal reaches two receivers:
 * the central window, which dispatches the command, and this window, which handles only Exit.
 * InitWidget must run InitCtrl first, because InitMenu needs the action group and the central
 * window. After a language change, RefreshWidgetInfo rebuilds every text from the same tables.
 */
#include "QLumoMainWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopWidget>
#include <QEvent>
#include <QIcon>
#include <QVBoxLayout>

#include "QCameraRef.h"
#include "QImageButton.h"
#include "QLocalCfg.h"
#include "QLumoCentralWindow.h"
#include "QMenuEx.h"
#include "QMessageBoxDlg.h"
#include "QKitStyle.h"
#include "QTitleBarBase.h"

namespace {
// Indices into m_pMenus and kMenuTitles. kDisplayMode becomes a submenu of View rather than a
// title-bar button.
enum Menu { kFile = 0, kView, kDisplayMode, kCamera, kSetting, kTool, kLang, kHelp };
// The entries whose enabled state follows the selected camera (29 is switched on its own).
const int kManaged[] = {0, 2, 3, 4, 5, 21, 22, 23, 24, 25, 27, 28};

// Maps a command id to its untranslated source text. QT_TRANSLATE_NOOP only marks the text under
// context "QLumoMainWindow"; the tr() calls that read it translate under the same context. Ids not
// listed here get no text.
const char* EntryText(int id) {
    switch (id) {
    case 0: return QT_TRANSLATE_NOOP("QLumoMainWindow", "Capture and Save");
    case 1: return QT_TRANSLATE_NOOP("QLumoMainWindow", "Exit");
    case 2: return QT_TRANSLATE_NOOP("QLumoMainWindow", "Zoom in");
    case 3: return QT_TRANSLATE_NOOP("QLumoMainWindow", "Zoom out");
    case 4: return QT_TRANSLATE_NOOP("QLumoMainWindow", "Fit to Window");
    case 5: return QT_TRANSLATE_NOOP("QLumoMainWindow", "Actual Size");
    case 8: return QT_TRANSLATE_NOOP("QLumoMainWindow", "30 fps");
    case 9: return QT_TRANSLATE_NOOP("QLumoMainWindow", "60 fps");
    case 10: return QT_TRANSLATE_NOOP("QLumoMainWindow", "Disable Display");
    case 21: return QT_TRANSLATE_NOOP("QLumoMainWindow", "Connect Camera");
    case 22: return QT_TRANSLATE_NOOP("QLumoMainWindow", "Start Acquisition");
    case 23: return QT_TRANSLATE_NOOP("QLumoMainWindow", "Start Recording");
    case 24: return QT_TRANSLATE_NOOP("QLumoMainWindow", "Import Features");
    case 25: return QT_TRANSLATE_NOOP("QLumoMainWindow", "Export Features");
    case 27: return QT_TRANSLATE_NOOP("QLumoMainWindow", "Add Remote Camera");
    case 28: return QT_TRANSLATE_NOOP("QLumoMainWindow", "Save GenIcam XML");
    case 29: return QT_TRANSLATE_NOOP("QLumoMainWindow", "Feature");
    case 30: return QT_TRANSLATE_NOOP("QLumoMainWindow", "Option");
    case 31: return QT_TRANSLATE_NOOP("QLumoMainWindow", "IP Configurator");
    case 32: return QT_TRANSLATE_NOOP("QLumoMainWindow", "Firmware Updater");
    case 33: return QT_TRANSLATE_NOOP("QLumoMainWindow", "English");
    case 34: return QT_TRANSLATE_NOOP("QLumoMainWindow", "Chinese");
    case 35: return QT_TRANSLATE_NOOP("QLumoMainWindow", "User Manual");
    case 36: return QT_TRANSLATE_NOOP("QLumoMainWindow", "About");
    default: return "";
    }
}

// Stored untranslated in Menu order, so that tr() can be applied again on each language change.
const char* const kMenuTitles[QLumoMainWindow::kMenuCount] = {
    QT_TRANSLATE_NOOP("QLumoMainWindow", "File"),    QT_TRANSLATE_NOOP("QLumoMainWindow", "View"),
    QT_TRANSLATE_NOOP("QLumoMainWindow", "Display Mode"), QT_TRANSLATE_NOOP("QLumoMainWindow", "Camera"),
    QT_TRANSLATE_NOOP("QLumoMainWindow", "Setting"), QT_TRANSLATE_NOOP("QLumoMainWindow", "Tool"),
    QT_TRANSLATE_NOOP("QLumoMainWindow", "Lang"),    QT_TRANSLATE_NOOP("QLumoMainWindow", "Help")};

// The entries of each menu in display order; -1 is a separator.
const QVector<int> kEntries[QLumoMainWindow::kMenuCount] = {
    {0, 1}, {2, 3, 4, 5}, {8, 9, 10}, {21, 22, 23, 27, -1, 24, 25, -1, 28}, {29, 30}, {31, 32}, {33, 34}, {35, 36}};
}  // namespace

// With the native frame removed, the title and the menu buttons come from SetTitleText and
// AddTitleBarMenu.
QLumoMainWindow::QLumoMainWindow(QWidget* parent) : QMainWindowEx(parent) {
    setWindowFlags(Qt::FramelessWindowHint);
}

QLumoMainWindow::~QLumoMainWindow() { Release(); }

// Screens smaller than 1280x800 get a rectangle proportional to the screen. Larger ones get a
// centred one built from corner points, so it is inclusive. For example, 1920x1080 gives left 309,
// top 130, right 1611 and bottom 950, which is 1303x821 pixels. A 1024x768 screen gives 112, 19,
// 798 and 729.
QRect QLumoMainWindow::InitialGeometry(int W, int H) {
    int left, top, right, bottom;
    if (W < 1280 || H < 800) {
        left = int(0.11 * W);
        top = int(0.025 * H);
        right = int(0.78 * W);
        bottom = int(0.95 * H);
    } else {
        left = int((W - 1302) * 0.5);
        top = int((H - 820) * 0.5);
        right = left + 1302;
        bottom = top + 820;
    }
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

bool QLumoMainWindow::InitWidget() {
    QString title = QString("Lumo %1").arg("1.0.0");
    SetTitleText(title);
    setWindowIcon(QIcon(":/Lumo/Resources/Lumo.ico"));
    // The checks short-circuit in build order. On the first failure, Release frees whatever was
    // already created.
    if (!InitCtrl() || !InitMenu() || !InitLayout() || !InitSignals()) {
        Release();
        return false;
    }
    // All camera-dependent entries start disabled until a camera is selected. Feature (29) is not
    // in kManaged, so it is disabled separately.
    SetMenuBarActionEnable(false);
    if (QAction* feature = GetAction(29)) feature->setEnabled(false);
    const QRect desk = QApplication::desktop()->frameGeometry();
    // Width and height are computed inclusively from the frame corners, as right minus left plus
    // one.
    setGeometry(InitialGeometry(desk.right() - desk.left() + 1, desk.bottom() - desk.top() + 1));
    return true;
}

bool QLumoMainWindow::InitCtrl() {
    // The group only gathers triggers into one signal. It is not exclusive, and the check marks of
    // the display-mode entries are set by OnSigUpdateMenuActions.
    m_pActionGroup = new QActionGroup(this);
    m_pActionGroup->setExclusive(false);
    m_pCentralWindow = new QLumoCentralWindow(this);
    return m_pCentralWindow->InitWidget();
}

// The command id stored in data() is how GetAction and both OnMenuActionTriggered slots identify
// the entry.
QAction* QLumoMainWindow::AddEntry(QMenuEx* menu, int nID, bool bCheckable) {
    auto* action = new QAction(tr(EntryText(nID)), this);
    action->setFont(m_font);
    action->setData(nID);
    action->setCheckable(bCheckable);
    menu->addAction(action);
    m_pActionGroup->addAction(action);
    return action;
}

bool QLumoMainWindow::InitMenu() {
    if (!m_pActionGroup || !m_pCentralWindow) return false;
    QKitStyle::SetKitFont(this, 14);
    m_font = font();
    // Only the seven menus other than Display Mode get title-bar buttons, so button indices lag
    // behind menu indices after index 2. For example, Camera (menu 3) gets button 2.
    int button = 0;
    for (int m = 0; m < kMenuCount; ++m) {
        m_pMenus[m] = new QMenuEx(nullptr);
        m_pMenus[m]->setTitle(tr(kMenuTitles[m]));
        // Display Mode is titled but gets no button; it is attached under View later.
        if (m == kDisplayMode) continue;
        m_pMenuButtons[button++] = AddTitleBarMenu(tr(kMenuTitles[m]), m_pMenus[m]);
    }
    for (int m = 0; m < kMenuCount; ++m) {
        // View is filled after this loop so that its zoom entries come before the Display Mode
        // submenu. Only the display-mode entries are checkable.
        if (m == kView) continue;
        for (int id : kEntries[m]) {
            if (id < 0)
                m_pMenus[m]->addSeparator();
            else
                AddEntry(m_pMenus[m], id, m == kDisplayMode);
        }
    }
    QMenuEx* view = m_pMenus[kView];
    for (int id : kEntries[kView]) AddEntry(view, id);
    view->addSeparator();
    m_pMenus[kDisplayMode]->setFont(m_font);
    view->addMenu(m_pMenus[kDisplayMode]);
    // This fails only after all menus are built; InitWidget then frees them through Release.
    if (!QLocalCfg::Instance()) return false;
    view->addSeparator();
    // The dock show and hide actions from the central window are moved into View after a
    // separator.
    if (QMenu* docks = m_pCentralWindow->CreatePopupMenuEx()) {
        for (QAction* a : docks->actions()) view->addAction(a);
        // The menu owns its separators: keep it, as a hidden popup of this window.
        docks->setParent(this, Qt::Popup);
    }
    return true;
}

bool QLumoMainWindow::InitLayout() {
    if (!m_pCentralWindow) return false;
    // Zero margins let the central window fill the whole client area.
    m_pLayout = new QVBoxLayout();
    m_pLayout->setContentsMargins(0, 0, 0, 0);
    m_pLayout->addWidget(m_pCentralWindow);
    SetLayoutEx(m_pLayout);
    return true;
}

bool QLumoMainWindow::InitSignals() {
    // String-based connects return false when a signal or slot name does not match, which makes
    // InitWidget fail. Slots run in connection order, so the central window handles a trigger
    // before this window does.
    return connect(m_pActionGroup, SIGNAL(triggered(QAction*)), m_pCentralWindow,
                   SLOT(OnMenuActionTriggered(QAction*))) &&
           connect(m_pActionGroup, SIGNAL(triggered(QAction*)), this, SLOT(OnMenuActionTriggered(QAction*))) &&
           connect(m_pCentralWindow, SIGNAL(SigUpdateMenuBarActions(int, int)), this,
                   SLOT(UpdateMenuBarActions(int, int))) &&
           connect(m_pCentralWindow, SIGNAL(SigUpdateViewMenuEnable(bool)), this,
                   SLOT(OnSigMenuBarViewActionEnable(bool))) &&
           connect(m_pCentralWindow, SIGNAL(SigUpdateRecAction(bool)), this, SLOT(OnSigUpdateRecAction(bool))) &&
           connect(m_pCentralWindow, SIGNAL(SigUpdateMenuActions(int)), this, SLOT(OnSigUpdateMenuActions(int))) &&
           connect(m_pCentralWindow, SIGNAL(SigEnabledZoom(bool, bool)), this, SLOT(OnSigEnabledZoom(bool, bool))) &&
           connect(m_pCentralWindow, SIGNAL(SigKVEngineChanged(unsigned int, long)), this,
                   SLOT(OnSigKVEngineChanged(unsigned int, long)));
}

// Frees the group, each menu, the central window and then the layout.
void QLumoMainWindow::Release() {
    QKitStyle::DeleteAndClear(m_pActionGroup);
    for (QMenuEx*& menu : m_pMenus) QKitStyle::DeleteAndClear(menu);
    QKitStyle::DeleteAndClear(m_pCentralWindow);
    QKitStyle::DeleteAndClear(m_pLayout);
}

// A linear search that returns the first action whose data matches. It returns null if there is no
// group or no such id.
QAction* QLumoMainWindow::GetAction(long lID) const {
    if (!m_pActionGroup) return nullptr;
    for (QAction* a : m_pActionGroup->actions())
        if (a->data().toInt() == lID) return a;
    return nullptr;
}

// Collects every managed entry first. If any one is missing, none are changed. The Display Mode
// submenu follows the same state.
void QLumoMainWindow::SetMenuBarActionEnable(bool bEnable) {
    QList<QAction*> actions;
    for (int id : kManaged) {
        QAction* a = GetAction(id);
        if (!a) return;
        actions << a;
    }
    if (!m_pMenus[kDisplayMode]) return;
    for (QAction* a : actions) a->setEnabled(bEnable);
    m_pMenus[kDisplayMode]->setEnabled(bEnable);
}

void QLumoMainWindow::UpdateConnectBtn(bool bConnected) {
    // The state is remembered so that RefreshWidgetInfo can restore the state-dependent text after
    // a language change.
    m_bConnected = bConnected;
    if (QAction* a = GetAction(21)) a->setText(bConnected ? tr("Disconnect Camera") : tr("Connect Camera"));
}

void QLumoMainWindow::UpdateContinousBtn(bool bAcquiring) {
    m_bAcquiring = bAcquiring;
    if (QAction* a = GetAction(22)) a->setText(bAcquiring ? tr("Stop Acquisition") : tr("Start Acquisition"));
}

void QLumoMainWindow::OnSigUpdateRecAction(bool bRecording) {
    m_bRecording = bRecording;
    if (QAction* a = GetAction(23)) a->setText(bRecording ? tr("Stop Recording") : tr("Start Recording"));
}

void QLumoMainWindow::UpdateMenuBarActions(int nType, int nCameraID) {
    // Every id that is enabled below is checked here first, so the lambda can dereference
    // GetAction without a null test.
    for (int id : {0, 2, 3, 4, 5, 21, 22, 23, 24, 25, 27, 28, 29})
        if (!GetAction(id)) return;
    auto enable = [this](std::initializer_list<int> ids, bool on) {
        for (int id : ids) GetAction(id)->setEnabled(on);
    };
    // Only device-tree types 5 and 6 refer to a camera. Other types disable all managed entries,
    // and type 3 then enables Add Remote Camera again.
    if (nType != 5 && nType != 6) {
        SetMenuBarActionEnable(false);
        if (nType == 3) enable({27}, true);
        return;
    }
    QCameraRef camera(nCameraID);
    // An unresolved camera id leaves every entry as it was.
    if (!camera) return;
    switch (camera->GetCameraState()) {
    // Disconnected: only Connect remains enabled, the texts return to Connect and Start, and
    // Feature is turned off.
    case 0:
        SetMenuBarActionEnable(false);
        enable({21}, true);
        UpdateConnectBtn(false);
        UpdateContinousBtn(false);
        enable({29}, false);
        break;
    // Connected but idle: capture and the view entries are enabled only once the camera has frame
    // data.
    case 1:
        SetMenuBarActionEnable(false);
        enable({21, 22, 24, 25}, true);
        if (camera->IsHaveFrameData()) enable({0, 2, 3, 4, 5}, true);
        enable({28}, true);
        UpdateConnectBtn(true);
        UpdateContinousBtn(false);
        if (!camera->IsOtherCamera()) enable({29}, true);
        break;
    // Acquiring: all managed entries are on except Import, Export and Add Remote Camera. Any other
    // state changes nothing.
    case 2:
        SetMenuBarActionEnable(true);
        enable({24, 25, 27}, false);
        UpdateConnectBtn(true);
        UpdateContinousBtn(true);
        if (!camera->IsOtherCamera()) enable({29}, true);
        break;
    default: break;
    }
}

void QLumoMainWindow::OnSigMenuBarViewActionEnable(bool bEnable) {
    // The four view entries are switched together, and only if all of them exist.
    QAction* a[4] = {GetAction(2), GetAction(3), GetAction(4), GetAction(5)};
    for (QAction* x : a)
        if (!x) return;
    for (QAction* x : a) x->setEnabled(bEnable);
}

void QLumoMainWindow::OnSigEnabledZoom(bool bInabled, bool bOutabled) {
    QAction* in = GetAction(2);
    QAction* out = GetAction(3);
    if (!in || !out) return;
    in->setEnabled(bInabled);
    out->setEnabled(bOutabled);
}

void QLumoMainWindow::OnSigUpdateMenuActions(int nActionID) {
    QAction* a[3] = {GetAction(8), GetAction(9), GetAction(10)};
    for (QAction* x : a)
        if (!x) return;
    if (nActionID < 8 || nActionID > 10) return;
    // Exactly one of the three entries ends up checked. For example, 9 checks only 60 fps. Ids
    // outside 8 to 10 change nothing.
    for (int i = 0; i < 3; ++i) a[i]->setChecked(8 + i == nActionID);
}

// The engine value is ignored. The entries are refreshed as though the camera had been clicked
// with type 5.
void QLumoMainWindow::OnSigKVEngineChanged(unsigned int, long lCameraID) { UpdateMenuBarActions(5, int(lCameraID)); }

void QLumoMainWindow::OnMenuActionTriggered(QAction* pAction) {
    // Only Exit (1) is handled here; every other id is handled by the central window through the
    // same group signal.
    if (pAction && pAction->data().toInt() == 1) close();
}

void QLumoMainWindow::closeEvent(QCloseEvent* event) {
    if (!m_pCentralWindow) return;
    QMessageBoxDlg box(this);
    box.SetMsgText(tr("Hint"), tr("Exit the client?"), true, 0);
    const QRect desk = QApplication::desktop()->geometry();
    box.move((desk.width() - box.width()) / 2, (desk.height() - box.height()) / 2);
    // Only a result of 1 closes the window. The central window is closed first so that its own
    // closeEvent runs before this window accepts.
    if (box.exec(false) == 1) {
        m_pCentralWindow->close();
        event->accept();
    } else {
        event->ignore();
    }
}

void QLumoMainWindow::changeEvent(QEvent* event) {
    // The base handler runs first, then every menu text is translated again.
    QMainWindowEx::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) RefreshWidgetInfo();
}

void QLumoMainWindow::RefreshWidgetInfo() {
    int button = 0;
    for (int m = 0; m < kMenuCount; ++m) {
        // Uses the same button counting as InitMenu. It stops at the first missing menu or action.
        if (!m_pMenus[m]) return;
        m_pMenus[m]->setTitle(tr(kMenuTitles[m]));
        if (m != kDisplayMode) {
            if (m_pMenuButtons[button]) QTitleBarBase::SetMenuButtonText(m_pMenuButtons[button], tr(kMenuTitles[m]));
            ++button;
        }
        for (int id : kEntries[m]) {
            // Entries 21 to 23 are skipped because their text depends on state; the calls below
            // set it from the remembered flags.
            if (id < 0 || id == 21 || id == 22 || id == 23) continue;
            QAction* a = GetAction(id);
            if (!a) return;
            a->setText(tr(EntryText(id)));
        }
    }
    UpdateConnectBtn(m_bConnected);
    UpdateContinousBtn(m_bAcquiring);
    OnSigUpdateRecAction(m_bRecording);
}
