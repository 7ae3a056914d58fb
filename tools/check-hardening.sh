#!/usr/bin/env bash
# Fails when a built program lacks the hardening that cmake/hardening.cmake
# gives it:
#   tools/check-hardening.sh elf|pe [--compile-commands FILE] PROGRAM...
#
# elf (Linux): a position-independent executable with full RELRO (the
# GNU_RELRO segment and BIND_NOW), a stack that cannot execute, the stack
# protector (__stack_chk_fail) and fortified C library calls (__*_chk).
# pe (Windows, read with mingw-w64's objdump): ASLR and DEP (DYNAMIC_BASE,
# NX_COMPAT), the stack protector of libssp in the program's symbol table
# (or, for a stripped program, in PROGRAM.debug beside it),
# static imports of KnownDLLs only (whatever else the system or a planted
# file offers under another name is loaded from the system folder only once
# the program has said so), and a manifest that names the Windows versions
# it supports.
#
# _FORTIFY_SOURCE leaves a trace in a program only where it guards a call
# (__memcpy_chk, __printf_chk, ...): a program without such a call (the
# Windows program's C++ calls none that mingw-w64 guards) passes when every
# C and C++ compile of its build, read from the build's
# compile_commands.json, defines _FORTIFY_SOURCE=2.
set -euo pipefail
kind=${1:-}
shift || true
commands=
if [ "${1:-}" = --compile-commands ]; then
  commands=${2:-}
  shift 2 || true
fi
[ $# -ge 1 ] && { [ "$kind" = elf ] || [ "$kind" = pe ]; } || {
  echo "usage: tools/check-hardening.sh elf|pe [--compile-commands FILE] PROGRAM..." >&2
  exit 2
}
status=0
fail() {
  echo "$1: $2"
  status=1
}

# The DLLs that every Windows from 7 to 11 lists under KnownDLLs: the system
# maps them from its own folder whatever lies beside the program.
known_dlls=" advapi32.dll comdlg32.dll gdi32.dll imagehlp.dll imm32.dll kernel32.dll msctf.dll msvcrt.dll "
known_dlls+="normaliz.dll nsi.dll ole32.dll oleaut32.dll psapi.dll setupapi.dll shell32.dll shlwapi.dll "
known_dlls+="user32.dll wldap32.dll ws2_32.dll "

# Whether every C and C++ compile of the build defines _FORTIFY_SOURCE=2
# (CMake writes each entry's "command" before its "file").
fortified_build() {
  [ -n "$commands" ] && [ -f "$commands" ] || return 1
  awk '
    /"command":/ { command = $0 }
    /"file":/ && /\.(c|cc|cpp)",?[[:space:]]*$/ { compiles++; if (index(command, "-D_FORTIFY_SOURCE=2")) fortified++ }
    END { exit !(compiles > 0 && compiles == fortified) }' "$commands"
}

check_elf() {
  local program=$1 header dynamic segments symbols
  header=$(readelf -h -W "$program")
  dynamic=$(readelf -d -W "$program")
  segments=$(readelf -l -W "$program")
  symbols=$(readelf --dyn-syms -W "$program")
  grep -q 'Type:.*DYN' <<<"$header" && grep -q 'FLAGS_1.*PIE' <<<"$dynamic" ||
    fail "$program" "not a position-independent executable"
  grep -q GNU_RELRO <<<"$segments" || fail "$program" "no RELRO segment"
  grep -qE '\(BIND_NOW\)|\(FLAGS\).*BIND_NOW|\(FLAGS_1\).* NOW' <<<"$dynamic" ||
    fail "$program" "relocations not bound at start (no full RELRO)"
  grep -E 'GNU_STACK' <<<"$segments" | grep -q 'RWE' && fail "$program" "executable stack"
  grep -qE ' __stack_chk_fail(@|$)' <<<"$symbols" || fail "$program" "no stack protector (__stack_chk_fail)"
  grep -qE ' __[a-z0-9_]+_chk(@|$)' <<<"$symbols" || fortified_build ||
    fail "$program" "no fortified calls (__*_chk), nor a build that defines _FORTIFY_SOURCE=2 throughout"
  return 0
}

check_pe() {
  local program=$1 objdump=${OBJDUMP:-i686-w64-mingw32-objdump} headers symbols dll
  headers=$("$objdump" -p "$program")
  symbols=$("$objdump" -t "$program")
  # A shipped program is stripped; its symbols are in the file that its
  # debug link names, beside it.
  if [ -z "$(grep -m1 '^\[' <<<"$symbols")" ] && [ -f "$program.debug" ]; then
    symbols=$("$objdump" -t "$program.debug")
  fi
  grep -qw DYNAMIC_BASE <<<"$headers" || fail "$program" "no ASLR (DYNAMIC_BASE)"
  grep -qw NX_COMPAT <<<"$headers" || fail "$program" "no DEP (NX_COMPAT)"
  if [ -z "$(grep -m1 '^\[' <<<"$symbols")" ]; then
    fail "$program" "no symbol table (stripped?): the stack protector and fortify cannot be told"
  else
    grep -qE ' _*__stack_chk_fail$' <<<"$symbols" || fail "$program" "no stack protector (__stack_chk_fail)"
    grep -qE ' _*__[a-z0-9]+_chk$' <<<"$symbols" || fortified_build ||
      fail "$program" "no fortified calls (__*_chk), nor a build that defines _FORTIFY_SOURCE=2 throughout"
  fi
  while read -r dll; do
    [[ "$known_dlls" == *" ${dll,,} "* ]] || fail "$program" "imports $dll, which is not a KnownDLL"
  done < <(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers")
  grep -q 'supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"' <(strings -n 8 "$program") ||
    fail "$program" "the manifest names no supported Windows versions"
  return 0
}

for program in "$@"; do
  [ -f "$program" ] || {
    fail "$program" "missing"
    continue
  }
  "check_$kind" "$program"
done
[ "$status" = 0 ] && echo "hardened: $*"
exit "$status"
