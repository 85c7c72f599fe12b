// The heavy room of the renderer benchmarks: the ray tracer's benchmark room and 200 spheres of 48
// segments (about 460,000 triangles more), placed by a fixed rule so that they crowd a few cells
// of a 10 x 10 x 10 grid over the room: 160 in a heap on the floor by the right wall, 40 spread
// over the room. Positions come from Halton sequences (bases 2, 3, 5, 7), so the scene is the same
// on every run and every machine. Written as the text render file heavy.qza with its pictures.
#pragma once

#include "roomscene.h"

#include <cstdint>
#include <string>

namespace heavyroom {

using lustrelscene::F3;
using lustrelscene::Scene;

inline float halton(uint32_t index, uint32_t base) {
    float f = 1, r = 0;
    for (uint32_t i = index; i > 0; i /= base) {
        f /= float(base);
        r += f * float(i % base);
    }
    return r;
}

inline Scene heavyRoomScene(const std::string& folder) {
    Scene s = roomscene::roomScene(folder);
    enum { Wood = 4, Mirror = 5, Glass = 6, Red = 7, Green = 8, Blue = 9 };
    const int32_t diffuse[4] = {Red, Green, Blue, Wood};
    for (uint32_t k = 0; k < 200; ++k) {
        const float u = halton(k + 1, 2), v = halton(k + 1, 3), w = halton(k + 1, 5);
        F3 centre;
        float r;
        if (k < 160) { // the heap: 1.1 x 0.9 x 0.7 by the right wall, in front of the screen
            centre = {1.6f + 1.1f * u, 1.3f + 0.9f * v, 0.08f + 0.7f * w};
            r = 0.05f + 0.07f * halton(k + 1, 7);
        } else {
            centre = {-4.4f + 8.8f * u, -2.0f + 5.6f * v, 0.3f + 2.3f * w};
            r = 0.1f + 0.15f * halton(k + 1, 7);
        }
        const int32_t material = k % 8 == 0 ? Mirror : (k % 8 == 4 ? Glass : diffuse[k % 4]);
        s.sphere(centre, r, material, 48, 24);
    }
    s.views[0].name = "heavy";
    return s;
}

// Writes heavy.qza and the room's two pictures into folder; the file's path.
inline std::string writeHeavyRoom(const std::string& folder) {
    using roomscene::Room;
    Room::writeFile(folder + "/floor.bmp", roomscene::checkerPicture(8, 16, {0.35f, 0.22f, 0.12f},
                                                                     {0.75f, 0.6f, 0.4f}));
    Room::writeFile(folder + "/painting.bmp", roomscene::paintingPicture(128, 96));
    const std::string path = folder + "/heavy.qza";
    const std::string text = heavyRoomScene(folder).text();
    Room::writeFile(path, std::vector<uint8_t>(text.begin(), text.end()));
    return path;
}

} // namespace heavyroom
