# The hardening that the programs are built with, checked on the built
# programs by tools/check-hardening.sh (the ctest tests "hardening" and,
# for the Windows build, "windows-hardening").
#
# Windows: stack protector and fortified C library calls (both from the
# libssp that mingw-w64's gcc links for -fstack-protector), ASLR and DEP
# (DYNAMIC_BASE, NX_COMPAT). Linux: the same stack protector and fortify
# level, full RELRO and position-independent executables.
#
# _FORTIFY_SOURCE needs an optimising build and stays out of the
# sanitizers' builds, whose own checks replace it.
include(CheckPIESupported)

set(QZ_FORTIFY ON)
if(QZ_SANITIZE OR QZ_TSAN OR QZ_FUZZ)
  set(QZ_FORTIFY OFF)
endif()

add_compile_options(-fstack-protector-strong)
add_link_options(-fstack-protector-strong)
if(QZ_FORTIFY)
  add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
endif()

if(WIN32)
  add_link_options(-Wl,--dynamicbase -Wl,--nxcompat)
else()
  check_pie_supported(LANGUAGES C CXX)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()
