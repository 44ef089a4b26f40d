#include "CFrameScratch.h"

#include <utility>

CFrameScratch::Slot CFrameScratch::Take() {
    std::lock_guard<std::mutex> lock(m_lock);
    Slot slot = std::move(m_slot);
    m_slot = Slot();
    slot.grabbing = m_nGrabbing;
    if (!slot.kept) slot.info = _LM_FRAME_OUT_INFO_EX_{};
    return slot;
}

void CFrameScratch::Give(Slot slot) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (slot.grabbing != m_nGrabbing) slot.kept = false;
    // A kept frame wins over a spare buffer; of two spare buffers the first back stays.
    if (slot.kept || !m_slot.buffer.data) m_slot = std::move(slot);
}

void CFrameScratch::Forget() {
    std::lock_guard<std::mutex> lock(m_lock);
    ++m_nGrabbing;
    m_slot.kept = false;
}

void CFrameScratch::Release() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_slot = Slot();
}
