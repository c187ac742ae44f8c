// The one table through which the 3D code calls OpenGL: entry points looked
// up from the current context's own resolver (OSMesaGetProcAddress for
// bitmaps, the on-screen context's getProcAddress for the window). A gl*
// function called directly would bind to whichever libGL the program was
// linked with, which under OSMesa draws nothing. <GL/gl.h> is used for its
// types and constants only.
#pragma once

#include <GL/gl.h>

#include <functional>

namespace tarnwick {

// The address of a GL function by its name ("glEnable"), null when unknown.
using GLProcResolver = std::function<void*(const char* name)>;

struct GLFunctions {
    // OpenGL 1.1, compatibility profile.
    const GLubyte*(GLAPIENTRY* GetString)(GLenum name) = nullptr;
    GLenum(GLAPIENTRY* GetError)() = nullptr;
    void(GLAPIENTRY* Enable)(GLenum capability) = nullptr;
    void(GLAPIENTRY* Disable)(GLenum capability) = nullptr;
    void(GLAPIENTRY* PolygonMode)(GLenum face, GLenum mode) = nullptr;
    void(GLAPIENTRY* ShadeModel)(GLenum mode) = nullptr;
    void(GLAPIENTRY* Viewport)(GLint x, GLint y, GLsizei width, GLsizei height) = nullptr;
    void(GLAPIENTRY* ClearColor)(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha) = nullptr;
    void(GLAPIENTRY* Clear)(GLbitfield mask) = nullptr;
    void(GLAPIENTRY* Color4f)(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) = nullptr;
    void(GLAPIENTRY* MatrixMode)(GLenum mode) = nullptr;
    void(GLAPIENTRY* PushMatrix)() = nullptr;
    void(GLAPIENTRY* PopMatrix)() = nullptr;
    void(GLAPIENTRY* LoadIdentity)() = nullptr;
    void(GLAPIENTRY* LoadMatrixf)(const GLfloat* matrix) = nullptr;
    void(GLAPIENTRY* Flush)() = nullptr;
    void(GLAPIENTRY* Finish)() = nullptr;
    void(GLAPIENTRY* PixelStorei)(GLenum name, GLint value) = nullptr;
    void(GLAPIENTRY* GenTextures)(GLsizei count, GLuint* textures) = nullptr;
    void(GLAPIENTRY* DeleteTextures)(GLsizei count, const GLuint* textures) = nullptr;
    void(GLAPIENTRY* BindTexture)(GLenum target, GLuint texture) = nullptr;
    void(GLAPIENTRY* TexImage2D)(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                                 GLint border, GLenum format, GLenum type, const GLvoid* pixels) = nullptr;
    void(GLAPIENTRY* TexParameteri)(GLenum target, GLenum name, GLint value) = nullptr;
    void(GLAPIENTRY* TexEnvi)(GLenum target, GLenum name, GLint value) = nullptr;
    void(GLAPIENTRY* EnableClientState)(GLenum array) = nullptr;
    void(GLAPIENTRY* DisableClientState)(GLenum array) = nullptr;
    void(GLAPIENTRY* VertexPointer)(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer) = nullptr;
    void(GLAPIENTRY* NormalPointer)(GLenum type, GLsizei stride, const GLvoid* pointer) = nullptr;
    void(GLAPIENTRY* TexCoordPointer)(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer) = nullptr;
    void(GLAPIENTRY* DrawArrays)(GLenum mode, GLint first, GLsizei count) = nullptr;
    void(GLAPIENTRY* DrawElements)(GLenum mode, GLsizei count, GLenum type, const GLvoid* indices) = nullptr;
    void(GLAPIENTRY* TexParameterf)(GLenum target, GLenum name, GLfloat value) = nullptr;
    void(GLAPIENTRY* ReadPixels)(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                                 GLvoid* pixels) = nullptr;
    void(GLAPIENTRY* DepthFunc)(GLenum function) = nullptr;
    void(GLAPIENTRY* BlendFunc)(GLenum source, GLenum destination) = nullptr;
    // OpenGL 1.5: buffer objects, for the on-screen view's meshes.
    void(GLAPIENTRY* GenBuffers)(GLsizei count, GLuint* buffers) = nullptr;
    void(GLAPIENTRY* DeleteBuffers)(GLsizei count, const GLuint* buffers) = nullptr;
    void(GLAPIENTRY* BindBuffer)(GLenum target, GLuint buffer) = nullptr;
    void(GLAPIENTRY* BufferData)(GLenum target, GLsizeiptr size, const GLvoid* data, GLenum usage) = nullptr;

    // Fills every entry from the resolver; false, with the table emptied,
    // when any entry point is missing.
    bool Load(const GLProcResolver& resolve);
    bool IsLoaded() const { return Finish != nullptr; }
    // Reads and drops the errors GL has recorded since the last call.
    void DiscardErrors() const;
};

} // namespace tarnwick
