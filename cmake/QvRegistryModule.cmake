# qv_add_registry_module(<target> <product word of row 1>)
# The suite's product registry (platform/productregistry) as a small static library: the engine,
# the registry library of the settings utility and the terrain wizard each build one from the
# same source, with the product word of row 1 of the product table as a build setting. It links
# no registry layer of its own: the engine takes the layer with its platform layers, the programs
# outside the engine link qv_registry_layer, so that no process holds two copies of its state.
function(qv_add_registry_module target row1)
    add_library(${target} STATIC ${CMAKE_SOURCE_DIR}/platform/productregistry/productregistry.cpp)
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/platform)
    target_compile_definitions(${target} PRIVATE QV_REGISTRY_ROW1_PRODUCT="${row1}")
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON
                          CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endfunction()
