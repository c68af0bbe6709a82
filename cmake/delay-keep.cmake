# Run at link time (cmake -P): for every function the program calls in a
# delay-loaded DLL, a linker option that keeps its loading stub. The i686
# linker drops the stub of an import that no code names by its plain symbol,
# and the program names only the import slot (__imp__Name@N), so without
# this every first call into the DLL would jump to address 0.
#   -DNM=<nm> -DOUT=<response file> -DDEFS=<a.def|b.def> -DINPUTS=<lib.a|x.obj|...>
cmake_minimum_required(VERSION 3.21)
string(REPLACE "|" ";" defs "${DEFS}")
string(REPLACE "|" ";" inputs "${INPUTS}")
set(exported)
foreach(def IN LISTS defs)
  file(STRINGS "${def}" names REGEX "^[A-Za-z_]")
  list(REMOVE_ITEM names EXPORTS)
  list(APPEND exported ${names})
endforeach()
set(called)
foreach(input IN LISTS inputs)
  execute_process(COMMAND "${NM}" -u "${input}" OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCHALL "__imp__[A-Za-z0-9_@?$]+" imports "${symbols}")
  list(TRANSFORM imports REPLACE "^__imp__" "")
  list(APPEND called ${imports})
endforeach()
list(REMOVE_DUPLICATES called)
set(options "")
foreach(name IN LISTS called)
  if(name IN_LIST exported)
    string(APPEND options "-Wl,-u,_${name}\n")
  endif()
endforeach()
file(WRITE "${OUT}" "${options}")
