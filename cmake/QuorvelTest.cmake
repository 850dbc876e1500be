# quorvel_add_test(<name> SOURCES <files...> LIBS <targets...>)
# One test executable per area. Every test runs under Qt's offscreen platform
# with its own runtime directory, so no display is ever needed.
function(quorvel_add_test name)
  cmake_parse_arguments(QT "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${QT_SOURCES})
  target_link_libraries(${name} PRIVATE quorvel_common quorvel_test_main ${QT_LIBS} GTest::gtest GTest::gmock)
  # Tests write their many literal values plainly: Qt's string guards are for the programs.
  set_target_properties(${name} PROPERTIES QUORVEL_TEST ON)
  # Only one variable here: gtest_discover_tests splits a list of them. The source and binary
  # directories are compiled into the test main, which also makes a private XDG_RUNTIME_DIR.
  gtest_discover_tests(${name}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    DISCOVERY_TIMEOUT 60
    DISCOVERY_MODE PRE_TEST)
endfunction()
