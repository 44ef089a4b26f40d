// The about box: the program's icon, name, version with build date, and its notice.
#ifndef QABOUTDLG_H
#define QABOUTDLG_H

#include "QDialogEx.h"

class QEvent;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

class QAboutDlg : public QDialogEx {
    Q_OBJECT
public:
    QAboutDlg(QWidget* parent, int nStyle);
    ~QAboutDlg() override;

    // "Mmm d yyyy" (the compiler's date; a one-digit day after two blanks) as "yyyymmdd".
    static QString ConvertDateFormat(QString const& strDate);
    static QString GetSoftwareBuildDate();
    void RefreshWidgetInfo();

protected:
    void changeEvent(QEvent* pEvent) override;

private:
    bool InitWidget();
    void Release();
    QString NoticeText() const;

    QLabel* m_pLabelIcon = nullptr;
    QLabel* m_pLabelNameCaption = nullptr;
    QLabel* m_pLabelName = nullptr;
    QLabel* m_pLabelVersionCaption = nullptr;
    QLabel* m_pLabelVersion = nullptr;
    QWidget* m_pWidgetInfo = nullptr;
    QLabel* m_pLabelNotice = nullptr;
    QGridLayout* m_pLayoutInfo = nullptr;
    QHBoxLayout* m_pLayoutIcon = nullptr;
    QVBoxLayout* m_pLayoutColumn = nullptr;
    QHBoxLayout* m_pLayoutMain = nullptr;
};

#endif
