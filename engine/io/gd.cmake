# libgd decodes and encodes the GIF images of io/gif.cpp (Debian libgd-dev, pkg-config "gdlib").
pkg_check_modules(GDLIB REQUIRED IMPORTED_TARGET gdlib)
foreach(target vendra_io_objects vendra_io vendra_io_check vendra_api_check)
    target_link_libraries(${target} PRIVATE PkgConfig::GDLIB)
endforeach()
