#pragma once
#include <QPoint>
#include <QRect>
#include <QWidget>

class QLabel;
class QGridLayout;
class QHBoxLayout;
class QImageButton;
class QMenu;
class QMenuEx;
class QMenuBarEx;

// What both title bars of the frameless main window share: the window buttons, dragging, and
// maximising by geometry (the window manager's maximised state is not used). The window is the
// bar's parent widget. Signal codes: 0 maximise, 1 restore, 2 minimise, 3 close. A bar that
// carries no menus (the tools' windows) shows the window's title beside its icon; the client's
// bar, which carries its menus, shows none.
class QTitleBarBase : public QWidget
{
    Q_OBJECT
public:
    void SetTitleText(QString& title);
    QImageButton* AddTitleBarMenu(QString text, QMenuEx* menu);
    // Gives a menu button its text and a width that holds it (65 pixels at least), so that
    // neighbouring menu titles never run together whatever the font or language.
    static void SetMenuButtonText(QImageButton* button, const QString& text);
    QMenuBarEx* MenuBar();
    bool IsMaximized();
    bool InitWidget();

signals:
    void SigTitleButtonClicked(int nType);

public slots:
    void OnClickedMinSize();
    void OnClickedMaxSize();
    void OnClickedClose();
    void OnPressedMinSize(int iButtonIndex);
    void OnPressedMaxSize(int iButtonIndex);
    void OnPressedClose(int iButtonIndex);

protected:
    // bShowMinBtn applies to the tools' form only, which has no maximise button.
    QTitleBarBase(bool bToolForm, bool bShowMinBtn);

    // The variant's own parts and rows.
    virtual bool CreateCtrl() = 0;
    virtual bool CreateLayout() = 0;
    // Where a maximised window goes.
    virtual QRect MaximiseArea() const = 0;
    bool ConnectSlot();
    // The parts both variants have: container, window buttons and background strip.
    void CreateCommonCtrls();
    // The container laid over the background strip as the bar's own layout, which it returns.
    QGridLayout* StackOverBackground();
    // The caption on show only while it has a text and the bar no menus.
    void UpdateCaption();

    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;

    QPoint m_ptPress;
    bool m_bMove = false;
    QRect m_rcRestore;
    qint64 m_nMaxCount = 1;

    QWidget* m_pContainer = nullptr;
    QImageButton* m_pBtnMax = nullptr;
    QImageButton* m_pBtnMin = nullptr;
    QImageButton* m_pBtnClose = nullptr;
    QLabel* m_pBack = nullptr;
    QLabel* m_pCaption = nullptr;
    QHBoxLayout* m_pMenuRow = nullptr;
    int m_nMenus = 0;
    QMenuBarEx* m_pMenuBar = nullptr;

    bool m_bToolForm = false;
    bool m_bShowMinBtn = true;
};
