// Options page "General": user level and camera-list auto-refresh.
#ifndef QGENERALCFGWIDGET_H
#define QGENERALCFGWIDGET_H

#include <QWidget>

class QCheckBoxEx;
class QGroupBoxEx;
class QRadioButtonEx;
class QVBoxLayout;

// Options page whose controls and layout are Qt children of the page, so they are deleted with it.
class QGeneralCfgWidget : public QWidget {
    Q_OBJECT
public:
    explicit QGeneralCfgWidget(QWidget* parent);
    ~QGeneralCfgWidget() override;

    void Initialize();
    void SaveCfgInfo();
    void RefreshWidgetInfo();

    // Expose the controls directly to code outside the page.
    QRadioButtonEx* Beginner() const { return m_pBeginner; }
    QRadioButtonEx* Expert() const { return m_pExpert; }
    QRadioButtonEx* Guru() const { return m_pGuru; }
    QCheckBoxEx* AutoRefresh() const { return m_pAutoRefresh; }

protected:
    void changeEvent(QEvent* event) override;

private:
    bool InitWidget();
    bool InitCtrl();
    bool InitLayout();
    // The page connects no signals, so this step always succeeds.
    bool InitSignals() { return true; }
    // Empty: the Qt parent owns and deletes every control.
    void Release();

    QGroupBoxEx* m_pLevelBox = nullptr;
    QRadioButtonEx* m_pBeginner = nullptr;
    QRadioButtonEx* m_pExpert = nullptr;
    QRadioButtonEx* m_pGuru = nullptr;
    QGroupBoxEx* m_pAppBox = nullptr;
    QCheckBoxEx* m_pAutoRefresh = nullptr;
    // The page's top-level layout, kept once InitLayout has created it.
    QVBoxLayout* m_pLayout = nullptr;
};

#endif
