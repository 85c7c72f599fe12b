// The root of the engine's scene classes: no fields, only a virtual destructor, so that every
// scene object (shape definitions, meshes, outlines, shapes, colours, lights, actions) can be
// deleted through a base pointer.
#pragma once

class Qvc_Base {
public:
    Qvc_Base() = default;
    virtual ~Qvc_Base() = default;
};
