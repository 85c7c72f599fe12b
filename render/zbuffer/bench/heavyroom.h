// The heavy room of the renderer benchmarks (roomscene.h: the benchmark room and 200 spheres of
// 48 segments crowding a few cells of a 10 x 10 x 10 grid), written as the text render file
// heavy.qza with its pictures.
#pragma once

#include "roomscene.h"

#include <cstdint>
#include <string>

namespace heavyroom {

using lustrelscene::F3;
using lustrelscene::Scene;

using roomscene::heavyRoomScene; // the ray tracer benchmark's heavy room, one rule for both

// Writes heavy.qza and the room's two pictures into folder; the file's path.
inline std::string writeHeavyRoom(const std::string& folder) {
    using roomscene::Room;
    Room::writeFile(folder + "/floor.bmp",
                    roomscene::checkerPicture(8, 16, {0.35f, 0.22f, 0.12f}, {0.75f, 0.6f, 0.4f}));
    Room::writeFile(folder + "/painting.bmp", roomscene::paintingPicture(128, 96));
    const std::string path = folder + "/heavy.qza";
    const std::string text = heavyRoomScene(folder).text();
    Room::writeFile(path, std::vector<uint8_t>(text.begin(), text.end()));
    return path;
}

} // namespace heavyroom
