# Every compiler flag and Qt define lives on this one interface target.
add_library(tamsor_options INTERFACE)
target_compile_options(tamsor_options INTERFACE
  -Wall -Wextra -Wpedantic
  -Wshadow -Wold-style-cast -Wnon-virtual-dtor -Woverloaded-virtual -Wconversion)
target_compile_definitions(tamsor_options INTERFACE
  QT_NO_CONTEXTLESS_CONNECT
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QT_NO_KEYWORDS
  # Text crosses between bytes and QString only through a named encoding.
  QT_NO_CAST_FROM_ASCII
  QT_NO_CAST_TO_ASCII
  # Nothing deprecated up to the oldest Qt we build with (6.4 reads the first
  # name, 6.5 and later the second).
  QT_DISABLE_DEPRECATED_BEFORE=0x060400
  QT_DISABLE_DEPRECATED_UP_TO=0x060400
  # Bounds and precondition checks of the standard library in debug builds.
  $<$<CONFIG:Debug>:_GLIBCXX_ASSERTIONS>
  TAMSOR_PRIMARY_BASE_URL_DEFAULT="${TAMSOR_PRIMARY_BASE_URL}"
  TAMSOR_FALLBACK_BASE_URL_DEFAULT="${TAMSOR_FALLBACK_BASE_URL}"
  TAMSOR_ONLINE_PROBE_URL_DEFAULT="${TAMSOR_ONLINE_PROBE_URL}"
  TAMSOR_DEFAULT_SERVER_DEFAULT="${TAMSOR_DEFAULT_SERVER}"
  TAMSOR_SOURCE_DIR="${PROJECT_SOURCE_DIR}")

# The optimised (shipped) build is hardened as Debian hardens its packages:
# checked buffer functions (they need optimisation, hence not in Debug), a
# stack protector, and a relocation table made read-only once bound, with every
# symbol bound at start. A packager's own _FORTIFY_SOURCE is replaced, not
# repeated. The two programs are position-independent (tamsor_harden).
set(tamsor_optimised "$<OR:$<CONFIG:Release>,$<CONFIG:RelWithDebInfo>,$<CONFIG:MinSizeRel>>")
target_compile_options(tamsor_options INTERFACE
  "$<${tamsor_optimised}:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2;-fstack-protector-strong>")
target_link_options(tamsor_options INTERFACE "$<${tamsor_optimised}:-Wl,-z,relro,-z,now>")
include(CheckPIESupported)
check_pie_supported()
function(tamsor_harden target)
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()

# Warnings stop the build where the presets ask for it (dev and the sanitizer
# builds); a packager's build with a newer compiler is not broken by a new warning.
option(TAMSOR_WERROR "treat compiler warnings as errors" OFF)
if(TAMSOR_WERROR)
  target_compile_options(tamsor_options INTERFACE -Werror)
endif()

# tamsor_test(<name> <folder> LABEL <label> [WITHOUT_WIDGETS] [DISPLAY_TESTS <filter>]
#             [DEPS ...]): one GoogleTest executable of every .cpp below tests/<folder>, run by
# CTest. DEPS name the layer it tests; WITHOUT_WIDGETS runs it under a QCoreApplication.
# DISPLAY_TESTS is a GoogleTest filter of the tests that press keys on, or read the
# keyboard of, the shared X display: CTest runs them one at a time, since a key held by
# one shows in the other's keyboard state.
function(tamsor_test name folder)
  cmake_parse_arguments(ARG "WITHOUT_WIDGETS" "LABEL;DISPLAY_TESTS" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.h)
  if(NOT sources)
    return()
  endif()
  if(ARG_WITHOUT_WIDGETS)
    set(main tamsor_test_main_core)
  else()
    set(main tamsor_test_main)
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock tamsor_test_support
                                        tamsor_test_headers ${main})
  # Windows under test draw the pictures the program has, rendered ahead when the
  # build renders them.
  if(NOT ARG_WITHOUT_WIDGETS AND TARGET tamsor_prerendered_pictures)
    target_link_libraries(${name} PRIVATE tamsor_prerendered_pictures)
    target_compile_definitions(${name} PRIVATE TAMSOR_PRERENDERED_PICTURES=1)
  endif()
  # One value each: gtest_discover_tests spreads a list value over the property
  # pairs, which shifts every property after it. The time limits are the test
  # presets' (longer for the sanitizer builds).
  set(properties LABELS "${ARG_LABEL}" ENVIRONMENT QT_QPA_PLATFORM=offscreen)
  include(GoogleTest)
  if(ARG_DISPLAY_TESTS)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                         TEST_FILTER "-${ARG_DISPLAY_TESTS}" PROPERTIES ${properties})
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                         TEST_FILTER "${ARG_DISPLAY_TESTS}"
                         PROPERTIES ${properties} RESOURCE_LOCK shared_x_display)
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES ${properties})
  endif()
endfunction()
