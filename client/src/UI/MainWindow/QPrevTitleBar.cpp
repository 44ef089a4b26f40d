/*
 * Runs the title strip above the live view: a plain-text title label, and a red dot with a time
 * label that appear only while recording or capturing. Two timers drive them. The one-second clock
 * advances the hour, minute and second counters and shows them as HH:MM:SS, and the 500 ms blink
 * timer switches the dot's pixmap on and off. SetRecordState is the single place that starts and
 * stops the timers and sets what the time label shows. A flag records when the label holds the
 * capture notice, so a language change can translate that notice again.
 */
#include "QPrevTitleBar.h"
#include "QKitStyle.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include <new>

namespace {
// The resource path of the dot image, used at construction, on each blink and when recording
// stops.
const char* const kDot = ":/Lumo/Resources/Hint/red.png";
}

QPrevTitleBar::QPrevTitleBar(QWidget* parent) : QWidget(parent) {
    QKitStyle::FillBackground(this, QColor(236, 244, 244));
    // Any failed init step ends construction with std::bad_alloc, after the timers are stopped.
    if (!InitCtrl() || !InitLayout() || !InitSignals()) {
        Release();
        throw std::bad_alloc();
    }
}

QPrevTitleBar::~QPrevTitleBar() { Release(); }

bool QPrevTitleBar::InitCtrl() {
    m_pTitle = new QLabel(this);
    m_pTitle->setFixedHeight(30);
    m_pTitle->setTextFormat(Qt::PlainText);
    m_pTitle->setStyleSheet("QLabel{color:#666666;font-size:14px;font-family:Segoe UI;}");
    m_pDot = new QLabel(this);
    m_pDot->setPixmap(QPixmap(kDot));
    m_pDot->setFixedWidth(15);
    m_pTime = new QLabel("00:00:00", this);
    m_pTime->setStyleSheet("QLabel{color:#333333;font-size:16px;font-family:Segoe UI;}");
    // The dot and the time label stay hidden until SetRecordState shows them.
    m_pDot->hide();
    m_pTime->hide();
    // Both timers are children of the bar, so Qt deletes them with it; SetRecordState sets their
    // intervals when it starts them.
    m_pClock = new QTimer(this);
    m_pBlink = new QTimer(this);
    return true;
}

bool QPrevTitleBar::InitLayout() {
    m_pRow = new QHBoxLayout();
    m_pRow->addWidget(m_pTitle);
    m_pRow->addStretch();
    m_pRow->addWidget(m_pDot);
    m_pRow->addSpacing(12);
    m_pRow->addWidget(m_pTime);
    m_pRow->addSpacing(20);
    m_pColumn = new QVBoxLayout(this);
    m_pColumn->setSpacing(2);
    m_pColumn->setContentsMargins(2, 2, 2, 2);
    m_pColumn->addLayout(m_pRow);
    return true;
}

bool QPrevTitleBar::InitSignals() {
    // Both connections must succeed; without them the clock and the dot would never update.
    return connect(m_pClock, SIGNAL(timeout()), this, SLOT(OnTimerOut())) &&
           connect(m_pBlink, SIGNAL(timeout()), this, SLOT(OnImgTimerOut()));
}

// Only stops the timers; the labels, layouts and timers themselves are deleted by Qt as children
// of the bar.
void QPrevTitleBar::Release() {
    if (m_pClock) m_pClock->stop();
    if (m_pBlink) m_pBlink->stop();
}

void QPrevTitleBar::SetPrevTitle(QString strTitle) {
    if (m_pTitle) m_pTitle->setText(strTitle);
}

QString QPrevTitleBar::Title() const { return m_pTitle ? m_pTitle->text() : QString(); }
QString QPrevTitleBar::TimeText() const { return m_pTime ? m_pTime->text() : QString(); }
bool QPrevTitleBar::IsRecordVisible() const { return m_pTime && !m_pTime->isHidden(); }
bool QPrevTitleBar::IsClockRunning() const { return m_pClock && m_pClock->isActive(); }

void QPrevTitleBar::SetRecordVisible(bool bVisible) {
    if (m_pDot) m_pDot->setVisible(bVisible);
    if (m_pTime) m_pTime->setVisible(bVisible);
}

void QPrevTitleBar::SetRecordImg(bool bShow) {
    if (m_pDot) m_pDot->setPixmap(bShow ? QPixmap(kDot) : QPixmap());
}

// The four cases: recording on resets the label to 00:00:00 and starts both timers; recording off
// hides the clock, stops the timers, zeroes the counters and restores the dot; capture on shows
// the capture notice; capture off only hides the dot and label.
void QPrevTitleBar::SetRecordState(bool bRecording, bool bOn) {
    if (!m_pClock || !m_pBlink) return;
    if (bRecording && bOn) {
        // Clears the capture flag so a later language change does not overwrite the running clock
        // with the notice.
        m_bCapturingText = false;
        m_pTime->setText("00:00:00");
        SetRecordVisible(true);
        m_pClock->start(1000);
        m_pBlink->start(500);
    } else if (bRecording) {
        SetRecordVisible(false);
        m_pClock->stop();
        m_pBlink->stop();
        m_nHours = m_nMinutes = m_nSeconds = 0;
        // A blink may have left the dot cleared, so the pixmap is put back for the next time it is
        // shown.
        m_pDot->setPixmap(QPixmap(kDot));
    } else if (bOn) {
        m_bCapturingText = true;
        m_pTime->setText(tr("Capturing..."));
        SetRecordVisible(true);
    } else {
        SetRecordVisible(false);
    }
}

void QPrevTitleBar::OnTimerOut() {
    // The carry moves upward through the counters: 00:59:59 becomes 01:00:00, and 23:59:59 wraps
    // to 00:00:00.
    if (++m_nSeconds >= 60) {
        m_nSeconds = 0;
        if (++m_nMinutes >= 60) {
            m_nMinutes = 0;
            if (++m_nHours >= 24) m_nHours = 0;
        }
    }
    if (m_pTime) m_pTime->setText(QString::asprintf("%02d:%02d:%02d", m_nHours, m_nMinutes, m_nSeconds));
}

void QPrevTitleBar::OnImgTimerOut() {
    // The dot's image changes on each 500 ms tick, so it shows for half a second and is blank for
    // half a second.
    m_bBlink = !m_bBlink;
    SetRecordImg(m_bBlink);
}

void QPrevTitleBar::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The clock's digits need no words; the capture notice does.
    if (event->type() == QEvent::LanguageChange && m_bCapturingText && m_pTime) m_pTime->setText(tr("Capturing..."));
}
