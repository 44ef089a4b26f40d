// Renderer interface of one sub-port; integer results are 1 for success, 0 for failure.
#pragma once
#include "LmView.h"

// Every method except the destructor is pure virtual, so a renderer must implement all of them,
// the D3D device hooks included, before it can be created.
class CKVRender {
 public:
  // Virtual, so an owner can delete a renderer through a CKVRender pointer.
  virtual ~CKVRender() = default;
  virtual int Init(tagKVPixelFormat enFormat, tagKVDisplayEffect enEffect) = 0;
  virtual int UpdateFrameData(unsigned char* pData, unsigned int nWidth, unsigned int nHeight,
                              void* pReserved) = 0;
  virtual int Display(void* pParam) = 0;
  virtual int DisplayBackGround(void* pParam, unsigned int nParam) = 0;
  virtual int GetCaptureData(unsigned char* pData, unsigned int* pSize, unsigned int* pWidth,
                             unsigned int* pHeight, unsigned int* pFormat) = 0;
  virtual int Rotate(tagKVTransformParam* pParam) = 0;
  virtual int SetCallBack(unsigned int nKind, KVDisplayCallBack pfn, void* pUser) = 0;
  virtual int BeginDrawDC() = 0;
  virtual int EndDrawDC() = 0;
  virtual int SetVerticalSyncPeriod(unsigned int nPeriod) = 0;
  virtual int SetSurfaceParam(unsigned int nParam) = 0;
  virtual int DrawLines(tagKVPointF** ppPoints, unsigned int nCount, unsigned int bClosed,
                        tagKVColor* pColor, unsigned int nWidth) = 0;
  virtual int DrawRect(tagKVRectF* pRect, tagKVColor* pColor, unsigned int nWidth) = 0;
  virtual int DrawPolygon(tagKVPointF** ppPoints, unsigned int nCount, unsigned int nFlag,
                          tagKVColor* pColor, unsigned int nWidth) = 0;
  virtual int DrawFont(tagKVRectF* pRect, char* pText, unsigned int nParam1, unsigned int nParam2,
                       tagKVColor* pColor, unsigned long nParam3) = 0;
  virtual int DrawCircle(tagKVPointF* pCentre, float fRadiusX, float fRadiusY, tagKVColor* pColor,
                         unsigned int nWidth) = 0;
  virtual int DrawPixels(unsigned char* pData, unsigned int nParam1, unsigned int nParam2,
                         unsigned int nParam3, unsigned int nParam4) = 0;
  virtual int GetCapability(tagKVCapability* pCapability) = 0;
  // Passes a device out through ppDevice, the only pointer-to-pointer result of the interface.
  virtual int GetD3DDevice(void** ppDevice) = 0;
  // Returns void, the one hook here that reports no result.
  virtual void SetD3DDeviceAndSurface(void* pDevice, void* pSurface) = 0;
  virtual int Render() = 0;
  virtual int BeginRender() = 0;
  virtual int EndRender() = 0;
  virtual int DeInit() = 0;
  virtual int SetDisplayRect(tagKVRectF* pRect, unsigned int nFlag) = 0;
  virtual int SetFrameResolution(unsigned int nWidth, unsigned int nHeight) = 0;
  virtual int GetTexture(unsigned int nIndex) = 0;
  // The only setter that takes a float; nIndex chooses which parameter fValue sets.
  virtual int SetFishParam(float fValue, unsigned int nIndex) = 0;
};
