/*
 * Builds and updates the status strip under the live view: an expand button followed by thirteen
 * status labels in a wrapping row layout. Each label is found by a fixed index from 0 to 12. The
 * typed setters format a value and pass it to SetItemText, which also widens the label to fit its
 * text. Which labels are shown depends on the parent pane's check state and on whether a line
 * camera is set; item 0 is shown only for a line camera. Labels that hold their placeholder text
 * are flagged, so a language change can translate them again.
 */
#include "QPrevStatusBar.h"

#include <QEvent>
#include <new>

#include "QImageButton.h"
#include "QRenderWidget.h"
#include "QStatusLabel.h"
#include "QKitStyle.h"
#include "QWrapRowLayout.h"

namespace {
// The planned width of each item; an item whose text needs more takes more.
constexpr int kMaxWidth[QPrevStatusBar::kItemCount] = {160, 160, 100, 130, 100, 100, 120, 150, 120, 120, 120, 100, 130};
constexpr int kRowHeight = 25;
constexpr int kRightMargin = 10;
}

// If any init step fails, the pointers are cleared and construction ends with std::bad_alloc, so
// the caller never gets a half-built bar.
QPrevStatusBar::QPrevStatusBar(QWidget* parent) : QWidget(parent) {
    QKitStyle::FillBackground(this, QColor(236, 244, 244));
    if (!InitWidget()) {
        Release();
        throw std::bad_alloc();
    }
}

QPrevStatusBar::~QPrevStatusBar() { Release(); }

bool QPrevStatusBar::InitWidget() {
    // The order matters: InitLayout and InitSignals use the button and labels that InitCtrl
    // creates, and the || stops at the first step that fails.
    if (!InitCtrl() || !InitLayout() || !InitSignals()) return false;
    // Shows items 1 to 12; item 0 stays hidden because m_bLineCamera is still false at this point.
    SetAllStatusItemVisible(true);
    return true;
}

bool QPrevStatusBar::InitCtrl() {
    m_pBtnExpand = new QImageButton(false);
    m_pBtnExpand->setParent(this);
    m_pBtnExpand->setFixedSize(16, 16);
    m_pBtnExpand->SetBtnImage(":/Lumo/Resources/expand.png", ":/Lumo/Resources/expand_sel.png",
                              ":/Lumo/Resources/expand_sel.png", ":/Lumo/Resources/expand.png");
    for (int i = 0; i < kItemCount; ++i) {
        m_pItems[i] = new QStatusLabel(this);
        // Each label starts at its planned width and disabled; SetItemText may widen it later but
        // never makes it narrower than the planned width.
        m_pItems[i]->setFixedSize(kMaxWidth[i], 20);
        m_pItems[i]->setEnabled(false);
    }
    // Runs after the loop because ResetStatusBarInfo does nothing until every label exists.
    ResetStatusBarInfo();
    return true;
}

bool QPrevStatusBar::InitLayout() {
    // Every item keeps the width its text needs; where the pane is too narrow for one row of
    // them (a widened dock, all items chosen) the items go on in a second row.
    m_pLayout = new QWrapRowLayout(this, kRowHeight, kRightMargin);
    m_pLayout->addWidget(m_pBtnExpand);
    for (QStatusLabel* item : m_pItems) m_pLayout->addWidget(item);
    return true;
}

bool QPrevStatusBar::InitSignals() {
    // A press on the expand button is relayed as SigItemSelectBtnPressed with the same index, and
    // whether the connect succeeded becomes the result of InitSignals.
    return connect(m_pBtnExpand, SIGNAL(SigButtonPressed(int)), this, SIGNAL(SigItemSelectBtnPressed(int)));
}

void QPrevStatusBar::Release() {
    // The children go with the bar; forget them so nothing touches them during teardown.
    m_pBtnExpand = nullptr;
    for (QStatusLabel*& item : m_pItems) item = nullptr;
    m_pLayout = nullptr;
}

QStatusLabel* QPrevStatusBar::Item(int nIndex) const {
    // An index outside 0..12 returns nullptr instead of reading past the array.
    return nIndex >= 0 && nIndex < kItemCount ? m_pItems[nIndex] : nullptr;
}

bool QPrevStatusBar::AllItems() const {
    for (QStatusLabel* item : m_pItems)
        if (!item) return false;
    return true;
}

bool QPrevStatusBar::ItemChecked(int nIndex) const {
    // The check state is read from the parent only when it is a QRenderWidget; any other parent,
    // or none, counts as unchecked.
    auto* pane = qobject_cast<QRenderWidget*>(parentWidget());
    return pane && pane->IsStatusItemChecked(nIndex);
}

void QPrevStatusBar::SetItemText(int nIndex, const QString& text, bool bReset) {
    QStatusLabel* item = m_pItems[nIndex];
    if (!item) return;
    // Reset text is flagged true and live values false; RefreshWidgetInfo rewrites only the
    // flagged items.
    m_bReset[nIndex] = bReset;
    item->setText(text);
    item->ensurePolished();  // the style sheet's font decides the width
    // The widths were chosen for a narrower typeface than the systems' fonts: the item grows to
    // hold its whole text instead (a line edit would scroll its start out of view).
    const int needed = item->fontMetrics().horizontalAdvance(text) + 12;
    item->setFixedWidth(qMax(kMaxWidth[nIndex], needed));
    // Moves the cursor to the start so the first characters of the text are the ones in view.
    item->setCursorPosition(0);
}

void QPrevStatusBar::SetLineRate(QString str) { SetItemText(0, str); }
void QPrevStatusBar::SetFrameRate(QString str) { SetItemText(1, str); }
// The count is shown after a translatable "Image:" prefix, for example 42 becomes "Image:42".
void QPrevStatusBar::SetRecvFrameNum(long lNum) { SetItemText(2, tr("Image:%1").arg(lNum)); }
void QPrevStatusBar::SetBandWidth(QString str) { SetItemText(3, str); }
void QPrevStatusBar::SetImageSize(QString str) { SetItemText(4, str); }
void QPrevStatusBar::SetLostFrameNum(QString str) { SetItemText(5, str); }
void QPrevStatusBar::SetLostPacketNum(QString str) { SetItemText(6, str); }
void QPrevStatusBar::SetDisplayRate(QString str) { SetItemText(7, str); }
void QPrevStatusBar::SetLocate(QString str) { SetItemText(8, str); }
void QPrevStatusBar::SetRGBInfo(int r, int g, int b) { SetItemText(9, QString("RGB: %1 %2 %3").arg(r).arg(g).arg(b)); }
void QPrevStatusBar::SetYUVInfo(int y, int u, int v) { SetItemText(10, QString("YUV: %1 %2 %3").arg(y).arg(u).arg(v)); }
void QPrevStatusBar::SetZoomInfo(QString str) { SetItemText(11, str); }
void QPrevStatusBar::ResetZoomInfo() { SetItemText(11, ResetText(11), true); }
void QPrevStatusBar::SetTemperatureInfo(QString str) { SetItemText(12, str); }

void QPrevStatusBar::UpdateStatsBar(bool bOn) {
    // Does nothing until the labels, the button and a parent all exist, because ItemChecked
    // depends on the parent.
    if (!AllItems() || !m_pBtnExpand || !parentWidget()) return;
    for (int i = 0; i < kItemCount; ++i) {
        // Turning the bar off hides every label. Turning it on shows only the labels the pane has
        // checked; item 0 is left as it was unless this is a line camera.
        if (!bOn) {
            m_pItems[i]->hide();
        } else if (i != 0 || m_bLineCamera) {
            m_pItems[i]->setVisible(ItemChecked(i));
        }
    }
    m_pBtnExpand->setVisible(bOn);
}

// Gives the placeholder text for each item; any index outside 0..12 gets an empty string. The RGB
// and YUV texts are not passed through tr and stay the same in every language.
QString QPrevStatusBar::ResetText(int nIndex) {
    switch (nIndex) {
    case 0: return tr("LineRate: --Hz");
    case 1: return tr("AcquisitionRate: --fps");
    case 2: return tr("Image: --");
    case 3: return tr("BW: --");
    case 4: return tr("Resolution: --x--");
    case 5: return tr("Error: --");
    case 6: return tr("LostPacket: --");
    case 7: return tr("DisplayRate: --");
    case 8: return tr("Location: --,--");
    case 9: return QStringLiteral("RGB: --");
    case 10: return QStringLiteral("YUV: --");
    case 11: return tr("Zoom: --%");
    case 12: return tr("Temperature: --");
    default: return QString();
    }
}

// Puts every item back to its placeholder and flags all of them as reset.
void QPrevStatusBar::ResetStatusBarInfo() {
    if (!AllItems()) return;
    for (int i = 0; i < kItemCount; ++i) SetItemText(i, ResetText(i), true);
}

void QPrevStatusBar::SetLineCamera(bool bLine) {
    m_bLineCamera = bLine;
    if (!m_pItems[0]) return;
    // Item 0 is shown only when both conditions hold: a line camera and a check from the pane.
    m_pItems[0]->setVisible(bLine && ItemChecked(0));
}

void QPrevStatusBar::SetAllStatusItemVisible(bool bVisible) {
    if (!AllItems()) return;
    // Starts at 1 because item 0 follows the line-camera flag, which the next line checks.
    for (int i = 1; i < kItemCount; ++i) m_pItems[i]->setVisible(bVisible);
    if (m_bLineCamera) m_pItems[0]->setVisible(bVisible);
}

void QPrevStatusBar::SetStatusBarVisible(int nIndex, bool bVisible) {
    if (!AllItems() || !m_pBtnExpand) return;
    // Indexes 0..12 change a single label; kAllItems is 13, one past the last item, and changes
    // all of them; any other value is ignored.
    if (nIndex >= 0 && nIndex < kItemCount)
        m_pItems[nIndex]->setVisible(bVisible);
    else if (nIndex == kAllItems)
        SetAllStatusItemVisible(bVisible);
}

void QPrevStatusBar::OnItemSelectWidgetToggled(int nIndex, bool bChecked) { SetStatusBarVisible(nIndex, bChecked); }
void QPrevStatusBar::OnBtnSubView() { m_bSubView = !m_bSubView; }
void QPrevStatusBar::OnBtnSubViewWidget() { OnBtnSubView(); }
void QPrevStatusBar::RefreshWidgetInfo() {
    if (!AllItems()) return;
    for (int i = 0; i < kItemCount; ++i)
        if (m_bReset[i]) SetItemText(i, ResetText(i), true);
}

void QPrevStatusBar::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The base class handles the event first; after that, a language change rewrites the
    // placeholder texts in the new language.
    if (event->type() == QEvent::LanguageChange) RefreshWidgetInfo();
}
