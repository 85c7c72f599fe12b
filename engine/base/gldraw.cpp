// The drawing part of the OpenGL back end: the matrix stack, the client-array drawing of
// meshes, outlines and handles, line colours, the choice of colour and texture materials, and
// the texture binding state. Contexts and frames are glbackend.cpp's.
#include "base/glbackend.h"

#include "base/bmpimage.h"
#include "base/drawstate.h"
#include "base/placement.h"

#include "angles/angles.h"
#include "gl/surface.h"

#include <GL/gl.h>

#include <algorithm>
#include <new>
#include <vector>

namespace {

struct RetiredName {
    int32_t surface;
    uint32_t name;
};

std::vector<RetiredName>& retiredNames() {
    static std::vector<RetiredName> names;
    return names;
}

constexpr int32_t kPerspectiveView = 3;
constexpr int32_t kDefaultMaterialSlot = 14; // list 15
constexpr GLuint kWhiteTextureList = 1001;
constexpr GLuint kGreyTextureList = 1002;

// Material and texture state of the perspective view, kept for the life of the engine.
struct MaterialState {
    int32_t lastSlot = 0;
    int32_t lastOneSided = 1;
    int32_t defaultMode = 0;
    int32_t textureMix = 0;            // a bound texture mixes with the lighting
    int32_t textureTransparent = 0;    // a bound texture is transparent without mixing
    int32_t textureMaterialActive = 0; // a texture material list replaces the colour material
    // The set-up of view 3's context (viewContextStamp) in which texturing was last switched
    // off; 0 when it has been switched on since. Switching it off again there changes nothing.
    uint32_t textureOffStamp = 0;
};

MaterialState state;

void setFaceCulling(int32_t oneSided) {
    if (oneSided == 1) {
        glCullFace(GL_BACK);
        glEnable(GL_CULL_FACE);
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
    } else {
        glDisable(GL_CULL_FACE);
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    }
}

// The client arrays of one draw call; colours (four floats a vertex) only when given, and
// turned off again afterwards so that later calls draw in the current colour.
void setArrays(const float* vertices, const float* normals, const float* texCoords,
               const float* colours) {
    glNormalPointer(GL_FLOAT, 0, normals);
    if (texCoords) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(3, GL_FLOAT, 0, texCoords);
    } else {
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    if (colours) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(4, GL_FLOAT, 0, colours);
    }
    glVertexPointer(3, GL_FLOAT, 0, vertices);
}

void endArrays(const float* colours) {
    if (colours)
        glDisableClientState(GL_COLOR_ARRAY);
}

// Reused from call to call so that a frame allocates nothing.
std::vector<uint16_t>& scratchTriangles() {
    static std::vector<uint16_t> triangles;
    return triangles;
}

// One GL_POLYGON per face: what a face list costs when no triangle list can be had.
void drawFacesOneByOne(uint16_t faceCount, const uint16_t* faceList, uint16_t vertexCount) {
    const uint16_t* face = faceList;
    for (uint16_t f = 0; f < faceCount; ++f) {
        const uint16_t n = face[0];
        const uint16_t* indexes = face + 1;
        bool inside = true;
        for (uint16_t k = 0; k < n && inside; ++k)
            inside = indexes[k] < vertexCount;
        if (inside && n > 0)
            glDrawElements(GL_POLYGON, n, GL_UNSIGNED_SHORT, indexes);
        face += n + 1;
    }
}

} // namespace

bool appendFaceTriangles(uint16_t faceCount, const uint16_t* faceList, uint16_t vertexCount,
                         std::vector<uint16_t>& triangles) {
    if (!faceList)
        return true;
    try {
        const uint16_t* face = faceList;
        for (uint16_t f = 0; f < faceCount; ++f) {
            const uint16_t n = face[0];
            const uint16_t* indexes = face + 1;
            face += n + 1;
            // A face naming a vertex the arrays do not hold is not drawn: GL would read past
            // them. Fewer than three corners make no polygon.
            if (n < 3)
                continue;
            bool inside = true;
            for (uint16_t k = 0; k < n && inside; ++k)
                inside = indexes[k] < vertexCount;
            if (!inside)
                continue;
            // The fan GL cuts a polygon into, each triangle turned so that its last corner (the
            // one that gives a flat-shaded triangle its colour) is the polygon's first, as it
            // is for the polygon: the same pixels as one GL_POLYGON per face.
            for (uint16_t k = 1; k + 1 < n; ++k) {
                triangles.push_back(indexes[k]);
                triangles.push_back(indexes[k + 1]);
                triangles.push_back(indexes[0]);
            }
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// ---- Matrices -----------------------------------------------------------------------------

void pushMatrix() {
    makeViewCurrent();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
}

void popMatrix() {
    makeViewCurrent();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void translateMatrix(float x, float y, float z) {
    glTranslatef(x, y, z);
}

void scaleMatrix(float x, float y, float z) {
    glScalef(x, y, z);
}

void rotateMatrix(float angle, float x, float y, float z) {
    glRotatef(static_cast<float>(angle * qvangle::kSceneDegreesPerRadian), -x, y, -z);
}

void applyOffset(const Qvc_Offset& placement) {
    applyTransform(placement.location.x, placement.location.y, placement.location.z,
                   placement.rotation.x, placement.rotation.y, placement.rotation.z,
                   placement.size.x, placement.size.y, placement.size.z);
}

// rotateMatrix mirrors the x and z components of its axis, so the negated angles about x and z
// turn by +rz, +ry, +rx: p + Rz·Ry·Rx·(s ∘ q).
void applyTransform(float x, float y, float z, float angleX, float angleY, float angleZ,
                    float scaleX, float scaleY, float scaleZ) {
    translateMatrix(x, y, z);
    rotateMatrix(-angleZ * qvangle::kSceneRadiansPerDegreeF, 0.0f, 0.0f, 1.0f);
    rotateMatrix(angleY * qvangle::kSceneRadiansPerDegreeF, 0.0f, 1.0f, 0.0f);
    rotateMatrix(-angleX * qvangle::kSceneRadiansPerDegreeF, 1.0f, 0.0f, 0.0f);
    scaleMatrix(scaleX, scaleY, scaleZ);
}

// ---- Drawing ------------------------------------------------------------------------------

void drawIndexedPolygons(uint16_t faceCount, const uint16_t* faceList, uint16_t vertexCount,
                         const float* vertices, const float* normals, const float* texCoords,
                         const float* colours) {
    if (!faceList || !vertices || vertexCount == 0)
        return;
    std::vector<uint16_t>& triangles = scratchTriangles();
    triangles.clear();
    if (!appendFaceTriangles(faceCount, faceList, vertexCount, triangles)) {
        triangles.clear();
        setArrays(vertices, normals, texCoords, colours);
        drawFacesOneByOne(faceCount, faceList, vertexCount);
        endArrays(colours);
        return;
    }
    drawIndexedTriangles(uint32_t(triangles.size()), triangles.data(), vertexCount, vertices,
                         normals, texCoords, colours);
}

void drawIndexedTriangles(uint32_t indexCount, const uint16_t* triangles, uint16_t vertexCount,
                          const float* vertices, const float* normals, const float* texCoords,
                          const float* colours) {
    if (!triangles || indexCount < 3 || !vertices || vertexCount == 0)
        return;
    setArrays(vertices, normals, texCoords, colours);
    const GLsizei count = GLsizei(indexCount - indexCount % 3);
    // Every index is below the vertex count.
    if (const DrawRangeElements drawRange = currentDrawRange())
        drawRange(GL_TRIANGLES, 0, vertexCount - 1u, count, GL_UNSIGNED_SHORT, triangles);
    else
        glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, triangles);
    endArrays(colours);
}

void drawPolygon(uint16_t pointCount, const float* vertices, const float* normals,
                 const float* texCoords, const float* colours) {
    if (!vertices || pointCount == 0)
        return;
    setArrays(vertices, normals, texCoords, colours);
    glDrawArrays(GL_POLYGON, 0, pointCount);
    endArrays(colours);
}

void drawLines(uint16_t pointCount, const float* points) {
    if (!points || pointCount == 0)
        return;
    glVertexPointer(3, GL_FLOAT, 0, points);
    glDrawArrays(GL_LINES, 0, pointCount);
}

void drawLineStrip(uint16_t pointCount, const float* points) {
    if (!points || pointCount == 0)
        return;
    glVertexPointer(3, GL_FLOAT, 0, points);
    glDrawArrays(GL_LINE_STRIP, 0, pointCount);
}

void drawLineStrips(uint16_t stripCount, const uint16_t* stripLengths, uint32_t pointCount,
                    const float* points) {
    if (!stripLengths || !points || pointCount < 2)
        return;
    glVertexPointer(3, GL_FLOAT, 0, points);
    // Reused from call to call so that a frame allocates nothing.
    static std::vector<uint32_t> segments;
    segments.clear();
    try {
        uint32_t start = 0;
        for (uint16_t k = 0; k < stripCount && start < pointCount; ++k) {
            const uint32_t end = std::min<uint32_t>(start + stripLengths[k], pointCount);
            for (uint32_t p = start; p + 1 < end; ++p) {
                segments.push_back(p);
                segments.push_back(p + 1);
            }
            start = end;
        }
    } catch (const std::bad_alloc&) {
        // Strip by strip, as the outline would have drawn itself.
        segments.clear();
        uint32_t start = 0;
        for (uint16_t k = 0; k < stripCount && start < pointCount; ++k) {
            const uint32_t end = std::min<uint32_t>(start + stripLengths[k], pointCount);
            glDrawArrays(GL_LINE_STRIP, GLint(start), GLsizei(end - start));
            start = end;
        }
        return;
    }
    if (!segments.empty())
        glDrawElements(GL_LINES, GLsizei(segments.size()), GL_UNSIGNED_INT, segments.data());
}

void setColor(uint32_t colour) {
    makeViewCurrent();
    glColor3f(float(colour & 0xFF) / 255.0f, float((colour >> 8) & 0xFF) / 255.0f,
              float((colour >> 16) & 0xFF) / 255.0f);
}

// ---- Materials and textures ---------------------------------------------------------------

void selectMaterial(int32_t slot, int32_t oneSided) {
    if (state.defaultMode == 1)
        slot = kDefaultMaterialSlot;
    setFaceCulling(oneSided);
    glCallList(GLuint(slot + 1));
    state.lastSlot = slot;
    state.lastOneSided = oneSided;
}

void setDefaultMaterialMode(int32_t on) {
    state.defaultMode = on;
}

int32_t getDefaultMaterialMode() {
    return state.defaultMode;
}

namespace {

// The two texture materials never change, so they are compiled once per context: the first
// call in a new context of view 3 (the lists are then missing) compiles them.
void compileTextureMaterials() {
    if (glIsList(kWhiteTextureList) && glIsList(kGreyTextureList))
        return;
    const GLfloat white[] = {1.0f, 1.0f, 1.0f, 1.0f};
    const GLfloat grey[] = {0.7f, 0.7f, 0.7f, 1.0f};
    glNewList(kWhiteTextureList, GL_COMPILE);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, white);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, white);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, white);
    glDisable(GL_CULL_FACE);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    glEndList();
    glNewList(kGreyTextureList, GL_COMPILE);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, grey);
    glDisable(GL_CULL_FACE);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    glEndList();
}

} // namespace

void switchTextureMaterial() {
    if (state.defaultMode == 1)
        return;
    compileTextureMaterials();
    if (!state.textureTransparent && !state.textureMix)
        return;
    if (!state.textureMaterialActive) {
        glCallList(state.textureMix ? kGreyTextureList : kWhiteTextureList);
        state.textureMaterialActive = 1;
    } else {
        glCallList(GLuint(state.lastSlot + 1));
        setFaceCulling(state.lastOneSided);
        state.textureMaterialActive = 0;
    }
}

bool textureMaterialSwitches() {
    return state.defaultMode != 1 && (state.textureTransparent || state.textureMix);
}

void bindTextureImage(int32_t on, Qvc_BmpImage* image, int32_t bit0, int32_t bit1, int32_t bit2) {
    // Textures live in the perspective view's context; without it there is nothing to bind,
    // and no other view's context is touched.
    const bool current = makeView3Current();
    state.textureMix = 0;
    if (on != 1 || !image || state.defaultMode == 1) {
        state.textureTransparent = 0;
        if (!current)
            return;
        const uint32_t stamp = viewContextStamp(kPerspectiveView);
        if (stamp != 0 && state.textureOffStamp == stamp)
            return;
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_ALPHA_TEST);
        glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_FASTEST);
        state.textureOffStamp = stamp;
        return;
    }
    // The switches choose how the picture meets the lit colour.
    state.textureTransparent = 0;
    GLint mode = GL_DECAL;
    bool alphaTest = false;
    if (bit2 == 1) {
        alphaTest = true;
    } else if (bit0 == 1) {
        mode = GL_MODULATE;
        alphaTest = bit1 == 1;
        state.textureMix = 1;
    } else if (bit1 == 1) {
        mode = GL_MODULATE;
        alphaTest = true;
        state.textureTransparent = 1;
    }
    if (!current)
        return;
    state.textureOffStamp = 0;

    // Names whose pictures are gone are deleted here, in the context that made them.
    const int32_t surface = viewWindow(kPerspectiveView);
    for (GLuint retired : takeRetiredTextureNames(surface))
        glDeleteTextures(1, &retired);

    // The picture's texture object is made at its first binding in this context, and uploaded
    // again only when the alpha test asks for the other row form (RGB or RGBA; for a palette
    // image, with or without the index-to-alpha map).
    bool upload = false;
    if (image->textureName == 0) {
        GLuint name = 0;
        glGenTextures(1, &name);
        image->textureName = name;
        upload = true;
    }
    glBindTexture(GL_TEXTURE_2D, image->textureName);
    if (upload || image->rgbaFlag != alphaTest) {
        image->setAlpha(alphaTest);
        // A palette image carries its alpha in the index-to-alpha map; true-colour rows carry
        // it when the switch to RGBA succeeded.
        const bool withAlpha = image->paletteFlag ? alphaTest : image->rgbaFlag;
        glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        if (image->paletteFlag) {
            const GLsizei entries = image->getPaletteSize();
            GLfloat red[Qvc_BmpImage::kColourTableEntries];
            GLfloat green[Qvc_BmpImage::kColourTableEntries];
            GLfloat blue[Qvc_BmpImage::kColourTableEntries];
            GLfloat alpha[Qvc_BmpImage::kColourTableEntries];
            image->getPaletteRgb(red, green, blue);
            image->getPaletteAlpha(alpha);
            glPixelMapfv(GL_PIXEL_MAP_I_TO_R, entries, red);
            glPixelMapfv(GL_PIXEL_MAP_I_TO_G, entries, green);
            glPixelMapfv(GL_PIXEL_MAP_I_TO_B, entries, blue);
            glPixelMapfv(GL_PIXEL_MAP_I_TO_A, entries, alpha);
            glPixelTransferi(GL_MAP_COLOR, GL_TRUE);
            glTexImage2D(GL_TEXTURE_2D, 0, withAlpha ? 4 : 3, image->getWidth(), image->getHeight(),
                         0, GL_COLOR_INDEX, GL_UNSIGNED_BYTE, image->getPixels());
            glPixelTransferi(GL_MAP_COLOR, GL_FALSE);
        } else {
            glPixelTransferi(GL_MAP_COLOR, GL_FALSE);
            glTexImage2D(GL_TEXTURE_2D, 0, withAlpha ? 4 : 3, image->getWidth(), image->getHeight(),
                         0, withAlpha ? GL_RGBA : GL_RGB, GL_UNSIGNED_BYTE, image->getPixels());
        }
        glPopClientAttrib();
    }

    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, mode);
    if (alphaTest) {
        glAlphaFunc(GL_NOTEQUAL, 0.0f);
        glEnable(GL_ALPHA_TEST);
    } else {
        glDisable(GL_ALPHA_TEST);
    }
    glEnable(GL_TEXTURE_2D);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
}

// ---- Retired texture names --------------------------------------------------------------------

void retireTextureName(int32_t surface, uint32_t name) {
    if (surface != 0 && name != 0)
        retiredNames().push_back({surface, name});
}

std::vector<uint32_t> takeRetiredTextureNames(int32_t surface) {
    std::vector<uint32_t> taken;
    auto& names = retiredNames();
    auto kept = names.begin();
    for (const RetiredName& entry : names) {
        if (entry.surface == surface)
            taken.push_back(entry.name);
        else if (qvgl::isSurface(entry.surface))
            *kept++ = entry;
    }
    names.erase(kept, names.end());
    return taken;
}
