/*
 * Turns a point picked on the fisheye image into the pan and tilt of a PTZ view, and tests whether
 * a view with those angles and a zoom stays inside the image. Ceiling and floor mounts take tilt
 * from the distance to the centre and pan from its direction. The wall mount takes tilt from the
 * vertical offset and pan from the horizontal one over that tilt's cosine. IsInImage checks the
 * view's four edge midpoints through IsOutofImage.
 */
#include "FisheyeGeometry.h"

#include <cmath>

namespace kvfish {

bool ComputeAngleVertical(float x, float y, Angles* pAngles, int nType) {
  // NaN passes every range test below and would come out as NaN angles.
  if (!pAngles || !std::isfinite(x) || !std::isfinite(y)) return false;
  const double dx = x - 0.5, dy = y - 0.5;
  const float r = static_cast<float>(std::sqrt(dx * dx + dy * dy));
  if (r > 0.4f) return false;
  // Near the centre the direction is undefined, so the view gets no pan and no tilt.
  if (r < 0.001f) {
    *pAngles = Angles{1.0f, 0.0f, 1.0f, 0.0f};
    return true;
  }
  float fHCos;
  if (nType == kCeiling)
    fHCos = (0.5f - y) / r;
  else if (nType == kFloor)
    fHCos = (y - 0.5f) / r;
  else
    return false;
  pAngles->fHCos = fHCos;
  pAngles->fHSin = (0.5f - x) / r;
  // At r = 0.3: fVSin = 0.6, fVCos = sqrt(0.25 - 0.09) / 0.5 = 0.8.
  pAngles->fVCos = std::sqrt(0.25f - r * r) / 0.5f;
  pAngles->fVSin = r / 0.5f;
  return true;
}

bool ComputeAngleHorizontal(float x, float y, Angles* pAngles) {
  if (!pAngles || !std::isfinite(x) || !std::isfinite(y)) return false;
  const float X = x - 0.5f, Y = y - 0.5f;
  if (X * X + Y * Y > 0.16f) return false;
  const float phi = std::asin(Y / 0.5f);
  // Dividing by cos(phi) can push Xn past ±1 inside the radius, where asin has no value.
  const float Xn = X / 0.5f / std::cos(phi);
  if (Xn > 1.0f || Xn < -1.0f) return false;
  const float theta = std::asin(Xn);
  pAngles->fVCos = std::cos(phi);
  pAngles->fVSin = std::sin(phi);
  pAngles->fHCos = std::cos(theta);
  pAngles->fHSin = std::sin(theta);
  return true;
}

bool IsOutofImage(const Angles& g, float z, float u, float v, int nType) {
  if (nType == kCeiling || nType == kFloor) {
    const float a = u - 0.5f, b = 0.5f - v;
    const float b1 = b * g.fVCos + z * g.fVSin;
    const float c = z * g.fVCos - b * g.fVSin;
    const float L = std::sqrt(a * a + b1 * b1 + c * c) + c;
    const float p = 0.5f * a / L, q = 0.5f * b1 / L;
    const float sx = p * g.fHCos - q * g.fHSin + 0.5f;
    const float sy = 0.5f - (q * g.fHCos + p * g.fHSin);
    const float dx = sx - 0.5f, dy = sy - 0.5f;
    return std::sqrt(dx * dx + dy * dy) <= 0.45f;
  }
  if (nType == kWall) {
    const float a = u - 0.5f, b = v - 0.5f;
    const float c = z * g.fVCos - b * g.fVSin;
    return c * g.fHCos - a * g.fHSin > 0.0f;
  }
  return true;
}

bool IsInImage(const Angles& g, float z, int nType) {
  return IsOutofImage(g, z, 1.0f, 0.5f, nType) && IsOutofImage(g, z, 0.0f, 0.5f, nType) &&
         IsOutofImage(g, z, 0.5f, 1.0f, nType) && IsOutofImage(g, z, 0.5f, 0.0f, nType);
}

}  // namespace kvfish
