include(GoogleTest)

# quorvell_add_test(NAME name SOURCES a.cpp... LIBS lib... [LABELS gui ...] [LOCKS name ...])
# One GoogleTest executable; its cases are registered with CTest one by one.
function(quorvell_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS;LOCKS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${T_NAME} PRIVATE
    QUORVELL_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/native/fixtures")
  set(labels ${T_LABELS})
  if(NOT labels)
    set(labels unit)
  endif()
  set(properties LABELS "${labels}")
  # Tests that share something outside the process (LOCKS) never run at once.
  if(T_LOCKS)
    list(APPEND properties RESOURCE_LOCK "${T_LOCKS}")
  endif()
  gtest_discover_tests(${T_NAME} PROPERTIES ${properties} DISCOVERY_TIMEOUT 60)
endfunction()
