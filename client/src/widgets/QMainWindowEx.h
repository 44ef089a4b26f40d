#pragma once
#include <QDialog>

class QWidget;
class QHBoxLayout;
class QVBoxLayout;
class QTitleBar;
class QTitleBarUbuntu;
class QImageButton;
class QMenuEx;
class QMenuBarEx;
class QKeyEvent;
class QResizeEvent;

// Frameless outer window with its own title bar (QTitleBarUbuntu on Ubuntu, QTitleBar elsewhere).
class QMainWindowEx : public QDialog
{
    Q_OBJECT
public:
    explicit QMainWindowEx(QWidget* parent);
    // The IP configurator's form: a white window whose title bar shows close and, when
    // bShowMinBtn, minimise.
    QMainWindowEx(QWidget* parent, bool bShowMinBtn);

    void SetTitleText(QString& title);
    void SetLayoutEx(QLayout* layout);
    QImageButton* AddTitleBarMenu(QString text, QMenuEx* menu);
    QMenuBarEx* MenuBar();
    bool IsUbuntuSystem();

    void InitWidget();
    bool CreateCtrl();
    bool CreateLayout();

public slots:
    void resizeEvent(QResizeEvent* pEvent) override;
    void OnTitleButtonClicked(int nType);
    void keyPressEvent(QKeyEvent* pEvent) override;

private:
    QTitleBar* m_pTitleBar = nullptr;
    QTitleBarUbuntu* m_pTitleBarUbuntu = nullptr;
    QWidget* m_pTitleLeft = nullptr;
    QWidget* m_pTitleRight = nullptr;
    QWidget* m_pContentLeft = nullptr;
    QWidget* m_pContentMid = nullptr;
    QWidget* m_pContentRight = nullptr;
    QWidget* m_pBottomLine = nullptr;
    QHBoxLayout* m_pTitleRow = nullptr;
    QHBoxLayout* m_pContentRow = nullptr;
    QVBoxLayout* m_pMainLayout = nullptr;
    bool m_bUbuntu = false;

    bool m_bToolForm = false;
    bool m_bShowMinBtn = true;
};
