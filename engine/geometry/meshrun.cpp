#include "geometry/meshrun.h"

#include "base/glbackend.h"
#include "geometry/mesh.h"
#include "geometry/meshtexture.h"

#include <memory>
#include <new>

namespace {

// Meshes larger than this are drawn from their own arrays: their call costs little beside their
// triangles, and a copy would double their memory.
constexpr uint32_t kMostCopiedVertices = 4096;
// Indexes are 16-bit.
constexpr uint32_t kMostRunVertices = 65535;

bool runsEnabled = true;

// What decides the state a mesh draws under: the texture bound for it, whether it switches the
// texture material around its draw, and whether its coordinates go with its vertices.
struct RunKey {
    int32_t texture;
    bool switches;
    bool texCoords;
    bool operator==(const RunKey&) const = default;
};

RunKey keyOf(const Qvc_Mesh& mesh, int32_t shapeTexture) {
    return {mesh.texture() != -1 ? mesh.texture() : shapeTexture, mesh.switchesTextureMaterial(),
            mesh.drawsTexCoords()};
}

bool copyable(const Qvc_Mesh& mesh) {
    return mesh.vertexCount() > 0 && mesh.vertexCount() <= kMostCopiedVertices && mesh.vertices() &&
           mesh.normals() && mesh.drawTriangles();
}

bool current(const Qvc_MeshRun& run, Qvc_Mesh* const* meshes, uint16_t count, bool texCoords) {
    if (run.withTexCoords != texCoords || run.meshes.size() != count)
        return false;
    for (uint16_t k = 0; k < count; ++k)
        if (run.meshes[k] != meshes[k] || run.stamps[k] != meshes[k]->drawStamp())
            return false;
    return true;
}

void fill(Qvc_MeshRun& run, Qvc_Mesh* const* meshes, uint16_t count, bool texCoords) {
    run = Qvc_MeshRun();
    run.withTexCoords = texCoords;
    for (uint16_t k = 0; k < count; ++k) {
        const Qvc_Mesh& mesh = *meshes[k];
        const uint16_t base = uint16_t(run.vertices.size());
        const uint16_t n = mesh.vertexCount();
        run.meshes.push_back(&mesh);
        run.stamps.push_back(mesh.drawStamp());
        run.vertices.insert(run.vertices.end(), mesh.vertices(), mesh.vertices() + n);
        run.normals.insert(run.normals.end(), mesh.normals(), mesh.normals() + n);
        if (texCoords)
            run.texCoords.insert(run.texCoords.end(), mesh.texCoords(), mesh.texCoords() + n);
        for (uint16_t index : *mesh.drawTriangles())
            run.triangles.push_back(uint16_t(base + index));
    }
}

// The run's combined arrays, made again when one of its meshes changed; null when memory runs
// out.
const Qvc_MeshRun* combined(Qvc_Mesh* const* meshes, uint16_t count, bool texCoords) {
    std::unique_ptr<Qvc_MeshRun>& run = meshes[0]->drawRun();
    if (run && current(*run, meshes, count, texCoords))
        return run.get();
    try {
        if (!run)
            run = std::make_unique<Qvc_MeshRun>();
        fill(*run, meshes, count, texCoords);
    } catch (const std::bad_alloc&) {
        run.reset();
        return nullptr;
    }
    return run.get();
}

// A mesh by itself between its own texture calls.
void drawAlone(Qvc_Mesh& mesh, int32_t shapeTexture, bool bindShapeTexture) {
    if (bindShapeTexture)
        applyMeshTexture(shapeTexture);
    mesh.applyTexture(0, shapeTexture);
    mesh.draw();
    mesh.applyTexture(1, shapeTexture);
}

} // namespace

void setMeshRunsEnabled(bool on) {
    runsEnabled = on;
}

void drawMeshRuns(uint16_t count, Qvc_Mesh* const* meshes, int32_t shapeTexture,
                  bool bindShapeTexture) {
    if (!meshes)
        return;
    if (!runsEnabled) {
        for (uint16_t i = 0; i < count; ++i)
            if (meshes[i])
                drawAlone(*meshes[i], shapeTexture, bindShapeTexture);
        return;
    }
    // A mesh that switches the texture material draws under the material its predecessor
    // restored, the first of such a sequence under whatever was current before: it goes alone.
    bool previousSwitched = false;
    for (uint16_t i = 0; i < count;) {
        Qvc_Mesh* head = meshes[i];
        if (!head) {
            ++i;
            continue;
        }
        const RunKey key = keyOf(*head, shapeTexture);
        // Bound as the head's applyTexture binds it, so that the material switch can be told.
        if (key.switches)
            applyMeshTexture(key.texture);
        const bool switched = key.switches && textureMaterialSwitches();
        uint16_t end = i + 1;
        if ((!switched || previousSwitched) && copyable(*head)) {
            uint32_t vertices = head->vertexCount();
            while (end < count && meshes[end] && copyable(*meshes[end]) &&
                   keyOf(*meshes[end], shapeTexture) == key &&
                   vertices + meshes[end]->vertexCount() <= kMostRunVertices)
                vertices += meshes[end++]->vertexCount();
        }
        for (uint16_t k = i + 1; k < end; ++k)
            meshes[k]->drawRun().reset(); // no longer the first of a run

        const uint16_t length = uint16_t(end - i);
        const Qvc_MeshRun* run = length > 1 ? combined(meshes + i, length, key.texCoords) : nullptr;
        if (run) {
            if (bindShapeTexture)
                applyMeshTexture(shapeTexture);
            head->applyTexture(0, shapeTexture);
            drawIndexedTriangles(
                uint32_t(run->triangles.size()), run->triangles.data(),
                uint16_t(run->vertices.size()),
                reinterpret_cast<const float*>(run->vertices.data()),
                reinterpret_cast<const float*>(run->normals.data()),
                key.texCoords ? reinterpret_cast<const float*>(run->texCoords.data()) : nullptr,
                nullptr);
            meshes[end - 1]->applyTexture(1, shapeTexture);
        } else {
            head->drawRun().reset();
            for (uint16_t k = i; k < end; ++k)
                drawAlone(*meshes[k], shapeTexture, bindShapeTexture);
        }
        previousSwitched = switched;
        i = end;
    }
}
