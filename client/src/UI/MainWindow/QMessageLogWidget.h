// One row of the message log: level, source, time and text, with a copy and clear menu.
#ifndef QMESSAGELOGWIDGET_H
#define QMESSAGELOGWIDGET_H

#include <QDateTime>
#include <QWidget>

#include "LumoClientTypes.h"

class QAction;
class QElidedLabel;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QMenu;

class QMessageLogWidget : public QWidget {
    Q_OBJECT
public:
    explicit QMessageLogWidget(QWidget* parent);
    ~QMessageLogWidget() override;

    void SetMsgLogInfo(_MESSAGE_LOG_LEVEL_ level, QString strSource, QString strMsg);
    void ReSetMsgLogInfoBySort(_MESSAGE_LOG_LEVEL_ level, QString strSource, QString strMsg, QDateTime time);
    void RefreshWidgetInfo();

    // The time text of a row and of Copy All: "yyyy-MM-dd hh:mm:ss.zzz".
    static QString TimeText(const QDateTime& time);
    // The shown level text of a level value (empty for an unknown value).
    static QString LevelText(int level);
    // The text Copy puts on the clipboard.
    QString CopyText() const;
    // How wide the row must be to show its time whole.
    int WidthForTime() const;

signals:
    void SigCopyAll();
    void SigClearLog();

public slots:
    void OnShowContextMenu(const QPoint& pos);
    void OnActionCopy();

protected:
    void changeEvent(QEvent* event) override;

private:
    bool InitWidget();
    bool InitCtrl();
    bool InitLayout();
    bool InitSignals();
    void Release();
    // The caption column as wide as its longest caption needs, 75 pixels at least.
    void FitCaptions();

    QWidget* m_pCaptions = nullptr;
    QLabel* m_pCaptionLevel = nullptr;
    QLabel* m_pCaptionSource = nullptr;
    QLabel* m_pCaptionTime = nullptr;
    QLabel* m_pCaptionMsg = nullptr;
    QElidedLabel* m_pLevel = nullptr;
    QElidedLabel* m_pSource = nullptr;
    QElidedLabel* m_pTime = nullptr;
    QElidedLabel* m_pMsg = nullptr;
    QMenu* m_pMenu = nullptr;
    QAction* m_pActionCopy = nullptr;
    QAction* m_pActionCopyAll = nullptr;
    QAction* m_pActionClear = nullptr;
    QHBoxLayout* m_pLayout = nullptr;
    QGridLayout* m_pCaptionGrid = nullptr;
    QGridLayout* m_pValueGrid = nullptr;
};

#endif
