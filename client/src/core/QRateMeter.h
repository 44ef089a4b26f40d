// A rate of events: the events counted over the time measured for the same interval, taken at
// the first event at least a second after the interval began.
#ifndef QRATEMETER_H
#define QRATEMETER_H

class QRateMeter
{
public:
    // What a rate is taken as before its first interval closed: not known, not 0.
    static constexpr float kNotMeasured = -1.0f;

    // Looks at the running count at a time in milliseconds (any steady clock); true when the
    // interval closed and the rate was recomputed. A count that went back (cleared) starts anew.
    bool Look(long long llCount, double dNowMs);
    float Rate() const { return m_fRate; }
    void Reset();

private:
    bool m_bStarted = false;
    long long m_llStartCount = 0;
    long long m_llLastCount = 0;
    double m_dStartMs = 0;
    double m_dLastEventMs = 0;
    float m_fRate = 0;
};

#endif
