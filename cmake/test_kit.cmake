# The Windows test kit, build/windows/quorin-windows-tests.zip (target
# quorin_windows_kit; scripts/build.sh windows-kit copies it to build/):
# the test programs put into it with quorin_kit_program (without their
# debugging information, a tenth of their size), SetUp.exe and Uninstall.exe
# as built, the sleeper and the fixtures (laid out as tests/support/
# test_data.h looks for them beside a test program), the runner
# quorin-tests.exe, its manifest kit.txt and README.txt. Included from
# tests/CMakeLists.txt in a Windows build.

# Puts the test program `target` into the kit: the runner starts it once,
# with the arguments that follow (NAME=VALUE words first set its
# environment; see tests/kit/manifest.h).
function(quorin_kit_program target)
  list(JOIN ARGN " " arguments)
  set_property(GLOBAL APPEND PROPERTY QUORIN_KIT_PROGRAMS ${target})
  set_property(GLOBAL PROPERTY QUORIN_KIT_ARGUMENTS_${target} "${arguments}")
endfunction()

# Assembles the kit once every program of tests/CMakeLists.txt is known,
# wherever its quorin_kit_program line stands.
function(quorin_kit_assemble)
  get_property(programs GLOBAL PROPERTY QUORIN_KIT_PROGRAMS)
  set(kit_source ${CMAKE_SOURCE_DIR}/tests/kit)
  set(stage ${CMAKE_BINARY_DIR}/kit/quorin-windows-tests)
  set(zip ${CMAKE_BINARY_DIR}/quorin-windows-tests.zip)
  file(GLOB_RECURSE fixtures RELATIVE ${CMAKE_SOURCE_DIR}/tests/fixtures CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/tests/fixtures/*)
  list(SORT fixtures)

  set(manifest "# The Windows test kit: what it holds and what quorin-tests.exe runs (tests/kit/manifest.h).\n")
  set(copies "")
  set(program_files "")
  foreach(target IN LISTS programs)
    get_property(arguments GLOBAL PROPERTY QUORIN_KIT_ARGUMENTS_${target})
    string(STRIP "run ${target}.exe ${arguments}" line)
    string(APPEND manifest "${line}\n")
    list(APPEND copies COMMAND ${CMAKE_STRIP} --strip-debug -o ${stage}/${target}.exe $<TARGET_FILE:${target}>)
    list(APPEND program_files ${target})
  endforeach()
  foreach(name sleeper.exe SetUp.exe Uninstall.exe)
    string(APPEND manifest "file ${name}\n")
  endforeach()
  set(fixture_paths "")
  foreach(fixture IN LISTS fixtures)
    string(REPLACE "/" "\\" windows_path "fixtures/${fixture}")
    string(APPEND manifest "file ${windows_path}\n")
    list(APPEND fixture_paths ${CMAKE_SOURCE_DIR}/tests/fixtures/${fixture})
  endforeach()
  set(manifest_file ${CMAKE_BINARY_DIR}/kit/kit.txt)
  file(CONFIGURE OUTPUT ${manifest_file} CONTENT "${manifest}" NEWLINE_STYLE CRLF)

  add_custom_command(
    OUTPUT ${zip}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage} ${zip}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}
    ${copies}
    COMMAND ${CMAKE_STRIP} --strip-debug -o ${stage}/quorin-tests.exe $<TARGET_FILE:quorin_kit_runner>
    COMMAND ${CMAKE_STRIP} --strip-debug -o ${stage}/sleeper.exe $<TARGET_FILE:sleeper>
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:SetUp> ${stage}/SetUp.exe
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:Uninstall> ${stage}/Uninstall.exe
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/tests/fixtures ${stage}/fixtures
    COMMAND ${CMAKE_COMMAND} -E copy ${manifest_file} ${stage}/kit.txt
    COMMAND ${CMAKE_COMMAND} -E copy ${kit_source}/README.txt ${stage}/README.txt
    COMMAND bash ${kit_source}/zip_sorted.sh ${stage} ${zip}
    DEPENDS ${program_files} quorin_kit_runner sleeper SetUp Uninstall ${fixture_paths} ${manifest_file}
            ${kit_source}/README.txt ${kit_source}/zip_sorted.sh
    COMMENT "Making the Windows test kit quorin-windows-tests.zip"
    VERBATIM)
  add_custom_target(quorin_windows_kit DEPENDS ${zip})
endfunction()

cmake_language(DEFER CALL quorin_kit_assemble)
