/*
 * Fills the GL entry-point table from the resolver of the current context and drains GL's error
 * queue. Load resolves every entry into a temporary table and copies it into *this only when every
 * lookup succeeds, so a failed Load leaves an all-null table for which IsLoaded answers false.
 * DiscardErrors does nothing until GetError has been resolved.
 */
#include "render/3d/GLFunctions.h"

#include <utility>

namespace tarnwick {

namespace {

// Stores the resolver's address in the entry, whatever the entry's type.
template <typename Function>
bool Resolve(const GLProcResolver& resolve, const char* name, Function& entry)
{
    // The resolver's untyped address is cast to the entry's own function-pointer type; a null
    // answer marks the name as missing.
    entry = reinterpret_cast<Function>(resolve(name));
    return entry != nullptr;
}

} // namespace

bool GLFunctions::Load(const GLProcResolver& resolve)
{
    // Filled in a local table: the && chain stops at the first missing name and leaves the later
    // entries unset, and *this is untouched until the outcome is known. If only glGenBuffers is
    // missing, as on a context offering GL 1.1 alone, Load returns false and every entry,
    // GetString included, is null.
    GLFunctions table;
    const bool all = Resolve(resolve, "glGetString", table.GetString) &&
                     Resolve(resolve, "glGetError", table.GetError) && Resolve(resolve, "glEnable", table.Enable) &&
                     Resolve(resolve, "glDisable", table.Disable) &&
                     Resolve(resolve, "glPolygonMode", table.PolygonMode) &&
                     Resolve(resolve, "glShadeModel", table.ShadeModel) &&
                     Resolve(resolve, "glViewport", table.Viewport) &&
                     Resolve(resolve, "glClearColor", table.ClearColor) && Resolve(resolve, "glClear", table.Clear) &&
                     Resolve(resolve, "glColor4f", table.Color4f) &&
                     Resolve(resolve, "glMatrixMode", table.MatrixMode) &&
                     Resolve(resolve, "glPushMatrix", table.PushMatrix) &&
                     Resolve(resolve, "glPopMatrix", table.PopMatrix) &&
                     Resolve(resolve, "glLoadIdentity", table.LoadIdentity) &&
                     Resolve(resolve, "glLoadMatrixf", table.LoadMatrixf) && Resolve(resolve, "glFlush", table.Flush) &&
                     Resolve(resolve, "glFinish", table.Finish) &&
                     Resolve(resolve, "glPixelStorei", table.PixelStorei) &&
                     Resolve(resolve, "glGenTextures", table.GenTextures) &&
                     Resolve(resolve, "glDeleteTextures", table.DeleteTextures) &&
                     Resolve(resolve, "glBindTexture", table.BindTexture) &&
                     Resolve(resolve, "glTexImage2D", table.TexImage2D) &&
                     Resolve(resolve, "glTexParameteri", table.TexParameteri) &&
                     Resolve(resolve, "glTexEnvi", table.TexEnvi) &&
                     Resolve(resolve, "glEnableClientState", table.EnableClientState) &&
                     Resolve(resolve, "glDisableClientState", table.DisableClientState) &&
                     Resolve(resolve, "glVertexPointer", table.VertexPointer) &&
                     Resolve(resolve, "glNormalPointer", table.NormalPointer) &&
                     Resolve(resolve, "glTexCoordPointer", table.TexCoordPointer) &&
                     Resolve(resolve, "glDrawArrays", table.DrawArrays) &&
                     Resolve(resolve, "glDrawElements", table.DrawElements) &&
                     Resolve(resolve, "glTexParameterf", table.TexParameterf) &&
                     Resolve(resolve, "glReadPixels", table.ReadPixels) &&
                     Resolve(resolve, "glDepthFunc", table.DepthFunc) &&
                     Resolve(resolve, "glBlendFunc", table.BlendFunc) &&
                     Resolve(resolve, "glGenBuffers", table.GenBuffers) &&
                     Resolve(resolve, "glDeleteBuffers", table.DeleteBuffers) &&
                     Resolve(resolve, "glBindBuffer", table.BindBuffer) &&
                     Resolve(resolve, "glBufferData", table.BufferData);
    *this = all ? table : GLFunctions();
    return all;
}

void GLFunctions::DiscardErrors() const
{
    // On a table that is not loaded this returns at once without calling GL.
    if (!GetError)
        return;
    // A context without errors answers GL_NO_ERROR at once; the bound keeps a
    // lost context (which may repeat an error for ever) from hanging here.
    for (int i = 0; i < 64 && GetError() != GL_NO_ERROR; ++i) {
    }
}

} // namespace tarnwick
