// Geometry of the fisheye PTZ views, as pure functions: a point (x, y) of the
// source image in fractions of its size, image circle centred at (0.5, 0.5)
// with radius 0.5. The angles are cosine and sine of the pan (horizontal) and
// tilt (vertical) of the view.
#pragma once

namespace kvfish {

struct Angles {
  float fHCos = 1.0f;
  float fHSin = 0.0f;
  float fVCos = 1.0f;
  float fVSin = 0.0f;
};

constexpr int kCeiling = 1;   // PTZ view, camera on the ceiling
constexpr int kFloor = 2;     // PTZ view, camera on the floor
constexpr int kWall = 3;      // PTZ view, camera on a wall

// Ceiling and floor mounts; false beyond radius 0.4 or for another type.
bool ComputeAngleVertical(float x, float y, Angles* pAngles, int nType);
// Wall mount; false beyond radius 0.4 or where the pan has no solution.
bool ComputeAngleHorizontal(float x, float y, Angles* pAngles);
// True when the view point (u, v) (fractions of the view) falls inside the image.
bool IsOutofImage(const Angles& angles, float fZoom, float u, float v, int nType);
// True when the four edge midpoints of the view fall inside the image.
bool IsInImage(const Angles& angles, float fZoom, int nType);

}  // namespace kvfish
