// GLSL 1.10 sources of the render programs. Samplers read one plane each:
// Y on unit 0, U on unit 1, V on unit 2 (NV12: U and V in unit 1's luminance and alpha).
#pragma once

namespace kvshader {

// Passes the position through as clip coordinates and texCoords on as pp, so a quad with corners
// at -1 and 1 and texture coordinates 0 to 1 fills the viewport with the whole texture.
constexpr const char kVertex[] =
    "attribute vec4 position;\n"
    "attribute vec2 texCoords;\n"
    "varying vec2 pp;\n"
    "void main() {\n"
    "  gl_Position = position;\n"
    "  pp = texCoords;\n"
    "}\n";

// The fixed pipeline's geometry and transform, for programs drawn over the fixed path's quad.
constexpr const char kFixedVertex[] =
    "varying vec2 pp;\n"
    "void main() {\n"
    "  gl_Position = ftransform();\n"
    "  pp = gl_MultiTexCoord0.xy;\n"
    "}\n";

// Every fragment program declares pp, the varying both vertex programs write, and all three
// samplers, even programs that read only Ytexture; the GL may treat an unread sampler as inactive
// and report -1 as its uniform location.
#define KV_GLSL_SAMPLERS          \
  "varying vec2 pp;\n"            \
  "uniform sampler2D Ytexture;\n" \
  "uniform sampler2D Utexture;\n" \
  "uniform sampler2D Vtexture;\n"

// BT.601, limited range.
#define KV_GLSL_BT601                                                                \
  "vec4 Bt601(float Y, float U, float V) {\n"                                        \
  "  float y = 1.1643 * (Y - 0.0625);\n"                                             \
  "  float u = U - 0.5;\n"                                                           \
  "  float v = V - 0.5;\n"                                                           \
  "  return vec4(y + 1.5958 * v, y - 0.39173 * u - 0.81290 * v, y + 2.017 * u, 1.0);\n" \
  "}\n"

// Bytes 16, 128 and 128 give y ≈ 0 and u ≈ v ≈ 0, which is black; Y = 235/255 gives y ≈ 1.0, which
// is white. All three planes are sampled at the same normalised pp, so smaller chroma textures
// line up with the luma without any scaling here.
constexpr const char kThreePlane[] =
    KV_GLSL_SAMPLERS KV_GLSL_BT601
    "void main() {\n"
    "  gl_FragColor = Bt601(texture2D(Ytexture, pp).r, texture2D(Utexture, pp).r,\n"
    "                       texture2D(Vtexture, pp).r);\n"
    "}\n";

// A luminance-alpha texel gives its first byte in r, g and b and its second byte in a, which is
// why U comes from .r and V from .a.
constexpr const char kTwoPlane[] =
    KV_GLSL_SAMPLERS KV_GLSL_BT601
    "void main() {\n"
    "  vec4 uv = texture2D(Utexture, pp);\n"
    "  gl_FragColor = Bt601(texture2D(Ytexture, pp).r, uv.r, uv.a);\n"
    "}\n";

// A camera's Mono8 uses the whole 0..255 range: shown as it is.
constexpr const char kLuminance[] =
    KV_GLSL_SAMPLERS
    "void main() {\n"
    "  float y = texture2D(Ytexture, pp).r;\n"
    "  gl_FragColor = vec4(y, y, y, 1.0);\n"
    "}\n";

// Four-byte texels (RGB24 and RGBA frames repacked into the GL's own order) shown as
// they are. Software GL draws this with its span copier instead of running a compiled
// program per pixel block.
constexpr const char kTexel[] =
    KV_GLSL_SAMPLERS
    "void main() {\n"
    "  gl_FragColor = texture2D(Ytexture, pp);\n"
    "}\n";

// A point (s', t') of the fisheye circle's box, mapped into the texture; black
// outside the texture when clip is set.
#define KV_GLSL_FISHEYE                                                                  \
  KV_GLSL_SAMPLERS KV_GLSL_BT601                                                         \
  "uniform float fRX1;\n"                                                                \
  "uniform float fRX2;\n"                                                                \
  "uniform float fRY1;\n"                                                                \
  "uniform float fRY2;\n"                                                                \
  "uniform float fZoom;\n"                                                               \
  "uniform float fHAngleCos;\n"                                                          \
  "uniform float fHAngleSin;\n"                                                          \
  "uniform float fVAngleCos;\n"                                                          \
  "uniform float fVAngleSin;\n"                                                          \
  "vec4 SampleCircle(vec2 c, float x1, float x2, float y1, float y2, bool clip) {\n"     \
  "  vec2 st = vec2(x1 + (x2 - x1) * c.x, y1 + (y2 - y1) * c.y);\n"                      \
  "  if (clip && (st.x < 0.0 || st.x > 1.0 || st.y < 0.0 || st.y > 1.0))\n"             \
  "    return vec4(0.0, 0.0, 0.0, 1.0);\n"                                               \
  "  return Bt601(texture2D(Ytexture, st).r, texture2D(Utexture, st).r,\n"               \
  "               texture2D(Vtexture, st).r);\n"                                         \
  "}\n"                                                                                  \
  "vec4 Sample(vec2 c) { return SampleCircle(c, fRX1, fRX2, fRY1, fRY2, true); }\n"

// (a, b) is the output point with the centre at 0. The vertical angle rotates the pair (b, fZoom)
// into (b1, c), and dividing by the length d turns this into a direction. p and q are 0.5 times
// its parts across the lens: a direction along c lands at the circle's centre, and one at right
// angles to c lands 0.5 out, on the rim. The horizontal angle then turns (p, q) about the centre.
// With both angles 0, the output centre (0.5, 0.5) samples (0.5, 0.5).
#define KV_GLSL_PTZ_VERTICAL(B_EXPR, T_EXPR)                   \
  KV_GLSL_FISHEYE                                              \
  "void main() {\n"                                            \
  "  float a = pp.x - 0.5;\n"                                  \
  "  float b = " B_EXPR ";\n"                                  \
  "  float b1 = b * fVAngleCos + fZoom * fVAngleSin;\n"        \
  "  float c = fZoom * fVAngleCos - b * fVAngleSin;\n"         \
  "  float d = sqrt(a * a + b1 * b1 + c * c);\n"               \
  "  float p = 0.5 * a / d;\n"                                 \
  "  float q = 0.5 * b1 / d;\n"                                \
  "  float s1 = p * fHAngleCos - q * fHAngleSin + 0.5;\n"      \
  "  float t1 = " T_EXPR ";\n"                                 \
  "  gl_FragColor = Sample(vec2(s1, t1));\n"                   \
  "}\n"

// The ceiling view reverses b and t1 compared with the floor view, so the top of the output looks
// the other way across the circle.
constexpr const char kPtzCeiling[] =
    KV_GLSL_PTZ_VERTICAL("0.5 - pp.y", "0.5 - (p * fHAngleSin + q * fHAngleCos)");
constexpr const char kPtzFloor[] =
    KV_GLSL_PTZ_VERTICAL("pp.y - 0.5", "p * fHAngleSin + q * fHAngleCos + 0.5");

// Rotates by the vertical angle and then the horizontal angle, then divides by the length plus c2.
// A direction straight along c2 maps to the centre, since d = 2·c2 and a2 = b1 = 0. A direction at
// right angles to c2, such as a2 = 1, maps to 0.5·1/1 + 0.5 = 1.0, the edge of the box.
constexpr const char kPtzWall[] =
    KV_GLSL_FISHEYE
    "void main() {\n"
    "  float a = pp.x - 0.5;\n"
    "  float b = pp.y - 0.5;\n"
    "  float b1 = b * fVAngleCos + fZoom * fVAngleSin;\n"
    "  float c = fZoom * fVAngleCos - b * fVAngleSin;\n"
    "  float a2 = a * fHAngleCos + c * fHAngleSin;\n"
    "  float c2 = c * fHAngleCos - a * fHAngleSin;\n"
    "  float d = sqrt(a2 * a2 + b1 * b1 + c2 * c2) + c2;\n"
    "  gl_FragColor = Sample(vec2(0.5 * a2 / d + 0.5, 0.5 * b1 / d + 0.5));\n"
    "}\n";

// s selects the angle theta around the circle's centre and t selects the radius rho, and the
// output point samples the polar point (rho, theta) about (0.5, 0.5). A negative rho lands on the
// opposite side, at theta plus pi. fZoom is added to theta, so it turns the panorama.
#define KV_GLSL_PANORAMA(THETA, RHO_SETUP)                                         \
  KV_GLSL_FISHEYE                                                                  \
  "void main() {\n"                                                                \
  "  float s = pp.x;\n"                                                            \
  "  float t = pp.y;\n" RHO_SETUP                                                  \
  "  float theta = " THETA ";\n"                                                   \
  "  gl_FragColor = Sample(vec2(rho * cos(theta) + 0.5, rho * sin(theta) + 0.5));\n" \
  "}\n"

// theta moves 6.28 (one turn) as s goes from 0 to 1. rho is 0.5 at t = 0 and 0 at t = 1, so the
// top row is the rim and the bottom row is the centre.
constexpr const char k360Ceiling[] =
    KV_GLSL_PANORAMA("1.57 - 6.28 * s + fZoom", "  float rho = 0.5 - t / 2.0;\n");
// rho = t/2, so the top row is the centre and the bottom row is the rim, the reverse of the
// ceiling view.
constexpr const char k360Floor[] =
    KV_GLSL_PANORAMA("1.57 - 6.28 * s + fZoom", "  float rho = 0.5 - (1.0 - t) / 2.0;\n");
// A half turn across s. The upper half runs from the rim at t = 0 to the centre at t = 0.5. Below
// that, t1 jumps to about 1 and rho to about -0.5, so t = 0.75 gives rho = -0.25: the other half
// of the circle, from its rim back to the centre at t = 1.
constexpr const char k180Ceiling[] = KV_GLSL_PANORAMA(
    "1.57 - 3.14 * s + fZoom", "  float t1 = t <= 0.5 ? t : 1.5 - t;\n  float rho = 0.5 - t1;\n");
// The upper half runs from the centre at t = 0 (t1 = 0.5, rho = 0) towards the rim as t nears 0.5.
// The lower half runs from the centre at t = 0.5 to rho = -0.5 at t = 1, on the opposite side.
constexpr const char k180Floor[] = KV_GLSL_PANORAMA(
    "1.57 - 3.14 * s + fZoom", "  float t1 = t < 0.5 ? 0.5 - t : t;\n  float rho = 0.5 - t1;\n");

// Each row's horizontal offset from cx is scaled by d/R, which shrinks as t moves away from cy, so
// rows are squeezed like chords of a circle. The vertical coordinate is (t - cy) rescaled by 1/gy
// before SampleCircle maps it back. Example for k120Wall: cx = cy = 0.5 and R = 0.5; at t = 1, dt
// = 0.2, d ≈ 0.458, the offset scales by about 0.917, c.y = 0.7, and st.y = -0.75 + 2.5·0.7 = 1.0.
#define KV_GLSL_WALL(X1, X2, Y1, Y2, CLIP)                                            \
  KV_GLSL_FISHEYE                                                                     \
  "void main() {\n"                                                                   \
  "  float x1 = " X1 ";\n"                                                            \
  "  float x2 = " X2 ";\n"                                                            \
  "  float y1 = " Y1 ";\n"                                                            \
  "  float y2 = " Y2 ";\n"                                                            \
  "  float s = pp.x;\n"                                                               \
  "  float t = pp.y;\n"                                                               \
  "  float gy = y2 - y1;\n"                                                           \
  "  float cx = (x1 + x2) / 2.0;\n"                                                   \
  "  float cy = (y1 + y2) / 2.0;\n"                                                   \
  "  float R = sqrt(cx * cy);\n"                                                      \
  "  float dt = (t - cy) / gy;\n"                                                     \
  "  float d = sqrt(R * R - dt * dt);\n"                                              \
  "  float w = (cx - s) * d / R;\n"                                                   \
  "  gl_FragColor = SampleCircle(vec2(cx - w, cy - (cy - t) / gy), x1, x2, y1, y2, " CLIP ");\n" \
  "}\n"

// Uses the box set by the fR uniforms and blacks out points that fall outside the texture.
constexpr const char k360Wall[] = KV_GLSL_WALL("fRX1", "fRX2", "fRY1", "fRY2", "true");
// A fixed box covering the full texture width and a height 2.5 times the texture's. Nothing is
// clipped, so the texture's wrap mode decides what samples beyond 0 to 1 show.
constexpr const char k120Wall[] = KV_GLSL_WALL("0.0", "1.0", "-0.75", "1.75", "false");

#undef KV_GLSL_WALL
#undef KV_GLSL_PANORAMA
#undef KV_GLSL_PTZ_VERTICAL
#undef KV_GLSL_FISHEYE
#undef KV_GLSL_BT601
#undef KV_GLSL_SAMPLERS

}  // namespace kvshader
