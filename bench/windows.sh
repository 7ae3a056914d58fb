#!/usr/bin/env bash
# The Windows side of the benchmarks, run by bench/run.sh (--windows, or as
# part of the full run):
#   bench/windows.sh WORK RESULTS TREE RUNS
# Builds the Windows installer with the tree (WORK/windows), the peers from
# the same tree (NSIS with zlib and with solid LZMA, an MSI made by wixl),
# and times each silent installation under Wine in a fresh copy of one
# 64-bit prefix, in interleaved rounds, with Wine run as the unprivileged
# account qzwine as the tests run it. Every installed tree is compared with
# the tree (diff -r, and the read-only marks). Writes into RESULTS:
#   <variant>.tsv     one line a run: before_s writing_s after_s wall_s
#   sizes.txt         installer sizes; builds.tsv: variant and build seconds
#   calls-*.tsv       the calls the worker makes per entry (relay trace)
# QZ_BENCH_UNATTENDED: the arguments of the installer's unattended mode,
# once it has one (its row is timed when this is set).
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
work=$1
res=$2
tree=$3
runs=$4
mkdir -p "$res" "$work/windows-peers"
log() { echo "bench (windows): $*" >&2; }
die() { echo "bench (windows): $*" >&2; exit 1; }

shm=/dev/shm/qz-bench-windows-$$
cleanup() {
  [ -n "${load_pid:-}" ] && kill "$load_pid" 2>/dev/null || true
  [ -n "${prefix:-}" ] && as_wine wineserver -k >/dev/null 2>&1 || true
  rm -rf "$shm"
}
trap cleanup EXIT

# ---- Wine, as the tests run it ------------------------------------------------

wine_account=qzwine
if [ "$(id -u)" = 0 ]; then
  id "$wine_account" >/dev/null 2>&1 || die "no account $wine_account (tools/install-packages.sh windows makes it)"
  as_wine_prefix=(setpriv "--reuid=$(id -u $wine_account)" "--regid=$(id -g $wine_account)" --clear-groups --)
else
  as_wine_prefix=()
fi
# Wine's debug channels, window system, Mono and Gecko offers and menu
# entries kept out, as in tests/wine/wine_prefix.cpp.
as_wine() {
  env -u DISPLAY -u WAYLAND_DISPLAY WINEPREFIX="$prefix" HOME="$(dirname "$prefix")" WINEARCH=win64 \
    WINEDEBUG="${wine_debug:--all}" WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" \
    "${as_wine_prefix[@]}" "$@"
}
give_to_wine() { [ "$(id -u)" = 0 ] && chown -R "$wine_account:" "$@" || true; }

# The prefix that every run copies, made once per Wine version.
make_template() {
  local template=$work/wine-template stamp
  stamp="$(wine --version) $(id -u $wine_account 2>/dev/null)"
  if [ "$(cat "$template.stamp" 2>/dev/null)" != "$stamp" ]; then
    log "making the Wine prefix"
    rm -rf "$template" && mkdir -p "$template"
    give_to_wine "$template"
    prefix=$template/prefix
    as_wine wineboot -i >"$work/wineboot.log" 2>&1 || die "wineboot failed (see $work/wineboot.log)"
    as_wine wineserver -w
    # The profile's folders linked to the host's home become folders of their own.
    local link
    for link in "$prefix"/drive_c/users/*/*; do
      [ -L "$link" ] || continue
      rm "$link" && mkdir "$link" && give_to_wine "$link"
    done
    echo "$stamp" >"$template.stamp"
    prefix=
  fi
}

# ---- the installers -----------------------------------------------------------

# The catalogue in walk order: path, size, compressed size, read-only.
catalogue=$work/windows-peers/catalogue.tsv
make_catalogue() {
  if [ ! -s "$catalogue" ] || [ "$catalogue" -ot "$tree" ] || [ "$catalogue" -ot "$work/tools/tools/qzpack/qzpack" ]; then
    "$work/tools/tools/qzpack/qzpack" list "$tree" | awk -F'\t' '$1 != "total"' >"$catalogue.new"
    mv "$catalogue.new" "$catalogue"
  fi
}

# Which entries the silent run writes: .exe and .dll by the native processor
# and the silent run's choice (x64 on 64-bit Windows, x86 on 32-bit). Prints
# "all", "x64" (64-bit Windows only), "x86" (32-bit only) or "none".
arch_awk='function arch(p,   q, ext) {
  q = tolower(p); ext = q; sub(/.*\./, ".", ext)
  if (q !~ /\./ || (ext != ".exe" && ext != ".dll")) return "all"
  if (index(p, "86") && index(p, "64")) return "none"
  if (index(p, "86")) return "x86"
  if (index(p, "64")) return "x64"
  return "all"
}'

# The tree the silent run gives on 64-bit Windows: the product tree less
# the entries it skips there (hard links; compared, never written).
make_expected() {
  expected=$work/windows-peers/expected-win64
  rm -rf "$expected"
  cp -al "$tree" "$expected"
  awk -F'\t' "$arch_awk"'{ a = arch($1); if (a == "x86" || a == "none") print $1 }' "$catalogue" |
    while IFS= read -r p; do rm -f "$expected/$(echo "${p#.\\}" | tr '\\' /)"; done
  dll_count=$(find "$expected" -type f -iname '*.dll' | wc -l)
}

build_ours() {
  log "building the Windows installer with the tree"
  QZ_HOST_TOOLS=$work/tools QZ_TARGETS=QuendaZorvelSetup bash "$src/tools/build-windows.sh" "$work/windows" \
    -DCMAKE_BUILD_TYPE=Release -DQZ_BUILD_TESTS=OFF -DQZ_PRODUCT_DIR="$tree" >"$work/build-windows.log" 2>&1 ||
    die "the Windows build failed (see $work/build-windows.log)"
  ours=$work/windows/win32/app/QuendaZorvelSetup.exe
  # Its build time: the payload packed anew from the tree, assembled and
  # linked into the program, as after a change of the tree.
  rm -f "$work/windows/win32/payload/generated/payload_data.bin"
  local t0 t1
  t0=$(date +%s.%N)
  cmake --build "$work/windows/win32" --target QuendaZorvelSetup >>"$work/build-windows.log" 2>&1
  t1=$(date +%s.%N)
  printf 'ours\t%s\n' "$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.2f", b - a }')" >>"$res/builds.tsv"
}

nsis_escape() { sed 's/\$/$$/g'; }

# One NSIS script: the files in walk order, each folder made as the files
# reach it, the .exe and .dll entries under the silent run's rule, the
# read-only entries marked; nothing else (no uninstaller, no file times).
make_nsis_script() {  # compressor-line output
  {
    echo 'Unicode true'
    echo "$1"
    echo 'Name "Quenda Zorvel"'
    echo 'OutFile "installer.exe"'
    echo 'RequestExecutionLevel admin'
    echo 'SilentInstall silent'
    echo 'SetDateSave off'
    echo 'InstallDir "$PROGRAMFILES64\Ombra\QuendaZorvel"'
    echo '!include x64.nsh'
    echo 'Section'
    awk -F'\t' -v tree="$tree" "$arch_awk"'
      function esc(s) { gsub(/\$/, "$$", s); return s }
      {
        p = substr($1, 3); dir = p; name = p
        if (sub(/\\[^\\]*$/, "", dir)) sub(/.*\\/, "", name); else dir = ""
        a = arch($1)
        if (a == "none") next
        if (a != "all") print (a == "x64" ? "${If} ${RunningX64}" : "${IfNot} ${RunningX64}")
        if (dir != cur || a != "all") { print "SetOutPath \"$INSTDIR" (dir == "" ? "" : "\\" esc(dir)) "\""; cur = (a == "all" ? dir : "") }
        host = p; gsub(/\\/, "/", host)
        print "File \"" esc(tree "/" host) "\""
        if ($4 == 1) print "SetFileAttributes \"$OUTDIR\\" esc(name) "\" READONLY"
        if (a != "all") print "${EndIf}"
      }' "$catalogue"
    echo 'SectionEnd'
  } >"$2"
}

# The MSI (its sources below the link "tree"): one component a file, every
# folder a directory, the files in sequence folder by folder (as wixl
# numbers them); the .exe and .dll entries of one architecture in a feature
# that a condition turns off on the other, the read-only entries marked
# (wixl writes neither, so msibuild adds them to its tables).
make_wxs() {
  awk -F'\t' "$arch_awk"'
    function esc(s) { gsub(/&/, "\\&amp;", s); gsub(/</, "\\&lt;", s); gsub(/>/, "\\&gt;", s); gsub(/"/, "\\&quot;", s); return s }
    function dirid(d,   parent, leaf) {
      if (d == "") return "INSTALLDIR"
      if (d in ids) return ids[d]
      parent = d; leaf = d
      if (sub(/\\[^\\]*$/, "", parent)) sub(/.*\\/, "", leaf); else parent = ""
      ids[d] = "d" (++ndirs); order[ndirs] = ids[d]; dname[ids[d]] = leaf
      dparent[ids[d]] = dirid(parent)
      return ids[d]
    }
    {
      p = substr($1, 3); dir = p; name = p
      if (sub(/\\[^\\]*$/, "", dir)) sub(/.*\\/, "", name); else dir = ""
      n++; host = p; gsub(/\\/, "/", host)
      d = dirid(dir)
      comp[d] = comp[d] sprintf("<Component Id=\"c%d\" Guid=\"51a2c0de-0000-4000-8000-%012d\"><File Id=\"f%d\" Name=\"%s\" Source=\"%s\" KeyPath=\"yes\"/></Component>\n", n, n, n, esc(name), esc("tree/" host))
      feature[arch($1)] = feature[arch($1)] "<ComponentRef Id=\"c" n "\"/>\n"
      if ($4 == 1) print "f" n > readonly
    }
    function emit(id,   i) {
      printf "%s", comp[id]
      for (i = 1; i <= ndirs; i++) if (dparent[order[i]] == id) {
        printf "<Directory Id=\"%s\" Name=\"%s\">\n", order[i], esc(dname[order[i]])
        emit(order[i])
        print "</Directory>"
      }
    }
    END {
      print "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
      print "<Wix xmlns=\"http://schemas.microsoft.com/wix/2006/wi\">"
      print "<Product Id=\"*\" Name=\"Quenda Zorvel\" Language=\"1033\" Version=\"1.0.0\" Manufacturer=\"Ombra\" UpgradeCode=\"51a2c0de-1111-4000-8000-000000000001\">"
      print "<Package InstallerVersion=\"200\" Compressed=\"yes\" InstallScope=\"perMachine\"/>"
      print "<Media Id=\"1\" Cabinet=\"product.cab\" EmbedCab=\"yes\"/>"
      print "<Directory Id=\"TARGETDIR\" Name=\"SourceDir\"><Directory Id=\"ProgramFilesFolder\"><Directory Id=\"Ombra\" Name=\"Ombra\">"
      print "<Directory Id=\"INSTALLDIR\" Name=\"QuendaZorvel\">"
      emit("INSTALLDIR")
      print "</Directory></Directory></Directory></Directory>"
      split("all x64 x86 none", kinds, " ")
      for (i = 1; i <= 4; i++) if (kinds[i] in feature) printf "<Feature Id=\"F_%s\" Level=\"%d\">\n%s</Feature>\n", kinds[i], kinds[i] == "none" ? 0 : 1, feature[kinds[i]]
      print "</Product></Wix>"
    }' readonly="$2.readonly" "$catalogue" >"$1"
}

msi_fixups() {  # msi readonly-list
  local q=(-q 'CREATE TABLE `Condition` (`Feature_` CHAR(38) NOT NULL, `Level` SHORT NOT NULL, `Condition` CHAR(255) PRIMARY KEY `Feature_`, `Level`)')
  grep -q 'F_x64' "$wxs" && q+=(-q "INSERT INTO \`Condition\` (\`Feature_\`, \`Level\`, \`Condition\`) VALUES ('F_x64', 0, 'NOT VersionNT64')")
  grep -q 'F_x86' "$wxs" && q+=(-q "INSERT INTO \`Condition\` (\`Feature_\`, \`Level\`, \`Condition\`) VALUES ('F_x86', 0, 'VersionNT64')")
  local f
  # 513: compressed in the cabinet (as wixl writes every file) and read-only.
  while read -r f; do q+=(-q "UPDATE \`File\` SET \`Attributes\` = 513 WHERE \`File\` = '$f'"); done <"$2"
  msibuild "$1" "${q[@]}"
}

timed() {  # variant command...: the command's seconds into builds.tsv
  local name=$1 t0 t1
  shift
  t0=$(date +%s.%N)
  "$@" >"$work/windows-peers/build-$name.log" 2>&1 || die "building $name failed (see $work/windows-peers/build-$name.log)"
  t1=$(date +%s.%N)
  printf '%s\t%s\n' "$name" "$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.2f", b - a }')" >>"$res/builds.tsv"
}

build_peers() {
  local peers=$work/windows-peers
  log "building the peers with makensis and wixl"
  make_nsis_script 'SetCompressor zlib' "$peers/zlib.nsi"
  make_nsis_script 'SetCompressor /SOLID lzma' "$peers/lzma.nsi"
  (cd "$peers" && timed nsis_zlib makensis -V2 zlib.nsi && mv installer.exe nsis-zlib.exe)
  (cd "$peers" && timed nsis_lzma makensis -V2 lzma.nsi && mv installer.exe nsis-lzma.exe)
  wxs=$peers/product.wxs
  # wixl takes sources only by relative paths.
  ln -sfn "$tree" "$peers/tree"
  make_wxs "$wxs" "$peers/product"
  (cd "$peers" && rm -f product.msi &&
    timed msi sh -c 'wixl -o product.msi product.wxs && bash msi-fixups.sh product.msi product.readonly')
}

# ---- runs ----------------------------------------------------------------------

target_windows='C:\Program Files\Ombra\QuendaZorvel'

# The Windows form of a host path, on Wine's drive Z:.
z_path() { echo "Z:$1" | tr / '\\'; }

# One timed installation in a fresh prefix: the variant's line into its
# results, after the installed tree has been checked.
run_variant() {
  local variant=$1 out=$shm/run
  prefix=$shm/wine/prefix
  rm -rf "$prefix" "$out" && mkdir -p "$out"
  cp -a "$shm/wine/template/prefix" "$prefix"
  # The server kept running and the prefix's services started, so that
  # every installer is timed from its own start.
  as_wine wineserver -p
  as_wine wine cmd /c exit >/dev/null 2>&1
  local command=()
  case $variant in
    ours) command=(env QZ_UI=console wine "$shm/in/QuendaZorvelSetup.exe" -AcceptedLicense) ;;
    ours_unattended) command=(env QZ_UI=console wine "$shm/in/QuendaZorvelSetup.exe" $QZ_BENCH_UNATTENDED) ;;
    nsis_zlib) command=(wine "$shm/in/nsis-zlib.exe" /S) ;;
    nsis_lzma) command=(wine "$shm/in/nsis-lzma.exe" /S) ;;
    msi) command=(wine msiexec /i "$(z_path "$shm/in/product.msi")" /qn "INSTALLDIR=$target_windows\\") ;;
    xcopy) command=(wine xcopy /E /I /Q /Y /K "$(z_path "$shm/in/tree")" "$target_windows") ;;
  esac
  local t0 t1
  t0=$(date +%s.%N)
  as_wine "${command[@]}" >"$out/stdout" 2>"$out/stderr" || { cat "$out/stderr" >&2; die "$variant failed"; }
  t1=$(date +%s.%N)
  as_wine wineserver -k
  prefix=
  if grep -q '^\[QuendaZorvelSetup\]' "$out/stderr"; then cat "$out/stderr" >&2; die "$variant showed a message"; fi
  local installed=$shm/wine/prefix/drive_c/Program\ Files/Ombra/QuendaZorvel
  [ -d "$installed" ] || die "$variant installed nothing"
  # The installer's own files beside the product's: checked, then left out.
  if [[ $variant == ours* ]]; then
    [ -f "$installed/uninstall.info" ] && [ -f "$installed/stamp.bin" ] || die "$variant wrote no uninstall.info or stamp.bin"
    rm -f "$installed/uninstall.info" "$installed/stamp.bin"
  fi
  diff -r "$shm/in/tree" "$installed" >"$out/diff" 2>&1 || { head -20 "$out/diff" >&2; die "$variant installed another tree"; }
  if [ "$variant" != xcopy ]; then
    (cd "$installed" && find . -type f ! -perm -u+w | sort) >"$out/readonly"
    cmp -s "$out/readonly" "$shm/readonly" || die "$variant marked other files read-only: $(tr '\n' ' ' <"$out/readonly")"
  fi
  # Birth and change times of every product file: the first file's birth
  # to the last file's last change is the writing time.
  find "$installed" -type f -print0 | xargs -0 stat -c '%.9W %.9Z' |
    awk -v t0="$t0" -v t1="$t1" '
      NR == 1 { first = $1; last = $2 }
      { if ($1 < first) first = $1; if ($2 > last) last = $2 }
      END { printf "before_s=%.3f writing_s=%.3f after_s=%.3f wall_s=%.3f\n", first - t0, last - first, t1 - last, t1 - t0 }' \
      >>"$res/$variant.tsv"
  rm -rf "$shm/wine/prefix"
}

# ---- the calls per entry ---------------------------------------------------------

# Two silent installations of our installer, traced: one under Wine's relay
# trace of the Win32 and NT calls that files and the two threads' hand-over
# use, one with the server's trace of its requests. The worker is the
# thread that created the product's files; each count is divided by the
# entries written.
relay_functions='CreateFileW;WriteFile;CloseHandle;GetFileAttributesW;GetFileAttributesExW;SetFileAttributesW;CreateDirectoryW;DeleteFileW;MoveFileExW;FindFirstFileW;GetNativeSystemInfo;Sleep;ReleaseSemaphore;WaitForSingleObject;WaitForMultipleObjects;SetEvent;ResetEvent;NtCreateFile;NtOpenFile;NtWriteFile;NtClose;NtQueryAttributesFile;NtQueryFullAttributesFile;NtSetInformationFile;NtQueryInformationFile;NtQueryVolumeInformationFile;NtReleaseSemaphore;NtWaitForSingleObject;NtWaitForMultipleObjects;NtSetEvent;NtDelayExecution'
traced_run() {  # name, the server's debug level, the program's debug channels
  prefix=$shm/wine/prefix
  rm -rf "$prefix" && cp -a "$shm/wine/template/prefix" "$prefix"
  if [ "$1" = relay ]; then
    as_wine wine reg add 'HKCU\Software\Wine\Debug' /v RelayInclude /d "$relay_functions" /f >/dev/null 2>&1
    as_wine wineserver -w
  fi
  as_wine wineserver -p "-d$2" 2>"$shm/$1.server"
  wine_debug=$3 as_wine env QZ_UI=console wine "$shm/in/QuendaZorvelSetup.exe" -AcceptedLicense \
    >/dev/null 2>"$shm/$1.log" || die "the traced installation ($1) failed"
  as_wine wineserver -k || true
  prefix=
  rm -rf "$shm/wine/prefix"
}

count_calls() {
  local entries
  entries=$(find "$shm/in/tree" -type f | wc -l)
  traced_run relay 0 +relay
  awk -v entries="$entries" '
    /:Call (KERNEL32|KERNELBASE|ntdll)\./ {
      tid = $1; sub(/:.*/, "", tid)
      fn = $0; sub(/^[^:]*:Call /, "", fn); sub(/\(.*/, "", fn)
      calls[tid, fn]++
      if (fn ~ /CreateFileW$/ && index($0, "QuendaZorvel\\")) opens[tid]++
    }
    END {
      for (t in opens) if (opens[t] > best) { best = opens[t]; worker = t }
      for (k in calls) { split(k, part, SUBSEP); if (part[1] == worker) printf "%s\t%d\t%.4f\n", part[2], calls[k], calls[k] / entries }
    }' "$shm/relay.log" | sort >"$res/calls-relay.tsv"
  traced_run server 1 -all
  # Requests by thread: the worker (the most create_file requests for the
  # product's files) and every other thread of the installer together.
  awk -v entries="$entries" '
    /^[0-9a-f]+: [a-z_]+\( / {
      tid = $1; sub(/:$/, "", tid); req = $2; sub(/\(.*/, "", req)
      n[tid, req]++
      if (req == "create_file" && index($0, "QuendaZorvel\\\\")) opens[tid]++
    }
    END {
      for (t in opens) if (opens[t] > best) { best = opens[t]; worker = t }
      for (k in n) { split(k, part, SUBSEP); if (part[1] == worker) printf "%s\t%d\t%.4f\n", part[2], n[k], n[k] / entries }
    }' "$shm/server.server" | sort >"$res/calls-server.tsv"
  rm -f "$shm/relay.log" "$shm/server.server" "$shm/relay.server" "$shm/server.log"
}

# ---- the run -------------------------------------------------------------------

command -v makensis >/dev/null && command -v wixl >/dev/null && command -v msibuild >/dev/null ||
  die "makensis, wixl and msibuild are needed (bench/run.sh installs nsis, wixl and msitools)"
: >"$res/builds.tsv"
make_catalogue
make_expected
build_ours
cat >"$work/windows-peers/msi-fixups.sh" <<EOF
#!/usr/bin/env bash
set -euo pipefail
wxs=$work/windows-peers/product.wxs
$(declare -f msi_fixups)
msi_fixups "\$@"
EOF
build_peers
make_template

log "copying the installers, the tree and the prefix to the tmpfs"
mkdir -p "$shm/in" "$shm/wine"
cp "$ours" "$work/windows-peers/nsis-zlib.exe" "$work/windows-peers/nsis-lzma.exe" "$work/windows-peers/product.msi" "$shm/in/"
cp -r "$expected" "$shm/in/tree"
(cd "$shm/in/tree" && find . -type f ! -perm -u+w | sort) >"$shm/readonly"
chmod -R a+rX "$shm/in"
chmod -R u+w "$shm/in/tree"
cp -a "$work/wine-template" "$shm/wine/template"
give_to_wine "$shm/wine"
chmod 755 "$shm" "$shm/wine"
{
  echo "ours_bytes=$(stat -c %s "$shm/in/QuendaZorvelSetup.exe")"
  echo "nsis_zlib_bytes=$(stat -c %s "$shm/in/nsis-zlib.exe")"
  echo "nsis_lzma_bytes=$(stat -c %s "$shm/in/nsis-lzma.exe")"
  echo "msi_bytes=$(stat -c %s "$shm/in/product.msi")"
  echo "files=$(find "$shm/in/tree" -type f | wc -l)"
  echo "bytes=$(find "$shm/in/tree" -type f -printf '%s\n' | awk '{ s += $1 } END { print s }')"
  # The pauses before the preview DLLs that fall between the first and the
  # last file: one before each DLL the run writes, but the first entry's.
  echo "pauses_in_writing=$(awk -F'\t' "$arch_awk"'{ a = arch($1); if (a == "x86" || a == "none") next
    dll = tolower($1) ~ /\.dll$/; if (n++ == 0) first = dll; count += dll } END { print count - first }' "$catalogue")"
  echo "wine=$(wine --version)"
  echo "nsis=$(makensis -VERSION)"
  echo "wixl=$(wixl --version)"
  echo "runs=$runs"
  echo "cores=$(nproc)"
  echo "date=$(date -u '+%Y-%m-%d %H:%M UTC')"
  echo "commit=$(git -C "$src" rev-parse --short HEAD 2>/dev/null)$(git -C "$src" diff --quiet HEAD 2>/dev/null || echo ' (with changes)')"
} >"$res/windows.txt"

variants=(ours nsis_zlib nsis_lzma msi xcopy)
[ -n "${QZ_BENCH_UNATTENDED:-}" ] && variants+=(ours_unattended)
for v in "${variants[@]}"; do : >"$res/$v.tsv"; done
cut -d' ' -f1 /proc/loadavg >"$res/load.txt"
(while sleep 5; do cut -d' ' -f1 /proc/loadavg >>"$res/load.txt"; done) &
load_pid=$!
for round in $(seq "$runs"); do
  log "round $round of $runs"
  # Each round starts one variant later, so that none always goes first.
  n=${#variants[@]}
  for i in $(seq 0 $((n - 1))); do
    run_variant "${variants[$(((i + round - 1) % n))]}"
  done
done

kill "$load_pid" 2>/dev/null || true
load_pid=
echo "load=$(sort -n "$res/load.txt" | awk '{ x[NR] = $1 } END { print x[int((NR + 1) / 2)] " (median of samples every 5 s; " x[1] "–" x[NR] ")" }')" \
  >>"$res/windows.txt"

log "the calls per entry (relay and server traces)"
count_calls
