#pragma once
#include <QColor>
#include <QPushButton>
#include <QString>
#include <vector>

class QMenu;
class QTimer;
class QAdAction;

// Picture button: each state (normal, hover, pressed, disabled; and a checked set) is drawn by a
// style-sheet image, or in colour mode by a flat colour. Each button has a unique object name
// ("QImageButton" and a number) that all its rules select.
class QImageButton : public QPushButton
{
    Q_OBJECT
public:
    explicit QImageButton(bool bColorMode = false);
    QImageButton(QString normal, QString hover, QString pressed, bool bColorMode);
    ~QImageButton() override;

    bool InitializeImageButton();
    void SetBtnImage(QString normal, QString hover, QString pressed, QString disabled);
    void SetCheckable(bool bCheckable, QString normal, QString hover, QString pressed);
    void SetCheck(bool bChecked);
    bool IsChecked();
    void SetBtnIndex(int nIndex);
    int GetBtnIndex() const { return m_nBtnIndex; }
    void SetBtnTextColor(QColor color);
    void SetOnBtnTextColor(QColor color);
    void ControlClickEvent();
    int AddMenu(QString text, bool bCheckable, int nChannelID);
    void SetMenu();
    void SetMenuChecked(int nIndex, bool bChecked);
    bool GetMenuCheckd(int nIndex);
    void SetMenuActionEnable(int nIndex, bool bEnable);
    QMenu* Menu() const { return m_pMenu; }
    bool ClicksAccepted() const { return m_bClickAccepted; }

    static int g_nBtnGuid;

signals:
    void SigButtonClicked(int iBtnIndex, bool bChecked);
    void SigButtonPressed(int iBtnIndex);
    void SigButtonReleased(int iBtnIndex);
    void SigMenuTriggered(int nBtnIndex, int nMenuIndex, long lID, bool bChecked);

public slots:
    void OnButtonClicked();
    void OnMenuTriggered(int nIndex, long lID, bool bChecked);
    void OnControlTimeout();

private slots:
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void enterEvent(QEvent* pEvent) override;
    void leaveEvent(QEvent* pEvent) override;

private:
    QString Rule(int nState, const QString& value) const;
    // Stores each non-empty state string and returns the rules for them.
    QString StoreStates(const QString& normal, const QString& hover, const QString& pressed, const QString& disabled);

    QString m_strNormal;
    QString m_strHover;
    QString m_strDisabled;
    QString m_strPressed;
    QString m_strCheckedNormal;
    QString m_strCheckedHover;
    QString m_strCheckedPressed;
    bool m_bCheckable = false;
    bool m_bChecked = false;
    QColor m_clrHoverText = QColor(0, 0, 0, 255);
    QColor m_clrText = QColor(0, 0, 0, 255);
    bool m_bHoverColorSet = false;
    int m_nBtnIndex = -1;
    QMenu* m_pMenu = nullptr;
    std::vector<QAdAction*> m_vecActions;
    QString m_strObjectName;
    bool m_bColorMode = false;
    bool m_bClickAccepted = true;
    QTimer* m_pBlockTimer = nullptr;
};
