// The pool of 500 handles, handle validation, the unsupported calls and the size query.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "ImagingTestSupport.h"

namespace {

// Only the vectors' data pointers go into the record, so both vectors must outlive every call that
// uses it; width and height are cut to 16 bits.
_LM_PIXEL_CONVERT_PARAM_ monoToRgb(std::vector<uint8_t>& src, std::vector<uint8_t>& dst, int w, int h) {
  _LM_PIXEL_CONVERT_PARAM_ p{};
  p.nWidth = static_cast<uint16_t>(w);
  p.nHeight = static_cast<uint16_t>(h);
  p.enSrcPixelType = LM_PIXEL_MONO8;
  p.pSrcData = src.data();
  p.nSrcDataLen = static_cast<uint32_t>(src.size());
  p.enDstPixelType = LM_PIXEL_RGB24;
  p.pDstBuffer = dst.data();
  p.nDstBufferSize = static_cast<uint32_t>(dst.size());
  return p;
}

// Frees slot 123 before slot 7, yet creation hands back 7 first and then 123: the pool reuses the
// lowest free slot, not the most recently freed one.
TEST(ImagingHandlePool, FiveHundredSlotsAndTheLowestFreeIsReused) {
  std::vector<void*> handles;
  for (int i = 0; i < 500; ++i) {
    void* h = LM_MP_CreateHandle();
    ASSERT_NE(h, nullptr) << i;
    handles.push_back(h);
  }
  // All 500 slots are live here, so a 501st create gets null instead of a handle.
  EXPECT_EQ(LM_MP_CreateHandle(), nullptr);
  EXPECT_EQ(LM_MP_DestroyHandle(handles[123]), LM_MP_OK);
  EXPECT_EQ(LM_MP_DestroyHandle(handles[7]), LM_MP_OK);
  EXPECT_EQ(LM_MP_CreateHandle(), handles[7]);
  EXPECT_EQ(LM_MP_CreateHandle(), handles[123]);
  for (void* h : handles) EXPECT_EQ(LM_MP_DestroyHandle(h), LM_MP_OK);
}

TEST(ImagingHandlePool, ValuesThatAreNotLiveHandlesAreRefused) {
  lmtest::Handle live;
  void* destroyed = LM_MP_CreateHandle();
  ASSERT_EQ(LM_MP_DestroyHandle(destroyed), LM_MP_OK);
  int local = 0;
  std::vector<uint8_t> src(64, 1), dst(3 * 64);
  auto cvt = monoToRgb(src, dst, 8, 8);
  _LM_IMG_CONVERT_PARAM_ save{};
  const struct {
    const char* name;
    void* handle;
  } bad[] = {
      {"offset by one byte", static_cast<uint8_t*>(live.h) + 1},
      {"outside the pool", &local},
      {"destroyed", destroyed},
      {"null", nullptr},
  };
  // Save gets an all-zero record, so answering LM_MP_E_HANDLE means the handle is judged before
  // any field of the record.
  for (const auto& b : bad) {
    EXPECT_EQ(LM_MP_ConvertPixelType(b.handle, &cvt), LM_MP_E_HANDLE) << b.name;
    EXPECT_EQ(LM_MP_SaveImage(b.handle, &save), LM_MP_E_HANDLE) << b.name;
  }
  // Null is a parameter error for destroy, while the other calls report null as a bad handle.
  EXPECT_EQ(LM_MP_DestroyHandle(nullptr), LM_MP_E_PARAM);
  EXPECT_EQ(LM_MP_DestroyHandle(destroyed), LM_MP_E_HANDLE);
  EXPECT_EQ(LM_MP_DestroyHandle(&local), LM_MP_E_HANDLE);
  EXPECT_EQ(LM_MP_DestroyHandle(static_cast<uint8_t*>(live.h) + 1), LM_MP_E_HANDLE);
  // After all those refusals the live handle still converts, so a refused call leaves the handle's
  // state intact.
  EXPECT_EQ(LM_MP_ConvertPixelType(live.h, &cvt), LM_MP_OK);
}

// The address 0x10 and the null pointers are never touched: each call answers LM_MP_E_SUPPORT
// before any check.
TEST(ImagingHandlePool, UnsupportedCallsAnswerWithoutLookingAtArguments) {
  void* junk = reinterpret_cast<void*>(0x10);
  EXPECT_EQ(LM_MP_GetWhiteBalance(junk, nullptr, nullptr), LM_MP_E_SUPPORT);
  EXPECT_EQ(LM_MP_WhiteBalanceProcess(junk, nullptr, nullptr), LM_MP_E_SUPPORT);
  EXPECT_EQ(LM_MP_SetRecordParam(junk, nullptr), LM_MP_E_SUPPORT);
  EXPECT_EQ(LM_MP_InputData(junk, nullptr, 5), LM_MP_E_SUPPORT);
  EXPECT_EQ(LM_MP_StopRecord(junk), LM_MP_E_SUPPORT);
  EXPECT_EQ(LM_MP_Scaling(junk, nullptr), LM_MP_E_SUPPORT);
  EXPECT_EQ(LM_MP_Clip(junk, nullptr), LM_MP_E_SUPPORT);
  EXPECT_EQ(LM_MP_Decode(junk, nullptr), LM_MP_E_SUPPORT);
  EXPECT_EQ(LM_MP_GetImageInfo(junk, nullptr), LM_MP_E_SUPPORT);
  EXPECT_EQ(LM_MP_GetVersion(), 0u);
}

// Worked limit: 65535 x 65535 = 4294836225 fits below 2^32 at one byte per pixel, but three or
// four bytes per pixel overflow, so those sizes must come back as 0.
TEST(ImagingHandlePool, PixelSizes) {
  const struct {
    int type;
    uint16_t w, h;
    uint32_t bytes;
  } cases[] = {
      {0, 3, 2, 6},     {1, 3, 2, 12},    {2, 3, 2, 12},    {3, 3, 1, 4},     {4, 4, 2, 12},    {5, 3, 2, 6},
      {8, 3, 2, 6},     {9, 3, 2, 12},    {10, 4, 2, 12},   {17, 3, 2, 12},   {24, 4, 2, 12},   {25, 3, 2, 12},
      {26, 3, 2, 12},   {27, 3, 2, 18},   {28, 4, 2, 12},   {29, 3, 2, 6},    {30, 3, 2, 18},   {31, 3, 2, 24},
      {32, 3, 2, 24},   {33, 3, 2, 0},    {1000, 3, 2, 0},
      // 64-bit arithmetic: a size beyond 32 bits is not a size (0), never a wrapped one.
      {31, 65535, 65535, 0}, {27, 65535, 65535, 0}, {0, 65535, 65535, 4294836225u},
  };
  for (const auto& c : cases)
    EXPECT_EQ(LM_MP_GetPixelSize(static_cast<_LM_PIXEL_TYPE_>(c.type), c.w, c.h), c.bytes)
        << c.type << " " << c.w << "x" << c.h;
}

// Two threads own a handle each and two share one; every result is compared with swscale run
// directly.
TEST(ImagingHandlePool, HandlesWorkInParallelAndOneHandleSerialises) {
  lmtest::Handle shared;
  auto worker = [&](void* handle, unsigned seed, int* failures) {
    for (int i = 0; i < 30; ++i) {
      // Widths stay even, from 16 to 24; seed 3 at i = 0 gives 16 + 2 * 3 = 22.
      const int w = 16 + 2 * ((seed + i) % 5), h = 12;
      std::vector<uint8_t> src = lmtest::randomBytes(w * h, seed + i), dst(3 * w * h);
      auto p = monoToRgb(src, dst, w, h);
      const auto want = lmtest::swscale(AV_PIX_FMT_GRAY8, src, w, h, AV_PIX_FMT_RGB24);
      if (LM_MP_ConvertPixelType(handle, &p) != LM_MP_OK || dst != want) ++*failures;
    }
  };
  lmtest::Handle own1, own2;
  // Each thread counts into its own slot, so no counter is shared between threads.
  int failures[4] = {0, 0, 0, 0};
  std::thread t[] = {std::thread(worker, own1.h, 1u, &failures[0]), std::thread(worker, own2.h, 2u, &failures[1]),
                     std::thread(worker, shared.h, 3u, &failures[2]), std::thread(worker, shared.h, 4u, &failures[3])};
  // Every thread is joined before the counts are read.
  for (auto& th : t) th.join();
  for (int f : failures) EXPECT_EQ(f, 0);
}

}  // namespace
