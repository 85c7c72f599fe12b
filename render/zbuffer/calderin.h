/* The exported interface of the z-buffer renderer libcalderin.so: one view of a render file
 * (text ".qza" or binary ".qzb") turned into a 24-bit BMP picture. One render at a time per
 * process; the progress getters may be called from another thread while a render runs. Paths are
 * NUL-terminated CP932 strings. */
#ifndef CALDERIN_H
#define CALDERIN_H

#include <stdint.h>

#if defined(QV_BUILDING_CALDERIN)
#define CALDERIN_API __attribute__((visibility("default")))
#else
#define CALDERIN_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Results of zMain and Qvi_SaveImageByZBuffer. */
enum { Z_DONE = 0, Z_UNREADABLE = 2, Z_NOT_WRITTEN = 3, Z_TOO_LARGE = -8 };

/* Renders view number `view` (0-based, in file order) of the render file `scene` at width x
 * height pixels over the background colour red, green, blue (0..255) and the background picture
 * `picture` (null or empty: none), with shading 0 flat, 1 Gouraud, 2 (drawn as 1; other values
 * are 0), and writes the BMP to `bmp`; a null `bmp` writes "~zbufbmp" in the process's private
 * work folder (see zGetDefaultBmpPath). Results: 0 done, 2 the render file cannot be read or has
 * no such view, 3 the BMP was not written (memory ran out included), -8 the picture's buffers
 * (BMP and depths, 7 bytes a pixel) would take more than a quarter of the physical memory. */
CALDERIN_API int32_t zMain(const char* scene, const char* bmp, int32_t width, int32_t height,
                           int32_t view, int32_t red, int32_t green, int32_t blue,
                           const char* picture, int32_t shading);

/* Texture number `index` (0-based, #IMAGE order) is loaded from `path` by the next reads instead
 * of the file's own, until a read finds the names stale. Always 0. */
CALDERIN_API int32_t zChangeTextureFileName(uint32_t index, const char* path);

/* 0: the binary reader skips the archived pictures (a caller that gave every texture's path);
 * non-zero: it unpacks them (the default). */
CALDERIN_API void zSuppressBmpFileLoad(int32_t unpack);

/* 0 before the first render; 1 while reading, 2 while drawing, 3 while and after writing. */
CALDERIN_API int32_t zGetStatus(void);
/* Triangles drawn / triangle total x 100 (100 for a view without triangles). */
CALDERIN_API double zGetPercentage(void);
CALDERIN_API uint32_t zGetDrawnTriangleNum(void);
/* 2147483647 before a render has started drawing. */
CALDERIN_API uint32_t zGetTriangleSum(void);
/* A text render file that ends before its "#POLYGON-END" was cut short: zMain draws what it
 * holds, and this gives the 1-based line on which the file ends. 0 when the last file read was
 * complete or binary. */
CALDERIN_API int32_t zGetCutLine(void);

/* zMain with the three strings passed by reference (the modeller's Basic strings); a null
 * reference or a null string counts as a null string. */
CALDERIN_API int32_t Qvi_SaveImageByZBuffer(char* const* scene, char* const* bmp, int32_t width,
                                            int32_t height, int32_t view, int32_t red,
                                            int32_t green, int32_t blue, char* const* picture,
                                            int32_t shading);

/* The process's private work folder, which holds "~zbufbmp" and the unpacked pictures of binary
 * render files, and the full path of "~zbufbmp" in it: copied with a terminating zero into
 * buffer when capacity allows. Both return the length without the zero (0 when the folder
 * cannot be had), so that a caller can ask with capacity 0 first. */
CALDERIN_API int32_t zGetWorkFolder(char* buffer, int32_t capacity);
CALDERIN_API int32_t zGetDefaultBmpPath(char* buffer, int32_t capacity);

#ifdef __cplusplus
}
#endif

#endif
