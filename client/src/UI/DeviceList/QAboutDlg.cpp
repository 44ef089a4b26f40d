/*
 * Builds the about box, which shows an icon with the name and version in a grid beside it and the
 * notice text below. The constructor runs InitWidget, which allocates every widget and layout with
 * nothrow new before it configures any of them. If one allocation fails, the constructor calls
 * Release and throws std::bad_alloc. Release can run after a partial build or after a full one,
 * because it checks whether the layouts are already installed before it deletes them. A language
 * change retranslates the captions, the notice and the title.
 */
#include "QAboutDlg.h"
#include "QKitStyle.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QStringList>
#include <QVBoxLayout>

#include <new>

namespace {
// Captions use a lighter grey than values, at the same 13 px font.
const char* const kCaptionStyle = "QLabel{color:#666666;font-size:13px;font-family:\"Segoe UI\";}";
const char* const kValueStyle = "QLabel{color:#333333;font-size:13px;font-family:\"Segoe UI\";}";
}  // namespace

// InitWidget returns false only before anything is nested, so the Release that follows can delete
// every layout directly.
QAboutDlg::QAboutDlg(QWidget* parent, int nStyle) : QDialogEx(nStyle, parent) {
    if (!InitWidget()) {
        Release();
        throw std::bad_alloc();
    }
}

QAboutDlg::~QAboutDlg() { Release(); }

bool QAboutDlg::InitWidget() {
    m_pLabelIcon = new (std::nothrow) QLabel;
    m_pLabelNameCaption = new (std::nothrow) QLabel;
    m_pLabelName = new (std::nothrow) QLabel;
    m_pLabelVersionCaption = new (std::nothrow) QLabel;
    m_pLabelVersion = new (std::nothrow) QLabel;
    m_pWidgetInfo = new (std::nothrow) QWidget;
    m_pLabelNotice = new (std::nothrow) QLabel;
    m_pLayoutInfo = new (std::nothrow) QGridLayout;
    m_pLayoutIcon = new (std::nothrow) QHBoxLayout;
    m_pLayoutColumn = new (std::nothrow) QVBoxLayout;
    m_pLayoutMain = new (std::nothrow) QHBoxLayout;
    // All eleven allocations are checked together, so on any failure the method returns before any
    // widget is placed in a layout.
    if (!m_pLabelIcon || !m_pLabelNameCaption || !m_pLabelName || !m_pLabelVersionCaption || !m_pLabelVersion ||
        !m_pWidgetInfo || !m_pLabelNotice || !m_pLayoutInfo || !m_pLayoutIcon || !m_pLayoutColumn || !m_pLayoutMain)
        return false;

    m_pLabelIcon->setFixedSize(52, 52);
    m_pLabelIcon->setPixmap(QPixmap(":/Lumo/Resources/Lumo.ico"));
    m_pLabelNameCaption->setText(tr("Name:"));
    m_pLabelNameCaption->setStyleSheet(kCaptionStyle);
    m_pLabelNameCaption->setMinimumWidth(80);
    // expandedTo takes the larger of each dimension, so the caption is fixed at its hint height
    // and at least 80 px wide; this fixed size overrides the minimum width set just before it.
    m_pLabelNameCaption->setFixedSize(m_pLabelNameCaption->sizeHint().expandedTo(QSize(80, 0)));
    m_pLabelName->setText("Lumo(Linux)");
    m_pLabelName->setStyleSheet(kValueStyle);
    m_pLabelName->setMinimumWidth(80);
    // The value label gets the same at-least-80 px fixed width, which aligns both rows of the
    // grid.
    m_pLabelName->setFixedSize(m_pLabelName->sizeHint().expandedTo(QSize(80, 0)));
    m_pLabelVersionCaption->setText(tr("Version:"));
    m_pLabelVersionCaption->setStyleSheet(kCaptionStyle);
    m_pLabelVersionCaption->setFixedSize(m_pLabelVersionCaption->sizeHint());
    // The two arguments fill %1 and %2. If the build date cannot be converted, it is empty and the
    // text ends in "build".
    m_pLabelVersion->setText(QString("V%1 build%2").arg("1.0.0", GetSoftwareBuildDate()));
    m_pLabelVersion->setStyleSheet(kValueStyle);
    m_pLabelNotice->setStyleSheet(kValueStyle);
    m_pLabelNotice->setText(NoticeText());

    m_pLayoutInfo->setContentsMargins(0, 0, 0, 0);
    m_pLayoutInfo->setSpacing(0);
    m_pLayoutInfo->addWidget(m_pLabelNameCaption, 0, 1);
    m_pLayoutInfo->addWidget(m_pLabelName, 0, 2);
    m_pLayoutInfo->addWidget(m_pLabelVersionCaption, 1, 1);
    // The version spans one row and three columns, so a long build string is not cut to the name
    // column's width.
    m_pLayoutInfo->addWidget(m_pLabelVersion, 1, 2, 1, 3);
    m_pWidgetInfo->setLayout(m_pLayoutInfo);
    // The same height as the 52 px icon, so the info block lines up beside it.
    m_pWidgetInfo->setFixedHeight(52);

    m_pLayoutIcon->setContentsMargins(0, 0, 0, 0);
    m_pLayoutIcon->setSpacing(0);
    m_pLayoutIcon->addWidget(m_pLabelIcon);
    m_pLayoutIcon->addSpacing(20);
    m_pLayoutIcon->addWidget(m_pWidgetInfo);

    m_pLayoutColumn->setContentsMargins(0, 0, 0, 0);
    m_pLayoutColumn->setSpacing(0);
    m_pLayoutColumn->addSpacing(75);
    m_pLayoutColumn->addLayout(m_pLayoutIcon);
    m_pLayoutColumn->addSpacing(90);
    m_pLayoutColumn->addWidget(m_pLabelNotice);
    m_pLayoutColumn->addSpacing(15);
    m_pLayoutColumn->setAlignment(Qt::AlignVCenter);

    m_pLayoutMain->setContentsMargins(0, 0, 0, 0);
    m_pLayoutMain->setSpacing(0);
    m_pLayoutMain->addSpacing(30);
    m_pLayoutMain->addLayout(m_pLayoutColumn);
    m_pLayoutMain->addSpacing(15);
    // The layouts become the dialog's here; from this point Release must not delete them itself.
    SetLayoutEx(m_pLayoutMain);

    QString title = tr("About");
    SetTitleText(title);
    // The fixed height of 180 must hold the 75 + 52 + 90 + 15 px column and the notice.
    setFixedHeight(180);
    return true;
}

QString QAboutDlg::NoticeText() const {
    return tr("Copyright (C) the Lumo authors. Lumo is free software,\n"
              "distributed WITHOUT ANY WARRANTY under the license that came with it.");
}

void QAboutDlg::Release() {
    // Once installed, the layouts belong to the dialog; after a failed build none is nested yet.
    const bool installed = m_pLayoutMain && m_pLayoutMain->parent();
    for (QLabel** label : {&m_pLabelIcon, &m_pLabelNameCaption, &m_pLabelName, &m_pLabelVersionCaption,
                           &m_pLabelVersion, &m_pLabelNotice}) {
        // Deleting a widget takes it out of the layout that holds it, so the layouts left behind
        // hold no dangling entries.
        delete *label;
        *label = nullptr;
    }
    QKitStyle::DeleteAndClear(m_pWidgetInfo);
    // Not installed means the build failed at allocation, before any layout was nested, so each
    // one is deleted on its own.
    if (!installed) {
        delete m_pLayoutInfo;
        delete m_pLayoutIcon;
        delete m_pLayoutColumn;
        delete m_pLayoutMain;
    }
    m_pLayoutInfo = nullptr;
    m_pLayoutIcon = nullptr;
    m_pLayoutColumn = nullptr;
    m_pLayoutMain = nullptr;
}

// Converts the compiler's date into "yyyymmdd". For example, "Mar  7 yyyy" splits on single blanks
// into "Mar", "", "7", "yyyy" (four parts), and the result is "yyyy0307".
QString QAboutDlg::ConvertDateFormat(QString const& strDate) {
    const QStringList parts = strDate.split(" ", Qt::KeepEmptyParts);
    // Only the three-part form (a two-digit day) and the four-part form (a one-digit day after two
    // blanks) are accepted; anything else yields an empty string.
    if (parts.size() != 3 && parts.size() != 4) return QString();
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    QString month = parts.first();
    for (int i = 0; i < 12; ++i)
        if (month == QLatin1String(kMonths[i])) {
            // A known month becomes its two-digit number. An unknown month text is passed through
            // unchanged.
            month = QString("%1").arg(i + 1, 2, 10, QChar('0'));
            break;
        }
    // The day is always the part just before the year, whichever of the two forms was given.
    QString day = parts.at(parts.size() - 2);
    if (day.size() == 1) day.prepend('0');
    return parts.last() + month + day;
}

// __DATE__ is fixed when this file is compiled, so the date shown is this file's build date.
QString QAboutDlg::GetSoftwareBuildDate() { return ConvertDateFormat(QString("%1").arg(__DATE__)); }

void QAboutDlg::RefreshWidgetInfo() {
    // Each label is checked because this can run after Release has cleared them.
    if (m_pLabelNameCaption) m_pLabelNameCaption->setText(tr("Name:"));
    if (m_pLabelVersionCaption) m_pLabelVersionCaption->setText(tr("Version:"));
    if (m_pLabelNotice) {
        m_pLabelNotice->setStyleSheet(kValueStyle);
        m_pLabelNotice->setText(NoticeText());
    }
    QString title = tr("About");
    SetTitleText(title);
}

void QAboutDlg::changeEvent(QEvent* pEvent) {
    QDialogEx::changeEvent(pEvent);
    // The base handler runs first; only LanguageChange leads to retranslating.
    if (pEvent && pEvent->type() == QEvent::LanguageChange) RefreshWidgetInfo();
}
