/*
 * Builds a per-button style sheet from state strings: Rule turns one state and one image path or
 * colour into a rule selecting this button's unique name, StoreStates keeps the non-empty strings,
 * and SetBtnImage or SetCheck install the result. Clicks toggle the checked look when checkable,
 * menu items added with AddMenu report back by index and act as radio groups by channel, and
 * ControlClickEvent makes the button ignore presses for a short while.
 */
#include "QImageButton.h"
#include "QKitStyle.h"
#include "QAdAction.h"

#include <QMenu>
#include <QPalette>
#include <QTimer>

// Shared counter for object names; it only increases, so each button built in the process gets a
// distinct name.
int QImageButton::g_nBtnGuid = 1;

namespace
{
// State numbers index the rule arrays in Rule and the string arrays in StoreStates, so these
// orders must match.
enum { StateNormal = 0, StateHover, StatePressed, StateDisabled };
// How long ControlClickEvent makes the button ignore presses and releases, in milliseconds.
const int kClickBlockMs = 200;
}

QImageButton::QImageButton(bool bColorMode) : QPushButton(nullptr), m_bColorMode(bColorMode)
{
    InitializeImageButton();
    m_pBlockTimer = new QTimer(this);
    connect(m_pBlockTimer, SIGNAL(timeout()), this, SLOT(OnControlTimeout()));
}

QImageButton::QImageButton(QString normal, QString hover, QString pressed, bool bColorMode)
    : QImageButton(bColorMode)
{
    // This form sets no disabled look and no menu-indicator rule.
    setStyleSheet(StoreStates(normal, hover, pressed, QString()));
}

QImageButton::~QImageButton()
{
    // Actions and the parentless menu are freed here, and the vector is emptied so it holds no
    // stale pointers.
    for (QAdAction*& action : m_vecActions) {
        QKitStyle::DeleteAndClear(action);
    }
    m_vecActions.clear();
    QKitStyle::DeleteAndClear(m_pMenu);
}

bool QImageButton::InitializeImageButton()
{
    const int nGuid = g_nBtnGuid++;
    m_strObjectName = QStringLiteral("QImageButton") + QString::number(nGuid);
    setObjectName(m_strObjectName);
    m_bCheckable = false;
    m_bChecked = false;
    m_pMenu = nullptr;
    m_vecActions.clear();
    // When the connection fails the menu is never created, and AddMenu then returns -1.
    if (!connect(this, SIGNAL(clicked()), this, SLOT(OnButtonClicked())))
        return false;
    m_pMenu = new QMenu(nullptr);
    return m_pMenu != nullptr;
}

QString QImageButton::Rule(int nState, const QString& value) const
{
    static const char* const kImageOpen[] = {"{border-image:url(", ":hover{border-image:url(",
                                             ":pressed{border-image:url(", ":disabled{border-image:url("};
    static const char* const kColorOpen[] = {"{background-color:", ":hover{background-color:",
                                             ":pressed{background-color:", ":disabled{background-color:"};
    QString rule = QStringLiteral("#") + m_strObjectName;
    if (m_bColorMode) {
        rule += QLatin1String(kColorOpen[nState]) + value + QStringLiteral(";}");
    } else {
        // Image mode uses a border image with 5-pixel slices, so the picture stretches without
        // distorting its edges.
        rule += QLatin1String(kImageOpen[nState]) + value + QStringLiteral(") 5; border-width: 5;}");
        if (nState == StateHover)
            rule += QLatin1Char(' ');
    }
    return rule;
}

QString QImageButton::StoreStates(const QString& normal, const QString& hover, const QString& pressed,
                                  const QString& disabled)
{
    QString sheet;
    QString* const stored[] = {&m_strNormal, &m_strHover, &m_strPressed, &m_strDisabled};
    const QString* const given[] = {&normal, &hover, &pressed, &disabled};
    for (int state = StateNormal; state <= StateDisabled; ++state) {
        // An empty string skips its state: no rule is added and the stored string keeps its old
        // value; e.g. ("a", "", "b", "") yields normal and pressed rules only.
        if (!given[state]->isEmpty()) {
            *stored[state] = *given[state];
            sheet += Rule(state, *given[state]);
        }
    }
    return sheet;
}

void QImageButton::SetBtnImage(QString normal, QString hover, QString pressed, QString disabled)
{
    QString sheet = StoreStates(normal, hover, pressed, disabled);
    // The menu indicator is pushed away and given zero size so no arrow shows over the image.
    sheet += QStringLiteral("#") + m_strObjectName
        + QStringLiteral("::menu-indicator {top: 80px; left: 80px; width:0px;height:0px;}");
    setStyleSheet(sheet);
    update();
}

void QImageButton::SetCheckable(bool bCheckable, QString normal, QString hover, QString pressed)
{
    m_bCheckable = bCheckable;
    // Resets the flag without restyling; the current look stays until SetCheck runs.
    m_bChecked = false;
    if (!normal.isEmpty())
        m_strCheckedNormal = normal;
    if (!hover.isEmpty())
        m_strCheckedHover = hover;
    if (!pressed.isEmpty())
        m_strCheckedPressed = pressed;
}

void QImageButton::SetCheck(bool bChecked)
{
    // Checked mode swaps in its own three strings; an empty one drops that state's rule rather
    // than falling back to the unchecked image, and the disabled look is shared by both modes.
    const QString& normal = bChecked ? m_strCheckedNormal : m_strNormal;
    const QString& hover = bChecked ? m_strCheckedHover : m_strHover;
    const QString& pressed = bChecked ? m_strCheckedPressed : m_strPressed;
    QString sheet;
    if (!normal.isEmpty())
        sheet += Rule(StateNormal, normal);
    if (!hover.isEmpty())
        sheet += Rule(StateHover, hover);
    if (!pressed.isEmpty())
        sheet += Rule(StatePressed, pressed);
    if (!m_strDisabled.isEmpty())
        sheet += Rule(StateDisabled, m_strDisabled);
    m_bChecked = bChecked;
    // The new sheet replaces the whole earlier one, including any menu-indicator rule SetBtnImage
    // added.
    setStyleSheet(sheet);
    update();
}

bool QImageButton::IsChecked()
{
    return m_bChecked;
}

void QImageButton::SetBtnIndex(int nIndex)
{
    m_nBtnIndex = nIndex;
}

void QImageButton::SetBtnTextColor(QColor color)
{
    QPalette pal = palette();
    pal.setBrush(QPalette::All, QPalette::ButtonText, QBrush(color));
    setPalette(pal);
    // Kept so leaveEvent can restore it after a hover colour.
    m_clrText = color;
}

void QImageButton::SetOnBtnTextColor(QColor color)
{
    m_clrHoverText = color;
    // Only from now on do enter and leave events swap the text colour.
    m_bHoverColorSet = true;
}

void QImageButton::ControlClickEvent()
{
    // Calling it again restarts the timer, so presses stay blocked for 200 ms after the latest
    // call.
    m_bClickAccepted = false;
    m_pBlockTimer->start(kClickBlockMs);
}

int QImageButton::AddMenu(QString text, bool bCheckable, int nChannelID)
{
    if (!m_pMenu)
        return -1;
    QAdAction* pAction = new QAdAction(text, this, 0);
    // Empty text makes a separator, which still takes an index.
    if (text.isEmpty())
        pAction->setSeparator(true);
    if (bCheckable)
        pAction->setCheckable(true);
    pAction->SetChannelID(nChannelID);
    // The index is the action's slot in the vector, which is how OnMenuTriggered finds it again.
    pAction->SetActionIndex(static_cast<int>(m_vecActions.size()));
    m_vecActions.push_back(pAction);
    m_pMenu->addAction(pAction);
    // If this fails the action stays in the menu and the vector, but -1 is returned.
    if (!connect(pAction, SIGNAL(SigActionTriggered(int, long, bool)), this, SLOT(OnMenuTriggered(int, long, bool))))
        return -1;
    return static_cast<int>(m_vecActions.size()) - 1;
}

void QImageButton::SetMenu()
{
    setMenu(m_pMenu);
}

void QImageButton::SetMenuChecked(int nIndex, bool bChecked)
{
    if (nIndex < 0 || nIndex >= static_cast<int>(m_vecActions.size()))
        return;
    m_vecActions[nIndex]->setChecked(bChecked);
}

bool QImageButton::GetMenuCheckd(int nIndex)
{
    if (nIndex < 0 || nIndex >= static_cast<int>(m_vecActions.size()))
        return false;
    return m_vecActions[nIndex]->isChecked();
}

void QImageButton::SetMenuActionEnable(int nIndex, bool bEnable)
{
    if (nIndex < 0 || nIndex >= static_cast<int>(m_vecActions.size()))
        return;
    m_vecActions[nIndex]->setEnabled(bEnable);
}

void QImageButton::OnButtonClicked()
{
    // Toggles first, so the signal carries the new checked state.
    if (m_bCheckable)
        SetCheck(!m_bChecked);
    emit SigButtonClicked(m_nBtnIndex, m_bChecked);
}

void QImageButton::OnMenuTriggered(int nIndex, long lID, bool bChecked)
{
    if (nIndex < 0 || nIndex >= static_cast<int>(m_vecActions.size()))
        return;
    const long lChannel = m_vecActions[nIndex]->GetChannelID();
    // Channel IDs above zero group items as radio choices; 0 or less leaves an item on its own.
    if (lChannel > 0) {
        if (!bChecked) {
            // A checked item of a channel group stays checked when clicked again.
            m_vecActions[nIndex]->setChecked(true);
            return;
        }
        // Checking one item unchecks every other checked item of the same channel.
        for (int i = 0; i < static_cast<int>(m_vecActions.size()); ++i) {
            QAdAction* pOther = m_vecActions[i];
            if (i != nIndex && pOther->GetChannelID() == lChannel && pOther->isChecked())
                pOther->setChecked(false);
        }
    }
    emit SigMenuTriggered(m_nBtnIndex, nIndex, lID, bChecked);
}

void QImageButton::OnControlTimeout()
{
    m_pBlockTimer->stop();
    // Stopping makes the timer act once per ControlClickEvent; clicks are accepted again.
    m_bClickAccepted = true;
}

void QImageButton::mousePressEvent(QMouseEvent* pEvent)
{
    // While blocked the press is swallowed whole: no signal and no base handling, so no click
    // follows.
    if (!m_bClickAccepted)
        return;
    emit SigButtonPressed(m_nBtnIndex);
    QAbstractButton::mousePressEvent(pEvent);
}

void QImageButton::mouseReleaseEvent(QMouseEvent* pEvent)
{
    if (!m_bClickAccepted)
        return;
    emit SigButtonReleased(m_nBtnIndex);
    QAbstractButton::mouseReleaseEvent(pEvent);
}

void QImageButton::enterEvent(QEvent* pEvent)
{
    if (m_bHoverColorSet) {
        QPalette pal = palette();
        pal.setBrush(QPalette::All, QPalette::ButtonText, QBrush(m_clrHoverText));
        setPalette(pal);
    }
    QWidget::enterEvent(pEvent);
}

void QImageButton::leaveEvent(QEvent* pEvent)
{
    if (m_bHoverColorSet) {
        QPalette pal = palette();
        pal.setBrush(QPalette::All, QPalette::ButtonText, QBrush(m_clrText));
        setPalette(pal);
    }
    QWidget::leaveEvent(pEvent);
}
