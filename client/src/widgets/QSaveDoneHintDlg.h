/*
 * Declares the save toast, whose constructor builds and fills it in one step. SetMsgText can later
 * replace the text and path and restarts the close timer, and SavedPath returns the path the
 * "View" link opens. The five child pointers stay null until InitWidget sets them.
 */
#pragma once
#include <QDialog>
#include <QPixmap>
#include <QString>

class QLabel;
class QPushButton;
class QHBoxLayout;
class QTimer;

// Translucent toast after an image was saved, with a "View" link; closes itself after 2000 ms.
class QSaveDoneHintDlg : public QDialog
{
    Q_OBJECT
public:
    QSaveDoneHintDlg(QWidget* parent, QString message, QString path);
    ~QSaveDoneHintDlg() override;

    void SetMsgText(QString message, QString path);
    void SetIcon(QPixmap pixmap);
    void RefreshWidgetInfo();
    QString SavedPath() const { return m_strPath; }

public slots:
    void OnTimerOut();
    void OnLinkBtn();

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void changeEvent(QEvent* pEvent) override;

private:
    bool InitWidget();
    void Release();

    QLabel* m_pIcon = nullptr;
    QLabel* m_pMsg = nullptr;
    QPushButton* m_pLink = nullptr;
    QHBoxLayout* m_pLayout = nullptr;
    QTimer* m_pTimer = nullptr;
    QString m_strPath;
};
