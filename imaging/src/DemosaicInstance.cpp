/*
 * Wraps the LMBCFA_ demosaicer for one converter. Process first makes the instance large enough
 * (Fit), then sets it up for the frame's Bayer type, size and output layout (Configure), then runs
 * one demosaic call. Fit clears m_configured whenever it rebuilds, so a new handle always gets its
 * parameters again.
 */
#include "DemosaicInstance.h"

#include <algorithm>

#include "LmImaging.h"
#include "PixelFormats.h"

namespace lmimaging {

// Created for the first frame and re-created (never shrunk) when a larger one
// arrives, so a stream that changes size keeps converting.
uint32_t DemosaicInstance::Fit(int w, int h) {
  if (m_handle && w <= m_maxWidth && h <= m_maxHeight) return LM_MP_OK;
  // Grows to the larger of each dimension: 1920x1080 followed by 1280x1440 builds for 1920x1440.
  const LMBCFA_ABILITY ability{std::max(w, m_maxWidth), std::max(h, m_maxHeight), 1};
  LMBCFA_MEM_TAB table[LMBCFA_MEM_TAB_COUNT] = {};
  if (LMBCFA_GetMemSize(&ability, table) != 0) return LM_MP_E_PARAM;
  // Cleared before the blocks are reallocated, so after any failure below no handle is kept and
  // the next Fit tries again.
  m_handle = nullptr;
  m_configured = false;
  m_maxWidth = m_maxHeight = 0;
  if (!m_persistent.Allocate(table[0].size, table[0].alignment) ||
      !m_scratch.Allocate(table[1].size, table[1].alignment)) {
    m_persistent.Release();
    m_scratch.Release();
    return LM_MP_E_RESOURCE;
  }
  table[0].base = m_persistent.Data();
  table[1].base = m_scratch.Data();
  void* handle = nullptr;
  if (LMBCFA_Create(&ability, table, &handle) != 0) {
    m_persistent.Release();
    m_scratch.Release();
    return LM_MP_E_RESOURCE;
  }
  m_handle = handle;
  m_maxWidth = ability.width;
  m_maxHeight = ability.height;
  return LM_MP_OK;
}

uint32_t DemosaicInstance::Configure(uint32_t srcType, uint16_t w, uint16_t h, bool rgb) {
  // Skips re-sending parameters when nothing changed. Only a fully successful pass sets
  // m_configured.
  if (m_configured && m_type == srcType && m_width == w && m_height == h && m_rgb == rgb) return LM_MP_OK;
  m_configured = false;
  const int phase = bayerPhase(srcType);
  if (phase < 0) return LM_MP_E_PARAM;
  LMBCFA_PARAM params[3] = {{LMBCFA_PARAM_PHASE, static_cast<uint32_t>(phase)},
                            {LMBCFA_PARAM_METHOD, LMBCFA_METHOD_HAMILTON},
                            {LMBCFA_PARAM_FORMAT, demosaicFormat(srcType) - (rgb ? 3u : 0u)}};
  for (auto& p : params)
    if (LMBCFA_SetConfig(m_handle, LMBCFA_CMD_PARAM, &p, sizeof p) != 0) return LM_MP_E_PARAM;
  m_configured = true;
  m_type = srcType;
  m_width = w;
  m_height = h;
  m_rgb = rgb;
  return LM_MP_OK;
}

uint32_t DemosaicInstance::Process(uint32_t srcType, uint16_t w, uint16_t h, const uint8_t* src, uint8_t* dst,
                                   bool rgb) {
  if (uint32_t rc = Fit(w, h)) return rc;
  if (uint32_t rc = Configure(srcType, w, h, rgb)) return rc;
  LMBCFA_IMAGE in{};
  in.format = demosaicDescriptorFormat(srcType);
  in.width = w;
  in.height = h;
  in.stride[0] = w;  // in samples, whatever their depth
  in.plane[0] = const_cast<uint8_t*>(src);
  LMBCFA_IMAGE out{};
  out.width = w;
  out.height = h;
  // Output rows take 3 or 4 bytes per pixel: width 640 gives 1920 or 2560 bytes.
  out.stride[0] = (rgb ? 3 : 4) * w;
  out.plane[0] = dst;
  LMBCFA_IMAGE* inList = &in;
  LMBCFA_IMAGE* outList = &out;
  if (LMBCFA_Process(m_handle, LMBCFA_PROCESS_DEMOSAIC, &inList, LMBCFA_IMAGE_LIST_SIZE, &outList,
                     LMBCFA_IMAGE_LIST_SIZE) != 0)
    return LM_MP_E_PARAM;
  return LM_MP_OK;
}

}  // namespace lmimaging
