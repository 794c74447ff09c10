# SetUp.exe's link. The libraries it links are the ones the tests link,
# compiled lean (see QUORIN_LIBRARY_OPTIONS in the top CMakeLists.txt); here
# the program is linked with link-time optimisation for size and, where the
# toolchain is the one the trims were measured with, lean: with
# ui/runtime_stand_ins.cpp standing in for the parts of the C++ runtime that
# only exceptions need and ui/entry_point.cpp for the toolchain's start-up
# code. After every lean link cmake/check_lean_link.sh reads the link map and
# fails the build when a member that the trims keep out came in after all,
# or when a stand-in defines a symbol that the runtime does not.
#
# Another toolchain may cut its runtime differently. Then the program is
# linked the ordinary way (the toolchain's start-up code and runtime, larger
# but sound) after a warning, and every test still runs; the size benchmark
# says which link was used. A release asks for the lean link
# (-DQUORIN_REQUIRE_LEAN_LINK=ON), and a toolchain that does not match stops
# it.

# The runtime the trims were measured with: GCC 12's libstdc++ of 2022-08-19
# and mingw-w64 10. Another one: check the lists of cmake/check_lean_link.sh
# against it, then move the pin. (Set it on the command line to see what a
# different toolchain does.)
set(QUORIN_LEAN_RUNTIME "gcc 12, libstdc++ 20220819, mingw-w64 10" CACHE STRING
    "The C++ runtime that SetUp.exe's lean link was made for")
option(QUORIN_REQUIRE_LEAN_LINK "Stop when SetUp.exe cannot be linked lean (releases)" OFF)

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
if(NOT failed AND found STREQUAL QUORIN_LEAN_RUNTIME)
  set(QUORIN_LEAN_LINK ON)
  set(QUORIN_LINK_KIND "lean link (the runtime it was made for: ${found})")
else()
  set(QUORIN_LEAN_LINK OFF)
  set(mismatch
    "SetUp.exe's lean link (ui/runtime_stand_ins.cpp, ui/entry_point.cpp, cmake/check_lean_link.sh) "
    "was made for ${QUORIN_LEAN_RUNTIME}, but this compiler has ${found}. Check the trims against its "
    "runtime, then move the pin in cmake/lean_program.cmake.")
  if(QUORIN_REQUIRE_LEAN_LINK)
    message(FATAL_ERROR ${mismatch})
  endif()
  message(WARNING ${mismatch} " SetUp.exe is linked the ordinary way meanwhile.")
  set(QUORIN_LINK_KIND "ordinary link (${found}: the lean link is made for ${QUORIN_LEAN_RUNTIME})")
endif()
# Read by the size benchmark.
file(WRITE ${CMAKE_BINARY_DIR}/SetUp.link "${QUORIN_LINK_KIND}\n")

# Links `program` for size, lean where the toolchain allows it, and checks
# the lean link's map after every link.
function(quorin_link_lean program)
  target_compile_options(${program} PRIVATE ${QUORIN_WARNINGS} ${QUORIN_LIBRARY_OPTIONS})
  # One partition: the whole program is optimised as one unit (and the
  # mingw-w64 GCC of Debian 12 stops with an internal error when the
  # program is large enough for it to split the work in two).
  target_link_options(${program} PRIVATE -Os -flto -flto-partition=one)
  if(NOT QUORIN_LEAN_LINK)
    return()
  endif()
  target_sources(${program} PRIVATE ${CMAKE_SOURCE_DIR}/ui/entry_point.cpp
                 ${CMAKE_SOURCE_DIR}/ui/runtime_stand_ins.cpp)
  # This linker refuses, under link-time optimisation, the copies that two
  #   units emit of an inline destructor of a class with more than one base
  #   ("multiple definition of ... non-virtual thunk to ..."): define such a
  #   destructor out of line, in the class's own unit (ui/setup_dialog.h).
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
    -nostartfiles -Wl,-e,WinMainCRTStartup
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
