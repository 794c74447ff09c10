# SetUp.exe is built lean: its own copy of the libraries' sources, compiled
# without exceptions, type information or thread-safe statics, optimised for
# size across the whole program, with ui/entry_point.cpp standing in for the
# parts of the C++ runtime that only exceptions would need. The tests keep
# linking the libraries built the usual way, with the full runtime.
#
# The trims depend on how this toolchain's runtime is cut into archive
# members, so both are pinned: the compiler's version here, and after every
# link cmake/check_lean_link.sh reads the link map and fails the build when a
# member that the trims keep out came in after all, or when entry_point.cpp
# defines a symbol that the runtime does not (a replacement that replaces
# nothing).

# The runtime the trims were measured with: GCC 12's libstdc++ of 2022-08-19
# and mingw-w64 10. Another one may cut its runtime differently: check the
# lists of cmake/check_lean_link.sh against it, then move the pin.
set(QUORIN_LEAN_RUNTIME "gcc 12, libstdc++ 20220819, mingw-w64 10")
execute_process(
  COMMAND ${CMAKE_CXX_COMPILER} -E -dM -x c++ -include cstddef -
  INPUT_FILE /dev/null OUTPUT_VARIABLE predefined RESULT_VARIABLE failed)
string(REGEX MATCH "#define __GNUC__ ([0-9]+)" _ "${predefined}")
set(gcc ${CMAKE_MATCH_1})
string(REGEX MATCH "#define __GLIBCXX__ ([0-9]+)" _ "${predefined}")
set(libstdcxx ${CMAKE_MATCH_1})
string(REGEX MATCH "#define __MINGW64_VERSION_MAJOR ([0-9]+)" _ "${predefined}")
set(mingw ${CMAKE_MATCH_1})
set(found "gcc ${gcc}, libstdc++ ${libstdcxx}, mingw-w64 ${mingw}")
if(failed OR NOT found STREQUAL QUORIN_LEAN_RUNTIME)
  message(FATAL_ERROR
    "SetUp.exe's runtime trims (ui/entry_point.cpp, cmake/check_lean_link.sh) were made for "
    "${QUORIN_LEAN_RUNTIME}; this compiler has ${found}. Check the trims against its runtime, "
    "then move the pin in cmake/lean_program.cmake.")
endif()

# The static libraries of this project that `library` links, itself first,
# each once (googletest and the system libraries are not ours).
function(quorin_own_libraries out_var library)
  set(seen ${${out_var}})
  if(library IN_LIST seen)
    return()
  endif()
  list(APPEND seen ${library})
  get_target_property(deps ${library} LINK_LIBRARIES)
  if(NOT deps)
    set(deps "")
  endif()
  foreach(dep IN LISTS deps)
    if(TARGET ${dep})
      get_target_property(type ${dep} TYPE)
      get_target_property(dir ${dep} SOURCE_DIR)
      cmake_path(IS_PREFIX CMAKE_SOURCE_DIR "${dir}" ours)
      if(type STREQUAL "STATIC_LIBRARY" AND ours)
        set(${out_var} ${seen})
        quorin_own_libraries(${out_var} ${dep})
        set(seen ${${out_var}})
      endif()
    endif()
  endforeach()
  set(${out_var} ${seen} PARENT_SCOPE)
endfunction()

# Builds `program` from the sources of `library` and of every library of
# ours below it, lean, and checks its link map after every link.
function(quorin_build_lean program library)
  set(libraries "")
  quorin_own_libraries(libraries ${library})
  set(system_libraries "")
  foreach(lib IN LISTS libraries)
    get_target_property(dir ${lib} SOURCE_DIR)
    get_target_property(sources ${lib} SOURCES)
    foreach(source IN LISTS sources)
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${dir}")
      target_sources(${program} PRIVATE ${source})
    endforeach()
    get_target_property(deps ${lib} LINK_LIBRARIES)
    if(NOT deps)
      set(deps "")
    endif()
    foreach(dep IN LISTS deps)
      if(NOT dep IN_LIST libraries AND NOT TARGET ${dep})
        list(APPEND system_libraries ${dep})
      endif()
    endforeach()
    get_target_property(options ${lib} COMPILE_OPTIONS)
    if(options)
      target_compile_options(${program} PRIVATE ${options})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES system_libraries)
  target_include_directories(${program} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${program} PRIVATE ${system_libraries})

  # -fno-exceptions: nothing in the program throws or catches, so it needs no
  #   unwinding tables for C++, no personality routine and no throw machinery.
  # -fno-rtti: nothing asks for a type at run time.
  # -fno-threadsafe-statics: one thread; a guarded static would bring in
  #   winpthreads for its lock.
  # -Os and link-time optimisation: size over speed, across every unit.
  #   This linker refuses, under link-time optimisation, the copies that two
  #   units emit of an inline destructor of a class with more than one base
  #   ("multiple definition of ... non-virtual thunk to ..."): define such a
  #   destructor out of line, in the class's own unit (ui/setup_dialog.h).
  target_compile_options(${program} PRIVATE
    -Os -fno-exceptions -fno-rtti -fno-threadsafe-statics -flto)
  # -nostartfiles, -e: the start-up code is entry_point.cpp's, not crt2.o's.
  # --disable-auto-import and --disable-runtime-pseudo-reloc: a data import
  #   without dllimport would need crt2.o's pseudo-relocation pass; refuse it
  #   at link time rather than let it point nowhere.
  # -u for the C library functions that the compiler calls on its own (for
  #   copies, comparisons, allocation, termination): without crt2.o, which
  #   asks for such imports before link-time optimisation runs, this linker
  #   (binutils 2.40) has to import them only afterwards, and crashes with a
  #   segmentation fault doing so. Asked for up front, they are imported in
  #   the first pass, as with crt2.o. A new such crash after a code change
  #   means the optimiser now calls one more of them: add it here.
  set(c_library_calls abort exit free malloc memchr memcmp memcpy memmove memset strlen wcslen)
  list(TRANSFORM c_library_calls PREPEND "-Wl,-u,")
  target_link_options(${program} PRIVATE
    -Os -flto -nostartfiles -Wl,-e,WinMainCRTStartup
    -Wl,--disable-auto-import,--disable-runtime-pseudo-reloc
    ${c_library_calls}
    -Wl,-Map=$<TARGET_FILE_DIR:${program}>/${program}.map)
  # gcc-nm reads the symbols of link-time-optimised objects too.
  find_program(QUORIN_GCC_NM NAMES x86_64-w64-mingw32-gcc-nm-posix x86_64-w64-mingw32-gcc-nm REQUIRED)
  add_custom_command(TARGET ${program} POST_BUILD
    COMMAND bash ${CMAKE_SOURCE_DIR}/cmake/check_lean_link.sh
            ${QUORIN_GCC_NM} ${CMAKE_CXX_COMPILER} $<TARGET_FILE_DIR:${program}>/${program}.map
            $<TARGET_FILE:${program}>
            "$<FILTER:$<TARGET_OBJECTS:${program}>,INCLUDE,/(entry_point|runtime_stand_ins)\\.cpp\\.obj$>"
    VERBATIM COMMAND_EXPAND_LISTS)
endfunction()
