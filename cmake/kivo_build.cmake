# Shared build settings and helpers.

find_program(KIVO_CCACHE ccache)
if(KIVO_CCACHE)
    set(CMAKE_CXX_COMPILER_LAUNCHER ${KIVO_CCACHE})
endif()

# lld links the hundred-odd test executables, each holding most of the
# application, in about a third of the default linker's CPU time; one thread
# a link, as the build runs its links side by side.
find_program(KIVO_LLD ld.lld)
if(KIVO_LLD)
    add_link_options(-fuse-ld=lld LINKER:--threads=1)
endif()

add_compile_options(-Wall -Wextra -Wno-unused-parameter)
if(KIVO_WERROR)
    add_compile_options(-Werror)
endif()

string(TOLOWER "${KIVO_SANITIZE}" kivo_sanitize)
if(kivo_sanitize STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -O1)
    # Our seqlocks publish atomics only, so the fences ThreadSanitizer cannot
    # model hide no race; GCC would warn of every one.
    add_compile_options($<$<CXX_COMPILER_ID:GNU>:-Wno-tsan>)
    add_link_options(-fsanitize=thread)
elseif(KIVO_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined -O1)
    add_link_options(-fsanitize=address,undefined)
endif()
# The QML modules take this among their qt_add_qml_module options. The
# sanitizer builds leave out Qt's generated QML cache: two hundred-odd C++
# files to instrument and compile, a third of the test build's compiling,
# where the documents are compiled as fast when the tests load them. The
# builds that ship keep it.
set(KIVO_QML_CACHE_OPTION "")
if(kivo_sanitize STREQUAL "thread" OR KIVO_SANITIZE)
    set(KIVO_QML_CACHE_OPTION NO_CACHEGEN)
endif()

# Each of the sanitizer builds' hundred-odd test executables links most of the
# application: full debug information took over 13 GB. Sanitizer reports need
# only the line tables, kept compressed.
if(kivo_sanitize STREQUAL "thread" OR KIVO_SANITIZE)
    add_compile_options(-g1 -gz)
    add_link_options(-gz)
endif()

# add_subdirectory for each listed folder that has a CMakeLists.txt
function(kivo_add_existing_subdirs)
    foreach(dir IN LISTS ARGN)
        if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
            add_subdirectory(${dir})
        endif()
    endforeach()
endfunction()

# Environment every test runs in: no display, the Basic style, and its own
# per-user folders so no test touches the real ones. LeakSanitizer's
# suppressions name what is left to system libraries and Qt, ThreadSanitizer's
# what is left to Qt's own code.
set(KIVO_SANITIZER_FILES ${CMAKE_CURRENT_LIST_DIR}/../tests/sanitizers)
include(${KIVO_SANITIZER_FILES}/leak_checked_suites.cmake)
# The suites (or single tests) that run longest under the sanitizers, started
# first: a fresh build has no timings of its own for CTest to order by, and
# one of these started last on two cores would run on alone for half a minute.
set(KIVO_LONG_RUNNING_SUITES
    tst_player_stretch tst_player_audio tst_player_transitions tst_player_outputs
    tst_desktop_windows_1366x768 tst_desktop_windows_1920x1080 tst_desktop_windows_varied_1366x768
    tst_timeline_bounds
    tst_kivo_ui_sfx_dialogs tst_range_tools tst_startup tst_timeline_controller tst_export_manager)
# A shard of a suite (see kivo_add_qt_test) names the suite as the second
# argument, which the suites' lists below hold.
function(kivo_set_test_environment test_name)
    set(suite ${test_name})
    if(ARGC GREATER 1)
        set(suite ${ARGV1})
    endif()
    set(home ${CMAKE_CURRENT_BINARY_DIR}/${test_name}.home)
    file(MAKE_DIRECTORY ${home}/runtime)
    file(CHMOD ${home}/runtime DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
    # ThreadSanitizer runs the real-time tests several times slower.
    set(timeout 600)
    if(kivo_sanitize STREQUAL "thread")
        set(timeout 1200)
    endif()
    set(leaks 0)
    if(suite IN_LIST KIVO_LEAK_CHECKED_SUITES)
        set(leaks 1)
    endif()
    set(cost 0)
    if(suite IN_LIST KIVO_LONG_RUNNING_SUITES OR test_name IN_LIST KIVO_LONG_RUNNING_SUITES)
        set(cost 100)
    endif()
    # intercept_tls_get_addr=0: this compiler's sanitizer runtime takes a
    # dynamic TLS block that happens to start 16 bytes into a page for one
    # with an old glibc header and records the two words before it as the
    # block's bounds; LeakSanitizer's tracer then dies scanning that range at
    # exit ("Tracer caught signal 11"), at random. Without the interception
    # dynamic TLS is not scanned for pointers.
    # quarantine_size_mb=16: a freed block stays poisoned, so that a use of
    # it is reported, until 16 MB more were freed after it, not 256 MB; a use
    # later than that goes unseen (ours come within the same event or the
    # next). Every block held back is fresh memory faulted in for the next
    # allocation, and page faults are dear on this kind of virtual machine:
    # 64 MB still cost the suite an eighth of its CPU against 16.
    # allocator_release_to_os_interval_ms=-1: freed memory stays with the
    # process instead of going back to the system every 5 s and being faulted
    # in again; what is reported is unchanged.
    # DBUS_SESSION_BUS_ADDRESS: a bus that is not there. Without an address
    # libdbus autolaunches one by forking the test, and under the sanitizers a
    # child forked while another thread holds the allocator's lock hangs
    # before its exec (seen as a 300 s hang in Qt's accessibility set-up).
    set_tests_properties(${test_name} PROPERTIES
        TIMEOUT ${timeout}
        COST ${cost}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_QUICK_CONTROLS_STYLE=Basic;XDG_DATA_HOME=${home}/data;XDG_CONFIG_HOME=${home}/config;XDG_CACHE_HOME=${home}/cache;XDG_RUNTIME_DIR=${home}/runtime;DBUS_SESSION_BUS_ADDRESS=unix:path=${home}/runtime/no-session-bus;ASAN_OPTIONS=detect_leaks=${leaks}:abort_on_error=1:intercept_tls_get_addr=0:quarantine_size_mb=16:allocator_release_to_os_interval_ms=-1;LSAN_OPTIONS=suppressions=${KIVO_SANITIZER_FILES}/lsan.supp:print_suppressions=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1;TSAN_OPTIONS=suppressions=${KIVO_SANITIZER_FILES}/tsan.supp:ignore_noninstrumented_modules=1:die_after_fork=0:second_deadlock_stack=1;KIVO_TEST_OUTPUT_DIR=${CMAKE_BINARY_DIR}/test-output")
endfunction()

# Every test executable keeps its user data in a temporary folder of its own:
# the object of tests/support, compiled once, among each one's sources.
set(KIVO_PRIVATE_USER_FOLDERS $<TARGET_OBJECTS:kivo_private_user_folders>)

# Qt's headers precompiled once a build, as target kivo_qt_pch, for the
# libraries and tests that include them throughout (kivo_use_qt_pch). A macro
# defined when the header is built must be defined alike wherever it is
# taken, so it is built with Qt Core's macros alone, which every taker has,
# the other modules' header folders, and the threads' _REENTRANT, which the
# audio libraries' flags give some takers and kivo_use_qt_pch gives the rest.
function(kivo_add_qt_pch)
    set(dir ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/qt_pch)
    add_library(kivo_qt_pch OBJECT ${dir}/qt_headers.cpp ${dir}/qt_headers.h)
    target_link_libraries(kivo_qt_pch PRIVATE Qt6::Core)
    foreach(module IN ITEMS Gui Qml Quick)
        target_include_directories(kivo_qt_pch SYSTEM PRIVATE
            $<TARGET_PROPERTY:Qt6::${module},INTERFACE_INCLUDE_DIRECTORIES>)
    endforeach()
    target_compile_definitions(kivo_qt_pch PRIVATE _REENTRANT)
    target_precompile_headers(kivo_qt_pch PRIVATE ${dir}/qt_headers.h)
endfunction()

# A target takes the precompiled Qt headers; not in its generated moc file,
# mostly empty, where loading them would cost ten times the file's own
# compiling.
function(kivo_use_qt_pch target)
    target_precompile_headers(${target} REUSE_FROM kivo_qt_pch)
    target_compile_definitions(${target} PRIVATE _REENTRANT)
    get_target_property(binary_dir ${target} BINARY_DIR)
    set_source_files_properties(${binary_dir}/${target}_autogen/mocs_compilation.cpp
        TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# Each test keeps Qt's QML disk cache in its private folder. That cache is
# checked against the documents, not against the C++ types they use, so a
# relinked test could load a document compiled against an older property
# layout and crash; it is dropped whenever the test executable is linked.
#   kivo_forget_qml_cache(target test_name ...)
function(kivo_forget_qml_cache target)
    set(caches)
    foreach(test IN LISTS ARGN)
        list(APPEND caches ${CMAKE_CURRENT_BINARY_DIR}/${test}.home/cache)
    endforeach()
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E rm -rf ${caches} VERBATIM)
endfunction()

# A Qt Test executable registered with CTest. With SHARDS n it is n CTest
# tests, name_1of<n> .. name_<n>of<n>, each running every n-th of its test
# rows, so a long suite runs in parallel (see kivo_test_shard.sh).
#   kivo_add_qt_test(name [SHARDS n] SOURCES a.cpp ... LIBS lib ...)
set(KIVO_TEST_SHARD ${CMAKE_CURRENT_LIST_DIR}/kivo_test_shard.sh)
function(kivo_add_qt_test name)
    cmake_parse_arguments(T "" "SHARDS" "SOURCES;LIBS" ${ARGN})
    qt_add_executable(${name} ${T_SOURCES} ${KIVO_PRIVATE_USER_FOLDERS})
    target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
    kivo_use_qt_pch(${name})
    if(NOT T_SHARDS)
        add_test(NAME ${name} COMMAND ${name})
        kivo_set_test_environment(${name})
        kivo_forget_qml_cache(${name} ${name})
        return()
    endif()
    set(tests)
    foreach(shard RANGE 1 ${T_SHARDS})
        set(test ${name}_${shard}of${T_SHARDS})
        add_test(NAME ${test} COMMAND ${KIVO_TEST_SHARD} ${shard} ${T_SHARDS} $<TARGET_FILE:${name}>)
        kivo_set_test_environment(${test} ${name})
        list(APPEND tests ${test})
    endforeach()
    kivo_forget_qml_cache(${name} ${tests})
endfunction()

# A static library of the given sources; while a folder holds no sources yet
# it is an interface library, so dependants link it all the same.
#   kivo_add_library(name SOURCES ... INCLUDE dir ... LIBS lib ...)
function(kivo_add_library name)
    cmake_parse_arguments(L "" "" "SOURCES;INCLUDE;LIBS" ${ARGN})
    set(compiled ${L_SOURCES})
    list(FILTER compiled INCLUDE REGEX "\\.cpp$")
    if(compiled)
        add_library(${name} STATIC ${L_SOURCES})
        target_include_directories(${name} PUBLIC ${L_INCLUDE})
        target_link_libraries(${name} PUBLIC ${L_LIBS})
    else()
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${L_INCLUDE})
        target_link_libraries(${name} INTERFACE ${L_LIBS})
    endif()
endfunction()

# A Qt Quick Test executable registered with CTest: the tst_*.qml files of
# QML_DIR (default: the current source folder) run in one process on a private
# virtual X display, so shader effects render (see kivo_xvfb_run.sh). With
# EACH_FILE every file is a test of its own, name_<file>, so they run in
# parallel.
#   kivo_add_quick_test(name [EACH_FILE] SOURCES main.cpp ... [QML_DIR dir] LIBS lib ...)
set(KIVO_XVFB_RUN ${CMAKE_CURRENT_LIST_DIR}/kivo_xvfb_run.sh)
# The same with a window manager, on a screen of a given size (see
# kivo_desktop_run.sh).
set(KIVO_DESKTOP_RUN ${CMAKE_CURRENT_LIST_DIR}/kivo_desktop_run.sh)
function(kivo_add_quick_test name)
    cmake_parse_arguments(T "EACH_FILE" "QML_DIR" "SOURCES;LIBS" ${ARGN})
    if(NOT T_QML_DIR)
        set(T_QML_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    endif()
    qt_add_executable(${name} ${T_SOURCES} ${KIVO_PRIVATE_USER_FOLDERS})
    target_compile_definitions(${name} PRIVATE QUICK_TEST_SOURCE_DIR="${T_QML_DIR}")
    target_link_libraries(${name} PRIVATE Qt6::QuickTest Qt6::Quick ${T_LIBS})
    kivo_use_qt_pch(${name})
    if(NOT T_EACH_FILE)
        add_test(NAME ${name} COMMAND ${KIVO_XVFB_RUN} $<TARGET_FILE:${name}>)
        kivo_set_test_environment(${name})
        kivo_forget_qml_cache(${name} ${name})
        return()
    endif()
    file(GLOB files CONFIGURE_DEPENDS RELATIVE ${T_QML_DIR} ${T_QML_DIR}/tst_*.qml)
    set(tests)
    foreach(file IN LISTS files)
        string(REGEX REPLACE "^tst_(.*)\\.qml$" "\\1" part ${file})
        add_test(NAME ${name}_${part}
            COMMAND ${KIVO_XVFB_RUN} $<TARGET_FILE:${name}> -input ${T_QML_DIR}/${file})
        kivo_set_test_environment(${name}_${part} ${name})
        list(APPEND tests ${name}_${part})
    endforeach()
    kivo_forget_qml_cache(${name} ${tests})
endfunction()
