# libgd decodes and encodes the GIF images of io/gif.cpp (Debian libgd-dev, pkg-config "gdlib").
pkg_check_modules(GDLIB REQUIRED IMPORTED_TARGET gdlib)
target_link_libraries(vendra_core PUBLIC PkgConfig::GDLIB)
