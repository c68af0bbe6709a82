# ornilo.exe: a GUI-subsystem program with a static runtime, needing no DLL
# but Windows' own, and the language file copied beside it.
enable_language(RC)

# Windows 2000 is the oldest system the program runs on.
set(ORNILO_WINDOWS_DEFINES WINVER=0x0500 _WIN32_WINNT=0x0500 _WIN32_IE=0x0500 WIN32_LEAN_AND_MEAN NOMINMAX)

# The layer over Windows, with the store's atomic file replace for Windows.
# It sits just above the store: anything that links the store on Windows
# links this after it.
file(GLOB ORNILO_PLATFORM_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/*.cpp)
add_library(ornilo_platform STATIC ${ORNILO_PLATFORM_SOURCES})
target_include_directories(ornilo_platform PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_definitions(ornilo_platform PRIVATE ${ORNILO_WINDOWS_DEFINES})
target_compile_options(ornilo_platform PRIVATE -ffunction-sections -Wall -Wextra)
# The shell, COM, the common controls and the sound library are loaded when
# first called (see delay-load.cmake).
include(${CMAKE_SOURCE_DIR}/cmake/delay-load.cmake)
set(ORNILO_DELAY_LOADED comctl32 shell32 ole32 winmm)
ornilo_delay_load_libraries(ORNILO_SYSTEM_LIBRARIES ${ORNILO_DELAY_LOADED})
target_link_libraries(ornilo_platform PUBLIC ${ORNILO_SYSTEM_LIBRARIES} uuid gdi32 user32 advapi32)

# Everything above: the shared records, bar, actions and the loop, without
# the entry point, so that tests can link the same code.
file(GLOB ORNILO_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/records/*.cpp
  ${CMAKE_SOURCE_DIR}/core/*.cpp
  ${CMAKE_SOURCE_DIR}/bar/*.cpp
  ${CMAKE_SOURCE_DIR}/actions/*.cpp)
list(FILTER ORNILO_SOURCES EXCLUDE REGEX ".*/(core/main\\.cpp|core/lean_runtime\\.cpp)$")
add_library(ornilo_app STATIC ${ORNILO_SOURCES})
target_include_directories(ornilo_app PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_definitions(ornilo_app PUBLIC ${ORNILO_WINDOWS_DEFINES})
target_link_libraries(ornilo_app PUBLIC ornilo_store ornilo_platform)

add_executable(ornilo WIN32 ${CMAKE_SOURCE_DIR}/core/main.cpp ${CMAKE_SOURCE_DIR}/core/lean_runtime.cpp
               ${CMAKE_SOURCE_DIR}/core/ornilo.rc)
target_link_libraries(ornilo PRIVATE ornilo_app)
target_include_directories(ornilo PRIVATE ${CMAKE_SOURCE_DIR})
target_link_options(ornilo PRIVATE -static -static-libgcc -static-libstdc++ -s -Wl,--gc-sections)
ornilo_keep_delay_stubs(ornilo ${ORNILO_DELAY_LOADED})
# No -fdata-sections: for Windows targets it puts zero-filled tables into
# initialised data, stored in the file, instead of into .bss.
target_compile_options(ornilo_app PRIVATE -ffunction-sections -Wall -Wextra)
set_source_files_properties(${CMAKE_SOURCE_DIR}/core/ornilo.rc PROPERTIES
  OBJECT_DEPENDS "${CMAKE_SOURCE_DIR}/assets/assets.rc;${CMAKE_SOURCE_DIR}/core/ornilo.manifest")
set_target_properties(ornilo PROPERTIES OUTPUT_NAME ornilo)

# The labels are read from lang\ beside the running program: copied into
# the caller's build folder whenever the file changes (a copy made only when
# the program was linked missed an edited label).
function(ornilo_labels_beside target)
  set(copy ${CMAKE_CURRENT_BINARY_DIR}/lang/germ_eng.lang)
  add_custom_command(OUTPUT ${copy}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/lang/germ_eng.lang ${copy}
    DEPENDS ${CMAKE_SOURCE_DIR}/lang/germ_eng.lang)
  add_custom_target(${target}_labels ALL DEPENDS ${copy})
  add_dependencies(${target} ${target}_labels)
endfunction()
ornilo_labels_beside(ornilo)

# The release zip a Windows user downloads: ornilo.exe, lang\germ_eng.lang and a read-me.
install(TARGETS ornilo RUNTIME DESTINATION .)
install(FILES ${CMAKE_SOURCE_DIR}/lang/germ_eng.lang DESTINATION lang)
install(FILES ${CMAKE_SOURCE_DIR}/tools/release-readme.txt DESTINATION . RENAME LIESMICH-README.txt)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME "ornilo-${PROJECT_VERSION}-win32")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
include(CPack)
