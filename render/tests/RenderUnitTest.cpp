// Render library without a display: fisheye geometry, the port table and the
// refusal rules of the exported functions, RGB24 repacking and the small system helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "CKVManager.h"
#include "FisheyeGeometry.h"
#include "KVSystemInfo.h"
#include "LmView.h"
#include "PixelPacking.h"

namespace {

// Tolerance for each cos and sin component: the expected values below are written to seven digits,
// so 1e-5 absorbs their rounding and the float arithmetic of the geometry.
constexpr float kEps = 1e-5f;

// Compares the four components one by one, so a failure names the component that is off.
void ExpectAngles(const kvfish::Angles& got, float hc, float hs, float vc, float vs) {
  EXPECT_NEAR(got.fHCos, hc, kEps);
  EXPECT_NEAR(got.fHSin, hs, kEps);
  EXPECT_NEAR(got.fVCos, vc, kEps);
  EXPECT_NEAR(got.fVSin, vs, kEps);
}

// Expected values worked out by hand from the mount geometry (r = distance from the centre).
TEST(RenderFisheyeUnit, VerticalMountAngles) {
  // One position in normalised image coordinates, the mount type passed to ComputeAngleVertical,
  // whether the position is accepted, and the angles expected when it is.
  struct Case {
    float x, y;
    int type;
    bool ok;
    float hc, hs, vc, vs;
  };
  // Tilt sine is r / 0.5 and tilt cosine is sqrt(1 - sine²); pan is the unit vector ((0.5 - y) /
  // r, (0.5 - x) / r), with the first part negated for type 2. For example (0.3, 0.7) gives r =
  // 0.2828, so the tilt is 0.5657 and 0.8246 and the pan is -0.7071 and 0.7071.
  const Case cases[] = {
      {0.5f, 0.5f, 1, true, 1, 0, 1, 0},                 // centre: straight down
      {0.5005f, 0.5f, 2, true, 1, 0, 1, 0},              // r < 0.001 counts as the centre
      {0.5f, 0.3f, 1, true, 1, 0, 0.9165151f, 0.4f},     // r 0.2 towards the top
      {0.5f, 0.3f, 2, true, -1, 0, 0.9165151f, 0.4f},    // floor mount turns the pan
      {0.7f, 0.5f, 1, true, 0, -1, 0.9165151f, 0.4f},    // r 0.2 to the right
      {0.3f, 0.7f, 1, true, -0.7071068f, 0.7071068f, 0.8246211f, 0.5656854f},
      {0.5f, 0.1f, 1, true, 1, 0, 0.6f, 0.8f},           // r 0.4 is still allowed
      {0.5f, 0.09f, 1, false, 0, 0, 0, 0},               // r 0.41 is not
      {0.6f, 0.5f, 3, false, 0, 0, 0, 0},                // wall type has its own geometry
  };
  // ASSERT_EQ inside the loop ends the whole test at the first mismatched result, so later cases
  // then go unchecked.
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << " type " << c.type);
    kvfish::Angles a;
    // The angles are compared only for accepted positions; nothing is expected of them after a
    // refusal.
    ASSERT_EQ(kvfish::ComputeAngleVertical(c.x, c.y, &a, c.type), c.ok);
    if (c.ok) ExpectAngles(a, c.hc, c.hs, c.vc, c.vs);
  }
}

// For a wall mount the tilt is asin((y - 0.5) / 0.5) and the pan is asin((x - 0.5) / 0.5 / cos
// tilt). For (0.8, 0.7) the tilt sine is 0.4 and the pan sine is 0.6 / 0.9165 = 0.6547.
TEST(RenderFisheyeUnit, WallMountAngles) {
  struct Case {
    float x, y;
    bool ok;
    float hc, hs, vc, vs;
  };
  const Case cases[] = {
      {0.5f, 0.5f, true, 1, 0, 1, 0},
      {0.7f, 0.5f, true, 0.9165151f, 0.4f, 1, 0},          // pan asin(0.4)
      {0.5f, 0.8f, true, 1, 0, 0.8f, 0.6f},                 // tilt asin(0.6)
      {0.8f, 0.7f, true, 0.7559289f, 0.6546537f, 0.9165151f, 0.4f},
      {0.2f, 0.5f, true, 0.8f, -0.6f, 1, 0},
      {0.95f, 0.5f, false, 0, 0, 0, 0},                     // beyond radius 0.4
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
    kvfish::Angles a;
    ASSERT_EQ(kvfish::ComputeAngleHorizontal(c.x, c.y, &a), c.ok);
    if (c.ok) ExpectAngles(a, c.hc, c.hs, c.vc, c.vs);
  }
}

// These expectations show that IsOutofImage returns true for a point that lands inside the circle
// and false for one that leaves it; IsInImage asks the same of the whole view for a zoom and a
// type.
TEST(RenderFisheyeUnit, ViewPointsInsideTheImageCircle) {
  const kvfish::Angles straight;  // 1, 0, 1, 0
  // Straight down, zoom 1.035: the view's edge midpoint (1, 0.5) lands 0.1144 from the centre.
  EXPECT_TRUE(kvfish::IsOutofImage(straight, 1.035f, 1.0f, 0.5f, 1));
  // A straight-down view fits at both the smallest and the largest zoom, for ceiling and floor
  // alike.
  EXPECT_TRUE(kvfish::IsInImage(straight, 1.035f, 1));
  EXPECT_TRUE(kvfish::IsInImage(straight, 8.0f, 2));
  // Tilted to the rim (r 0.4 towards the top): the view's top edge lands 0.4115
  // from the centre, inside; with a zoom of 0.2 it would land 0.89 out.
  kvfish::Angles rim;
  // The rim position r = 0.4 is the furthest ComputeAngleVertical accepts.
  ASSERT_TRUE(kvfish::ComputeAngleVertical(0.5f, 0.1f, &rim, 1));
  EXPECT_TRUE(kvfish::IsOutofImage(rim, 1.035f, 0.5f, 0.0f, 1));
  EXPECT_FALSE(kvfish::IsOutofImage(rim, 0.2f, 0.5f, 0.0f, 1));
  // Wall: a point is inside when it lies in front of the camera.
  EXPECT_TRUE(kvfish::IsOutofImage(straight, 1.035f, 1.0f, 0.5f, 3));
  // Pan cosine 0 and sine 1 with no tilt.
  const kvfish::Angles sideways{0.0f, 1.0f, 1.0f, 0.0f};  // panned 90 degrees
  // Once the view is panned 90 degrees, the right edge midpoint no longer lies in front of the
  // camera, while the left one at 93 does.
  EXPECT_FALSE(kvfish::IsOutofImage(sideways, 1.035f, 1.0f, 0.5f, 3));
  EXPECT_TRUE(kvfish::IsOutofImage(sideways, 1.035f, 0.0f, 0.5f, 3));
  // Other types have no circle to leave.
  EXPECT_TRUE(kvfish::IsOutofImage(sideways, 1.0f, 5.0f, 5.0f, 4));
}

// The manager's PTZ controls over the geometry: a view that would leave the circle is not taken.
TEST(RenderFisheyeUnit, PtzControlsKeepTheViewInside) {
  // The manager is built directly for port 0, outside the handle table, so no display or window is
  // involved.
  CKVManager manager(0);
  EXPECT_EQ(manager.FEC_UpDatePTZPosition(0, 0.5f, 0.5f), 0) << "no fisheye type yet";
  ASSERT_EQ(manager.FEC_SaveFishType(0, KV_EFFECT_PTZ_CEILING), 1);

  // Each accepted position replaces the stored angles, which AnglesOf reads back.
  ASSERT_EQ(manager.FEC_UpDatePTZPosition(0, 0.5f, 0.3f), 1);
  ExpectAngles(manager.AnglesOf(0), 1, 0, 0.9165151f, 0.4f);
  ASSERT_EQ(manager.FEC_UpDatePTZPosition(0, 0.5f, 0.5f), 1);
  ExpectAngles(manager.AnglesOf(0), 1, 0, 1, 0);
  ASSERT_EQ(manager.FEC_UpDatePTZPosition(0, 0.5f, 0.3f), 1);
  // A refused position leaves the angles of the last accepted one, as 110 checks.
  EXPECT_EQ(manager.FEC_UpDatePTZPosition(0, 0.5f, 0.09f), 0) << "0.41 from the centre";
  ExpectAngles(manager.AnglesOf(0), 1, 0, 0.9165151f, 0.4f);

  // The zoom is 1 + 7 × range: range 1 gives 8. A range of 0 or 1.5 is refused, and a refusal
  // leaves the stored zoom unchanged.
  EXPECT_EQ(manager.FEC_UpDateRangeParam(0, 1.0f), 1);
  EXPECT_FLOAT_EQ(manager.PtzZoom(0), 8.0f);
  EXPECT_EQ(manager.FEC_UpDateRangeParam(0, 0.0f), 0);
  EXPECT_FLOAT_EQ(manager.PtzZoom(0), 8.0f);
  EXPECT_EQ(manager.FEC_UpDateRangeParam(0, 1.5f), 0);
  // The widest view at the rim still fits the circle.
  ASSERT_EQ(manager.FEC_UpDatePTZPosition(0, 0.5f, 0.1f), 1);
  // 1 + 7 × 0.00002 = 1.00014, accepted even at the rim position set just before.
  EXPECT_EQ(manager.FEC_UpDateRangeParam(0, 0.00002f), 1);
  EXPECT_NEAR(manager.PtzZoom(0), 1.00014f, 1e-5f);
}

// NaN passes every range test of the geometry: a position of NaN is refused and the view stays.
TEST(RenderFisheyeUnit, PtzPositionOfNaNIsRefusedAndKeepsTheView) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float x, y;
  };
  // Infinities are refused as well as NaN, in either coordinate or both.
  const Case positions[] = {{nan, 0.4f}, {0.4f, nan}, {nan, nan}, {inf, 0.5f}, {0.5f, -inf}};
  for (tagKVDisplayEffect type : {KV_EFFECT_PTZ_CEILING, KV_EFFECT_PTZ_FLOOR, KV_EFFECT_PTZ_WALL}) {
    CKVManager manager(0);
    ASSERT_EQ(manager.FEC_SaveFishType(0, type), 1);
    // A valid starting view, so each refusal can be checked against angles that are really stored.
    ASSERT_EQ(manager.FEC_UpDatePTZPosition(0, 0.55f, 0.45f), 1);
    const kvfish::Angles before = manager.AnglesOf(0);
    for (const Case& c : positions) {
      SCOPED_TRACE(::testing::Message() << "type " << type << " at (" << c.x << ", " << c.y << ")");
      EXPECT_EQ(manager.FEC_UpDatePTZPosition(0, c.x, c.y), 0);
      ExpectAngles(manager.AnglesOf(0), before.fHCos, before.fHSin, before.fVCos, before.fVSin);
      // The same position goes through the exported HR_ calls on a fresh handle, whose sub-port 2
      // has the same type; the handle is destroyed within the iteration.
      void* h = HR_CreateHandle();
      ASSERT_NE(h, nullptr);
      ASSERT_EQ(HR_AddSubPort(h, 2, type), 1);
      EXPECT_EQ(HR_FEC_UpDatePTZPosition(h, 2, c.x, c.y), 0) << "through the exported call";
      EXPECT_EQ(HR_DestroyHandle(h), 1);
    }
  }
}

// The wide-scan angle is taken only by the 360 and 180 ceiling and floor types: it is stored
// negated for ceiling and as given for floor, while refused types keep 0. The circle parameters
// are taken by any sub-port that has a fisheye type.
TEST(RenderFisheyeUnit, PanoramaAngleAndCircle) {
  CKVManager manager(0);
  struct Case {
    tagKVDisplayEffect type;
    int ok;
    float stored;
  };
  const Case cases[] = {{KV_EFFECT_360_CEILING, 1, -0.5f}, {KV_EFFECT_180_CEILING, 1, -0.5f},
                        {KV_EFFECT_360_FLOOR, 1, 0.5f},    {KV_EFFECT_180_FLOOR, 1, 0.5f},
                        {KV_EFFECT_PTZ_CEILING, 0, 0.0f},  {KV_EFFECT_360_WALL, 0, 0.0f}};
  // Each case gets its own sub-port, so types do not carry over; after the loop sub is 6, which
  // was never given a type.
  unsigned int sub = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    ASSERT_EQ(manager.FEC_SaveFishType(sub, c.type), 1);
    EXPECT_EQ(manager.FEC_UpDateWideScanAngle(sub, 0.5f), c.ok);
    EXPECT_FLOAT_EQ(manager.FishZoom(sub), c.stored);
    EXPECT_EQ(manager.FEC_UpDateCircyeParam(sub, 0.1f, 0.9f, 0.0f, 1.0f), 1);
    ++sub;
  }
  EXPECT_EQ(manager.FEC_UpDateCircyeParam(sub, 0.1f, 0.9f, 0.0f, 1.0f), 0) << "no fisheye type";
}

// ---- exported functions without a display ----

TEST(RenderPortTableUnit, FiveHundredPortsThenReuse) {
  // Fills the whole table of 500 ports; the port numbers checked below assume that earlier tests
  // destroyed every handle they made.
  std::vector<void*> handles;
  for (int i = 0; i < 500; ++i) {
    void* h = KV_CreateHandle();
    ASSERT_NE(h, nullptr) << i;
    handles.push_back(h);
  }
  // Both creators draw from one table, so neither can make a 501st port.
  EXPECT_EQ(KV_CreateHandle(), nullptr);
  EXPECT_EQ(HR_CreateHandle(), nullptr);
  // A handle is the CKVManager itself, and its port equals its place in the table.
  const uint32_t port = static_cast<CKVManager*>(handles[123])->Port();
  EXPECT_EQ(port, 123u);
  ASSERT_EQ(KV_DestroyHandle(handles[123]), 1);
  // The only free slot, 123, is given out again.
  void* again = KV_CreateHandle();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(static_cast<CKVManager*>(again)->Port(), 123u);
  // The new handle replaces the old one, so the loop below destroys each live handle once.
  handles[123] = again;
  for (void* h : handles) EXPECT_EQ(KV_DestroyHandle(h), 1);
}

// Null, a pointer to an unrelated int, and an already destroyed handle must all be refused with 0
// by every entry point, including a second destroy.
TEST(RenderPortTableUnit, UnknownHandlesAreRefused) {
  void* destroyed = KV_CreateHandle();
  ASSERT_EQ(KV_DestroyHandle(destroyed), 1);
  int never = 0;
  unsigned char byte = 0;
  int w, h;
  tagKVRectF rect{0, 1, 0, 1};
  for (void* bad : {static_cast<void*>(nullptr), static_cast<void*>(&never), destroyed}) {
    EXPECT_EQ(KV_Init(bad, KV_PIXEL_FORMAT_MONO8, KV_RENDER_ENGINE_OPENGL, 0), 0);
    EXPECT_EQ(HR_Init(bad, KV_PIXEL_FORMAT_MONO8, KV_RENDER_ENGINE_OPENGL), 0);
    EXPECT_EQ(KV_UpdateFrameData(bad, &byte, 1, 1, nullptr), 0);
    // The window argument is a non-null dummy, so only the bad handle can cause the refusal.
    EXPECT_EQ(KV_AddSubPort(bad, reinterpret_cast<void*>(uintptr_t{1}), 0, KV_EFFECT_NORMAL), 0);
    EXPECT_EQ(KV_DelSubPort(bad, 0), 0);
    EXPECT_EQ(KV_Display(bad, 0, reinterpret_cast<void*>(uintptr_t{1})), 0);
    EXPECT_EQ(KV_SetDisplayRect(bad, 0, &rect, &rect), 0);
    EXPECT_EQ(KV_SetCallBack(bad, 0, 1, nullptr, nullptr), 0);
    EXPECT_EQ(KV_SetVerticalSyncPeriod(bad, 0, 1), 0);
    EXPECT_EQ(KV_GetWndResolution(bad, reinterpret_cast<void*>(uintptr_t{1}), &w, &h), 0);
    EXPECT_EQ(KV_WndResolutionChange(bad, 0), 0);
    EXPECT_EQ(KV_SetFishParam(bad, 0, 1.0f, 0), 0);
    EXPECT_EQ(KV_DestroyHandle(bad), 0);
    EXPECT_EQ(HR_AddSubPort(bad, 0, KV_EFFECT_PTZ_CEILING), 0);
    EXPECT_EQ(HR_FEC_UpDateRangeParam(bad, 0, 0.5f), 0);
  }
  // The draw helpers refuse a null handle before looking at their points.
  EXPECT_EQ(KV_DrawLines(nullptr, nullptr, 2, 0, nullptr, 1), 0);
  EXPECT_EQ(KV_DrawFont(nullptr, nullptr, nullptr, 0, 0, nullptr, 0), 0);
}

// A port that has not been initialised reports YV12.
TEST(RenderPortTableUnit, InitAndSubPortLimits) {
  void* h = KV_CreateHandle();
  ASSERT_NE(h, nullptr);
  auto* manager = static_cast<CKVManager*>(h);
  EXPECT_EQ(manager->PixelFormat(), KV_PIXEL_FORMAT_YV12) << "a port made without init";
  // KV_Init refuses the NONE format, yet HR_Init at 228 accepts it and stores it.
  EXPECT_EQ(KV_Init(h, KV_PIXEL_FORMAT_NONE, KV_RENDER_ENGINE_OPENGL, 0), 0);
  EXPECT_EQ(KV_Init(h, KV_PIXEL_FORMAT_RGB24, static_cast<tagKVRenderEngine>(1), 0), 1);
  EXPECT_EQ(manager->PixelFormat(), KV_PIXEL_FORMAT_RGB24);
  EXPECT_EQ(HR_Init(h, KV_PIXEL_FORMAT_NONE, static_cast<tagKVRenderEngine>(2)), 1);
  EXPECT_EQ(manager->PixelFormat(), KV_PIXEL_FORMAT_NONE);

  // A null window is refused even on a valid sub-port index.
  EXPECT_EQ(KV_AddSubPort(h, nullptr, 0, KV_EFFECT_NORMAL), 0);
  // Sub-port indices run from 0 to 31.
  EXPECT_EQ(HR_AddSubPort(h, 32, KV_EFFECT_PTZ_CEILING), 0);
  EXPECT_EQ(HR_AddSubPort(h, 31, KV_EFFECT_PTZ_CEILING), 1);
  EXPECT_EQ(KV_SetFishParam(h, 32, 1.0f, 0), 0);
  EXPECT_EQ(KV_SetFishParam(h, 0, 1.0f, 0), 0) << "no renderer without a window";
  // Sub-port 0 was never added, so these per-sub-port calls are refused.
  EXPECT_EQ(KV_SetVerticalSyncPeriod(h, 0, 1), 0);
  EXPECT_EQ(KV_DelSubPort(h, 0), 0);
  EXPECT_EQ(KV_SetDisplayRect(h, 0, nullptr, nullptr), 0) << "free sub-port";
  EXPECT_EQ(KV_DestroyHandle(h), 1);
}

// Each fisheye control checks the type saved for its own sub-port; sub-port 4 has no type at all.
TEST(RenderPortTableUnit, FisheyeControlsNeedTheirSubPortsType) {
  void* h = HR_CreateHandle();
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(HR_AddSubPort(h, 3, KV_EFFECT_360_CEILING), 1);
  EXPECT_EQ(HR_FEC_UpDateWideScanAngle(h, 3, 0.5f), 1);
  EXPECT_EQ(HR_FEC_UpDateWideScanAngle(h, 4, 0.5f), 0);
  // 0.5 on a 360 ceiling is stored as -0.5, as in the manager test.
  EXPECT_FLOAT_EQ(static_cast<CKVManager*>(h)->FishZoom(3), -0.5f);
  EXPECT_EQ(HR_FEC_UpDatePTZPosition(h, 3, 0.5f, 0.5f), 0) << "a panorama has no PTZ view";
  ASSERT_EQ(HR_AddSubPort(h, 1, KV_EFFECT_PTZ_FLOOR), 1);
  EXPECT_EQ(HR_FEC_UpDatePTZPosition(h, 1, 0.6f, 0.6f), 1);
  // A PTZ sub-port accepts the circle, and position and range together.
  EXPECT_EQ(HR_FEC_UpDateCircyeParam(h, 1, 0.0f, 1.0f, 0.0f, 1.0f), 1);
  EXPECT_EQ(HR_FEC_UpDatePTZandRangeParam(h, 1, 0.5f, 0.5f, 0.5f), 1);
  EXPECT_EQ(HR_DestroyHandle(h), 1);
}

// Both exporters hand back the same version string through the out-pointer.
TEST(RenderPortTableUnit, VersionAndStubs) {
  char* version = nullptr;
  EXPECT_EQ(KV_GetSDKVersion(&version), 1);
  EXPECT_STREQ(version, "V1.0.0.1, build20171031");
  version = nullptr;
  EXPECT_EQ(HR_GetSDKVersion(&version), 1);
  EXPECT_STREQ(version, "V1.0.0.1, build20171031");

  void* h = KV_CreateHandle();
  tagKVRectF rect{0, 1, 0, 1};
  tagKVPointF point{1, 1};
  tagKVRotateItem item{0, 0, 1, 90};
  tagKVTransformParam turn{&item, 1};
  // With a live handle these calls still return 0.
  EXPECT_EQ(KV_Rotate(h, 0, &turn), 0);
  EXPECT_EQ(KV_DrawRect(h, &rect, nullptr, 1), 0);
  EXPECT_EQ(KV_DrawCircle(h, &point, 1, 1, nullptr, 1), 0);
  EXPECT_EQ(KV_DrawPolygon(h, nullptr, 0, 0, nullptr, 1), 0);
  EXPECT_EQ(KV_DrawPixels(h, nullptr, 0, 0, 0, 0), 0);
  EXPECT_EQ(KV_GetCapability(h, nullptr), 0);
  EXPECT_EQ(KV_GetCaptureData(h, 0, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(KV_RegisterListener(h, 0, nullptr), 0);
  EXPECT_EQ(KV_GetLastError(h, 0, nullptr), 0);
  EXPECT_EQ(HR_SetTransform(h, 0), 0);
  EXPECT_EQ(HR_Reset(h), 0);
  EXPECT_EQ(HR_GetCapability(), 0);
  EXPECT_EQ(HR_GetLastError(h), 0);
  EXPECT_EQ(KV_DestroyHandle(h), 1);
}

// ---- system helpers ----

TEST(RenderSystemInfoUnit, TimevalSubtractBorrowsFromSeconds) {
  // timeval_subtract(&diff, &start, &end) writes end - start and returns 0 when end is not before
  // start. Otherwise it returns -1 and leaves diff as it was, here (7, 7). Example: 12.000100 -
  // 10.000200 borrows a second, giving 1 s 999900 µs.
  struct Case {
    long s0, u0, s1, u1;
    int result;
    long sec, usec;
  };
  const Case cases[] = {
      {10, 200, 12, 100, 0, 1, 999900},
      {10, 200, 10, 200, 0, 0, 0},
      {10, 0, 11, 500000, 0, 1, 500000},
      {12, 0, 10, 0, -1, 7, 7},  // start later: nothing written
      {10, 300, 10, 200, -1, 7, 7},
  };
  for (const Case& c : cases) {
    timeval start{c.s0, c.u0}, end{c.s1, c.u1}, diff{7, 7};
    EXPECT_EQ(timeval_subtract(&diff, &start, &end), c.result);
    EXPECT_EQ(diff.tv_sec, c.sec);
    EXPECT_EQ(diff.tv_usec, c.usec);
  }
}

// The kB figure is divided by 1024 and truncated: 1023 gives 0 and 8388607 gives 8191. A line with
// another key, or a null pointer, gives 0.
TEST(RenderSystemInfoUnit, FreeMemoryInWholeMiB) {
  EXPECT_EQ(ParseMemFreeMiB("MemFree:        1023 kB\n"), 0);
  EXPECT_EQ(ParseMemFreeMiB("MemFree:        1024 kB\n"), 1);
  EXPECT_EQ(ParseMemFreeMiB("MemFree:     8388607 kB\n"), 8191);
  EXPECT_EQ(ParseMemFreeMiB("MemAvailable: 4096 kB\n"), 0);
  EXPECT_EQ(ParseMemFreeMiB(nullptr), 0);
  // Reads the real system, so only a positive result is required.
  EXPECT_GT(GetCurrentMemory(), 0);
}

// Every pixel comes out in the GL's order (B, G, R, then the source's alpha or 255) whatever the
// count: whole blocks of sixteen, a tail, or less than one block. Nothing is read past the last
// source pixel (exact-size source; sanitizer builds check) or written past the last texel.
TEST(RenderPixelPackingUnit, PackersConvertEveryPixelAndNoFurther) {
  // A packer together with its source bytes per pixel: 3 for RGB24, 4 for RGBA.
  struct Case {
    const char* name;
    void (*pack)(const uint8_t*, size_t, uint8_t*);
    size_t srcBytes;
  };
  const Case cases[] = {{"Rgb24ToBgra", kvpixel::Rgb24ToBgra, 3}, {"RgbaToBgra", kvpixel::RgbaToBgra, 4}};
  for (const Case& c : cases) {
    // Counts around the block of sixteen: none, under one block, one less, exact, one more, three
    // blocks, and 1283 = 80 × 16 + 3.
    for (size_t n : {size_t{0}, size_t{1}, size_t{5}, size_t{15}, size_t{16}, size_t{17}, size_t{48}, size_t{1283}}) {
      SCOPED_TRACE(std::string(c.name) + " of " + std::to_string(n));
      std::vector<uint8_t> src(n * c.srcBytes);
      // The byte pattern i × 37 + 11 (mod 256) makes neighbouring bytes differ, so any swapped
      // channel shows.
      for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 37 + 11);
      // Eight guard bytes of 0x5a past the last texel catch stray writes.
      std::vector<uint8_t> dst(n * 4 + 8, 0x5a);
      c.pack(src.data(), n, dst.data());
      int bad = 0;
      for (size_t i = 0; i < n; ++i) {
        const uint8_t* p = &src[c.srcBytes * i];
        // R and B swap, G stays, and the alpha comes from the source or is 255.
        const uint8_t want[4] = {p[2], p[1], p[0], c.srcBytes == 4 ? p[3] : uint8_t{255}};
        bad += std::memcmp(&dst[4 * i], want, 4) != 0;
      }
      EXPECT_EQ(bad, 0);
      for (size_t i = n * 4; i < dst.size(); ++i) ASSERT_EQ(dst[i], 0x5a) << "written past the end at " << i;
    }
  }
}

// Thinning keeps texel (x * stepX, y * stepY) whole, for texels of every width, and writes
// exactly the thinned plane.
TEST(RenderPixelPackingUnit, ReducePlaneKeepsEveryNthTexelAndNoMore) {
  struct Case {
    unsigned int width, height, bytes, stepX, stepY;
  };
  // Texels of 1 to 4 bytes, with widths the step does not divide (7 / 2, 9 / 4), so the trailing
  // columns are dropped.
  const Case cases[] = {{7, 3, 1, 2, 1}, {5, 4, 2, 2, 2}, {9, 2, 3, 4, 1}, {2, 9, 4, 1, 3}, {6, 6, 1, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << "x" << c.bytes << " step " << c.stepX
                                      << "," << c.stepY);
    std::vector<uint8_t> src(c.width * c.height * c.bytes);
    for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 7 + 3);
    // Thinned sizes round down: 7 × 3 with steps 2 and 1 gives 3 × 3, taken from columns 0, 2 and
    // 4.
    const unsigned int w = c.width / c.stepX, h = c.height / c.stepY;
    std::vector<uint8_t> dst(w * h * c.bytes + 8, 0x5a);
    // The destination is written packed, w × bytes per row with no padding, which is how the check
    // below indexes it.
    kvpixel::ReducePlane(src.data(), c.width, c.bytes, c.stepX, c.stepY, dst.data(), w, h);
    for (unsigned int y = 0; y < h; ++y)
      for (unsigned int x = 0; x < w; ++x)
        for (unsigned int b = 0; b < c.bytes; ++b)
          ASSERT_EQ(dst[(y * w + x) * c.bytes + b], src[((y * c.stepY) * c.width + x * c.stepX) * c.bytes + b])
              << "texel " << x << "," << y;
    // Every byte past the thinned plane must still hold the guard value.
    for (size_t i = w * h * c.bytes; i < dst.size(); ++i) ASSERT_EQ(dst[i], 0x5a) << "written past the end";
  }
}

}  // namespace
