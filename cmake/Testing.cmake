# vormelo_add_test_binaries(<libraries...>): one GoogleTest binary per *Test.cpp file of the
# calling folder, linked with the given libraries and with a main() that makes a QCoreApplication.
# Binaries whose name ends in DesktopTest get a private Xvfb + openbox from the testing harness.
function(vormelo_add_test_binaries)
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp")
  foreach(source IN LISTS sources)
    get_filename_component(name "${source}" NAME_WE)
    add_executable(${name} "${source}")
    target_link_libraries(${name} PRIVATE ${ARGN} VormeloQtTestMain GTest::gtest GTest::gmock)
    vormelo_warnings(${name})
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
  endforeach()
endfunction()
