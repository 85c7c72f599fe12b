// The export commands of the File menu: the scene (or the current layer) as a VRML 2.0 world
// with its textures, sounds and scripts, the perspective view as a bitmap (captured, or rendered
// off-screen by the z-buffer library at another size), and the render file for the offline
// renderers, optionally handed straight to the render front-end.
#pragma once

#include <QString>
#include <cstdint>

class CommonHost;
class QWidget;

// The menu items WriteVRMLMenu, ImageWriteMenu and RaytraceFileMenu.
void installExportCommands(CommonHost& window);

void WriteVRMLMenu_Click();
void ImageWriteMenu_Click();
// The window is minimised while the render front-end runs.
void RaytraceFileMenu_Click(QWidget& window);

// Environment VRMLOutput when it exists, otherwise the engine's current option word.
int32_t Mai_GetVRMLOption();
// The scene's background image copied into the texture folder in VrmlTextureFormat, under the
// name the world gives it ("qztex_bk" with AscOption for a name that is not plain ASCII); true
// when there was nothing to copy or the copy was written.
bool Mai_CopyBackImage(const QString& texpath, int32_t AscOption);

// Renders view 0 of a render file into a 24-bit BMP through the z-buffer library (loaded by
// name); the library's result, or -1 when it cannot be loaded.
int32_t renderByZBuffer(const QString& renderFile, const QString& bitmap, int32_t width,
                        int32_t height);
// The question before an existing target is replaced ("同名ファイルが存在します。上書きしますか？")
// and the refusal of a read-only one: true when the path may be written.
bool mayReplaceFile(const QString& path);
// The render front-end of the installation: the bin folder beside the program folder.
QString renderFrontEndPath();
