/*
 * Provides the title-bar pieces as a helper that is not a widget: static factories for the window
 * and menu buttons, and per-bar state for maximise, restore and dragging. The caller passes the
 * bar, window and maximise button into each call, so the helper keeps only the restore geometry,
 * the press point, the drag flag and the maximise counter. ToggleMaximise chooses between Maximise
 * and Restore from the parity IsMaximized reports.
 */
#include "QTitleBarCore.h"
#include "QImageButton.h"

#include <QFont>
#include <QMenu>
#include <QMouseEvent>
#include <QPalette>
#include <QWidget>

namespace
{
// With bDisabledImage false the disabled image path is empty; every factory below passes true.
QImageButton* MakeWindowButton(const char* name, bool bDisabledImage)
{
    const QString base = QStringLiteral(":/Lumo/Resources/dialog/") + QLatin1String(name);
    QImageButton* pBtn = new QImageButton(false);
    pBtn->setFixedSize(34, 34);
    pBtn->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    pBtn->setFocusPolicy(Qt::NoFocus);
    pBtn->SetBtnImage(base + QStringLiteral(".png"), base + QStringLiteral("_hov.png"), base + QStringLiteral("_sel.png"),
                      bDisabledImage ? base + QStringLiteral("_dis.png") : QString());
    return pBtn;
}
}

QImageButton* QTitleBarCore::MakeMaxButton()
{
    QImageButton* pBtn = MakeWindowButton("recovery", true);
    pBtn->SetCheckable(true, QStringLiteral(":/Lumo/Resources/dialog/max.png"),
                       QStringLiteral(":/Lumo/Resources/dialog/max_hov.png"),
                       QStringLiteral(":/Lumo/Resources/dialog/max_sel.png"));
    // Starts checked, standing for a window that is not maximised; Maximise unchecks it and
    // Restore checks it.
    pBtn->SetCheck(true);
    return pBtn;
}

QImageButton* QTitleBarCore::MakeMinButton()
{
    return MakeWindowButton("min", true);
}

QImageButton* QTitleBarCore::MakeCloseButton()
{
    return MakeWindowButton("title_close", true);
}

QImageButton* QTitleBarCore::MakeMenuButton(const QString& text, QMenu* menu)
{
    QImageButton* pBtn = new QImageButton(false);
    pBtn->setFlat(true);
    pBtn->SetBtnImage(QString(), QStringLiteral(":/Lumo/Resources/navigation/navigation_hov.png"),
                      QStringLiteral(":/Lumo/Resources/navigation/navigation_sel.png"), QString());
    pBtn->setText(text);
    pBtn->setMenu(menu);
    pBtn->setFocusPolicy(Qt::NoFocus);
    // Fixed at 65 by 30 pixels whatever the length of the text.
    pBtn->setFixedSize(65, 30);
    QPalette pal = pBtn->palette();
    pal.setColor(QPalette::ButtonText, Qt::white);
    pBtn->setPalette(pal);
    // The font is set directly: Segoe UI at 16 pixels.
    QFont f = pBtn->font();
    f.setFamily(QStringLiteral("Segoe UI"));
    f.setPixelSize(16);
    pBtn->setFont(f);
    return pBtn;
}

// Same parity rule as the widget bar: the counter starts at 1, even means maximised, and an even
// count is reset to 0 when read.
bool QTitleBarCore::IsMaximized()
{
    if (m_nMaxCount % 2 == 0) {
        m_nMaxCount = 0;
        return true;
    }
    return false;
}

void QTitleBarCore::Maximise(QWidget* window, QImageButton* btnMax, const QRect& area)
{
    // With no window only the button changes. The geometry is saved before the move so that
    // Restore can return to it.
    if (window) {
        m_rcRestore = window->geometry();
        window->setGeometry(area);
    }
    if (btnMax)
        btnMax->SetCheck(false);
}

void QTitleBarCore::Restore(QWidget* window, QImageButton* btnMax)
{
    if (window) {
        // showNormal comes before the geometry so any window-manager state is left first.
        window->showNormal();
        window->setGeometry(m_rcRestore);
    }
    if (btnMax)
        btnMax->SetCheck(true);
}

void QTitleBarCore::Press(QWidget* bar, QMouseEvent* pEvent)
{
    if (pEvent->button() != Qt::LeftButton)
        return;
    m_ptPress = pEvent->pos();
    // The press point is kept in bar coordinates for Move to use.
    if (bar->rect().contains(m_ptPress))
        m_bMove = true;
}

void QTitleBarCore::Move(QWidget* bar, QMouseEvent* pEvent)
{
    QWidget* window = bar->parentWidget();
    // IsMaximized resets an even counter here as well, which does not change its parity.
    if (!window || window->isMaximized() || !m_bMove || IsMaximized())
        return;
    // The press is in bar coordinates; the window's corner lies left of and above the bar.
    window->move(pEvent->globalPos() - bar->mapTo(window, m_ptPress));
}
