# Compiler settings shared by every target: warnings, the optional sanitizers and the compile
# cache.

add_compile_options(-Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
if(TARNWICK_WERROR)
  add_compile_options(-Werror)
endif()

# Every test and benchmark links the whole client statically with its debug information;
# compressed at link time, a build folder takes less than half the disk (objects and the compile
# cache are untouched).
add_link_options(-Wl,--compress-debug-sections=zlib)

# LLVM's linker links a test program in under a second where GNU ld takes eight or more; with
# some hundred such programs over both builds that is much of a cold build on two cores.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld TW_HAVE_LLD)
if(TW_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

if(TARNWICK_SANITIZE)
  # Undefined behaviour aborts the test instead of printing a line that nobody reads; frame
  # pointers give the reports usable stacks at -O1.
  set(TW_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_compile_options(${TW_SANITIZER_FLAGS})
  add_link_options(${TW_SANITIZER_FLAGS})
  # Tests of this build are named asan/<label>/<name> so that one ctest run can cover both
  # builds (scripts/test). The options reach the sandboxes the tests start too.
  # Leaks are reported (a coroutine frame that is never resumed is a leak too); third-party
  # findings go to lsan.supp.
  # intercept_tls_get_addr=0: the runtime of GCC 12 mistakes a thread's dynamic TLS block that
  # happens to start 16 bytes past a page boundary for an old glibc header and reads garbage as
  # its bounds, so the leak check at exit crashed now and then ("Tracer caught signal 11")
  # after every test had passed.
  set(TW_TEST_PREFIX asan/)
  set(TW_TEST_LABELS asan)
  set(TW_TEST_ENV
    "ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:strict_string_checks=1:check_initialization_order=1:intercept_tls_get_addr=0"
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/sanitizers/lsan.supp:print_suppressions=0"
    "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1")
endif()

# The compile cache is configured here rather than in the environment so that a plain
# `cmake --build build` hits the same entries as scripts/build:
# - base_dir + no hash_dir: relative paths and debug info that does not name the build folder,
#   so every worktree and clone of the project shares one cache;
# - the sloppiness precompiled headers need (the .gch embeds time stamps and the defines), see
#   "Precompiled headers" in ccache's manual.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_CXX_COMPILER_LAUNCHER
    ${CMAKE_COMMAND} -E env
    CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}
    CCACHE_NOHASHDIR=1
    CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
    ${CCACHE_PROGRAM})
endif()
