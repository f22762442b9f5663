# The Windows build's tests, cross-compiled with cmake/mingw-w64.cmake and run
# under Wine (tools/wine-run.sh); the programs themselves are built by win32/
# and apps/.

# Chooses menu items of a running rovanta.exe, for bench/wine_idle.sh.
add_executable(rovanta-menu bench/win32/post_menu.cpp)
target_link_libraries(rovanta-menu PRIVATE rovanta_win32_ui)

if(ROVANTA_TESTS)
  enable_testing()
  # GoogleTest from Debian's sources, built for Windows.
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  if(NOT TARGET GTest::gtest)
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gtest_main ALIAS gtest_main)
    add_library(GTest::gmock ALIAS gmock)
  endif()

  set(ROVANTA_WINE_RUN ${CMAKE_SOURCE_DIR}/tools/wine-run.sh)

  add_executable(client_world_test
    tests/client_world_test.cpp
    tests/sim_client_world.cpp
    tests/win32/win32_client_world.cpp
    tests/win32/standin_process.cpp
  )
  target_include_directories(client_world_test PRIVATE tests)
  target_link_libraries(client_world_test PRIVATE rovanta_win32 rovanta_sim
                        GTest::gmock GTest::gtest GTest::gtest_main)
  add_dependencies(client_world_test rovanta-standin)

  add_executable(win32_ports_test
    tests/win32/win32_ports_test.cpp
    tests/win32/win32_client_world.cpp
    tests/win32/standin_process.cpp
  )
  target_include_directories(win32_ports_test PRIVATE tests)
  target_link_libraries(win32_ports_test PRIVATE rovanta_win32 rovanta_win32_presence rovanta_sim
                        GTest::gtest GTest::gtest_main)
  add_dependencies(win32_ports_test rovanta-standin)

  # The whole program against the stand-in, driven through its menu.
  add_executable(end_to_end_test
    tests/win32/end_to_end_test.cpp
    tests/win32/standin_process.cpp
  )
  target_include_directories(end_to_end_test PRIVATE tests)
  target_link_libraries(end_to_end_test PRIVATE rovanta_win32 rovanta_sim
                        GTest::gtest GTest::gtest_main)
  add_dependencies(end_to_end_test rovanta rovanta-standin)

  # A client that calls back while it handles a send, and one that hangs.
  add_executable(calling_client_test
    tests/win32/calling_client_test.cpp
    tests/win32/standin_process.cpp
  )
  target_include_directories(calling_client_test PRIVATE tests)
  target_link_libraries(calling_client_test PRIVATE rovanta_win32 rovanta_sim
                        GTest::gtest GTest::gtest_main)
  add_dependencies(calling_client_test rovanta-standin)

  # The cost of a client that calls back or hangs, for bench/wine_sends.sh.
  add_executable(rovanta-send-bench
    bench/win32/send_bench.cpp
    tests/win32/standin_process.cpp
  )
  target_include_directories(rovanta-send-bench PRIVATE ${CMAKE_SOURCE_DIR} tests)
  target_link_libraries(rovanta-send-bench PRIVATE rovanta_win32 rovanta_sim)
  add_dependencies(rovanta-send-bench rovanta-standin)

  # Reads a program's version resource back (the package test uses it too).
  add_executable(version_resource_check tests/win32/version_resource_check.cpp)
  target_include_directories(version_resource_check PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(version_resource_check PRIVATE version)

  # The window probe: the same calls against rovanta-standin.exe on user32 and
  # against the simulated desktop, each line by line against the lines kept
  # in tests/probe (the plain build holds the simulated desktop to them too).
  add_executable(window_probe
    tests/probe/window_probe.cpp
    tests/probe/window_probe_main.cpp
    tests/sim_client_world.cpp
    tests/win32/win32_client_world.cpp
    tests/win32/standin_process.cpp
  )
  target_include_directories(window_probe PRIVATE tests)
  target_link_libraries(window_probe PRIVATE rovanta_win32 rovanta_sim)
  add_dependencies(window_probe rovanta-standin)
  set(ROVANTA_PROBE_LINES ${CMAKE_SOURCE_DIR}/tests/probe/window_probe.expected)
  add_test(NAME windows.probe_user32
           COMMAND sh ${CMAKE_SOURCE_DIR}/tests/probe/compare.sh wine ${ROVANTA_PROBE_LINES}
                   ${ROVANTA_WINE_RUN} $<TARGET_FILE:window_probe> win32)
  add_test(NAME windows.probe_simulated
           COMMAND sh ${CMAKE_SOURCE_DIR}/tests/probe/compare.sh sim ${ROVANTA_PROBE_LINES}
                   ${ROVANTA_WINE_RUN} $<TARGET_FILE:window_probe> sim)

  # One desktop for all: the Wine tests take turns.
  add_test(NAME windows.client_world
           COMMAND ${ROVANTA_WINE_RUN} $<TARGET_FILE:client_world_test>)
  add_test(NAME windows.ports COMMAND ${ROVANTA_WINE_RUN} $<TARGET_FILE:win32_ports_test>)
  add_test(NAME windows.end_to_end COMMAND ${ROVANTA_WINE_RUN} $<TARGET_FILE:end_to_end_test>
           --gtest_filter=-CodePageTest.*)
  # The same program under a system whose ANSI code page is not 1252.
  add_test(NAME windows.code_page COMMAND ${ROVANTA_WINE_RUN} $<TARGET_FILE:end_to_end_test>
           --gtest_filter=CodePageTest.*)
  set_tests_properties(windows.code_page PROPERTIES ENVIRONMENT "ROVANTA_WINE_LOCALE=ru_RU.UTF-8")
  add_test(NAME windows.calling_client
           COMMAND ${ROVANTA_WINE_RUN} $<TARGET_FILE:calling_client_test>)
  # Each program's --version, and its version resource as Windows reads it.
  foreach(program rovanta rovanta-standin)
    set(manifest)
    if(program STREQUAL rovanta)
      set(manifest --manifest)  # the standin has none
    endif()
    add_test(NAME windows.version.${program}
             COMMAND sh ${CMAKE_SOURCE_DIR}/tests/version_test.sh "${program} ${PROJECT_VERSION}"
                     $<TARGET_FILE:${program}> ${ROVANTA_WINE_RUN})
    add_test(NAME windows.version_resource.${program}
             COMMAND ${ROVANTA_WINE_RUN} $<TARGET_FILE:version_resource_check>
                     $<TARGET_FILE_NAME:${program}> ${PROJECT_VERSION} ${ROVANTA_PRODUCT_NAME}
                     ${manifest})
    # The check runs in its own folder; the program is beside it.
    add_dependencies(version_resource_check ${program})
  endforeach()
  add_test(NAME windows.version.rovanta-sim
           COMMAND sh ${CMAKE_SOURCE_DIR}/tests/version_test.sh "rovanta-sim ${PROJECT_VERSION}"
                   $<TARGET_FILE:rovanta-sim> ${ROVANTA_WINE_RUN})
  set_tests_properties(windows.version.rovanta windows.version.rovanta-standin
                       windows.version.rovanta-sim windows.version_resource.rovanta
                       windows.version_resource.rovanta-standin PROPERTIES
                       RESOURCE_LOCK wine-desktop TIMEOUT 120)

  set_tests_properties(windows.client_world windows.ports windows.end_to_end windows.code_page
                       windows.calling_client windows.probe_user32 windows.probe_simulated PROPERTIES
                       RESOURCE_LOCK wine-desktop TIMEOUT 300)

  # The Wine benchmarks once each, briefly, on the same desktop, after the
  # tests: a control line or a menu item they use that is gone fails them.
  add_test(NAME windows.bench.sends COMMAND bash ${CMAKE_SOURCE_DIR}/bench/wine_sends.sh --smoke)
  add_test(NAME windows.bench.idle COMMAND bash ${CMAKE_SOURCE_DIR}/bench/wine_idle.sh 1)
  set_tests_properties(windows.bench.sends windows.bench.idle PROPERTIES
                       RESOURCE_LOCK wine-desktop TIMEOUT 300)

  # rovanta.exe under Wine's X11 driver on a real X display (Xvfb, openbox,
  # tint2), driven by xdotool; it starts its own display and Wine prefix. Left
  # out where the tools are not installed (tools/common.sh lists them).
  find_program(ROVANTA_XVFB Xvfb)
  find_program(ROVANTA_XDOTOOL xdotool)
  find_program(ROVANTA_TINT2 tint2)
  find_program(ROVANTA_PYTHON3 python3)
  if(ROVANTA_XVFB AND ROVANTA_XDOTOOL AND ROVANTA_TINT2 AND ROVANTA_PYTHON3)
    add_test(NAME windows.x11_desktop
             COMMAND ${ROVANTA_PYTHON3} ${CMAKE_SOURCE_DIR}/tests/x11/wine_desktop_test.py
                     ${CMAKE_BINARY_DIR})
    set_tests_properties(windows.x11_desktop PROPERTIES TIMEOUT 300)
  endif()
endif()
