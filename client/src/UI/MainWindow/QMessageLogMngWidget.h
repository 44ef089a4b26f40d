// The Log dock's content: at most 50 messages, newest on top, sortable, copyable, clearable.
#ifndef QMESSAGELOGMNGWIDGET_H
#define QMESSAGELOGMNGWIDGET_H

#include <QDateTime>
#include <QString>
#include <QWidget>

#include <vector>

#include "LumoClientTypes.h"

class QHBoxLayout;
class QLabel;
class QMsgLogWidgetMng;
class QMessageLogWidget;
class QPropertyComboBox;
class QScrollAreaEx;
class QVBoxLayout;

struct _STRU_MSG_LOG_ {
    QDateTime time;
    int nLevel = 0;
    QString strSource;
    QString strMsg;
};

bool SortByDataTime(const _STRU_MSG_LOG_& a, const _STRU_MSG_LOG_& b);
bool SortByLogLevel(const _STRU_MSG_LOG_& a, const _STRU_MSG_LOG_& b);
bool SortByLogSource(const _STRU_MSG_LOG_& a, const _STRU_MSG_LOG_& b);
bool SortByLogMsg(const _STRU_MSG_LOG_& a, const _STRU_MSG_LOG_& b);

class QMessageLogMngWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxRecords = 50;

    explicit QMessageLogMngWidget(QWidget* parent);
    ~QMessageLogMngWidget() override;

    void RefreshWidgetInfo();
    // The records, bottom row first.
    const std::vector<_STRU_MSG_LOG_>& Records() const { return m_records; }
    // The text Copy All puts on the clipboard.
    QString CopyAllText() const;
    QPropertyComboBox* SortBox() const { return m_pSortBox; }
    QWidget* ListWidget() const { return m_pList; }
    // Wide enough for a row to show its time whole.
    QSize sizeHint() const override;

public slots:
    void InsertMsgLog(int nMsgLogLevel, QString strSource, QString strMsg);
    void OnCombSortChanged(int nIndex);
    void OnCopyAllLog();
    void OnClearMsgLog();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool InitWidget();
    bool InitCtrl();
    bool InitLayout();
    bool InitSignals();
    void Release();
    QMessageLogWidget* PlaceRow();
    // Takes every shown row out of the list; they are deleted at the next event-loop pass.
    void RemoveShownRows();
    void ReInsertMsgLogBySort(int nLevel, QString strSource, QString strMsg, QDateTime time);
    // The sort box as wide as its longest key needs, 80 pixels at least.
    void FitSortBox();

    mutable int m_nWidthForTime = 0;  // measured on a row once per language
    std::vector<_STRU_MSG_LOG_> m_records;
    QMsgLogWidgetMng* m_pPool = nullptr;
    QWidget* m_pList = nullptr;
    QVBoxLayout* m_pListLayout = nullptr;
    QScrollAreaEx* m_pScroll = nullptr;
    QWidget* m_pSortBar = nullptr;
    QHBoxLayout* m_pSortLayout = nullptr;
    QLabel* m_pSortLabel = nullptr;
    QPropertyComboBox* m_pSortBox = nullptr;
    QVBoxLayout* m_pLayout = nullptr;
};

#endif
