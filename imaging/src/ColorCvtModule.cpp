#include "ColorCvtModule.h"

#include <algorithm>
#include <cstring>
#include <utility>

extern "C" {
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "BayerToPacked8.h"
#include "BmpFormat.h"
#include "JpegEncoder.h"
#include "PixelFormats.h"
#include "PixelRoutines.h"

namespace lmimaging {
namespace {

constexpr int kScalerFlags = SWS_BICUBIC;
// Rows the scaler's vertical filter may still owe when a slice ends (far more than it needs).
constexpr int kOwedRows = 16;
constexpr int64_t kScalerOptionFlags = 4100;  // bicubic with info printing, as the context options carry it

enum class Unpacker { kNone, kFrom8, kFrom10, kFrom12Packed, kFrom10Packed };

Unpacker unpackerFor(uint32_t type) {
  switch (bayerBits(type)) {
    case 8: return Unpacker::kFrom8;
    case 10: return isBayerPacked(type) ? Unpacker::kFrom10Packed : Unpacker::kFrom10;
    case 12: return isBayerPacked(type) ? Unpacker::kFrom12Packed : Unpacker::kNone;
    default: return Unpacker::kNone;
  }
}

// Unpacks a Bayer frame into 12-bit words. The source length rules are those of
// each camera layout; packed frames hold pixels in pairs, so an odd count of pixels
// is refused there, as are short destinations.
uint32_t unpackToBayer12(Unpacker u, const uint8_t* src, uint32_t srcLen, uint16_t w, uint16_t h, uint8_t* dst,
                         uint64_t dstSize) {
  const uint64_t n = static_cast<uint64_t>(w) * h;
  if ((u == Unpacker::kFrom12Packed || u == Unpacker::kFrom10Packed) && (n & 1)) return LM_MP_E_PARAM;
  bool lengthOk = false;
  switch (u) {
    case Unpacker::kFrom8: lengthOk = srcLen == n; break;
    case Unpacker::kFrom10: lengthOk = srcLen == 2 * n; break;
    case Unpacker::kFrom12Packed: lengthOk = srcLen >= n * 3 / 2; break;
    case Unpacker::kFrom10Packed: lengthOk = srcLen == n * 3 / 2; break;
    case Unpacker::kNone: break;
  }
  if (!lengthOk || dstSize < 2 * n) return LM_MP_E_PARAM;
  switch (u) {
    case Unpacker::kFrom8: bayer8ToBayer12(src, n, dst); break;
    case Unpacker::kFrom10: bayer10ToBayer12(src, n, dst); break;
    case Unpacker::kFrom12Packed: bayer12PackedToBayer12(src, n, dst); break;
    case Unpacker::kFrom10Packed: bayer10PackedToBayer12(src, n, dst); break;
    case Unpacker::kNone: break;
  }
  return LM_MP_OK;
}

// A destination that cannot take `bytes`: report what is needed.
uint32_t tooSmall(uint32_t* lengthField, uint64_t bytes) {
  if (bytes > UINT32_MAX) return LM_MP_E_PARAM;  // cannot be described to the caller
  *lengthField = static_cast<uint32_t>(bytes);
  return LM_MP_E_BUFSIZE;
}

// Formats whose chroma or Bayer cells span two columns (and rows): odd sizes
// would make the scaler read or write past the frame.
bool scalerSizeOk(uint32_t type, uint16_t w, uint16_t h) {
  if (type == LM_PIXEL_YUV420P || bayerBits(type) != 0) return !(w & 1) && !(h & 1);
  if (type == LM_PIXEL_YUV422_UYVY || type == LM_PIXEL_YUV422_YUYV) return !(w & 1);
  return true;
}

// Y at the start, then Cr, then Cb for "yuv420p"; one plane for every other format.
ColorCvtModule::ScalerPlanes scalerPlaneRows(uint32_t type, uint8_t* data, uint16_t w, uint16_t h) {
  const size_t n = static_cast<size_t>(w) * h;
  ColorCvtModule::ScalerPlanes p{};
  p.base[0] = data;
  p.count = 1;
  if (type == LM_PIXEL_YUV420P) {
    p.count = 3;
    p.stride[0] = w;
    p.base[1] = data + n * 5 / 4;  // Cb
    p.base[2] = data + n;          // Cr
    p.stride[1] = p.stride[2] = w / 2;
    p.rowShift[1] = p.rowShift[2] = 1;
    return p;
  }
  p.stride[0] = w * static_cast<int>(scalerBits(type) / 8);
  return p;
}

bool isMonoWide(uint32_t t) { return t >= LM_PIXEL_MONO10 && t <= LM_PIXEL_MONO12_PACKED; }
bool isBayerWide(uint32_t t) { return bayerBits(t) == 10 || bayerBits(t) == 12; }

}  // namespace

ColorCvtModule::~ColorCvtModule() { sws_freeContext(m_scaler); }

uint32_t ColorCvtModule::ConvertPixelType(_LM_PIXEL_CONVERT_PARAM_* p) {
  if (!p || !p->pSrcData || !p->pDstBuffer) return LM_MP_E_PARAM;
  const uint16_t w = p->nWidth, h = p->nHeight;
  if (w == 0 || h == 0) return LM_MP_E_PARAM;
  const uint64_t n = static_cast<uint64_t>(w) * h;
  const uint32_t s = p->enSrcPixelType, d = p->enDstPixelType;

  if (isBayer12Unpacked(d) && bayerPhase(s) == bayerPhase(d)) {
    const Unpacker u = unpackerFor(s);
    if (u != Unpacker::kNone) {
      const uint32_t rc = unpackToBayer12(u, p->pSrcData, p->nSrcDataLen, w, h, p->pDstBuffer, p->nDstBufferSize);
      if (rc == LM_MP_OK) p->nDstLen = static_cast<uint32_t>(2 * n);
      return rc;
    }
  }

  _LM_PIXEL_CONVERT_PARAM_ rec = *p;
  if (isMonoWide(s)) {
    if (p->nSrcDataLen < frameBytes(s, n)) return LM_MP_E_PARAM;
    const bool direct = d == LM_PIXEL_MONO8;
    if (direct && n > p->nDstBufferSize) return tooSmall(&p->nDstLen, n);
    if (!direct && !m_bufA.Ensure(n)) return LM_MP_E_RESOURCE;
    uint8_t* out = direct ? p->pDstBuffer : m_bufA.Data();
    if (s == LM_PIXEL_MONO10 || s == LM_PIXEL_MONO12)
      monoWordsToMono8(p->pSrcData, n, s == LM_PIXEL_MONO10 ? 2 : 4, out);
    else
      monoPackedToMono8(p->pSrcData, n, out);
    if (direct) {
      p->nDstLen = static_cast<uint32_t>(n);
      return LM_MP_OK;
    }
    rec.pSrcData = m_bufA.Data();
    rec.enSrcPixelType = LM_PIXEL_MONO8;
    rec.nSrcDataLen = static_cast<uint32_t>(n);
    return Scale(rec, &p->nDstLen, false);
  }

  if (isBayerWide(s)) {
    if (isBayerPacked(s)) {
      if (!m_bufA.Ensure(2 * n)) return LM_MP_E_RESOURCE;
      const uint32_t rc = unpackToBayer12(unpackerFor(s), p->pSrcData, p->nSrcDataLen, w, h, m_bufA.Data(), 2 * n);
      if (rc != LM_MP_OK) return rc;
      rec.pSrcData = m_bufA.Data();
      rec.enSrcPixelType = static_cast<_LM_PIXEL_TYPE_>(bayer12Unpacked(bayerPhase(s)));
    } else {
      if (p->nSrcDataLen < 2 * n) return LM_MP_E_PARAM;
      if (reinterpret_cast<uintptr_t>(p->pSrcData) & 1) {  // the kernels read whole 16-bit words
        if (!m_bufA.Ensure(2 * n)) return LM_MP_E_RESOURCE;
        std::memcpy(m_bufA.Data(), p->pSrcData, 2 * n);
        rec.pSrcData = m_bufA.Data();
      }
    }
    if (d == LM_PIXEL_RGBA32) {
      if (4 * n > p->nDstBufferSize) return tooSmall(&p->nDstLen, 4 * n);
      const uint32_t rc = Demosaic(rec, p->pDstBuffer, false);
      if (rc == LM_MP_OK) p->nDstLen = static_cast<uint32_t>(4 * n);
      return rc;
    }
    // The scaler's RGBA to RGB 24 / BGR 24 only drops the alpha byte (and
    // exchanges red and blue): demosaicing straight to RGB gives the same bytes
    // in one pass.
    if (d == LM_PIXEL_RGB24 || d == LM_PIXEL_BGR24) {
      if (3 * n > p->nDstBufferSize) return tooSmall(&p->nDstLen, 3 * n);
      if (uint32_t rc = Demosaic(rec, p->pDstBuffer, true)) return rc;
      if (d == LM_PIXEL_BGR24) swapRedBlue24(p->pDstBuffer, n);
      p->nDstLen = static_cast<uint32_t>(3 * n);
      return LM_MP_OK;
    }
    if (!m_bufB.Ensure(4 * n)) return LM_MP_E_RESOURCE;
    if (uint32_t rc = Demosaic(rec, m_bufB.Data(), false)) return rc;
    rec.pSrcData = m_bufB.Data();
    rec.enSrcPixelType = LM_PIXEL_RGBA32;
    return Scale(rec, &p->nDstLen, false);
  }

  if (s == LM_PIXEL_RGBA32 || s == LM_PIXEL_BGRA32) {
    if (p->nSrcDataLen < 4 * n) return LM_MP_E_PARAM;
    const bool direct = d == LM_PIXEL_RGB24;
    if (direct && 3 * n > p->nDstBufferSize) return tooSmall(&p->nDstLen, 3 * n);
    if (!direct && !m_bufA.Ensure(3 * n)) return LM_MP_E_RESOURCE;
    uint8_t* out = direct ? p->pDstBuffer : m_bufA.Data();
    (s == LM_PIXEL_RGBA32 ? rgbaToRgb24 : bgraToRgb24)(p->pSrcData, n, out);
    if (direct) {
      p->nDstLen = static_cast<uint32_t>(3 * n);
      return LM_MP_OK;
    }
    rec.pSrcData = m_bufA.Data();
    rec.enSrcPixelType = LM_PIXEL_RGB24;
    return Scale(rec, &p->nDstLen, false);
  }

  if (bayerBits(s) == 8 && (d == LM_PIXEL_RGB24 || d == LM_PIXEL_BGR24 || d == LM_PIXEL_RGBA32))
    return Bayer8ToPacked(*p);
  return Scale(rec, &p->nDstLen, true);
}

// The scaler's Bayer input without the scaler: the same checks in the same order, then our
// own kernel, which gives the scaler's bytes. A frame of odd width or height (which the scaler
// refuses) is framed to even size by a copy of the column or row two before its last, which has
// the same colours, converted so, and cut back.
uint32_t ColorCvtModule::Bayer8ToPacked(_LM_PIXEL_CONVERT_PARAM_& p) {
  const uint16_t w = p.nWidth, h = p.nHeight;
  const uint64_t n = static_cast<uint64_t>(w) * h;
  const uint32_t d = p.enDstPixelType;
  const uint64_t needed = n * scalerBits(d) / 8;
  if (needed > p.nDstBufferSize) return tooSmall(&p.nDstLen, needed);
  if (w < 2 || h < 2 || p.nSrcDataLen < n) return LM_MP_E_PARAM;
  const PackedOrder order = d == LM_PIXEL_RGB24   ? PackedOrder::kRgb24
                            : d == LM_PIXEL_BGR24 ? PackedOrder::kBgr24
                                                  : PackedOrder::kRgba32;
  const int phase = bayerPhase(p.enSrcPixelType);
  p.nDstLen = static_cast<uint32_t>(needed);
  if (!(w & 1) && !(h & 1)) {
    bayer8ToPacked(p.pSrcData, w, h, phase, p.pDstBuffer, order);
    return LM_MP_OK;
  }
  const int evenW = w + (w & 1), evenH = h + (h & 1);
  const size_t pixelBytes = scalerBits(d) / 8;
  if (!m_bufA.Ensure(static_cast<uint64_t>(evenW) * evenH) ||
      !m_bufB.Ensure(static_cast<uint64_t>(evenW) * evenH * pixelBytes)) {
    p.nDstLen = 0;
    return LM_MP_E_RESOURCE;
  }
  uint8_t* framed = m_bufA.Data();
  for (int y = 0; y < h; ++y) {
    uint8_t* row = framed + static_cast<size_t>(y) * evenW;
    std::memcpy(row, p.pSrcData + static_cast<size_t>(y) * w, w);
    if (w & 1) row[w] = row[w - 2];
  }
  if (h & 1) std::memcpy(framed + static_cast<size_t>(h) * evenW, framed + static_cast<size_t>(h - 2) * evenW, evenW);
  bayer8ToPacked(framed, evenW, evenH, phase, m_bufB.Data(), order);
  for (int y = 0; y < h; ++y)
    std::memcpy(p.pDstBuffer + static_cast<size_t>(y) * w * pixelBytes,
                m_bufB.Data() + static_cast<size_t>(y) * evenW * pixelBytes, w * pixelBytes);
  return LM_MP_OK;
}

uint32_t ColorCvtModule::Demosaic(const _LM_PIXEL_CONVERT_PARAM_& rec, uint8_t* dst, bool rgb) {
  return m_demosaic.Process(rec.enSrcPixelType, rec.nWidth, rec.nHeight, rec.pSrcData, dst, rgb);
}

uint32_t ColorCvtModule::Scale(const _LM_PIXEL_CONVERT_PARAM_& rec, uint32_t* dstLen, bool callerSource) {
  const uint16_t w = rec.nWidth, h = rec.nHeight;
  const uint64_t n = static_cast<uint64_t>(w) * h;
  const uint32_t s = rec.enSrcPixelType, d = rec.enDstPixelType;
  const uint32_t srcBits = scalerBits(s), dstBits = scalerBits(d);
  if (srcBits == 0 || dstBits == 0) return LM_MP_E_PARAM;
  const uint64_t needed = n * dstBits / 8;
  if (needed > rec.nDstBufferSize) return tooSmall(dstLen, needed);
  const AVPixelFormat srcFormat = scalerFormat(s), dstFormat = scalerFormat(d);
  if (srcFormat == AV_PIX_FMT_NONE || dstFormat == AV_PIX_FMT_NONE) return LM_MP_E_SUPPORT;
  if (!scalerSizeOk(s, w, h) || !scalerSizeOk(d, w, h)) return LM_MP_E_PARAM;
  const uint64_t srcBytes = n * srcBits / 8;
  if (callerSource && rec.nSrcDataLen < srcBytes) return LM_MP_E_PARAM;

  if (!m_scaler || m_scalerWidth != w || m_scalerHeight != h || m_scalerSrcType != s || m_scalerDstType != d) {
    sws_freeContext(m_scaler);
    m_scaler = sws_getContext(w, h, srcFormat, w, h, dstFormat, kScalerFlags, nullptr, nullptr, nullptr);
    if (!m_scaler) return LM_MP_E_RESOURCE;
    m_scalerWidth = w;
    m_scalerHeight = h;
    m_scalerSrcType = s;
    m_scalerDstType = d;
    const std::pair<const char*, int64_t> options[] = {
        {"sws_flags", kScalerOptionFlags}, {"srcw", w}, {"srch", h}, {"src_format", srcFormat}, {"src_range", 1},
        {"dstw", w}, {"dsth", h}, {"dst_format", dstFormat}, {"dst_range", 1}};
    for (const auto& o : options) av_opt_set_int(m_scaler, o.first, o.second, 0);
  }

  // swscale reads a little past the end of its source and, for some formats and widths,
  // writes a little past the end of its destination. A caller's buffer without that much room
  // behind it is handed over for all rows but the last few, which go through padded copies.
  const bool srcTight = callerSource && rec.nSrcDataLen - srcBytes < GrowBuffer::kSlack;
  const bool dstTight = rec.nDstBufferSize - needed < GrowBuffer::kSlack;
  const ScalerPlanes src = scalerPlaneRows(s, rec.pSrcData, w, h);
  const ScalerPlanes dst = scalerPlaneRows(d, rec.pDstBuffer, w, h);
  uint8_t* srcRows[4];
  uint8_t* dstRows[4];
  if (!srcTight && !dstTight) {
    src.Rows(0, srcRows);
    dst.Rows(0, dstRows);
    sws_scale(m_scaler, srcRows, src.stride, 0, h, dstRows, dst.stride);
    *dstLen = static_cast<uint32_t>(needed);
    return LM_MP_OK;
  }
  // Some of the scaler's own converters give other bytes for a frame in two slices: Bayer input
  // (the outer rows of every slice are frame border) and BGR 24 to YUV 4:2:0. Those frames go
  // whole through the padded copies.
  const bool wholeOnly = bayerBits(s) != 0 || (s == LM_PIXEL_BGR24 && d == LM_PIXEL_YUV420P);
  const int tail = wholeOnly ? h : TailRows(src, dst, h);
  const int head = h - tail;
  if (head > 0) {
    src.Rows(0, srcRows);
    dst.Rows(0, dstRows);
    sws_scale(m_scaler, srcRows, src.stride, 0, head, dstRows, dst.stride);
  }
  src.Rows(head, srcRows);
  if (srcTight) {
    if (!m_bufTail.Ensure(src.Bytes(head, h) + 4 * GrowBuffer::kSlack)) return LM_MP_E_RESOURCE;
    uint8_t* at = m_bufTail.Data();
    for (int i = 0; i < src.count; ++i) {
      const size_t bytes = src.PlaneBytes(i, head, h);
      std::memcpy(at, srcRows[i], bytes);
      srcRows[i] = at;
      at += bytes + GrowBuffer::kSlack;
    }
  }
  // Output rows of the vertical filter may come out one call late: the padded destination
  // gets the rows the first call may still owe (as the first call left them) and takes
  // everything the second call writes; all of those go back to the caller.
  const int back = dstTight ? std::max(0, head - kOwedRows) : head;
  ScalerPlanes out = dst;
  if (dstTight) {
    if (!m_bufOut.Ensure(needed)) return LM_MP_E_RESOURCE;
    out = scalerPlaneRows(d, m_bufOut.Data(), w, h);
    out.CopyRows(dst, back, head);
  }
  out.Rows(0, dstRows);
  sws_scale(m_scaler, srcRows, src.stride, head, tail, dstRows, out.stride);
  if (dstTight) dst.CopyRows(out, back, h);
  *dstLen = static_cast<uint32_t>(needed);
  return LM_MP_OK;
}

int ColorCvtModule::TailRows(const ScalerPlanes& src, const ScalerPlanes& dst, int h) {
  int tail = 2;
  auto roomy = [&](const ScalerPlanes& p) {
    for (int i = 0; i < p.count; ++i)
      if (p.PlaneBytes(i, h - tail, h) < GrowBuffer::kSlack) return false;
    return true;
  };
  while (tail < h && !(roomy(src) && roomy(dst))) tail += 2;
  return std::min(tail, static_cast<int>(h));
}

uint32_t ColorCvtModule::RGB8_BMP(_LM_COLOR_CONVERT_PARAM_* p, bool write) {
  if (!p || !p->pData || !p->pOutBuffer) return LM_MP_E_PARAM;
  const uint16_t w = p->nWidth, h = p->nHeight;
  if (w == 0 || h == 0 || p->nDataLen < static_cast<uint64_t>(w) * h) return LM_MP_E_PARAM;
  const uint64_t total = bmp::fileSize(w, h, 8);
  if (total > p->nOutBufferSize) return tooSmall(&p->nOutLen, total);
  if (write) {
    bmp::writeHeaders(p->pOutBuffer, w, h, 8);
    bmp::writeRows(p->pOutBuffer, p->pData, w, h, 8);
  }
  p->nOutLen = static_cast<uint32_t>(total);
  return LM_MP_OK;
}

uint32_t ColorCvtModule::RGB24_BMP(_LM_COLOR_CONVERT_PARAM_* p, bool write) {
  if (!p || !p->pData || !p->pOutBuffer) return LM_MP_E_PARAM;
  const uint16_t w = p->nWidth, h = p->nHeight;
  const uint64_t n = static_cast<uint64_t>(w) * h;
  if (n == 0 || p->nDataLen < 3 * n) return LM_MP_E_PARAM;
  if (write) swapRedBlue24(p->pData, n);  // also when the output then proves too small
  const uint64_t total = bmp::fileSize(w, h, 24);
  if (total > p->nOutBufferSize) return tooSmall(&p->nOutLen, total);
  if (write) {
    bmp::writeHeaders(p->pOutBuffer, w, h, 24);
    bmp::writeRows(p->pOutBuffer, p->pData, w, h, 24);
  }
  p->nOutLen = static_cast<uint32_t>(total);
  return LM_MP_OK;
}

uint32_t ColorCvtModule::RGBA_BMP(_LM_COLOR_CONVERT_PARAM_* p) {
  if (!p || !p->pData || !p->pOutBuffer) return LM_MP_E_PARAM;
  const uint16_t w = p->nWidth, h = p->nHeight;
  const uint64_t n = static_cast<uint64_t>(w) * h;
  if (n == 0 || p->nDataLen < 4 * n) return LM_MP_E_PARAM;
  const uint64_t total = bmp::fileSize(w, h, 32);
  if (total > UINT32_MAX) return LM_MP_E_PARAM;
  p->nOutLen = static_cast<uint32_t>(total);
  if (total > p->nOutBufferSize) return LM_MP_E_BUFSIZE;
  bmp::writeHeaders(p->pOutBuffer, w, h, 32);
  bmp::writeRows(p->pOutBuffer, p->pData, w, h, 32);
  return LM_MP_OK;
}

uint32_t ColorCvtModule::JpegCompress(_LM_COLOR_CONVERT_PARAM_* p) {
  if (!p || !p->pData || !p->pOutBuffer) return LM_MP_E_PARAM;
  const int components = p->enPixelType == LM_PIXEL_MONO8 ? 1 : 3;
  const uint64_t n = static_cast<uint64_t>(p->nWidth) * p->nHeight;
  if (n == 0 || p->nDataLen < n * components) return LM_MP_E_PARAM;
  const JpegResult r =
      compressJpeg(p->pData, p->nWidth, p->nHeight, components, p->nJpgQuality, p->pOutBuffer, p->nOutBufferSize);
  if (r.code == LM_MP_E_BUFSIZE) return tooSmall(&p->nOutLen, r.length);
  if (r.code == LM_MP_OK) p->nOutLen = static_cast<uint32_t>(r.length);
  return r.code;
}

namespace {

// Packed 4:2:2 with Y at byte yAt of each pixel pair half, U at uAt and V at vAt of each 4-byte group.
uint32_t packed422ToYv12(const uint8_t* src, uint32_t srcLen, uint16_t w, uint16_t h, uint8_t* dst,
                         uint32_t dstSize, uint32_t* dstLen, int yAt, int uAt, int vAt) {
  const uint64_t n = static_cast<uint64_t>(w) * h;
  if ((w & 1) || (h & 1) || !src || !dst || !dstLen || n == 0 || srcLen < 2 * n || dstSize < n * 3 / 2)
    return LM_MP_E_PARAM;
  uint8_t* vPlane = dst + n;
  uint8_t* uPlane = dst + n + n / 4;
  for (uint32_t y = 0; y < h; ++y) {
    const uint8_t* row = src + static_cast<size_t>(y) * w * 2;
    for (uint32_t x = 0; x < w; ++x) dst[static_cast<size_t>(y) * w + x] = row[2 * x + yAt];
    if (y & 1) continue;
    for (uint32_t k = 0; k < w / 2u; ++k) {
      uPlane[static_cast<size_t>(y / 2) * (w / 2) + k] = row[4 * k + uAt];
      vPlane[static_cast<size_t>(y / 2) * (w / 2) + k] = row[4 * k + vAt];
    }
  }
  *dstLen = static_cast<uint32_t>(n * 3 / 2);
  return LM_MP_OK;
}

}  // namespace

uint32_t ColorCvtModule::YUYV_to_YV12(const uint8_t* src, uint32_t srcLen, uint16_t w, uint16_t h, uint8_t* dst,
                                      uint32_t dstSize, uint32_t* dstLen) {
  return packed422ToYv12(src, srcLen, w, h, dst, dstSize, dstLen, 0, 1, 3);
}

uint32_t ColorCvtModule::UYVY_to_YV12(const uint8_t* src, uint32_t srcLen, uint16_t w, uint16_t h, uint8_t* dst,
                                      uint32_t dstSize, uint32_t* dstLen) {
  return packed422ToYv12(src, srcLen, w, h, dst, dstSize, dstLen, 1, 0, 2);
}

}  // namespace lmimaging
