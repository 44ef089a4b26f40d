#include "QRateMeter.h"

namespace {
constexpr double kIntervalMs = 1000.0;
}

bool QRateMeter::Look(long long llCount, double dNowMs)
{
    if (!m_bStarted || llCount < m_llStartCount || dNowMs < m_dStartMs) {
        m_bStarted = true;
        m_llStartCount = m_llLastCount = llCount;
        m_dStartMs = m_dLastEventMs = dNowMs;
        return false;
    }
    const bool bEvent = llCount != m_llLastCount;
    if (bEvent) {
        m_llLastCount = llCount;
        m_dLastEventMs = dNowMs;
    }
    // An interval ends at an event, so it spans whole event periods; without events for a
    // second it ends anyway and the rate falls.
    const double dSpan = dNowMs - m_dStartMs;
    if (dSpan < kIntervalMs || (!bEvent && dNowMs - m_dLastEventMs < kIntervalMs)) return false;
    m_fRate = float(double(llCount - m_llStartCount) * 1000.0 / dSpan);
    m_llStartCount = llCount;
    m_dStartMs = dNowMs;
    return true;
}

void QRateMeter::Reset()
{
    m_bStarted = false;
    m_llStartCount = m_llLastCount = 0;
    m_dStartMs = m_dLastEventMs = 0;
    m_fRate = 0;
}
