# qv_folder_view(<view> <name> <folder>)
# Makes <view>/<name> a link to <folder>. A target whose include root is <view> then finds the
# headers of the folders linked there, and only those, so that an include of a folder left out of
# the view does not compile: the engine's layers, the modeller's areas, the suite's libraries and
# the wizards' common folder each see what stands below them this way.
function(qv_folder_view view name folder)
    get_filename_component(parent ${view}/${name} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    if(NOT IS_SYMLINK ${view}/${name})
        file(CREATE_LINK ${folder} ${view}/${name} SYMBOLIC)
    endif()
endfunction()
