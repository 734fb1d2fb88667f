find_package(Threads REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc)
find_package(nlohmann_json REQUIRED)
find_package(EXPAT REQUIRED)
find_package(libzip REQUIRED)
if(MINGW)
  # The cross build links expat and libzip statically (scripts/windows-deps); their headers
  # would otherwise declare every function as imported from a DLL.
  set_property(TARGET EXPAT::EXPAT APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS XML_STATIC)
  set_property(TARGET libzip::zip APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS ZIP_STATIC)
endif()
if(PLEXARO_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(PLEXARO_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
# Standalone Asio is header-only.
find_path(ASIO_INCLUDE_DIR asio.hpp REQUIRED)
add_library(plexaro_asio INTERFACE)
target_include_directories(plexaro_asio SYSTEM INTERFACE ${ASIO_INCLUDE_DIR})
target_compile_definitions(plexaro_asio INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED)
target_link_libraries(plexaro_asio INTERFACE Threads::Threads)
if(WIN32)
  target_compile_definitions(plexaro_asio INTERFACE _WIN32_WINNT=0x0A00)
  target_link_libraries(plexaro_asio INTERFACE ws2_32 mswsock)
endif()
# libxlsxwriter writes the patch as a workbook (plexaro_patch_report), and the fixture
# workbooks of the workbook-reader tests and benchmarks.
find_package(PkgConfig REQUIRED)
pkg_check_modules(XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)
# libpng writes the universe map picture (plexaro_patch_map).
find_package(PNG REQUIRED)
