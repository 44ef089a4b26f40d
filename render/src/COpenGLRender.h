// The OpenGL renderer of one sub-port; every call runs with the sub-port's context current.
#pragma once
#include <epoxy/gl.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "CGLSLShader.h"
#include "CKVRender.h"

class COpenGLRender : public CKVRender {
 public:
  static constexpr unsigned int kFishParamCount = 9;
  static constexpr unsigned int kPlaneCount = 3;

  COpenGLRender() = default;
  ~COpenGLRender() override;

  int Init(tagKVPixelFormat enFormat, tagKVDisplayEffect enEffect) override;
  int UpdateFrameData(unsigned char* pData, unsigned int nWidth, unsigned int nHeight,
                      void* pReserved) override;
  int Display(void*) override { return 1; }
  int DisplayBackGround(void*, unsigned int) override { return 1; }
  int GetCaptureData(unsigned char*, unsigned int*, unsigned int*, unsigned int*, unsigned int*) override {
    return 1;
  }
  int Rotate(tagKVTransformParam* pParam) override;
  int SetCallBack(unsigned int, KVDisplayCallBack, void*) override { return 1; }
  int BeginDrawDC() override { return 0; }
  int EndDrawDC() override { return 0; }
  int SetVerticalSyncPeriod(unsigned int) override { return 1; }
  int SetSurfaceParam(unsigned int) override { return 1; }
  int DrawLines(tagKVPointF** ppPoints, unsigned int nCount, unsigned int bClosed, tagKVColor* pColor,
                unsigned int nWidth) override;
  int DrawRect(tagKVRectF* pRect, tagKVColor* pColor, unsigned int nWidth) override;
  int DrawPolygon(tagKVPointF**, unsigned int, unsigned int, tagKVColor*, unsigned int) override { return 1; }
  int DrawFont(tagKVRectF*, char*, unsigned int, unsigned int, tagKVColor*, unsigned long) override {
    return 1;
  }
  int DrawCircle(tagKVPointF*, float, float, tagKVColor*, unsigned int) override { return 1; }
  int DrawPixels(unsigned char*, unsigned int, unsigned int, unsigned int, unsigned int) override {
    return 1;
  }
  int GetCapability(tagKVCapability*) override { return 1; }
  int GetD3DDevice(void**) override { return 0; }
  void SetD3DDeviceAndSurface(void*, void*) override {}
  int Render() override;
  int BeginRender() override { return 1; }
  int EndRender() override { return 1; }
  int DeInit() override;
  int SetDisplayRect(tagKVRectF* pRect, unsigned int nFlag) override;
  int SetFrameResolution(unsigned int nWidth, unsigned int nHeight) override;
  int GetTexture(unsigned int) override { return 1; }
  int SetFishParam(float fValue, unsigned int nIndex) override;

  // nFormat and nType: the layout of pData; nInternal: the texture's format, 0 for nFormat.
  int UpDateTextureData(unsigned int nUnit, const unsigned char* pData, unsigned int nWidth,
                        unsigned int nHeight, GLenum nFormat, GLenum nType, GLint nInternal = 0);
  int BindTexture();
  int Yuv2Rgb() { return 1; }
  int DrawArrow() { return 1; }
  int FixedBackBufferSize() { return 1; }
  // The context is lost: forget GL objects without touching GL.
  void DropContext();

  unsigned int TargetWidth() const { return m_nTargetWidth; }
  unsigned int TargetHeight() const { return m_nTargetHeight; }
  bool HasProgram() const { return m_pProgram != nullptr; }

 private:
  struct PlaneState {
    unsigned int nWidth = 0;
    unsigned int nHeight = 0;
    GLint nInternal = 0;
  };
  // A frame of nSrcBytes a pixel repacked by a kvpixel packer into four-byte texels of the
  // GL's own order and uploaded into plane 0; 0 when there is no memory for it.
  using Packer = void (*)(const uint8_t*, size_t, uint8_t*);
  int UploadPacked(const unsigned char* pData, unsigned int nWidth, unsigned int nHeight, unsigned int nSrcBytes,
                   Packer pack);
  bool ReservePacked(size_t nBytes);
  // The frame itself when the GL can hold it as textures, else a copy thinned to the GL's
  // largest texture side with *pWidth and *pHeight set to its size; null without memory.
  const unsigned char* FitToTextureLimit(const unsigned char* pData, unsigned int* pWidth, unsigned int* pHeight);
  // Binds a plane's texture to its unit with the sampling and unpacking every upload uses.
  void BindPlane(unsigned int nUnit);
  static constexpr size_t kPackBandBytes = 256 * 1024;
  int RenderFixed();
  int RenderProgram();

  unsigned int m_nTargetWidth = 0;
  unsigned int m_nTargetHeight = 0;
  tagKVPixelFormat m_enFormat = KV_PIXEL_FORMAT_YV12;
  tagKVDisplayEffect m_enEffect = KV_EFFECT_NORMAL;
  float m_fCropTop = 0.0f, m_fCropBottom = 1.0f, m_fCropLeft = 0.0f, m_fCropRight = 1.0f;
  float m_fDestTop = -1.0f, m_fDestBottom = 1.0f, m_fDestLeft = -1.0f, m_fDestRight = 1.0f;
  bool m_bInitialised = false;
  unsigned int m_nSamplers = 1;
  std::unique_ptr<CGLSLShader> m_pProgram;
  bool m_bNoTexelProgram = false;  // four-byte texels: no program could be made, drawn without
  std::unique_ptr<float[]> m_pParameters;
  bool m_bResolutionChanged = false;
  PlaneState m_planes[kPlaneCount];
  std::unique_ptr<unsigned char[]> m_pPacked;  // grows only
  size_t m_nPackedBytes = 0;
  unsigned int m_nMaxTexture = 0;  // the GL's largest texture side, 0 until asked
  std::unique_ptr<unsigned char[]> m_pReduced;  // a frame thinned to fit; grows only
  size_t m_nReducedBytes = 0;
};
