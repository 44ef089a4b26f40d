/*
 * Builds and runs one message-log row: a strip 110 pixels high with a caption column (Level,
 * Source, Time, Message) beside a column of eliding value labels, plus a right-click menu with
 * Copy, Copy All and Clear. Construction runs InitCtrl, InitLayout and InitSignals in that order
 * and throws std::bad_alloc if any of them reports failure. A row is filled through
 * ReSetMsgLogInfoBySort, and SetMsgLogInfo calls it with the current time. Copy is handled here,
 * but Copy All and Clear are only re-emitted as signals for the owner. A language change
 * retranslates the captions and menu, then refits the caption column to the new text.
 */
#include "QMessageLogWidget.h"
#include "QElidedLabel.h"
#include "QKitStyle.h"

#include <QAction>
#include <QClipboard>
#include <QCursor>
#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>

#include <algorithm>

#include <new>

namespace {
// One style for captions and values alike, so both columns line up at the same font and height.
const char* const kLabelStyle =
    "QLabel{color:#666666;                         font-size:13px;                         font-family: Segoe UI;}";
constexpr int kRowHeight = 110;
constexpr int kLabelHeight = 25;
// The smallest caption-column width that FitCaptions allows.
constexpr int kCaptionWidth = 75;
}  // namespace

QMessageLogWidget::QMessageLogWidget(QWidget* parent) : QWidget(parent) {
    if (!InitWidget()) {
        Release();
        // QMsgLogWidgetMng catches this and hands out no row instead.
        throw std::bad_alloc();
    }
}

// Release only forgets pointers; Qt deletes the child widgets, layouts and actions as children of
// this row.
QMessageLogWidget::~QMessageLogWidget() { Release(); }

// The && chain stops at the first step that fails, so a later step never runs on controls that
// were not built.
bool QMessageLogWidget::InitWidget() { return InitCtrl() && InitLayout() && InitSignals(); }

bool QMessageLogWidget::InitCtrl() {
    QKitStyle::FillBackground(this, QColor(230, 234, 237));
    setFixedHeight(kRowHeight);
    // Expanding across and fixed in height, so each row fills the list's width and every row in
    // the list has the same height.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    for (QLabel** l : {&m_pCaptionLevel, &m_pCaptionSource, &m_pCaptionTime, &m_pCaptionMsg}) *l = new QLabel(this);
    // A value wider than the row shows what fits and the whole text on hover.
    for (QElidedLabel** l : {&m_pLevel, &m_pSource, &m_pTime, &m_pMsg}) *l = new QElidedLabel(this);
    // The value labels are upcast because a braced list needs a single element type; this also
    // shows QElidedLabel derives from QLabel.
    for (QLabel* l : {m_pCaptionLevel, m_pCaptionSource, m_pCaptionTime, m_pCaptionMsg, static_cast<QLabel*>(m_pLevel),
                      static_cast<QLabel*>(m_pSource), static_cast<QLabel*>(m_pTime), static_cast<QLabel*>(m_pMsg)}) {
        l->setStyleSheet(kLabelStyle);
        l->setFixedHeight(kLabelHeight);
    }
    m_pMenu = new QMenu(this);
    m_pActionCopy = new QAction(this);
    m_pActionCopyAll = new QAction(this);
    m_pActionClear = new QAction(this);
    m_pMenu->addAction(m_pActionCopy);
    m_pMenu->addAction(m_pActionCopyAll);
    m_pMenu->addAction(m_pActionClear);
    // With a custom policy, Qt emits customContextMenuRequested on right-click, and InitSignals
    // routes it to OnShowContextMenu.
    setContextMenuPolicy(Qt::CustomContextMenu);
    // Sets the first texts. Its FitCaptions call does nothing yet because m_pCaptions is still
    // null until InitLayout runs.
    RefreshWidgetInfo();
    return true;
}

bool QMessageLogWidget::InitLayout() {
    m_pLayout = new QHBoxLayout(this);
    // The 2-pixel bottom margin leaves a visible gap between stacked rows.
    m_pLayout->setContentsMargins(0, 0, 0, 2);
    m_pCaptions = new QWidget(this);
    m_pCaptionGrid = new QGridLayout(m_pCaptions);
    m_pCaptionGrid->setSpacing(10);
    m_pCaptionGrid->addWidget(m_pCaptionLevel, 0, 0);
    m_pCaptionGrid->addWidget(m_pCaptionSource, 1, 0);
    m_pCaptionGrid->addWidget(m_pCaptionTime, 2, 0);
    m_pCaptionGrid->addWidget(m_pCaptionMsg, 3, 0);
    auto* values = new QWidget(this);
    values->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_pValueGrid = new QGridLayout(values);
    m_pValueGrid->setSpacing(10);
    // Each value spans 8 columns on the same grid row as its caption, so captions and values pair
    // up row by row.
    m_pValueGrid->addWidget(m_pLevel, 0, 0, 1, 8);
    m_pValueGrid->addWidget(m_pSource, 1, 0, 1, 8);
    m_pValueGrid->addWidget(m_pTime, 2, 0, 1, 8);
    m_pValueGrid->addWidget(m_pMsg, 3, 0, 1, 8);
    m_pLayout->addWidget(m_pCaptions);
    m_pLayout->addWidget(values);
    // Now that the caption widget and grid exist, this is the first call that actually sizes the
    // column.
    FitCaptions();
    return true;
}

void QMessageLogWidget::FitCaptions() {
    // Guards against the early call that RefreshWidgetInfo makes from InitCtrl.
    if (!m_pCaptions || !m_pCaptionGrid) return;
    // 75 pixels, or what the longest caption needs in this language (its colon included).
    int widest = 0;
    for (QLabel* l : {m_pCaptionLevel, m_pCaptionSource, m_pCaptionTime, m_pCaptionMsg}) {
        // Polishing applies the style sheet's font before measuring, so sizeHint reflects the real
        // text width.
        l->ensurePolished();
        widest = std::max(widest, l->sizeHint().width());
    }
    const QMargins m = m_pCaptionGrid->contentsMargins();
    // Worked example: a widest caption of 90 with grid margins of 9 and 9 gives max(75, 108), so
    // the column is 108 pixels wide.
    m_pCaptions->setFixedWidth(std::max(kCaptionWidth, widest + m.left() + m.right()));
}

bool QMessageLogWidget::InitSignals() {
    // Copy All and Clear are connected signal to signal, so the row re-emits them unchanged. If
    // any connect fails, InitWidget fails and the constructor throws.
    return connect(this, SIGNAL(customContextMenuRequested(const QPoint&)), this, SLOT(OnShowContextMenu(const QPoint&))) &&
           connect(m_pActionCopy, SIGNAL(triggered()), this, SLOT(OnActionCopy())) &&
           connect(m_pActionCopyAll, SIGNAL(triggered()), this, SIGNAL(SigCopyAll())) &&
           connect(m_pActionClear, SIGNAL(triggered()), this, SIGNAL(SigClearLog()));
}

void QMessageLogWidget::Release() {
    // Children go with the row; only the pointers are forgotten.
    m_pLayout = nullptr;
    m_pCaptionGrid = m_pValueGrid = nullptr;
}

// Built by hand with zero padding. For example, hour 7, minute 5, second 3 and msec 42 give
// "07:05:03.042". The year is not padded.
QString QMessageLogWidget::TimeText(const QDateTime& time) {
    const QDate d = time.date();
    const QTime t = time.time();
    return QString("%1-%2-%3").arg(d.year()).arg(d.month(), 2, 10, QChar('0')).arg(d.day(), 2, 10, QChar('0')) + " " +
           QString("%1:%2:%3.%4")
               .arg(t.hour(), 2, 10, QChar('0'))
               .arg(t.minute(), 2, 10, QChar('0'))
               .arg(t.second(), 2, 10, QChar('0'))
               .arg(t.msec(), 3, 10, QChar('0'));
}

// An unknown value yields an empty string, which shows as a blank level.
QString QMessageLogWidget::LevelText(int level) {
    switch (level) {
    case MESSAGE_LOG_CRITICAL: return tr("Critical");
    case MESSAGE_LOG_WARNING: return tr("Warning");
    case MESSAGE_LOG_MESSAGE: return tr("Message");
    default: return QString();
    }
}

void QMessageLogWidget::SetMsgLogInfo(_MESSAGE_LOG_LEVEL_ level, QString strSource, QString strMsg) {
    ReSetMsgLogInfoBySort(level, strSource, strMsg, QDateTime::currentDateTime());
}

void QMessageLogWidget::ReSetMsgLogInfoBySort(_MESSAGE_LOG_LEVEL_ level, QString strSource, QString strMsg,
                                              QDateTime time) {
    // With any of these three labels missing the row is left unchanged. The time label is set only
    // when it exists.
    if (!m_pLevel || !m_pSource || !m_pMsg) return;
    if (m_pTime) m_pTime->SetFullText(TimeText(time));
    m_pLevel->SetFullText(LevelText(level));
    // Texts from cameras may hold markup characters; the value labels show plain text.
    m_pSource->SetFullText(strSource);
    m_pMsg->SetFullText(strMsg);
    // The tooltip over the whole row carries the message, passed through QKitStyle::PlainTip.
    setToolTip(QKitStyle::PlainTip(strMsg));
}

// Four "Caption: value" pairs, each followed by four spaces, and a CRLF at the end. The result is
// empty if any value label is missing.
QString QMessageLogWidget::CopyText() const {
    if (!m_pLevel || !m_pSource || !m_pTime || !m_pMsg) return QString();
    return tr("Level: ") + m_pLevel->FullText() + "    " + tr("Source: ") + m_pSource->FullText() + "    " +
           tr("Time: ") + m_pTime->FullText() + "    " + tr("Message: ") + m_pMsg->FullText() + "    " + "\r\n";
}

// Adds up the row's horizontal parts: outer margins, caption column, layout spacing, value grid
// margins and the time label's preferred width. For example, 0 + 75 + 6 + 9 + 160 + 9 + 0 gives
// 259. The result is 0 before the layout exists.
int QMessageLogWidget::WidthForTime() const {
    if (!m_pLayout || !m_pValueGrid || !m_pCaptions || !m_pTime) return 0;
    const QMargins row = m_pLayout->contentsMargins();
    const QMargins values = m_pValueGrid->contentsMargins();
    return row.left() + m_pCaptions->width() + m_pLayout->spacing() + values.left() + m_pTime->sizeHint().width() +
           values.right() + row.right();
}

void QMessageLogWidget::OnActionCopy() {
    if (!m_pLevel || !m_pSource || !m_pTime || !m_pMsg) return;
    // Writes to the system clipboard (Clipboard mode), not to the selection buffer.
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(CopyText(), QClipboard::Clipboard);
}

void QMessageLogWidget::OnShowContextMenu(const QPoint&) {
    // The position argument is ignored: the menu opens at the global cursor position, and exec
    // blocks until the user picks an action or dismisses the menu.
    if (m_pMenu) m_pMenu->exec(QCursor::pos());
}

void QMessageLogWidget::RefreshWidgetInfo() {
    if (m_pCaptionLevel) m_pCaptionLevel->setText(tr("Level:"));
    if (m_pCaptionSource) m_pCaptionSource->setText(tr("Source:"));
    if (m_pCaptionTime) m_pCaptionTime->setText(tr("Time:"));
    if (m_pCaptionMsg) m_pCaptionMsg->setText(tr("Message:"));
    // Refits the caption column because translated captions can change its width.
    FitCaptions();
    if (m_pActionCopy) m_pActionCopy->setText(tr("Copy"));
    if (m_pActionCopyAll) m_pActionCopyAll->setText(tr("Copy All"));
    if (m_pActionClear) m_pActionClear->setText(tr("Clear Message Log"));
}

void QMessageLogWidget::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The base class handles the event first; only a language change triggers retranslation.
    if (event->type() == QEvent::LanguageChange) RefreshWidgetInfo();
}
