/*
 * Shows incoming log messages as a scrolling list of row widgets, with a sort bar below it. Each
 * message from the hub's SigShowMessage takes a row from the pool and goes to the top of the list.
 * Meanwhile m_records keeps the same messages oldest first, capped at kMaxRecords, and the list's
 * height grows 120 pixels per record. Sorting, clearing and copying all work on m_records. A sort
 * rebuilds every row from a sorted copy, a clear drops rows and records together, and a copy
 * writes the records from last to first, the order in which rows land on top.
 */
#include "QMessageLogMngWidget.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <new>

#include "QFunction.h"
#include "QMessageLogWidget.h"
#include "QMsgLogWidgetMng.h"
#include "QPropertyComboBox.h"
#include "QScrollAreaEx.h"
#include "QKitStyle.h"

// Ascending comparators for std::sort, one per sort key; std::sort is not stable, so records with
// equal keys may come out in any order.
bool SortByDataTime(const _STRU_MSG_LOG_& a, const _STRU_MSG_LOG_& b) { return a.time < b.time; }
bool SortByLogLevel(const _STRU_MSG_LOG_& a, const _STRU_MSG_LOG_& b) { return a.nLevel < b.nLevel; }
bool SortByLogSource(const _STRU_MSG_LOG_& a, const _STRU_MSG_LOG_& b) { return a.strSource < b.strSource; }
bool SortByLogMsg(const _STRU_MSG_LOG_& a, const _STRU_MSG_LOG_& b) { return a.strMsg < b.strMsg; }

namespace {
const char* const kLabelStyle =
    "QLabel{color:#666666;                         font-size:13px;                         font-family: Segoe UI;}";
// Height given to the list per record: 5 records make it 600 pixels tall.
constexpr int kRowPitch = 120;
constexpr int kSortBoxWidth = 80;
// Matches the left margin of 10 that InitLayout gives the list layout.
constexpr int kSortBarInset = 10;  // the list's own margin
}  // namespace

// A failed init step throws after Release, so no half-built widget is returned.
QMessageLogMngWidget::QMessageLogMngWidget(QWidget* parent) : QWidget(parent) {
    if (!InitWidget()) {
        Release();
        throw std::bad_alloc();
    }
}

QMessageLogMngWidget::~QMessageLogMngWidget() { Release(); }

// InitSignals runs last because it connects to the sort box that InitCtrl made; any false stops
// the steps after it.
bool QMessageLogMngWidget::InitWidget() { return InitCtrl() && InitLayout() && InitSignals(); }

bool QMessageLogMngWidget::InitCtrl() {
    // The pool and the list are made without a parent: the pool is deleted in Release, and the
    // list is handed to the scroll area by setWidget in InitLayout.
    m_pPool = new QMsgLogWidgetMng();
    m_pList = new QWidget();
    m_pScroll = new QScrollAreaEx(this);
    m_pSortBar = new QWidget(this);
    m_pSortLabel = new QLabel(m_pSortBar);
    m_pSortBox = new QPropertyComboBox(m_pSortBar);

    QKitStyle::FillBackground(this, QColor(218, 226, 230));
    QKitStyle::FillBackground(m_pList, QColor(255, 255, 255));
    QKitStyle::FillBackground(m_pScroll, QColor(255, 255, 255));
    m_pScroll->setFrameStyle(0);
    m_pScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pScroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    m_pSortBar->setFixedHeight(25);
    QKitStyle::FillBackground(m_pSortBar, QColor(236, 244, 244));
    m_pSortLabel->setStyleSheet(kLabelStyle);
    QKitStyle::SetKitFont(m_pSortBox, 13);
    // The item data 0 to 3 is the key OnCombSortChanged switches on, whatever the translated texts
    // say.
    m_pSortBox->AddItem(tr("Time"), 0);
    m_pSortBox->AddItem(tr("Level"), 1);
    m_pSortBox->AddItem(tr("Source"), 2);
    m_pSortBox->AddItem(tr("Information"), 3);
    m_pSortLabel->setText(tr("Sort by"));
    FitSortBox();
    return true;
}

bool QMessageLogMngWidget::InitLayout() {
    m_pListLayout = new QVBoxLayout(m_pList);
    m_pListLayout->setSpacing(10);
    m_pListLayout->setContentsMargins(10, 10, 10, 10);
    m_pListLayout->setAlignment(Qt::AlignTop);
    // Starts with no height; InsertMsgLog grows it by kRowPitch per record, and AlignTop keeps the
    // rows at its top.
    m_pList->setFixedHeight(0);
    m_pScroll->setWidget(m_pList);
    m_pSortLayout = new QHBoxLayout(m_pSortBar);
    // The label starts where the rows' texts start, not at the window's edge.
    m_pSortLayout->setContentsMargins(kSortBarInset, 0, 0, 0);
    m_pSortLayout->addWidget(m_pSortLabel);
    m_pSortLayout->addWidget(m_pSortBox);
    m_pSortLayout->addStretch();
    // Scroll area above, sort bar below, with no margins or spacing between them.
    m_pLayout = new QVBoxLayout(this);
    m_pLayout->setContentsMargins(0, 0, 0, 0);
    m_pLayout->setSpacing(0);
    m_pLayout->addWidget(m_pScroll);
    m_pLayout->addWidget(m_pSortBar);
    return true;
}

bool QMessageLogMngWidget::InitSignals() {
    QFunction* hub = QFunction::Instance();
    // Without the hub no messages arrive, so init fails and the constructor throws.
    if (!hub) return false;
    return connect(hub, SIGNAL(SigShowMessage(int, QString, QString)), this,
                   SLOT(InsertMsgLog(int, QString, QString))) &&
           connect(m_pSortBox, SIGNAL(activated(int)), this, SLOT(OnCombSortChanged(int)));
}

void QMessageLogMngWidget::Release() {
    // Only the pool is deleted here; the layouts belong to their widgets, so their pointers are
    // just cleared.
    QKitStyle::DeleteAndClear(m_pPool);
    m_pLayout = nullptr;
    m_pListLayout = nullptr;
}

QMessageLogWidget* QMessageLogMngWidget::PlaceRow() {
    bool recycled = false;
    // The pool reports through the flag whether the row was handed out before.
    QMessageLogWidget* row = m_pPool->GetUnUsedMsgLogWidget(recycled);
    if (!row) return nullptr;
    // A recycled row is connected already; a second connection would double its signals.
    if (!recycled) {
        if (!connect(row, SIGNAL(SigCopyAll()), this, SLOT(OnCopyAllLog()), Qt::UniqueConnection) ||
            !connect(row, SIGNAL(SigClearLog()), this, SLOT(OnClearMsgLog()), Qt::UniqueConnection))
            return nullptr;
    } else {
        // Taken out of the layout first, so the insertWidget(0) that follows moves it to the top
        // instead of leaving it where it was.
        m_pListLayout->removeWidget(row);
    }
    return row;
}

void QMessageLogMngWidget::InsertMsgLog(int nMsgLogLevel, QString strSource, QString strMsg) {
    // Messages with an empty text or an empty source are dropped.
    if (!m_pPool || !m_pListLayout || strMsg.isEmpty() || strSource.isEmpty()) return;
    QMessageLogWidget* row = PlaceRow();
    if (!row) return;
    row->SetMsgLogInfo(static_cast<_MESSAGE_LOG_LEVEL_>(nMsgLogLevel), strSource, strMsg);
    // Newest row on top, while the record below is appended at the end, so m_records runs oldest
    // first.
    m_pListLayout->insertWidget(0, row);
    row->show();
    m_records.push_back({QDateTime::currentDateTime(), nMsgLogLevel, strSource, strMsg});
    while (m_records.size() > size_t(kMaxRecords)) m_records.erase(m_records.begin());
    // For example, 3 records make the list 360 pixels tall; the scroll area scrolls once that
    // exceeds its own height.
    m_pList->setFixedHeight(kRowPitch * int(m_records.size()));
    m_pList->setFixedWidth(m_pScroll->width() - 10);
}

// Rebuild step for sorting: unlike InsertMsgLog, it keeps the record's own time and touches
// neither m_records nor the list's size.
void QMessageLogMngWidget::ReInsertMsgLogBySort(int nLevel, QString strSource, QString strMsg, QDateTime time) {
    if (!m_pPool || !m_pListLayout || strMsg.isEmpty() || strSource.isEmpty()) return;
    QMessageLogWidget* row = PlaceRow();
    if (!row) return;
    row->ReSetMsgLogInfoBySort(static_cast<_MESSAGE_LOG_LEVEL_>(nLevel), strSource, strMsg, time);
    m_pListLayout->insertWidget(0, row);
    row->show();
}

void QMessageLogMngWidget::OnCombSortChanged(int nIndex) {
    if (!m_pSortBox || !m_pPool) return;
    // Sorts a copy; an unknown key leaves the copy in its current order and just rebuilds the
    // rows.
    std::vector<_STRU_MSG_LOG_> sorted = m_records;
    switch (m_pSortBox->itemData(nIndex).toInt()) {
    case 0: std::sort(sorted.begin(), sorted.end(), SortByDataTime); break;
    case 1: std::sort(sorted.begin(), sorted.end(), SortByLogLevel); break;
    case 2: std::sort(sorted.begin(), sorted.end(), SortByLogSource); break;
    case 3: std::sort(sorted.begin(), sorted.end(), SortByLogMsg); break;
    default: break;
    }
    RemoveShownRows();
    m_pPool->ClearMsgLog();
    // Each row goes to the top, so the last record in sorted order ends up first: sorting by time
    // shows the newest message on top.
    for (const _STRU_MSG_LOG_& r : sorted) ReInsertMsgLogBySort(r.nLevel, r.strSource, r.strMsg, r.time);
    // The records take the sorted order, which CopyAllText then follows.
    m_records = sorted;
}

void QMessageLogMngWidget::RemoveShownRows() {
    QVector<QMessageLogWidget*> used;
    m_pPool->GetMsgLogWidgetsUsed(used);
    for (QMessageLogWidget* row : used) {
        m_pListLayout->removeWidget(row);
        row->hide();
        // Deferred deletion: a row whose own signal led here, such as SigClearLog, is not deleted
        // while it is still emitting.
        row->deleteLater();
    }
}

void QMessageLogMngWidget::OnClearMsgLog() {
    if (!m_pPool || !m_pListLayout) return;
    RemoveShownRows();
    // Back to an empty list with no height to scroll.
    m_pList->setFixedHeight(0);
    m_pPool->ClearMsgLog();
    m_records.clear();
}

QString QMessageLogMngWidget::CopyAllText() const {
    QString text;
    // From the last record to the first, matching the order rows are put on top; no records give
    // an empty string.
    for (auto it = m_records.rbegin(); it != m_records.rend(); ++it) {
        text += tr("Level: ") + QMessageLogWidget::LevelText(it->nLevel) + "    " + tr("Source: ") + it->strSource +
                "    " + tr("Time: ") + QMessageLogWidget::TimeText(it->time) + "    " + tr("Message: ") + it->strMsg +
                "\r\n";
    }
    return text;
}

void QMessageLogMngWidget::OnCopyAllLog() {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(CopyAllText(), QClipboard::Clipboard);
}

void QMessageLogMngWidget::RefreshWidgetInfo() {
    if (m_pSortLabel) m_pSortLabel->setText(tr("Sort by"));
    // The items are retranslated only when all four sort keys are still there.
    if (m_pSortBox && m_pSortBox->count() == 4) {
        m_pSortBox->setItemText(0, tr("Time"));
        m_pSortBox->setItemText(1, tr("Level"));
        m_pSortBox->setItemText(2, tr("Source"));
        m_pSortBox->setItemText(3, tr("Information"));
    }
    FitSortBox();
    // Zero makes the next sizeHint measure the time column again in the new language;
    // updateGeometry asks the layout to fetch that hint.
    m_nWidthForTime = 0;
    updateGeometry();
}

QSize QMessageLogMngWidget::sizeHint() const {
    QSize hint = QWidget::sizeHint();
    if (!m_pListLayout || !m_pScroll) return hint;
    // Measured once on a throwaway row holding sample text, and cached until RefreshWidgetInfo
    // clears it.
    if (m_nWidthForTime == 0) {
        QMessageLogWidget row(nullptr);
        row.SetMsgLogInfo(MESSAGE_LOG_MESSAGE, QStringLiteral("Lumo"), QStringLiteral("-"));
        row.ensurePolished();
        m_nWidthForTime = row.WidthForTime();
    }
    // The list is laid out 10 pixels narrower than the scroll area, which may show its scroll bar.
    const QMargins list = m_pListLayout->contentsMargins();
    // For example, a time width of 150, list margins of 10 and 10, the 10-pixel gap and a 17-pixel
    // scroll bar ask for at least 197 pixels.
    hint.setWidth(std::max(hint.width(), m_nWidthForTime + list.left() + list.right() + 10 +
                                             m_pScroll->verticalScrollBar()->sizeHint().width()));
    return hint;
}

void QMessageLogMngWidget::FitSortBox() {
    if (!m_pSortBox) return;
    // 80 pixels, or what the longest sort key needs in this language.
    QKitStyle::FixWidthAtLeast(m_pSortBox, kSortBoxWidth);
}

void QMessageLogMngWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Keeps the list as wide as the widget on every resize, since the horizontal scroll bar is
    // off.
    if (m_pList) m_pList->setFixedWidth(width());
}

void QMessageLogMngWidget::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A language change retranslates the label and the sort keys, and resets the width hint.
    if (event->type() == QEvent::LanguageChange) RefreshWidgetInfo();
}
