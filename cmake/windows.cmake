# The Windows build, cross-compiled with cmake/mingw-w64.cmake: the user32 and
# Win32 adapters, rovanta.exe, the Win32 stand-in client rovanta-standin.exe,
# and the tests that run them under Wine (tools/wine-run.sh). Every program is
# one static executable.

add_library(rovanta_win32 STATIC
  platform/win32/user32_window_system.cpp
  platform/win32/win32_event_loop.cpp
)
target_link_libraries(rovanta_win32 PUBLIC rovanta_logic)

add_executable(rovanta-standin WIN32
  standin/win32/standin_main.cpp
  standin/control_line.cpp
)
target_link_libraries(rovanta-standin PRIVATE rovanta_simworld)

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
    standin/control_line.cpp
  )
  target_include_directories(client_world_test PRIVATE tests)
  target_link_libraries(client_world_test PRIVATE rovanta_win32 rovanta_simworld
                        GTest::gmock GTest::gtest GTest::gtest_main)
  add_dependencies(client_world_test rovanta-standin)

  add_executable(win32_ports_test
    tests/win32/win32_ports_test.cpp
    tests/win32/win32_client_world.cpp
    tests/win32/standin_process.cpp
    standin/control_line.cpp
  )
  target_include_directories(win32_ports_test PRIVATE tests)
  target_link_libraries(win32_ports_test PRIVATE rovanta_win32 rovanta_simworld
                        GTest::gtest GTest::gtest_main)
  add_dependencies(win32_ports_test rovanta-standin)

  # One desktop for all: the Wine tests take turns.
  add_test(NAME windows.client_world
           COMMAND ${ROVANTA_WINE_RUN} $<TARGET_FILE:client_world_test>)
  add_test(NAME windows.ports COMMAND ${ROVANTA_WINE_RUN} $<TARGET_FILE:win32_ports_test>)
  set_tests_properties(windows.client_world windows.ports PROPERTIES
                       RESOURCE_LOCK wine-desktop TIMEOUT 300)
endif()
