#include "CLmImagingProxy.h"

#include <new>

#include "PixelFormats.h"
#include "PixelRoutines.h"

namespace lmimaging {

uint32_t CLmImagingProxy::ReleaseResource() {
  m_converter.reset();
  m_saveScratch.Release();
  return LM_MP_OK;
}

ColorCvtModule* CLmImagingProxy::Converter() {
  if (!m_converter) m_converter.reset(new (std::nothrow) ColorCvtModule());
  return m_converter.get();
}

uint32_t CLmImagingProxy::ConvertPixelType(_LM_PIXEL_CONVERT_PARAM_* param) {
  ColorCvtModule* converter = Converter();
  if (!converter) return LM_MP_E_RESOURCE;
  return converter->ConvertPixelType(param);
}

uint32_t CLmImagingProxy::SaveImage(_LM_IMG_CONVERT_PARAM_* p) {
  if (!p || !p->pInputData || !p->pOutputBuffer) return LM_MP_E_PARAM;
  const uint32_t type = p->enInputPixelType;
  const uint64_t n = static_cast<uint64_t>(p->nWidth) * p->nHeight;
  const bool mono8 = type == LM_PIXEL_MONO8;
  if (!m_saveScratch.Ensure(mono8 ? n : 4 * n)) return LM_MP_E_RESOURCE;
  ColorCvtModule* converter = Converter();
  if (!converter) return LM_MP_E_RESOURCE;
  // A JPEG needs no BMP: only the BMP's answer and length are kept for it, and the encoder
  // gets the same R, G, B pixels the BMP writer's exchange would have left.
  const bool jpeg = p->enImageType == LM_MP_IMAGE_JPEG;

  _LM_COLOR_CONVERT_PARAM_ writer{};
  writer.nWidth = p->nWidth;
  writer.nHeight = p->nHeight;
  writer.pOutBuffer = p->pOutputBuffer;
  writer.nOutBufferSize = p->nOutputBufferSize;
  writer.nJpgQuality = p->nJpgQuality;
  bool writerExchanges = true;  // the 24-bit writer turns its source's R, G, B around
  if (mono8) {
    writer.enPixelType = LM_PIXEL_MONO8;
    writer.pData = p->pInputData;
    writer.nDataLen = p->nInputDataLen;
  } else if (type == LM_PIXEL_BGR24) {
    return LM_MP_E_SUPPORT;
  } else if (jpeg && type == LM_PIXEL_RGB24) {
    // RGB 24 made B, G, R and exchanged back is the caller's frame: the encoder reads it in
    // place (with the refusals of that conversion).
    if (n == 0 || p->nInputDataLen < 3 * n) return LM_MP_E_PARAM;
    writer.enPixelType = LM_PIXEL_RGB24;
    writer.pData = p->pInputData;
    writer.nDataLen = static_cast<uint32_t>(3 * n);
    writerExchanges = false;
  } else {
    const bool grey = type >= LM_PIXEL_MONO10 && type <= LM_PIXEL_MONO12_PACKED;
    // 8-bit Bayer has its own kernel, whose B, G, R is its R, G, B exchanged: a JPEG takes
    // R, G, B straight away.
    const bool bayerRgb = jpeg && bayerBits(type) == 8;
    _LM_PIXEL_CONVERT_PARAM_ cvt{};
    cvt.nWidth = p->nWidth;
    cvt.nHeight = p->nHeight;
    cvt.enSrcPixelType = p->enInputPixelType;
    cvt.pSrcData = p->pInputData;
    cvt.nSrcDataLen = p->nInputDataLen;
    // BMP wants R, G, B (the 24-bit writer turns it into B, G, R); JPEG starts
    // from B, G, R so the writer's exchange leaves R, G, B for the encoder.
    cvt.enDstPixelType = grey ? LM_PIXEL_MONO8
                              : (p->enImageType == LM_MP_IMAGE_BMP || bayerRgb ? LM_PIXEL_RGB24 : LM_PIXEL_BGR24);
    cvt.pDstBuffer = m_saveScratch.Data();
    cvt.nDstBufferSize = static_cast<uint32_t>(std::min<uint64_t>(m_saveScratch.Capacity(), UINT32_MAX));
    if (uint32_t rc = converter->ConvertPixelType(&cvt)) return rc;
    writer.enPixelType = grey ? LM_PIXEL_MONO8 : LM_PIXEL_RGB24;
    writer.pData = m_saveScratch.Data();
    writer.nDataLen = cvt.nDstLen;
    if (jpeg && !grey && !bayerRgb) swapRedBlue24(m_saveScratch.Data(), n);
    if (jpeg) writerExchanges = false;
  }

  const bool writeBmp = !jpeg;
  const uint32_t bmpRc = writer.enPixelType == LM_PIXEL_MONO8 ? converter->RGB8_BMP(&writer, writeBmp)
                                                               : converter->RGB24_BMP(&writer, writerExchanges && writeBmp);
  if (bmpRc == LM_MP_OK || bmpRc == LM_MP_E_BUFSIZE) p->nOutputLen = writer.nOutLen;
  if (p->enImageType == LM_MP_IMAGE_BMP) return bmpRc;
  if (!jpeg) return LM_MP_E_SUPPORT;
  const uint32_t jpegRc = converter->JpegCompress(&writer);
  if (jpegRc == LM_MP_OK || jpegRc == LM_MP_E_BUFSIZE) p->nOutputLen = writer.nOutLen;
  return jpegRc;
}

}  // namespace lmimaging
