// The strip above the live view: camera name, a blinking dot and the recording clock.
#ifndef QPREVTITLEBAR_H
#define QPREVTITLEBAR_H

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QTimer;
class QVBoxLayout;

class QPrevTitleBar : public QWidget {
    Q_OBJECT
public:
    explicit QPrevTitleBar(QWidget* parent);
    ~QPrevTitleBar() override;

    void SetPrevTitle(QString strTitle);
    // Expects the pair (recording, on) and is the only member that starts or stops either timer.
    void SetRecordState(bool bRecording, bool bOn);
    void SetRecordVisible(bool bVisible);
    void SetRecordImg(bool bShow);

    QString Title() const;
    QString TimeText() const;
    bool IsRecordVisible() const;
    bool IsClockRunning() const;

public slots:
    void OnTimerOut();
    void OnImgTimerOut();

protected:
    void changeEvent(QEvent* event) override;

private:
    bool InitCtrl();
    bool InitLayout();
    bool InitSignals();
    void Release();

    QLabel* m_pTitle = nullptr;
    QLabel* m_pDot = nullptr;
    QLabel* m_pTime = nullptr;
    QHBoxLayout* m_pRow = nullptr;
    QVBoxLayout* m_pColumn = nullptr;
    // Ticks every second while recording and drives OnTimerOut.
    QTimer* m_pClock = nullptr;
    // Ticks every 500 ms while recording and drives OnImgTimerOut.
    QTimer* m_pBlink = nullptr;
    // Counters for the elapsed time; they are zeroed only when recording stops.
    int m_nHours = 0;
    int m_nMinutes = 0;
    int m_nSeconds = 0;
    // The dot's current phase: true means the image is shown.
    bool m_bBlink = true;
    // True while the time label holds the capture notice rather than the clock.
    bool m_bCapturingText = false;
};

#endif
