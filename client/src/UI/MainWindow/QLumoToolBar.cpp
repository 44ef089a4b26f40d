/*
 * Builds the control tool bar's eight image buttons, gives each a command id in one QButtonGroup,
 * and re-emits a click as SigToolBarBtnClicked with that id. Enabled states and faces follow the
 * selected camera. UpdateToolBarBtn reads the camera's state and frame data, then calls the
 * connect and acquisition face updaters. Those updaters store flags that RefreshWidgetInfo replays
 * after a language change. The updates check their buttons before touching them, so after Release
 * they leave the buttons alone.
 */
#include "QLumoToolBar.h"

#include <QButtonGroup>
#include <QFrame>
#include <QLabel>

#include <new>

#include "QCameraRef.h"
#include "QImageButton.h"
#include "QKitStyle.h"

namespace {
// Maps a base name to its image in the resources, e.g. "play" becomes
// ":/Lumo/Resources/btn2/play.png".
QString Img(const QString& name) { return ":/Lumo/Resources/btn2/" + name + ".png"; }

// Passes the four names, in this order, to SetBtnImage; the tables below fill them with the plain,
// _hov, _sel and _dis variants of one image.
void SetImages(QImageButton* b, const QString& n, const QString& h, const QString& p, const QString& d) {
    b->SetBtnImage(Img(n), Img(h), Img(p), Img(d));
}

// Group ids emitted with SigToolBarBtnClicked; only these ids are used on this bar, and the
// numbers between them get no button.
enum { kCapture = 0, kZoomIn = 2, kZoomOut = 3, kFit = 4, kActual = 5, kConnect = 21, kAcquire = 22, kRecord = 23 };
}  // namespace

// A failed init step throws after Release, so no half-built tool bar is returned; a built one
// starts with every button disabled until UpdateToolBarBtn sees a camera.
QLumoToolBar::QLumoToolBar(QWidget* parent) : QToolBar(parent) {
    setStyleSheet("QToolBar{spacing:10px;background-color:rgb(62, 134, 227);border-top:1px solid #256DCF;}");
    if (!InitWidget()) {
        Release();
        throw std::bad_alloc();
    }
    SetToolbarBtnEnable(false);
    SetRotateBtnEnable(false);
}

QLumoToolBar::~QLumoToolBar() { Release(); }

// Short-circuits: a step that fails skips the ones after it, and InitSignals needs the group that
// InitCtrl fills.
bool QLumoToolBar::InitWidget() { return InitCtrl() && InitSignals() && InitLayout(); }

bool QLumoToolBar::InitCtrl() {
    // Buttons are made without a parent; the addWidget calls below reparent them to the tool bar,
    // which then owns them.
    for (QImageButton** b : {&m_pBtnConnect, &m_pBtnCapture, &m_pBtnAcquisition, &m_pBtnRecord, &m_pBtnZoomIn,
                             &m_pBtnZoomOut, &m_pBtnFit, &m_pBtnActual})
        *b = new QImageButton(false);
    // The group has no parent, so Release deletes it itself.
    m_pGroup = new QButtonGroup();
    m_pStrip = new QLabel(this);
    m_pSeparator1 = new QFrame(this);
    m_pSeparator2 = new QFrame(this);
    for (QFrame* sep : {m_pSeparator1, m_pSeparator2}) {
        sep->setFrameShape(QFrame::VLine);
        sep->setFrameShadow(QFrame::Raised);
        sep->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        sep->setFixedSize(1, 20);
        sep->setStyleSheet("border:0px;background-color:#256DCF;");
    }
    struct Btn {
        QImageButton* b;
        int id;
        QString tip, n, h, p, d;
    };
    // Group ids, tips and faces; the order the buttons appear in is set by the addWidget calls
    // further down, where acquisition comes before capture.
    const Btn buttons[] = {
        {m_pBtnConnect, kConnect, tr("Connect Camera"), "connect", "connect_hov", "connect_sel", "connect_dis"},
        {m_pBtnCapture, kCapture, tr("Capture and Save"), "capture", "capture_hov", "capture_sel", "capture_dis"},
        {m_pBtnAcquisition, kAcquire, tr("Start Acquisition"), "play", "play_hov", "play_sel", "play_dis"},
        {m_pBtnRecord, kRecord, tr("Start Recording"), "record", "record_hov", "record_hov", "record_dis"},
        {m_pBtnZoomIn, kZoomIn, tr("Zoom in"), "enlarge", "enlarge_hov", "enlarge_sel", "enlarge_dis"},
        {m_pBtnZoomOut, kZoomOut, tr("Zoom out"), "narrow", "narrow_hov", "narrow_sel", "narrow_dis"},
        {m_pBtnFit, kFit, tr("Fit to Window"), "adaption", "adaption_hov", "adaption_sel", "adaption_dis"},
        {m_pBtnActual, kActual, tr("Actual Size"), "oneone", "oneone_hov", "oneone_sel", "oneone_dis"},
    };
    for (const Btn& b : buttons) {
        b.b->setToolTip(b.tip);
        SetImages(b.b, b.n, b.h, b.p, b.d);
        b.b->setFixedSize(44, 32);
        b.b->setFocusPolicy(Qt::NoFocus);
        // The id, not the position, is what buttonClicked(int) reports.
        m_pGroup->addButton(b.b, b.id);
    }
    m_pStrip->setFixedSize(8, 20);
    m_pStrip->setFrameStyle(0);
    QKitStyle::FillBackground(m_pStrip, QColor(62, 134, 227, 0));
    m_pStrip->setStyleSheet("border:0 px;");
    setWindowTitle(tr("Control Toolbar"));
    setObjectName("Control Toolbar");
    // Visual order: a transparent 8-pixel strip as a left gap, connect, a separator, the
    // acquisition, capture and record buttons, another separator, then the four view buttons.
    addWidget(m_pStrip);
    addWidget(m_pBtnConnect);
    addWidget(m_pSeparator1);
    addWidget(m_pBtnAcquisition);
    addWidget(m_pBtnCapture);
    addWidget(m_pBtnRecord);
    addWidget(m_pSeparator2);
    addWidget(m_pBtnZoomIn);
    addWidget(m_pBtnZoomOut);
    addWidget(m_pBtnFit);
    addWidget(m_pBtnActual);
    setAllowedAreas(Qt::TopToolBarArea);
    setFixedHeight(42);
    return true;
}

bool QLumoToolBar::InitSignals() {
    // Signal-to-signal: a click is re-emitted with the button's group id. A false return here
    // makes the constructor throw.
    return connect(m_pGroup, SIGNAL(buttonClicked(int)), this, SIGNAL(SigToolBarBtnClicked(int)));
}

bool QLumoToolBar::InitLayout() { return true; }

void QLumoToolBar::Release() {
    QKitStyle::DeleteAndClear(m_pGroup);
    // The buttons were handed to the tool bar by addWidget, which deletes them with itself.
    m_pBtnConnect = m_pBtnAcquisition = m_pBtnCapture = m_pBtnRecord = nullptr;
    m_pBtnZoomIn = m_pBtnZoomOut = m_pBtnFit = m_pBtnActual = nullptr;
}

void QLumoToolBar::paintEvent(QPaintEvent* event) { QToolBar::paintEvent(event); }

// Looks the button up by its group id; null for an unknown id or once Release has deleted the
// group.
QAbstractButton* QLumoToolBar::button(int nID) const { return m_pGroup ? m_pGroup->button(nID) : nullptr; }

bool QLumoToolBar::AllButtons() const {
    return m_pBtnConnect && m_pBtnAcquisition && m_pBtnCapture && m_pBtnRecord && m_pBtnZoomIn && m_pBtnZoomOut &&
           m_pBtnFit && m_pBtnActual;
}

void QLumoToolBar::SetToolbarBtnEnable(bool bEnable) {
    if (!AllButtons()) return;
    for (QImageButton* b : {m_pBtnConnect, m_pBtnAcquisition, m_pBtnCapture, m_pBtnRecord, m_pBtnZoomIn,
                            m_pBtnZoomOut, m_pBtnFit, m_pBtnActual})
        b->setEnabled(bEnable);
}

void QLumoToolBar::SetToolBarZoomInAndOut(bool bIn, bool bOut) {
    if (!m_pBtnZoomIn || !m_pBtnZoomOut) return;
    m_pBtnZoomIn->setEnabled(bIn);
    m_pBtnZoomOut->setEnabled(bOut);
}

void QLumoToolBar::SetRotateBtnEnable(bool) {}

// Only types 5 and 6 enable anything; any other type disables all eight buttons. For those two
// types, an unknown camera id leaves the buttons as they were.
void QLumoToolBar::UpdateToolBarBtn(int nType, int nCameraID) {
    if (!AllButtons()) return;
    if (nType != 5 && nType != 6) {
        SetToolbarBtnEnable(false);
        return;
    }
    QCameraRef camera(nCameraID);
    if (!camera) return;
    switch (camera->GetCameraState()) {
    // State 0: only connect is enabled, showing the connect and play faces.
    case 0:
        SetToolbarBtnEnable(false);
        m_pBtnConnect->setEnabled(true);
        UpdateConnectBtnImg(false);
        UpdateContinousShotBtn(false);
        break;
    // State 1: connect and acquisition are enabled; capture and the four view buttons only once
    // the camera has frame data, while record stays disabled.
    case 1:
        SetToolbarBtnEnable(false);
        m_pBtnConnect->setEnabled(true);
        m_pBtnAcquisition->setEnabled(true);
        if (camera->IsHaveFrameData()) {
            for (QImageButton* b : {m_pBtnCapture, m_pBtnZoomIn, m_pBtnZoomOut, m_pBtnFit, m_pBtnActual})
                b->setEnabled(true);
        }
        UpdateConnectBtnImg(true);
        UpdateContinousShotBtn(false);
        break;
    // State 2: every button is enabled, showing the disconnect and stop faces. Any other state
    // changes nothing.
    case 2:
        SetToolbarBtnEnable(true);
        UpdateConnectBtnImg(true);
        UpdateContinousShotBtn(true);
        break;
    default: break;
    }
}

void QLumoToolBar::UpdateConnectBtnImg(bool bConnected) {
    if (!m_pBtnConnect) return;
    // Kept so RefreshWidgetInfo can redraw the same face with retranslated tips.
    m_bConnected = bConnected;
    if (bConnected) {
        m_pBtnConnect->setToolTip(tr("Disconnect Camera"));
        SetImages(m_pBtnConnect, "disconnect", "disconnect_hov", "disconnect_sel", "disconnect_dis");
    } else {
        m_pBtnConnect->setToolTip(tr("Connect Camera"));
        SetImages(m_pBtnConnect, "connect", "connect_hov", "connect_sel", "connect_dis");
    }
}

void QLumoToolBar::UpdateContinousShotBtn(bool bAcquiring) {
    if (!m_pBtnAcquisition) return;
    m_bAcquiring = bAcquiring;
    if (bAcquiring) {
        m_pBtnAcquisition->setToolTip(tr("Stop Live View"));
        SetImages(m_pBtnAcquisition, "stop", "stop_hov", "stop_sel", "stop_dis");
    } else {
        m_pBtnAcquisition->setToolTip(tr("Start Acquisition"));
        SetImages(m_pBtnAcquisition, "play", "play_hov", "play_sel", "play_dis");
    }
}

void QLumoToolBar::UpdateRecordBtnImg(bool bRecording) {
    if (!m_pBtnRecord) return;
    m_bRecording = bRecording;
    // While recording, the plain, hover and pressed faces are all the _sel image, so the button
    // looks held down.
    if (bRecording) {
        m_pBtnRecord->setToolTip(tr("Stop Recording"));
        SetImages(m_pBtnRecord, "record_sel", "record_sel", "record_sel", "record_dis");
    } else {
        m_pBtnRecord->setToolTip(tr("Start Recording"));
        SetImages(m_pBtnRecord, "record", "record_hov", "record_hov", "record_dis");
    }
}

// Run after a language change: tr() is evaluated again, and the stored flags pick the same faces
// the buttons showed before.
void QLumoToolBar::RefreshWidgetInfo() {
    setWindowTitle(tr("Control Toolbar"));
    if (!AllButtons()) return;
    UpdateConnectBtnImg(m_bConnected);
    UpdateContinousShotBtn(m_bAcquiring);
    UpdateRecordBtnImg(m_bRecording);
    m_pBtnCapture->setToolTip(tr("Capture and Save"));
    SetImages(m_pBtnCapture, "capture", "capture_hov", "capture_hov", "capture_dis");
    m_pBtnZoomIn->setToolTip(tr("Zoom in"));
    m_pBtnZoomOut->setToolTip(tr("Zoom out"));
    m_pBtnFit->setToolTip(tr("Fit to Window"));
    m_pBtnActual->setToolTip(tr("Actual Size"));
}
