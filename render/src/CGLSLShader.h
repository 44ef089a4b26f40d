// One GLSL program of a sub-port: compiled in the sub-port's context at its first frame.
#pragma once
#include <epoxy/gl.h>

#include "LmView.h"

class CGLSLShader {
 public:
  static constexpr unsigned int kUniformCount = 12;

  CGLSLShader() = default;
  ~CGLSLShader();
  CGLSLShader(const CGLSLShader&) = delete;
  CGLSLShader& operator=(const CGLSLShader&) = delete;

  // Fragment source and number of uniforms (from the start of the name table)
  // for an effect and format; null when there is no program.
  static const char* GetShader(tagKVDisplayEffect enEffect, unsigned int nFormat, unsigned int* pCount);

  // Four-byte RGB formats without an effect: the program runs over the fixed path's quad
  // (its geometry, transform and orientation), only its fragments differ.
  static bool UsesFixedGeometry(unsigned int nFormat, tagKVDisplayEffect enEffect);

  int Init(unsigned int nFormat, tagKVDisplayEffect enEffect);
  int SetPixelShader(bool bOn);
  // parameters[k] feeds uniform k + 3; the samplers get their unit numbers.
  int SetShaderParam(const float* pParameters);
  int DeInit();
  // The context is gone or cannot be made current: its objects die with it,
  // so only the handles are dropped.
  void Forget();

 private:
  int InitShade(const char* pVertex, const char* pFragment);
  static int CompileShade(GLhandleARB* pHandle, GLenum nType, const char* pSource);

  GLint m_nLocations[kUniformCount] = {};
  const float* m_pParameters = nullptr;
  GLhandleARB m_nVertex = 0;
  GLhandleARB m_nProgram = 0;
  GLhandleARB m_nFragment = 0;
  unsigned int m_nUniforms = 0;
  unsigned int m_nFormat = 1;
};
