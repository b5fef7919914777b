#pragma once
// OpenGL entry points: GLES 3 on Android, desktop OpenGL 3.3 core elsewhere (Mesa's libGL
// exports the core functions, so no loader is needed).

#if defined(__ANDROID__)
#include <GLES3/gl3.h>
#else
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#endif
