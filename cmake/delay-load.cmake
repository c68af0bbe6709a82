# Import libraries that load their DLL at the first call into it instead of
# at process start: the bar is on screen before the shell, COM, the common
# controls or the sound library are needed. Each is made from MinGW's own
# import library (every function it names) with dlltool --output-delaylib;
# the loader helper, __delayLoadHelper2, comes with MinGW's runtime and
# needs nothing but LoadLibrary and GetProcAddress.
#   ornilo_delay_load_libraries(<out-variable> dll...)
function(ornilo_delay_load_libraries out)
  set(libraries)
  set(folder "${CMAKE_BINARY_DIR}/delay-load")
  file(MAKE_DIRECTORY "${folder}")
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(prefix "__imp__")  # i686 names carry a leading underscore and @bytes
  else()
    set(prefix "__imp_")
  endif()
  foreach(dll IN LISTS ARGN)
    find_library(ORNILO_IMPORT_${dll} NAMES ${dll} REQUIRED)
    set(library "${folder}/lib${dll}_delay.a")
    if("${ORNILO_IMPORT_${dll}}" IS_NEWER_THAN "${library}")
      execute_process(COMMAND "${CMAKE_NM}" "${ORNILO_IMPORT_${dll}}"
                      OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
      string(REGEX MATCHALL "[0-9a-f]+ I ${prefix}[A-Za-z0-9_@?$]+" imports "${symbols}")
      list(TRANSFORM imports REPLACE "^[0-9a-f]+ I ${prefix}" "")
      list(REMOVE_DUPLICATES imports)
      list(JOIN imports "\n" exports)
      file(WRITE "${folder}/${dll}.def" "EXPORTS\n${exports}\n")
      execute_process(COMMAND "${CMAKE_DLLTOOL}" --kill-at --input-def "${folder}/${dll}.def"
                              --dllname ${dll}.dll --output-delaylib "${library}"
                      COMMAND_ERROR_IS_FATAL ANY)
    endif()
    list(APPEND libraries "${library}")
  endforeach()
  set(${out} ${libraries} PARENT_SCOPE)
endfunction()

# The i686 linker keeps the loading stub of a delay-loaded function only
# when something names it: before target links, the functions its code
# calls in those DLLs are listed (delay-keep.cmake) and kept. Nothing to do
# for x86_64.
#   ornilo_keep_delay_stubs(<target> dll...)
function(ornilo_keep_delay_stubs target)
  if(NOT CMAKE_SIZEOF_VOID_P EQUAL 4)
    return()
  endif()
  set(folder "${CMAKE_BINARY_DIR}/delay-load")
  set(defs)
  foreach(dll IN LISTS ARGN)
    list(APPEND defs "${folder}/${dll}.def")
  endforeach()
  list(JOIN defs "|" defs)
  set(response "${folder}/${target}-keep.rsp")
  add_custom_command(TARGET ${target} PRE_LINK
    COMMAND ${CMAKE_COMMAND} "-DNM=${CMAKE_NM}" "-DOUT=${response}" "-DDEFS=${defs}"
            "-DINPUTS=$<JOIN:$<TARGET_OBJECTS:${target}>,|>|$<TARGET_FILE:ornilo_app>|$<TARGET_FILE:ornilo_platform>"
            -P ${CMAKE_SOURCE_DIR}/cmake/delay-keep.cmake
    VERBATIM)
  target_link_options(${target} PRIVATE "@${response}")
endfunction()
