/*
 * Hands out log rows. It creates new unparented rows until m_used and m_free together hold 50.
 * After that it takes a free row or, if none is free, takes back the oldest shown row and sets
 * bRecycled. Each row handed out is appended to m_used.
 */
#include "QMsgLogWidgetMng.h"

#include <new>

#include "QMessageLogWidget.h"

QMessageLogWidget* QMsgLogWidgetMng::GetUnUsedMsgLogWidget(bool& bRecycled) {
    QMessageLogWidget* row = nullptr;
    if (m_used.size() + m_free.size() < kMaxRows) {
        try {
            row = new QMessageLogWidget(nullptr);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    } else if (!m_free.isEmpty()) {
        row = m_free.takeFirst();
    } else if (!m_used.isEmpty()) {
        // Rows are appended at the back, so the front of m_used is the oldest shown row.
        row = m_used.takeFirst();
        bRecycled = true;
    } else {
        return nullptr;
    }
    m_used.append(row);
    return row;
}

void QMsgLogWidgetMng::GetMsgLogWidgetsUsed(QVector<QMessageLogWidget*>& used) { used = m_used; }

void QMsgLogWidgetMng::ClearMsgLog() {
    for (int i = 0; i < m_used.size(); ++i) {
        try {
            // Each shown row is replaced with a fresh unparented row in m_free. The shown rows
            // themselves are left to the list that holds them.
            m_free.append(new QMessageLogWidget(nullptr));
        } catch (const std::bad_alloc&) {
            break;
        }
    }
    m_used.clear();
}

QMsgLogWidgetMng::~QMsgLogWidgetMng() { qDeleteAll(m_free); }
