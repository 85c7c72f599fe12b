// Shared pieces of the mesh and shape-definition tests: fresh texture and image tables with
// textures made to order, message boxes kept out of the way, and small mesh builders.
#pragma once

#include "base/table.h"
#include "geometry/indexedmesh.h"
#include "geometry/stripmesh.h"
#include "model/drawinfo.h"
#include "model/engine.h"
#include "model/image.h"
#include "model/texture.h"

#include "vendra.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace meshtest {

inline Vector3 v3(float x, float y, float z) {
    return Vector3{x, y, z};
}

inline void expectNear(const Vector3& v, float x, float y, float z, float tolerance = 1e-5f) {
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

// The texture mapping values a test asks for.
struct Mapping {
    int32_t method = 0;
    int32_t axis = 0;
    float sizeU = 1.0f;
    float sizeV = 1.0f;
    int32_t reverse = 0;
    float rotation = 0.0f;
    int32_t switches = 0; // bit 0 mix, bit 1 transparent, bit 2 decal
};

// Empty texture, image and colour tables for every test; message boxes go to a counter.
class TextureTables : public ::testing::Test {
protected:
    void SetUp() override {
        qvSetMessageBoxHook(&TextureTables::countBox, this);
        drawInfo().setDefaults();
        ASSERT_TRUE(initImageTable(5));
        ASSERT_TRUE(initTextureTable(5));
        clearEngineError();
    }
    void TearDown() override {
        qvtable::failAllocationAfter(-1);
        freeTextureTable();
        freeImageTable();
        qvSetMessageBoxHook(nullptr, nullptr);
    }

    // A new image record named `file` (one reference per texture that uses it).
    int32_t makeImage(const char* file) {
        const int32_t n = imageTable().create(kImageTableStep);
        Qvc_Image* image = imageTable().at(n);
        image->index = n;
        image->fileName = duplicateText(file);
        image->referenceCount = 0;
        return n;
    }

    // A texture record with the mapping on the image (made when -1).
    int32_t makeTexture(const Mapping& m, int32_t image = -1) {
        if (image < 0)
            image = makeImage("wood.bmp");
        const int32_t n = newTextureIndex();
        Qvc_Texture* t = textureTable().at(n);
        t->image = image;
        ++imageTable().at(image)->referenceCount;
        t->method = m.method;
        t->axis = m.axis;
        t->sizeU = m.sizeU;
        t->sizeV = m.sizeV;
        t->reverse = m.reverse;
        t->rotation = m.rotation;
        t->mixSwitch = m.switches & 1;
        t->transparentSwitch = (m.switches >> 1) & 1;
        t->decalSwitch = (m.switches >> 2) & 1;
        return n;
    }

    int32_t usedTextures() const {
        int32_t n = 0;
        for (int32_t i = 0; i < textureTable().capacity(); ++i)
            n += textureTable().holds(i) ? 1 : 0;
        return n;
    }

    int boxes = 0;

private:
    static int32_t countBox(const char*, const char*, int32_t, void* user) {
        ++static_cast<TextureTables*>(user)->boxes;
        return QV_IDOK;
    }
};

// Vertices appended one by one, without faces: a mesh whose coordinates no seam fix touches.
inline Qvc_IndexedMesh* looseVertices(const std::vector<Vector3>& points, const Vector3& normal) {
    auto* mesh = new Qvc_IndexedMesh(uint16_t(points.size()), 10);
    for (const Vector3& p : points)
        mesh->appendVertex(p, normal);
    mesh->compact();
    return mesh;
}

} // namespace meshtest
