// The pool of message-log rows: at most 50, recycled once the log is full.
#ifndef QMSGLOGWIDGETMNG_H
#define QMSGLOGWIDGETMNG_H

#include <QVector>

class QMessageLogWidget;

class QMsgLogWidgetMng {
public:
    static constexpr int kMaxRows = 50;

    QMsgLogWidgetMng() = default;
    // Rows in the free list have no parent; they go with the pool. Shown rows belong to the list.
    virtual ~QMsgLogWidgetMng();

    QMessageLogWidget* GetUnUsedMsgLogWidget(bool& bRecycled);
    void GetMsgLogWidgetsUsed(QVector<QMessageLogWidget*>& used);
    void ClearMsgLog();
    int FreeCount() const { return m_free.size(); }
    int UsedCount() const { return m_used.size(); }

private:
    QVector<QMessageLogWidget*> m_free;
    QVector<QMessageLogWidget*> m_used;
};

#endif
