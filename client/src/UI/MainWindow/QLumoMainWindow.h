// The client's frameless outer window: seven title-bar menus whose entries carry command ids,
// their enabled states and texts following the selected camera, and the exit question.
#ifndef QLUMOMAINWINDOW_H
#define QLUMOMAINWINDOW_H

#include <QVector>

#include "QMainWindowEx.h"

class QAction;
class QActionGroup;
class QImageButton;
class QLumoCentralWindow;
class QMenuEx;
class QVBoxLayout;

class QLumoMainWindow : public QMainWindowEx {
    Q_OBJECT
public:
    explicit QLumoMainWindow(QWidget* parent);
    ~QLumoMainWindow() override;

    bool InitWidget();
    QAction* GetAction(long lID) const;
    QLumoCentralWindow* CentralWindow() const { return m_pCentralWindow; }
    QMenuEx* Menu(int nIndex) const { return nIndex >= 0 && nIndex < kMenuCount ? m_pMenus[nIndex] : nullptr; }
    QImageButton* MenuButton(int nIndex) const { return nIndex >= 0 && nIndex < 7 ? m_pMenuButtons[nIndex] : nullptr; }
    // The window rectangle for a desktop of the given size (left, top, right, bottom inclusive).
    static QRect InitialGeometry(int nDesktopWidth, int nDesktopHeight);

    static constexpr int kMenuCount = 8;  // File, View, Display Mode, Camera, Setting, Tool, Lang, Help

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private slots:
    void OnMenuActionTriggered(QAction* pAction);
    void UpdateMenuBarActions(int nType, int nCameraID);
    void OnSigMenuBarViewActionEnable(bool bEnable);
    void OnSigEnabledZoom(bool bInabled, bool bOutabled);
    void OnSigUpdateRecAction(bool bRecording);
    void OnSigUpdateMenuActions(int nActionID);
    void OnSigKVEngineChanged(unsigned int nMode, long lCameraID);

private:
    bool InitCtrl();
    bool InitMenu();
    bool InitLayout();
    bool InitSignals();
    void Release();
    void SetMenuBarActionEnable(bool bEnable);
    void UpdateConnectBtn(bool bConnected);
    void UpdateContinousBtn(bool bAcquiring);
    void RefreshWidgetInfo();
    QAction* AddEntry(QMenuEx* menu, int nID, bool bCheckable = false);

    QLumoCentralWindow* m_pCentralWindow = nullptr;
    QVBoxLayout* m_pLayout = nullptr;
    QActionGroup* m_pActionGroup = nullptr;
    QMenuEx* m_pMenus[kMenuCount] = {};
    QImageButton* m_pMenuButtons[7] = {};
    QFont m_font;
    bool m_bConnected = false;
    bool m_bAcquiring = false;
    bool m_bRecording = false;
};

#endif
