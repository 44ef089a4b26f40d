#include "COpenGLRender.h"

#include <epoxy/glx.h>

#include <algorithm>
#include <cstdint>
#include <new>

#include "PixelPacking.h"

namespace {

// An error left by earlier GL work must not be taken for the next call's.
void ClearGlErrors() {
  for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
  }
}

struct PlaneLayout {
  size_t nOffset;
  unsigned int nWidth, nHeight, nBytes;
};

// The planes of a frame as UpdateFrameData reads them; the count, 0 for a format it draws nothing of.
unsigned int FramePlanes(tagKVPixelFormat enFormat, unsigned int nWidth, unsigned int nHeight, PlaneLayout* pPlanes) {
  const unsigned int nLuma = nWidth * nHeight;
  const unsigned int nChromaW = nWidth / 2, nChromaH = nHeight / 2;
  switch (enFormat) {
    case KV_PIXEL_FORMAT_YV12:
    case KV_PIXEL_FORMAT_I420:
      pPlanes[0] = {0, nWidth, nHeight, 1};
      pPlanes[1] = {nLuma, nChromaW, nChromaH, 1};
      pPlanes[2] = {static_cast<size_t>(nLuma * 5 / 4), nChromaW, nChromaH, 1};
      return 3;
    case KV_PIXEL_FORMAT_NV12:
      pPlanes[0] = {0, nWidth, nHeight, 1};
      pPlanes[1] = {nLuma, nChromaW, nChromaH, 2};
      return 2;
    case KV_PIXEL_FORMAT_MONO8: pPlanes[0] = {0, nWidth, nHeight, 1}; return 1;
    case KV_PIXEL_FORMAT_RGBA: pPlanes[0] = {0, nWidth, nHeight, 4}; return 1;
    case KV_PIXEL_FORMAT_RGB24: pPlanes[0] = {0, nWidth, nHeight, 3}; return 1;
    default: return 0;
  }
}

bool NeedsProgram(unsigned int nFormat) {
  return nFormat == KV_PIXEL_FORMAT_YV12 || nFormat == KV_PIXEL_FORMAT_NV12 ||
         nFormat == KV_PIXEL_FORMAT_I420 || nFormat == KV_PIXEL_FORMAT_MONO8;
}

}  // namespace

COpenGLRender::~COpenGLRender() { DeInit(); }

int COpenGLRender::Init(tagKVPixelFormat enFormat, tagKVDisplayEffect enEffect) {
  if (m_bInitialised) return 1;
  m_enFormat = enFormat;
  m_enEffect = enEffect;
  if (enFormat == KV_PIXEL_FORMAT_YV12 || enFormat == KV_PIXEL_FORMAT_I420)
    m_nSamplers = 3;
  else if (enFormat == KV_PIXEL_FORMAT_NV12)
    m_nSamplers = 2;
  else
    m_nSamplers = 1;
  m_bInitialised = true;
  return 1;
}

int COpenGLRender::UpdateFrameData(unsigned char* pData, unsigned int nWidth, unsigned int nHeight, void*) {
  if (!pData) return 0;
  if (!m_pProgram && NeedsProgram(m_enFormat)) {
    std::unique_ptr<CGLSLShader> pProgram(new (std::nothrow) CGLSLShader);
    if (!pProgram || !pProgram->Init(m_enFormat, m_enEffect)) {
      pProgram.reset();
      DeInit();
      return 0;
    }
    m_pProgram = std::move(pProgram);
  }
  // Four-byte texels draw without a program too; with one, software GL copies spans
  // instead of running its compiled fragment code, at a third of the cost.
  if (!m_pProgram && !m_bNoTexelProgram && CGLSLShader::UsesFixedGeometry(m_enFormat, m_enEffect)) {
    std::unique_ptr<CGLSLShader> pProgram(new (std::nothrow) CGLSLShader);
    if (pProgram && pProgram->Init(m_enFormat, m_enEffect))
      m_pProgram = std::move(pProgram);
    else
      m_bNoTexelProgram = true;
  }

  // A frame beyond the GL's largest texture (a long line-scan frame) is drawn thinned to fit.
  const unsigned char* pFrame = FitToTextureLimit(pData, &nWidth, &nHeight);
  if (!pFrame) return 0;
  const unsigned int nLuma = nWidth * nHeight;  // 32-bit offsets, as frames are laid out
  const unsigned int nChromaW = nWidth / 2, nChromaH = nHeight / 2;
  int nResult = 1;
  // A plane the GL could not take (no memory for the texture) fails the whole upload.
  auto plane = [&](unsigned int nUnit, const unsigned char* pPlane, unsigned int w, unsigned int h, GLenum nFormat) {
    if (!UpDateTextureData(nUnit, pPlane, w, h, nFormat, GL_UNSIGNED_BYTE)) nResult = 0;
  };
  glEnable(GL_TEXTURE_2D);
  switch (m_enFormat) {
    case KV_PIXEL_FORMAT_YV12:
      plane(0, pFrame, nWidth, nHeight, GL_LUMINANCE);
      plane(1, pFrame + nLuma * 5 / 4, nChromaW, nChromaH, GL_LUMINANCE);
      plane(2, pFrame + nLuma, nChromaW, nChromaH, GL_LUMINANCE);
      break;
    case KV_PIXEL_FORMAT_I420:
      plane(0, pFrame, nWidth, nHeight, GL_LUMINANCE);
      plane(1, pFrame + nLuma, nChromaW, nChromaH, GL_LUMINANCE);
      plane(2, pFrame + nLuma * 5 / 4, nChromaW, nChromaH, GL_LUMINANCE);
      break;
    case KV_PIXEL_FORMAT_NV12:
      plane(0, pFrame, nWidth, nHeight, GL_LUMINANCE);
      plane(1, pFrame + nLuma, nChromaW, nChromaH, GL_LUMINANCE_ALPHA);
      break;
    case KV_PIXEL_FORMAT_MONO8:
      plane(0, pFrame, nWidth, nHeight, GL_LUMINANCE);
      break;
    case KV_PIXEL_FORMAT_RGBA:
      // Software GL draws four-byte texels of its own order with a program fastest;
      // without one the frame goes as it is.
      if (m_pProgram) {
        nResult = UploadPacked(pFrame, nWidth, nHeight, 4, kvpixel::RgbaToBgra);
      } else {
        plane(0, pFrame, nWidth, nHeight, GL_RGBA);
      }
      break;
    case KV_PIXEL_FORMAT_RGB24: {
      // Three-byte texels are converted one by one inside software GL; four-byte texels in
      // its own order are copied. Alpha 255 samples as the 1.0 a GL_RGB texture gives.
      nResult = UploadPacked(pFrame, nWidth, nHeight, 3, kvpixel::Rgb24ToBgra);  // 0: no memory
      break;
    }
    default:
      break;
  }
  glActiveTexture(GL_TEXTURE0);
  glDisable(GL_TEXTURE_2D);
  return nResult;
}

const unsigned char* COpenGLRender::FitToTextureLimit(const unsigned char* pData, unsigned int* pWidth,
                                                      unsigned int* pHeight) {
  if (!m_nMaxTexture) {
    GLint nMax = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &nMax);
    m_nMaxTexture = nMax > 0 ? static_cast<unsigned int>(nMax) : 0;
  }
  const unsigned int nMax = m_nMaxTexture, nWidth = *pWidth, nHeight = *pHeight;
  if (!nMax || (nWidth <= nMax && nHeight <= nMax)) return pData;
  PlaneLayout src[kPlaneCount], dst[kPlaneCount];
  const unsigned int nPlanes = FramePlanes(m_enFormat, nWidth, nHeight, src);
  if (!nPlanes) return pData;
  // Every n-th texel of every n-th row: the thinned frame keeps the whole picture.
  const unsigned int nStepX = (nWidth + nMax - 1) / nMax, nStepY = (nHeight + nMax - 1) / nMax;
  const unsigned int nDstWidth = nWidth / nStepX, nDstHeight = nHeight / nStepY;
  FramePlanes(m_enFormat, nDstWidth, nDstHeight, dst);
  size_t nBytes = 0;
  for (unsigned int i = 0; i < nPlanes; ++i)
    nBytes = std::max(nBytes, dst[i].nOffset + static_cast<size_t>(dst[i].nWidth) * dst[i].nHeight * dst[i].nBytes);
  if (nBytes > m_nReducedBytes) {
    m_pReduced.reset(new (std::nothrow) unsigned char[nBytes]);
    m_nReducedBytes = m_pReduced ? nBytes : 0;
    if (!m_pReduced) return nullptr;
  }
  for (unsigned int i = 0; i < nPlanes; ++i)
    kvpixel::ReducePlane(pData + src[i].nOffset, src[i].nWidth, src[i].nBytes, nStepX, nStepY,
                         m_pReduced.get() + dst[i].nOffset, dst[i].nWidth, dst[i].nHeight);
  *pWidth = nDstWidth;
  *pHeight = nDstHeight;
  return m_pReduced.get();
}

bool COpenGLRender::ReservePacked(size_t nBytes) {
  if (nBytes <= m_nPackedBytes) return true;
  m_pPacked.reset(new (std::nothrow) unsigned char[nBytes]);
  m_nPackedBytes = m_pPacked ? nBytes : 0;
  return m_pPacked != nullptr;
}

int COpenGLRender::UploadPacked(const unsigned char* pData, unsigned int nWidth, unsigned int nHeight,
                                unsigned int nSrcBytes, Packer pack) {
  const size_t nPixels = static_cast<size_t>(nWidth) * nHeight;
  if (nPixels > SIZE_MAX / 4) return 0;
  if (nPixels == 0) {
    // An empty frame is uploaded as before: one texel's buffer, a texture of no texels.
    if (!ReservePacked(4)) return 0;
    return UpDateTextureData(0, m_pPacked.get(), nWidth, nHeight, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, GL_RGBA);
  }
  // A band of rows at a time: each band is still in the cache when the GL copies it, where a
  // whole repacked frame would go out to memory and be read back.
  const size_t nRowBytes = static_cast<size_t>(nWidth) * 4;
  const unsigned int nBand = static_cast<unsigned int>(
      std::min<size_t>(nHeight, std::max<size_t>(1, kPackBandBytes / nRowBytes)));
  if (!ReservePacked(nBand * nRowBytes)) return 0;
  const GLsizei w = static_cast<GLsizei>(nWidth), h = static_cast<GLsizei>(nHeight);
  BindPlane(0);
  PlaneState& plane = m_planes[0];
  if (plane.nWidth != nWidth || plane.nHeight != nHeight || plane.nInternal != GL_RGBA) {
    ClearGlErrors();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
    plane = glGetError() == GL_NO_ERROR ? PlaneState{nWidth, nHeight, GL_RGBA} : PlaneState{};
  }
  // No texture of this size (the GL could not make it): nothing is uploaded, and the caller hears so.
  const bool bDefined = plane.nWidth == nWidth && plane.nHeight == nHeight;
  if (bDefined) {
    for (unsigned int y = 0; y < nHeight; y += nBand) {
      const unsigned int nRows = std::min(nBand, nHeight - y);
      pack(pData + static_cast<size_t>(y) * nWidth * nSrcBytes, static_cast<size_t>(nRows) * nWidth, m_pPacked.get());
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, static_cast<GLint>(y), w, static_cast<GLsizei>(nRows), GL_BGRA,
                      GL_UNSIGNED_INT_8_8_8_8_REV, m_pPacked.get());
    }
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  return bDefined ? 1 : 0;
}

void COpenGLRender::BindPlane(unsigned int nUnit) {
  glActiveTexture(GL_TEXTURE0 + nUnit);
  glBindTexture(GL_TEXTURE_2D, nUnit);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // Edge texels for coordinates at the edge, never the opposite edge's.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Rows are packed: an RGB24 row of odd width or a narrow chroma row is no multiple of 4 bytes.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
}

int COpenGLRender::UpDateTextureData(unsigned int nUnit, const unsigned char* pData, unsigned int nWidth,
                                     unsigned int nHeight, GLenum nFormat, GLenum nType, GLint nInternal) {
  if (!pData || nUnit >= kPlaneCount) return 0;
  if (!nInternal) nInternal = static_cast<GLint>(nFormat);
  BindPlane(nUnit);
  const GLsizei w = static_cast<GLsizei>(nWidth), h = static_cast<GLsizei>(nHeight);
  PlaneState& plane = m_planes[nUnit];
  bool bDefined = true;
  if (plane.nWidth == nWidth && plane.nHeight == nHeight && plane.nInternal == nInternal) {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, nFormat, nType, pData);
  } else {
    ClearGlErrors();
    glTexImage2D(GL_TEXTURE_2D, 0, nInternal, w, h, 0, nFormat, nType, pData);
    bDefined = glGetError() == GL_NO_ERROR;
    plane = bDefined ? PlaneState{nWidth, nHeight, nInternal} : PlaneState{};
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  return bDefined ? 1 : 0;
}

int COpenGLRender::BindTexture() {
  for (unsigned int i = 0; i < m_nSamplers && i < kPlaneCount; ++i) {
    glActiveTexture(GL_TEXTURE0 + i);
    glBindTexture(GL_TEXTURE_2D, i);
  }
  glActiveTexture(GL_TEXTURE0);
  return 1;
}

int COpenGLRender::SetFrameResolution(unsigned int nWidth, unsigned int nHeight) {
  if (nWidth == m_nTargetWidth && nHeight == m_nTargetHeight) return 1;
  m_nTargetWidth = nWidth;
  m_nTargetHeight = nHeight;
  m_bResolutionChanged = true;
  return 1;
}

int COpenGLRender::SetDisplayRect(tagKVRectF* pRect, unsigned int nFlag) {
  if (nFlag) {
    if (pRect) {
      m_fCropTop = pRect->fTop;
      m_fCropBottom = pRect->fBottom;
      m_fCropLeft = pRect->fLeft;
      m_fCropRight = pRect->fRight;
    } else {
      m_fCropTop = 0.0f, m_fCropBottom = 1.0f, m_fCropLeft = 0.0f, m_fCropRight = 1.0f;
    }
  } else if (pRect) {
    m_fDestTop = 2.0f * pRect->fTop - 1.0f;
    m_fDestBottom = 2.0f * pRect->fBottom - 1.0f;
    m_fDestLeft = 2.0f * pRect->fLeft - 1.0f;
    m_fDestRight = 2.0f * pRect->fRight - 1.0f;
  } else {
    m_fDestTop = -1.0f, m_fDestBottom = 1.0f, m_fDestLeft = -1.0f, m_fDestRight = 1.0f;
  }
  return 1;
}

int COpenGLRender::Render() {
  if (CGLSLShader::UsesFixedGeometry(m_enFormat, m_enEffect)) return RenderFixed();
  return m_pProgram ? RenderProgram() : RenderFixed();
}

// Image top row at the destination's fBottom edge, counted from the window's bottom.
int COpenGLRender::RenderFixed() {
  glViewport(0, 0, static_cast<GLsizei>(m_nTargetWidth), static_cast<GLsizei>(m_nTargetHeight));
  glActiveTexture(GL_TEXTURE0);
  glEnable(GL_TEXTURE_2D);
  glPushMatrix();
  if (m_pProgram) {
    m_pProgram->SetPixelShader(true);
    m_pProgram->SetShaderParam(nullptr);
  }
  // The frame shows its own colours whatever colour overlay drawing left behind.
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  glBegin(GL_QUADS);
  glTexCoord2f(m_fCropLeft, m_fCropTop);
  glVertex2f(m_fDestLeft, m_fDestBottom);
  glTexCoord2f(m_fCropRight, m_fCropTop);
  glVertex2f(m_fDestRight, m_fDestBottom);
  glTexCoord2f(m_fCropRight, m_fCropBottom);
  glVertex2f(m_fDestRight, m_fDestTop);
  glTexCoord2f(m_fCropLeft, m_fCropBottom);
  glVertex2f(m_fDestLeft, m_fDestTop);
  glEnd();
  if (m_pProgram) m_pProgram->SetPixelShader(false);
  glPopMatrix();
  glBindTexture(GL_TEXTURE_2D, 0);
  glDisable(GL_TEXTURE_2D);
  return 1;
}

// Destination vertical fractions counted from the window's top.
int COpenGLRender::RenderProgram() {
  if (m_bResolutionChanged) {
    glLoadIdentity();
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glViewport(0, 0, static_cast<GLsizei>(m_nTargetWidth), static_cast<GLsizei>(m_nTargetHeight));
    glRotatef(180.0f, 1.0f, 0.0f, 0.0f);
    m_bResolutionChanged = false;
  }
  glEnable(GL_TEXTURE_2D);
  m_pProgram->SetPixelShader(true);
  BindTexture();
  m_pProgram->SetShaderParam(m_pParameters.get());

  const GLfloat positions[8] = {m_fDestLeft,  -m_fDestBottom, m_fDestRight, -m_fDestBottom,
                                m_fDestLeft,  -m_fDestTop,    m_fDestRight, -m_fDestTop};
  const GLfloat texCoords[8] = {m_fCropLeft, m_fCropBottom, m_fCropRight, m_fCropBottom,
                                m_fCropLeft, m_fCropTop,    m_fCropRight, m_fCropTop};
  glPushMatrix();
  glVertexAttribPointerARB(0, 2, GL_FLOAT, GL_FALSE, 0, positions);
  glVertexAttribPointerARB(2, 2, GL_FLOAT, GL_FALSE, 0, texCoords);
  glEnableVertexAttribArrayARB(0);
  glEnableVertexAttribArrayARB(2);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  glDisableVertexAttribArrayARB(0);
  glDisableVertexAttribArrayARB(2);
  glPopMatrix();

  for (unsigned int i = m_nSamplers; i-- > 0;) {
    glActiveTexture(GL_TEXTURE0 + i);
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  glDisable(GL_TEXTURE_2D);
  m_pProgram->SetPixelShader(false);
  return 1;
}

int COpenGLRender::SetFishParam(float fValue, unsigned int nIndex) {
  if (nIndex >= kFishParamCount) return 0;
  if (!m_pParameters) {
    m_pParameters.reset(new (std::nothrow) float[kFishParamCount]());
    if (!m_pParameters) return 0;
  }
  m_pParameters[nIndex] = fValue;
  return 1;
}

int COpenGLRender::Rotate(tagKVTransformParam* pParam) {
  if (!pParam || pParam->nCount == 0 || !pParam->pItems) return 0;
  for (unsigned int i = 0; i < pParam->nCount; ++i) {
    const tagKVRotateItem& item = pParam->pItems[i];
    glRotatef(item.fAngle, item.fX, item.fY, item.fZ);
  }
  return 1;
}

// Points are window pixels from the lower-left corner.
int COpenGLRender::DrawLines(tagKVPointF** ppPoints, unsigned int nCount, unsigned int bClosed,
                             tagKVColor* pColor, unsigned int nWidth) {
  if (!ppPoints || nCount < 2) return 0;
  const unsigned int nHalfW = m_nTargetWidth / 2, nHalfH = m_nTargetHeight / 2;
  if (nHalfW == 0 || nHalfH == 0) return 0;  // not displayed yet: no window size
  if (!glXGetCurrentContext()) return 0;      // called outside a draw callback
  // Colour and width stay local to the overlay, so the next frame is not tinted.
  glPushAttrib(GL_CURRENT_BIT | GL_LINE_BIT);
  if (pColor)
    glColor4f(pColor->fR, pColor->fG, pColor->fB, pColor->fA);
  else
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  glLineWidth(nWidth ? static_cast<GLfloat>(nWidth) : 2.0f);
  glBegin(bClosed ? GL_LINE_LOOP : GL_LINES);
  for (unsigned int i = 0; i < nCount; ++i) {
    const tagKVPointF* p = ppPoints[i];
    if (!p) continue;
    glVertex2f(p->fX / static_cast<float>(nHalfW) - 1.0f, p->fY / static_cast<float>(nHalfH) - 1.0f);
  }
  glEnd();
  glPopAttrib();
  return 1;
}

int COpenGLRender::DrawRect(tagKVRectF* pRect, tagKVColor* pColor, unsigned int nWidth) {
  if (!pRect || !glXGetCurrentContext()) return 0;
  glPushAttrib(GL_CURRENT_BIT | GL_LINE_BIT);
  if (pColor)
    glColor4f(pColor->fR, pColor->fG, pColor->fB, pColor->fA);
  else
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  glLineWidth(nWidth ? static_cast<GLfloat>(nWidth) : 2.0f);
  glBegin(GL_QUADS);
  glVertex2f(pRect->fLeft, pRect->fTop);
  glVertex2f(pRect->fRight, pRect->fTop);
  glVertex2f(pRect->fRight, pRect->fBottom);
  glVertex2f(pRect->fLeft, pRect->fBottom);
  glEnd();
  glPopAttrib();
  return 1;
}

int COpenGLRender::DeInit() {
  m_pProgram.reset();
  m_pParameters.reset();
  return 1;
}

void COpenGLRender::DropContext() {
  if (m_pProgram) m_pProgram->Forget();
  m_pProgram.reset();
  m_bNoTexelProgram = false;
  m_nMaxTexture = 0;
  m_pParameters.reset();
  for (PlaneState& plane : m_planes) plane = PlaneState{};
}
