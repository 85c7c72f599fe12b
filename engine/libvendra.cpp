// libvendra.so is vendra_core and the platform layers taken in whole; only the routines marked
// QV_API in engine/include/vendra.h (and the platform routines of the same mark) are visible.
