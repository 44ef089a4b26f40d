// Once a second the display interval follows the camera's frame rate and the display rate that
// was actually reached: a bias moves the interval by 1 ms per step.
#ifndef QDISPLAYINTERVALCONTROL_H
#define QDISPLAYINTERVALCONTROL_H

class QDisplayIntervalControl
{
public:
    void Reset() { m_nBias = 0; }
    // The next display interval in ms (1 to 1000; at most 30 in trigger mode 1).
    int Next(int configuredRate, float frameRate, float displayRate, int triggerMode);
    int Bias() const { return m_nBias; }

private:
    int m_nBias = 0;
};

#endif
