/*
 * Builds and drives one GLSL program through the ARB shader-object entry points that libepoxy
 * resolves. GetShader chooses fragment source and uniform count from effect and format. Init
 * compiles it with a vertex shader, links, and caches uniform locations by name. At draw time
 * SetPixelShader binds or unbinds the program, and SetShaderParam gives the samplers their texture
 * units and the other uniforms values from a float array. DeInit deletes the objects in the
 * current context; Forget only drops the handles.
 */
#include "CGLSLShader.h"

#include "KVShaderSources.h"

namespace {

// Uniform k is looked up by name k, and each program's count takes a prefix of this table. A count
// of 8 stops at fZoom, 7 at fRY2, and 3 gives only the samplers.
constexpr const char* kUniformNames[CGLSLShader::kUniformCount] = {
    "Ytexture", "Utexture", "Vtexture",   "fRX1",       "fRX2",       "fRY1",
    "fRY2",     "fZoom",    "fHAngleCos", "fHAngleSin", "fVAngleCos", "fVAngleSin"};
// The first three names are samplers and take texture unit numbers rather than parameter values.
constexpr unsigned int kSamplerCount = 3;

// Shader objects come from extensions: without them the entry points do not exist.
bool HasShaderObjects() {
  // Checked on each Init before any ARB shader call.
  return epoxy_has_gl_extension("GL_ARB_shader_objects") &&
         epoxy_has_gl_extension("GL_ARB_vertex_shader") &&
         epoxy_has_gl_extension("GL_ARB_fragment_shader");
}

}  // namespace

CGLSLShader::~CGLSLShader() { DeInit(); }

const char* CGLSLShader::GetShader(tagKVDisplayEffect enEffect, unsigned int nFormat, unsigned int* pCount) {
  struct Program {
    const char* pSource;
    unsigned int nCount;
  };
  Program program{nullptr, 0};
  switch (enEffect) {
    case KV_EFFECT_NORMAL:
      // Other formats with the normal effect, such as UYVY, YUYV and the 10/12-bit mono ones,
      // leave no program, so Init answers 0.
      if (nFormat == KV_PIXEL_FORMAT_YV12 || nFormat == KV_PIXEL_FORMAT_I420)
        program = {kvshader::kThreePlane, 3};
      else if (nFormat == KV_PIXEL_FORMAT_NV12)
        program = {kvshader::kTwoPlane, 2};
      else if (nFormat == KV_PIXEL_FORMAT_MONO8)
        program = {kvshader::kLuminance, 1};
      else if (nFormat == KV_PIXEL_FORMAT_RGB24 || nFormat == KV_PIXEL_FORMAT_RGBA)
        program = {kvshader::kTexel, 1};
      break;
    case KV_EFFECT_PTZ_CEILING: program = {kvshader::kPtzCeiling, 12}; break;
    case KV_EFFECT_PTZ_FLOOR: program = {kvshader::kPtzFloor, 12}; break;
    case KV_EFFECT_PTZ_WALL: program = {kvshader::kPtzWall, 12}; break;
    case KV_EFFECT_360_CEILING: program = {kvshader::k360Ceiling, 8}; break;
    case KV_EFFECT_180_CEILING: program = {kvshader::k180Ceiling, 8}; break;
    case KV_EFFECT_360_FLOOR: program = {kvshader::k360Floor, 8}; break;
    case KV_EFFECT_180_FLOOR: program = {kvshader::k180Floor, 8}; break;
    case KV_EFFECT_360_WALL: program = {kvshader::k360Wall, 7}; break;
    case KV_EFFECT_120_WALL: program = {kvshader::k120Wall, 3}; break;
    default: break;
  }
  if (pCount) *pCount = program.nCount;
  return program.pSource;
}

int CGLSLShader::Init(unsigned int nFormat, tagKVDisplayEffect enEffect) {
  m_nFormat = nFormat;
  unsigned int nCount = 0;
  const char* pFragment = GetShader(enEffect, nFormat, &nCount);
  // A count above 12 would write past the location array, so it is rejected before any GL work.
  if (!pFragment || nCount == 0 || nCount > kUniformCount) return 0;
  if (!HasShaderObjects()) return 0;
  // Releases a previous program first, so a second Init replaces it.
  DeInit();
  // If compiling or linking fails partway, DeInit deletes whatever objects were created.
  if (!InitShade(UsesFixedGeometry(nFormat, enEffect) ? kvshader::kFixedVertex : kvshader::kVertex, pFragment)) {
    DeInit();
    return 0;
  }
  m_nUniforms = nCount;
  // A name the linker dropped gives location -1, which GL's glUniform calls silently ignore.
  glUseProgramObjectARB(m_nProgram);
  for (unsigned int i = 0; i < m_nUniforms; ++i)
    m_nLocations[i] = glGetUniformLocationARB(m_nProgram, kUniformNames[i]);
  glUseProgramObjectARB(0);
  return 1;
}

bool CGLSLShader::UsesFixedGeometry(unsigned int nFormat, tagKVDisplayEffect enEffect) {
  return enEffect == KV_EFFECT_NORMAL && (nFormat == KV_PIXEL_FORMAT_RGB24 || nFormat == KV_PIXEL_FORMAT_RGBA);
}

int CGLSLShader::InitShade(const char* pVertex, const char* pFragment) {
  m_nProgram = glCreateProgramObjectARB();
  if (!m_nProgram) return 0;
  if (!CompileShade(&m_nVertex, GL_VERTEX_SHADER_ARB, pVertex)) return 0;
  glAttachObjectARB(m_nProgram, m_nVertex);
  if (!CompileShade(&m_nFragment, GL_FRAGMENT_SHADER_ARB, pFragment)) return 0;
  glAttachObjectARB(m_nProgram, m_nFragment);
  // Attribute locations take effect only at link time, so they are bound before glLinkProgramARB.
  glBindAttribLocationARB(m_nProgram, 0, "position");
  glBindAttribLocationARB(m_nProgram, 2, "texCoords");
  glLinkProgramARB(m_nProgram);
  GLint nLinked = 0;
  glGetObjectParameterivARB(m_nProgram, GL_OBJECT_LINK_STATUS_ARB, &nLinked);
  return nLinked ? 1 : 0;
}

// On a failed compile the handle stays in *pHandle, so DeInit can still delete it.
int CGLSLShader::CompileShade(GLhandleARB* pHandle, GLenum nType, const char* pSource) {
  if (!pHandle || !pSource) return 0;
  *pHandle = glCreateShaderObjectARB(nType);
  if (!*pHandle) return 0;
  glShaderSourceARB(*pHandle, 1, &pSource, nullptr);
  glCompileShaderARB(*pHandle);
  GLint nStatus = 0;
  glGetObjectParameterivARB(*pHandle, GL_OBJECT_COMPILE_STATUS_ARB, &nStatus);
  return nStatus ? 1 : 0;
}

int CGLSLShader::SetPixelShader(bool bOn) {
  if (!bOn) {
    glUseProgramObjectARB(0);
    return 1;
  }
  if (!m_nProgram) return 0;
  glUseProgramObjectARB(m_nProgram);
  return 1;
}

int CGLSLShader::SetShaderParam(const float* pParameters) {
  m_pParameters = pParameters;
  for (unsigned int i = 0; i < m_nUniforms; ++i) {
    // With 8 uniforms, units 0, 1, 2 go to the Y, U, V samplers and parameters[0..4] to
    // fRX1..fZoom. A null array sets only the samplers. The pointer is kept without copying.
    if (i < kSamplerCount)
      glUniform1iARB(m_nLocations[i], static_cast<GLint>(i));
    else if (m_pParameters)
      glUniform1fARB(m_nLocations[i], m_pParameters[i - kSamplerCount]);
  }
  return 1;
}

int CGLSLShader::DeInit() {
  // With nothing created it makes no GL call, so it needs no current context.
  if (!m_nProgram && !m_nVertex && !m_nFragment) return 1;
  glUseProgramObjectARB(0);
  if (m_nProgram) {
    if (m_nFragment) glDetachObjectARB(m_nProgram, m_nFragment);
    if (m_nVertex) glDetachObjectARB(m_nProgram, m_nVertex);
  }
  // The objects are detached above before being deleted, and all handles are reset so a later
  // DeInit does nothing.
  if (m_nFragment) glDeleteObjectARB(m_nFragment);
  if (m_nVertex) glDeleteObjectARB(m_nVertex);
  if (m_nProgram) glDeleteObjectARB(m_nProgram);
  m_nFragment = m_nVertex = m_nProgram = 0;
  m_nUniforms = 0;
  return 1;
}

// Makes no GL call, for use when deleting would touch a context that is not current.
void CGLSLShader::Forget() {
  m_nFragment = m_nVertex = m_nProgram = 0;
  m_nUniforms = 0;
}
