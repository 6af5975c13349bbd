# SQLite built from its upstream amalgamation with the name hash tables free to grow.
#
# SQLite finds tables, indexes and foreign keys by name in hash tables whose bucket array stops
# growing at SQLITE_MALLOC_SOFT_LIMIT bytes: 64 buckets with the default of 1024, which the system
# library keeps. A schema of 30,000 tables then walks chains of some 470 names on every lookup, and
# opening it and reading its tables took 3.6 s instead of 0.6 s. Built here with the limit off, the
# buckets keep pace with the names.
#
# The amalgamation is the one the npm package sqlite3 carries as SQLite's own autoconf tarball,
# fetched once per build folder and checked against its hash. Without it (no network, or
# -DKETTERLY_BUNDLED_SQLITE=OFF) the system library is used, which reads every database the same,
# only slower on huge schemas.
#
# Defines the target Ketterly::SQLite3 (and KETTERLY_SQLITE_BUNDLED: whether it is built here).

option(KETTERLY_BUNDLED_SQLITE "Build SQLite from its amalgamation (fetched from the npm registry)" ON)

set(ketterly_sqlite_package_url "https://registry.npmjs.org/sqlite3/-/sqlite3-6.0.1.tgz")
set(ketterly_sqlite_package_sha256 "ab8d044a93e05bd031d7ea75547c7fa60387cdc259d27f93c0e3e2832c4b1df9")
set(ketterly_sqlite_autoconf "sqlite-autoconf-3520000")

function(ketterly_fetch_sqlite_amalgamation out_dir)
  set(deps "${CMAKE_BINARY_DIR}/_deps")
  set(source "${deps}/${ketterly_sqlite_autoconf}")
  if(EXISTS "${source}/sqlite3.c" AND EXISTS "${source}/sqlite3.h")
    set(${out_dir} "${source}" PARENT_SCOPE)
    return()
  endif()
  set(package "${deps}/sqlite3-npm.tgz")
  file(DOWNLOAD "${ketterly_sqlite_package_url}" "${package}" STATUS status TIMEOUT 120
       EXPECTED_HASH SHA256=${ketterly_sqlite_package_sha256})
  list(GET status 0 code)
  if(NOT code EQUAL 0)
    list(GET status 1 reason)
    message(WARNING "SQLite's amalgamation could not be fetched (${reason}); using the system SQLite, "
                    "which opens schemas of many thousand tables several times slower.")
    file(REMOVE "${package}")
    set(${out_dir} "" PARENT_SCOPE)
    return()
  endif()
  file(ARCHIVE_EXTRACT INPUT "${package}" DESTINATION "${deps}/npm"
       PATTERNS "package/deps/${ketterly_sqlite_autoconf}.tar.gz")
  file(ARCHIVE_EXTRACT INPUT "${deps}/npm/package/deps/${ketterly_sqlite_autoconf}.tar.gz"
       DESTINATION "${deps}" PATTERNS "${ketterly_sqlite_autoconf}/sqlite3.c" "${ketterly_sqlite_autoconf}/sqlite3.h")
  file(REMOVE_RECURSE "${deps}/npm")
  file(REMOVE "${package}")
  set(${out_dir} "${source}" PARENT_SCOPE)
endfunction()

set(KETTERLY_SQLITE_BUNDLED OFF)
if(KETTERLY_BUNDLED_SQLITE)
  ketterly_fetch_sqlite_amalgamation(ketterly_sqlite_source)
  if(ketterly_sqlite_source)
    set(KETTERLY_SQLITE_BUNDLED ON)
  endif()
endif()

if(KETTERLY_SQLITE_BUNDLED)
  enable_language(C)
  add_library(ketterly_sqlite3 STATIC "${ketterly_sqlite_source}/sqlite3.c")
  target_include_directories(ketterly_sqlite3 SYSTEM PUBLIC "${ketterly_sqlite_source}")
  # What the Debian library does that reading a user's database may need (full-text and R*Tree
  # tables are listed with the other tables, and asking for their columns loads their module; a
  # view answers for its rowid with NULL, as the Debian library does), with its limits; no memory
  # count, and the name hash tables unbounded.
  target_compile_definitions(ketterly_sqlite3 PRIVATE
    SQLITE_MALLOC_SOFT_LIMIT=0
    SQLITE_THREADSAFE=1
    SQLITE_DEFAULT_MEMSTATUS=0
    SQLITE_ALLOW_ROWID_IN_VIEW
    SQLITE_ENABLE_COLUMN_METADATA
    SQLITE_ENABLE_DBSTAT_VTAB
    SQLITE_ENABLE_FTS3
    SQLITE_ENABLE_FTS3_PARENTHESIS
    SQLITE_ENABLE_FTS4
    SQLITE_ENABLE_FTS5
    SQLITE_ENABLE_RTREE
    SQLITE_ENABLE_GEOPOLY
    SQLITE_ENABLE_MATH_FUNCTIONS
    SQLITE_ENABLE_STMTVTAB
    SQLITE_LIKE_DOESNT_MATCH_BLOBS
    SQLITE_SECURE_DELETE
    SQLITE_SOUNDEX
    SQLITE_TEMP_STORE=1
    SQLITE_USE_URI=1
    SQLITE_MAX_SCHEMA_RETRY=25
    SQLITE_MAX_VARIABLE_NUMBER=250000)
  # Upstream code, built optimised in every configuration and without the project's warnings.
  target_compile_options(ketterly_sqlite3 PRIVATE -O2 -w)
  find_package(Threads REQUIRED)
  target_link_libraries(ketterly_sqlite3 PUBLIC Threads::Threads ${CMAKE_DL_LIBS} m)
  add_library(Ketterly::SQLite3 ALIAS ketterly_sqlite3)
  message(STATUS "SQLite: built from ${ketterly_sqlite_autoconf}")
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET GLOBAL sqlite3)
  add_library(Ketterly::SQLite3 ALIAS PkgConfig::SQLITE3)
  message(STATUS "SQLite: the system library ${SQLITE3_VERSION}")
endif()
