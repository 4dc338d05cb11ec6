# Qt 6.4 writes no qmldir into a QML module's document folders, and a folder
# qmldir that only says "prefer <module root>" leaves the folder's implicit
# import empty. So each folder gets a qmldir that lists every type of the
# module under the module's own resource paths: every document sees all of
# the module's types by name, as the same types the module import gives.
#   kivo_add_folder_qmldirs(target RESOURCE_PATH /qt/qml/com/... FILES qml/a/X.qml ...)
# FILES are relative to the calling folder; lower-case files are helpers, not
# types.
function(kivo_add_folder_qmldirs target)
    cmake_parse_arguments(Q "" "RESOURCE_PATH" "FILES" ${ARGN})
    set(listing "prefer :${Q_RESOURCE_PATH}/\n")
    set(folders "")
    foreach(file IN LISTS Q_FILES)
        get_filename_component(type ${file} NAME_WE)
        get_filename_component(ext ${file} EXT)
        get_filename_component(folder ${file} DIRECTORY)
        list(APPEND folders ${folder})
        if(ext STREQUAL ".qml" AND type MATCHES "^[A-Z]")
            string(APPEND listing "${type} 1.0 ${file}\n")
        endif()
    endforeach()
    list(REMOVE_DUPLICATES folders)
    set(qmldirs "")
    foreach(folder IN LISTS folders)
        set(out ${CMAKE_CURRENT_BINARY_DIR}/folder_qmldirs/${folder}/qmldir)
        file(CONFIGURE OUTPUT ${out} CONTENT "${listing}" @ONLY)
        list(APPEND qmldirs ${out})
    endforeach()
    qt_add_resources(${target} ${target}_folder_qmldirs
        PREFIX ${Q_RESOURCE_PATH}
        BASE ${CMAKE_CURRENT_BINARY_DIR}/folder_qmldirs
        FILES ${qmldirs}
    )
endfunction()
