include(GoogleTest)

# quorvell_add_test(NAME name SOURCES a.cpp... LIBS lib... [LABELS gui ...])
# One GoogleTest executable; its cases are registered with CTest one by one.
function(quorvell_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${T_NAME} PRIVATE
    QUORVELL_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/native/fixtures")
  set(labels ${T_LABELS})
  if(NOT labels)
    set(labels unit)
  endif()
  gtest_discover_tests(${T_NAME} PROPERTIES LABELS "${labels}" DISCOVERY_TIMEOUT 60)
endfunction()
