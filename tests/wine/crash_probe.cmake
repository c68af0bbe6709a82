# crash_probe.exe: the program's code with its crash handler, ending in an
# uncaught C++ exception (crash_probe.cpp). Built beside every ornilo.exe,
# the shipped i686 one too, so that the tests run it with the bitness of
# the exe under test; it is not part of the release zip.
add_executable(crash_probe WIN32 ${CMAKE_CURRENT_LIST_DIR}/crash_probe.cpp)
target_link_libraries(crash_probe PRIVATE ornilo_app)
target_link_options(crash_probe PRIVATE -static)
ornilo_keep_delay_stubs(crash_probe ${ORNILO_DELAY_LOADED})
set_target_properties(crash_probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
