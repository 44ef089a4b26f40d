/*
 * Implements what both title bars share: the window buttons, the caption, menu buttons in the
 * title, dragging the window, and maximise and restore by setting geometry. A subclass creates its
 * parts in CreateCtrl, calling CreateCommonCtrls, and its rows in CreateLayout, ending with
 * StackOverBackground; InitWidget runs those two and then ConnectSlot, stopping at the first that
 * returns false. The maximised state is kept as the parity of m_nMaxCount, which IsMaximized both
 * reads and resets. A press on the bar arms dragging, a press on any window button disarms it, and
 * mouse moves then shift the parent window.
 */
#include "QTitleBarBase.h"
#include "QKitStyle.h"
#include "QImageButton.h"
#include "QMenuEx.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPalette>
#include <QPointer>
#include <QTimer>

namespace
{
// Builds a 34-pixel square window button that takes no focus. Its four images are named by suffix;
// for example, "min" gives min.png, min_hov.png, min_sel.png and min_dis.png.
QImageButton* MakeWindowButton(const char* name)
{
    const QString base = QStringLiteral(":/Lumo/Resources/dialog/") + QLatin1String(name);
    QImageButton* pBtn = new QImageButton(false);
    pBtn->setFixedSize(34, 34);
    pBtn->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    pBtn->setFocusPolicy(Qt::NoFocus);
    pBtn->SetBtnImage(base + QStringLiteral(".png"), base + QStringLiteral("_hov.png"), base + QStringLiteral("_sel.png"),
                      base + QStringLiteral("_dis.png"));
    return pBtn;
}

// Qt marks a widget under the pointer when the pointer enters it and clears the mark when it
// leaves; a leave that happened while a popup held the pointer is never delivered.
void ForgetStaleHover(QWidget* w)
{
    // Nothing is done when the widget is not marked or the pointer really is inside it; only a
    // mark the pointer has already left is cleared.
    if (!w->underMouse() || w->rect().contains(w->mapFromGlobal(QCursor::pos())))
        return;
    // The mark is cleared and a Leave event is sent by hand, so the widget's own leave handling
    // runs as if Qt had delivered the event; the widget is then repainted.
    w->setAttribute(Qt::WA_UnderMouse, false);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(w, &leave);
    w->update();
}
}

// The bar starts without a parent; the window it controls is whichever widget later becomes its
// parent, because every window action goes through parentWidget().
QTitleBarBase::QTitleBarBase(bool bToolForm, bool bShowMinBtn)
    : QWidget(nullptr), m_bToolForm(bToolForm), m_bShowMinBtn(bShowMinBtn)
{
}

bool QTitleBarBase::InitWidget()
{
    QKitStyle::FillBackground(this, QColor(62, 134, 227));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setWindowFlags(Qt::FramelessWindowHint);
    // Short-circuits: CreateLayout runs only if CreateCtrl returned true, and ConnectSlot only if
    // both did.
    return CreateCtrl() && CreateLayout() && ConnectSlot();
}

void QTitleBarBase::CreateCommonCtrls()
{
    m_pContainer = new QWidget;
    m_pContainer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_pContainer->setFixedHeight(34);
    // The maximise button gets the max images as a second set through SetCheckable and starts
    // checked; OnClickedMaxSize unchecks it on maximise and checks it again on restore.
    m_pBtnMax = MakeWindowButton("recovery");
    m_pBtnMax->SetCheckable(true, QStringLiteral(":/Lumo/Resources/dialog/max.png"),
                            QStringLiteral(":/Lumo/Resources/dialog/max_hov.png"),
                            QStringLiteral(":/Lumo/Resources/dialog/max_sel.png"));
    m_pBtnMax->SetCheck(true);
    m_pBtnMin = MakeWindowButton("min");
    m_pBtnClose = MakeWindowButton("title_close");
    m_pBack = new QLabel;
    // The object name lets the style sheet's #mainback selector reach this label alone.
    m_pBack->setObjectName(QStringLiteral("mainback"));
    m_pBack->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_pBack->setFixedHeight(34);
    m_pBack->setStyleSheet(QStringLiteral("#mainback{border-image:url(:/Lumo/Resources/dialog/dialog_title_middle.png);}"));
    // Looks like a dialog's title: white, the kit's typeface at 14 pixels.
    m_pCaption = QKitStyle::PlainLabel(new QLabel);
    QPalette pal = m_pCaption->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    m_pCaption->setPalette(pal);
    QKitStyle::SetKitFont(m_pCaption, 14);
    // Hidden until UpdateCaption finds a text and no menus.
    m_pCaption->hide();
    // The tool form hides maximise whatever the flag is, and shows minimise only when asked.
    if (m_bToolForm) {
        m_pBtnMax->setVisible(false);
        m_pBtnMin->setVisible(m_bShowMinBtn);
    }
}

QGridLayout* QTitleBarBase::StackOverBackground()
{
    QGridLayout* pLayout = new QGridLayout;
    pLayout->setContentsMargins(0, 0, 0, 0);
    // The strip and the container share cell (0,0), so the container lies over the strip's whole
    // area.
    pLayout->addWidget(m_pBack, 0, 0);
    pLayout->addWidget(m_pContainer, 0, 0);
    setLayout(pLayout);
    return pLayout;
}

bool QTitleBarBase::ConnectSlot()
{
    // Stops at the first connection that fails and makes none after it. String-based connects fail
    // at run time when a signal or slot signature does not match.
    return connect(m_pBtnMin, SIGNAL(clicked()), this, SLOT(OnClickedMinSize()))
        && connect(m_pBtnMax, SIGNAL(clicked()), this, SLOT(OnClickedMaxSize()))
        && connect(m_pBtnClose, SIGNAL(clicked()), this, SLOT(OnClickedClose()))
        && connect(m_pBtnMin, SIGNAL(SigButtonPressed(int)), this, SLOT(OnPressedMinSize(int)))
        && connect(m_pBtnMax, SIGNAL(SigButtonPressed(int)), this, SLOT(OnPressedMaxSize(int)))
        && connect(m_pBtnClose, SIGNAL(SigButtonPressed(int)), this, SLOT(OnPressedClose(int)));
}

void QTitleBarBase::SetTitleText(QString& title)
{
    // Sets the widget's window title as well as the caption text, whether or not the caption is
    // shown.
    setWindowTitle(title);
    if (m_pCaption)
        m_pCaption->setText(title);
    UpdateCaption();
}

void QTitleBarBase::UpdateCaption()
{
    if (m_pCaption)
        m_pCaption->setVisible(!m_pCaption->text().isEmpty() && m_nMenus == 0);
}

QImageButton* QTitleBarBase::AddTitleBarMenu(QString text, QMenuEx* menu)
{
    // Returns nullptr without a menu, or when CreateLayout has not made a menu row.
    if (!menu || !m_pMenuRow)
        return nullptr;
    QImageButton* pBtn = new QImageButton(false);
    pBtn->setFlat(true);
    pBtn->SetBtnImage(QString(), QStringLiteral(":/Lumo/Resources/navigation/navigation_hov.png"),
                      QStringLiteral(":/Lumo/Resources/navigation/navigation_sel.png"), QString());
    pBtn->setMenu(menu);
    // The open menu takes the pointer, so the title never hears it leave and would keep its hover
    // picture after the menu (and a dialog its entry opened) closed. Once the menu is gone the
    // title asks where the pointer is.
    QPointer<QImageButton> button(pBtn);
    // The QPointer lets the deferred check see whether the button was destroyed before the timer
    // fired, and the button as context drops the connection and the timer along with it.
    connect(menu, &QMenu::aboutToHide, pBtn, [button] {
        QTimer::singleShot(0, button, [button] {
            if (button) ForgetStaleHover(button);
        });
    });
    pBtn->setFocusPolicy(Qt::NoFocus);
    QPalette pal = pBtn->palette();
    pal.setColor(QPalette::ButtonText, Qt::white);
    pBtn->setPalette(pal);
    QKitStyle::SetKitFont(pBtn, 16);
    SetMenuButtonText(pBtn, text);
    m_pMenuRow->addWidget(pBtn);
    // The count rises before UpdateCaption, so adding the first menu hides the caption.
    ++m_nMenus;
    UpdateCaption();
    return pBtn;
}

void QTitleBarBase::SetMenuButtonText(QImageButton* button, const QString& text)
{
    button->setText(text);
    const int padding = 16;
    // Example: text 80 pixels wide gives 96 by 30; text 30 pixels wide gives the 65-pixel minimum.
    button->setFixedSize(qMax(65, button->fontMetrics().horizontalAdvance(text) + padding), 30);
}

QMenuBarEx* QTitleBarBase::MenuBar()
{
    return m_pMenuBar;
}

// m_nMaxCount starts at 1 (odd, not maximised) and each toggle adds 1, so even means maximised. On
// even it is reset to 0, which keeps the parity and stops it growing; the call is therefore not
// read-only.
bool QTitleBarBase::IsMaximized()
{
    if (m_nMaxCount % 2 == 0) {
        m_nMaxCount = 0;
        return true;
    }
    return false;
}

void QTitleBarBase::OnClickedMinSize()
{
    // Code 2 is minimise.
    emit SigTitleButtonClicked(2);
    if (parentWidget())
        parentWidget()->showMinimized();
}

void QTitleBarBase::OnClickedMaxSize()
{
    QWidget* window = parentWidget();
    // The signal goes first, so the window switches its size grip before it changes.
    if (IsMaximized()) {
        emit SigTitleButtonClicked(1);
        if (window) {
            window->showNormal();
            // Returns to the geometry saved when the window was maximised; showNormal comes first
            // to leave any window-manager state.
            window->setGeometry(m_rcRestore);
        }
        m_pBtnMax->SetCheck(true);
    } else {
        emit SigTitleButtonClicked(0);
        if (window) {
            // Saved before moving, so the next restore can return here.
            m_rcRestore = window->geometry();
            window->setGeometry(MaximiseArea());
        }
        m_pBtnMax->SetCheck(false);
    }
    // Trace: from 1, IsMaximized gives false, so the window maximises and the count becomes 2.
    // Next time it gives true and resets to 0, the window restores, and the count becomes 1.
    ++m_nMaxCount;
}

void QTitleBarBase::OnClickedClose()
{
    emit SigTitleButtonClicked(3);
    if (parentWidget())
        parentWidget()->close();
}

// A press on any window button stops dragging, so pointer moves while a button is held do not move
// the window.
void QTitleBarBase::OnPressedMinSize(int)
{
    m_bMove = false;
}

void QTitleBarBase::OnPressedMaxSize(int)
{
    m_bMove = false;
}

void QTitleBarBase::OnPressedClose(int)
{
    m_bMove = false;
}

void QTitleBarBase::mousePressEvent(QMouseEvent* pEvent)
{
    if (pEvent->button() != Qt::LeftButton)
        return;
    m_ptPress = pEvent->pos();
    if (rect().contains(m_ptPress))
        m_bMove = true;
}

void QTitleBarBase::mouseMoveEvent(QMouseEvent* pEvent)
{
    QWidget* window = parentWidget();
    // No drag while the window manager has maximised the window or this bar has maximised it by
    // geometry.
    if (!window || window->isMaximized() || !m_bMove || IsMaximized())
        return;
    // The press is in bar coordinates; the window's corner lies left of and above the bar.
    window->move(pEvent->globalPos() - mapTo(window, m_ptPress));
}
