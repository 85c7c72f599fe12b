// The colour materials of the OpenGL back end: one display list per material slot, compiled in
// the perspective view's context (contexts share no lists) from the colour that the colour table
// lends the slot.
#include "base/glbackend.h"

#include "base/drawstate.h"

#include <GL/gl.h>

namespace {

constexpr int32_t kPerspectiveView = 3;
constexpr int kEntryFloats = 18;
// GL refuses a shininess beyond 0 to 128 (the whole material call is then lost).
constexpr float kMaxShininess = 128.0f;

// The material table: per slot ambient, diffuse, specular and emission (RGBA each), shininess
// and one float kept 0. Ambient, specular and emission alpha are never written and stay 0; the
// diffuse alpha is the colour's opacity.
float materialTable[kMaterialSlots][kEntryFloats] = {};

void fillEntry(float* entry, const GlMaterial& colour) {
    for (int k = 0; k < 3; ++k) {
        entry[k] = colour.ambient[k];
        entry[4 + k] = colour.object[k];
        entry[8 + k] = colour.specular[k];
        entry[12 + k] = colour.emission[k];
    }
    entry[7] = colour.opacity;
    float shininess = colour.highlight * 100.0f;
    if (!(shininess > 0.0f))
        shininess = 0.0f;
    else if (shininess > kMaxShininess)
        shininess = kMaxShininess;
    entry[16] = shininess;
}

} // namespace

void makeGlMaterialList(int32_t slot, const GlMaterial& colour) {
    if (getDefaultMaterialMode() == 1 || slot < 0 || slot >= kMaterialSlots)
        return;
    drawState().currentView = kPerspectiveView;
    if (!makeView3Current())
        return;
    float* entry = materialTable[slot];
    fillEntry(entry, colour);
    glNewList(GLuint(slot + 1), GL_COMPILE_AND_EXECUTE);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, entry);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, entry + 4);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, entry + 8);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, entry + 12);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, entry[16]);
    if (colour.opacity < 1.0f)
        glEnable(GL_BLEND);
    else
        glDisable(GL_BLEND);
    glEndList();
}
