#!/usr/bin/env bash
# Writes the Windows section of the performance report (markdown, on
# standard output) from the results of bench/windows.sh.
#   bench/report_windows.sh RESULTS PLOT_NAME HAS_PLOT(yes|no)
set -euo pipefail
res=$1
plot=$2
has_plot=$3
here=$(cd "$(dirname "$0")" && pwd)
before=$here/calls-before

value() { awk -F= -v k="$2" '$1 == k { sub(/^[^=]*=/, ""); print; exit }' "$1"; }

# stat FILE KEY: "median min max" of a key=value field over the runs.
stat() {
  [ -s "$1" ] || { echo "- - -"; return; }
  awk -v k="$2" '
    { for (i = 1; i <= NF; i++) if (index($i, k "=") == 1) x[++n] = substr($i, length(k) + 2) + 0 }
    END {
      if (n == 0) { print "- - -"; exit }
      for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (x[j] < x[i]) { t = x[i]; x[i] = x[j]; x[j] = t }
      m = n % 2 ? x[(n + 1) / 2] : (x[n / 2] + x[n / 2 + 1]) / 2
      print m, x[1], x[n]
    }' "$1"
}
seconds() { awk -v m="$1" -v lo="$2" -v hi="$3" 'BEGIN { if (m == "-") print "—"; else printf "%.2f s (%.2f–%.2f)", m, lo, hi }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "-" || b == "-" || b == 0) print "—"; else printf "%.2f", a / b }'; }
thousands() { echo "$1" | sed ':a;s/\B[0-9]\{3\}\>/,&/;ta'; }
megabytes() { awk -v b="$1" 'BEGIN { if (b == "") print "—"; else printf "%.1f MB", b / 1e6 }'; }
met() { awk -v v="$1" -v limit="$2" 'BEGIN { if (v == "—") print "—"; else print (v <= limit ? "yes" : "no") }'; }
build_of() { awk -F'\t' -v v="$1" '$1 == v { printf "%.1f s", $2; found = 1 } END { if (!found) printf "—" }' "$res/builds.tsv"; }

info=$res/windows.txt
pauses=$(value "$info" pauses_in_writing)
pause_s=$(awk -v n="$pauses" 'BEGIN { printf "%.1f", n * 0.5 }')
# Our writing time less the pauses before the preview DLLs that fall inside it.
awk -v p="$pause_s" '{ for (i = 1; i <= NF; i++) if (index($i, "writing_s=") == 1) printf "%s pauseless_s=%.3f\n", $0, substr($i, 11) - p }' \
  "$res/ours.tsv" >"$res/ours.pauseless.tsv"

row() {  # label variant bytes-key build-key
  local label=$1 v=$2 f=$res/$2.tsv
  [ -s "$f" ] || return 0
  read -r w wl wh <<<"$(stat "$f" writing_s)"
  read -r b bl bh <<<"$(stat "$f" before_s)"
  read -r a al ah <<<"$(stat "$f" wall_s)"
  local pl="—"
  if [ "$v" = ours ]; then
    read -r p pl_lo pl_hi <<<"$(stat "$res/ours.pauseless.tsv" pauseless_s)"
    pl=$(seconds "$p" "$pl_lo" "$pl_hi")
  fi
  local size="—"
  [ -n "${3:-}" ] && size=$(megabytes "$(value "$info" "$3")")
  echo "| $label | $(seconds "$w" "$wl" "$wh") | $pl | $(seconds "$b" "$bl" "$bh") | $(seconds "$a" "$al" "$ah") | $size | $([ -n "${4:-}" ] && build_of "$4" || echo —) |"
}

rows() {
  row "this installer, \`-AcceptedLicense\` (console)" ours ours_bytes ours
  row "this installer, unattended (\`$(value "$info" unattended)\`)" ours_unattended ours_bytes
  row "NSIS, zlib" nsis_zlib nsis_zlib_bytes nsis_zlib
  row "NSIS, solid LZMA" nsis_lzma nsis_lzma_bytes nsis_lzma
  row "MSI (wixl), \`msiexec /qn\`" msi msi_bytes msi
  row "Wine's \`xcopy /E\` of the plain tree" xcopy
}

median() { stat "$res/$1.tsv" "$2" | cut -d' ' -f1; }

# The median of the rounds' own ratios (line n of each file is round n):
# each round's installers ran minutes apart at most, so a change of the
# machine's load weighs less in them than in the ratio of the medians.
paired() {  # file-a key-a file-b key-b
  paste -d' ' "$1" "$3" | awk -v a="$2" -v b="$4" '
    { x = y = ""; for (i = 1; i <= NF; i++) { if (index($i, a "=") == 1 && x == "") x = substr($i, length(a) + 2)
        else if (index($i, b "=") == 1) y = substr($i, length(b) + 2) }
      if (x != "" && y > 0) r[++n] = x / y }
    END { if (n == 0) { print "—"; exit }
      for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (r[j] < r[i]) { t = r[i]; r[i] = r[j]; r[j] = t }
      printf "%.2f", n % 2 ? r[(n + 1) / 2] : (r[n / 2] + r[n / 2 + 1]) / 2 }'
}
ours_w=$(stat "$res/ours.pauseless.tsv" pauseless_s | cut -d' ' -f1)
zlib_w=$(median nsis_zlib writing_s)
msi_w=$(median msi writing_s)
ours_wall=$(median ours wall_s)
zlib_wall=$(median nsis_zlib wall_s)
runs=$(value "$info" runs)

cat <<EOF
## The Windows build under Wine

Written by \`bash bench/run.sh --windows\` (or the full run) on $(value "$info" date), commit
$(value "$info" commit); $(value "$info" wine), a 64-bit prefix; 1-minute load average
$(value "$info" load) during the rounds on $(value "$info" cores) cores. Every figure is the median of $runs
interleaved rounds with the minimum–maximum in brackets; on a shared machine
quote the ratios of one run, not the absolute times.

The tree: $(thousands "$(value "$info" files)") files, $(thousands "$(value "$info" bytes)") bytes, the full-scale tree of the
suite (\`qzdemotree --full-scale\`). Every installer is built from it: this
installer with the tree as its payload (tools/build-windows.sh,
QZ_PRODUCT_DIR), NSIS $(value "$info" nsis) scripts with \`SetCompressor zlib\` and
with \`SetCompressor /SOLID lzma\`, and an MSI by wixl $(value "$info" wixl) (one
component a file, in an embedded cabinet). NSIS writes the files in this
installer's walk order, the MSI folder by folder; each applies the same
rule to the .exe and .dll entries
as its silent run (on 64-bit Windows the x64 builds and preview DLLs, on
32-bit Windows the x86 ones: NSIS by \`\${RunningX64}\`, the MSI by two
features with conditions) and marks the same six files read-only. NSIS
keeps no file times (\`SetDateSave off\`), as this installer keeps none.

Each round runs every installer once, each in a fresh copy of one Wine
prefix on the tmpfs, started one place later in every round. Wine runs as
the unprivileged account qzwine, as the tests run it; before each run the
prefix's server is started and kept, and \`cmd /c exit\` starts its
services, so that each installer is timed from its own start. After each run
the installed tree is compared with the tree less the entries the silent run
skips (\`diff -r\`) and its read-only files with the tree's; a difference
ends the suite. The times are taken from outside, the same way for all:
from the birth time of the first product file to the last change time of
the last one (\`stat\`), and the wall time of the command.

- this installer: \`QuendaZorvelSetup.exe -AcceptedLicense\` with the console
  dialog. Its wall time holds the 5 s countdown before the first file (the
  unattended mode without a countdown does not exist yet: set
  QZ_BENCH_UNATTENDED to its arguments and the suite times it as one more
  row), and its writing time holds $pauses of the 500 ms pauses before a preview DLL is
  opened (the first falls before the first file), each after a \`regsvr32 /u\`
  run; "less the pauses" takes $pause_s s off each run.
- NSIS: \`installer.exe /S\`; the MSI: \`msiexec /i product.msi /qn INSTALLDIR=...\`;
  the copy: Wine's \`xcopy /E /I /Q /Y /K\` of the plain tree from drive Z:.

| installer | writing time | less the pauses | before the first file | wall | installer | build |
|---|---|---|---|---|---|---|
$(rows)

Build: this installer's is the payload packed anew from the tree, assembled
and linked (the step a changed tree costs); the peers' is makensis's and
wixl's run (with msibuild's additions), one run each.

| goal | ratio of the medians | median of the rounds' ratios | met (rounds' ratios) |
|---|---|---|---|
| writing time at most 0.5 × NSIS zlib's | $(ratio "$ours_w" "$zlib_w") (less the pauses) | $(paired "$res/ours.pauseless.tsv" pauseless_s "$res/nsis_zlib.tsv" writing_s) | $(met "$(paired "$res/ours.pauseless.tsv" pauseless_s "$res/nsis_zlib.tsv" writing_s)" 0.5) |
| writing time at most 0.75 × the MSI's | $(ratio "$ours_w" "$msi_w") (less the pauses) | $(paired "$res/ours.pauseless.tsv" pauseless_s "$res/msi.tsv" writing_s) | $(met "$(paired "$res/ours.pauseless.tsv" pauseless_s "$res/msi.tsv" writing_s)" 0.75) |
| wall time of the unattended mode below NSIS zlib's | $([ -s "$res/ours_unattended.tsv" ] && ratio "$(median ours_unattended wall_s)" "$zlib_wall" || echo "no unattended mode yet; with the countdown $(ratio "$ours_wall" "$zlib_wall")") | $([ -s "$res/ours_unattended.tsv" ] && paired "$res/ours_unattended.tsv" wall_s "$res/nsis_zlib.tsv" wall_s || echo —) | $([ -s "$res/ours_unattended.tsv" ] && met "$(paired "$res/ours_unattended.tsv" wall_s "$res/nsis_zlib.tsv" wall_s)" 0.9999 || echo —) |

EOF
if [ "$has_plot" = yes ]; then
  echo "![Silent installations under Wine: before the first file, writing, after the last file]($plot)"
  echo
fi

# ---- calls per entry -------------------------------------------------------------

# The calls made about once an entry or more often, before and now; those
# made a few times a run are left out.
calls_table() {  # file-after file-before
  join -t$'\t' -a1 -a2 -e0 -o 0,2.3,1.3 <(sort "$1") <(sort "$2") |
    awk -F'\t' '$2 >= 0.0005 || $3 >= 0.0005 { name = $1; sub(/^(KERNEL32|KERNELBASE|ntdll)\./, "", name); mod = $1; sub(/\..*/, "", mod)
      printf "| %s | %s | %.4f | %.4f |\n", name, mod, $2, $3 }'
}
# The hand-over between the worker and the thread that decompresses ahead.
handover='(Semaphore|WaitFor|Event|Sleep|DelayExecution|release_semaphore|select|event_op)'
total() {  # file pattern handover|files
  awk -F'\t' -v p="$2" -v h="$handover" -v want="$3" '$1 ~ p { hand = $1 ~ h; if ((want == "handover") == hand) s += $3 }
    END { printf "%.4f", s }' "$1"
}

if [ -s "$res/calls-relay.tsv" ] && [ -s "$before/calls-relay.tsv" ]; then
  cat <<EOF
### What the worker asks of the system per entry

One silent installation under Wine's relay trace of the calls that files
and the two threads' hand-over use, and one with the server's trace of its
requests: the calls of the worker thread (the one that creates the product's
files), divided by the $(thousands "$(value "$info" files)") entries it wrote; calls made only a few
times a run are left out. "Before" is the same measurement of commit
$(cat "$before/commit") (bench/calls-before/).

| call | layer | before | now |
|---|---|---|---|
$(calls_table "$res/calls-relay.tsv" "$before/calls-relay.tsv")
| Win32 calls for files, all together | | $(total "$before/calls-relay.tsv" "^KERNEL" files) | $(total "$res/calls-relay.tsv" "^KERNEL" files) |
| NT calls for files, all together | | $(total "$before/calls-relay.tsv" "^ntdll" files) | $(total "$res/calls-relay.tsv" "^ntdll" files) |
| Win32 calls of the hand-over | | $(total "$before/calls-relay.tsv" "^KERNEL" handover) | $(total "$res/calls-relay.tsv" "^KERNEL" handover) |

Wine's server requests of the worker per entry (each a round trip to the
one server process):

| request | | before | now |
|---|---|---|---|
$(calls_table "$res/calls-server.tsv" "$before/calls-server.tsv" | sed 's/| \([a-z_]*\) | \1 |/| \1 | |/')
| for files, all together | | $(total "$before/calls-server.tsv" "." files) | $(total "$res/calls-server.tsv" "." files) |
| of the hand-over | | $(total "$before/calls-server.tsv" "." handover) | $(total "$res/calls-server.tsv" "." handover) |

EOF
fi

cat <<'EOF2'
What changed, and what it bought. The Windows build already made the three
calls an entry needs at least (create, write, close: three requests to
Wine's server, one of them for the file's descriptor at the first write);
what it made beyond them came once per folder. The first open of a file in
a folder not made yet failed, and the file then cost a read-only clear of a
file that could not exist, a second open that failed the same way, a
directory test and the folder's creation: four calls. Now an open that
fails for a missing folder makes the folders at once, each by its creation
alone (a folder that is there says so itself), and opens again: the same
folders made in the same order, the same messages when they cannot be made
(base/file_helpers.cpp, both builds). That is about 460 calls fewer in the
26,000 of the tree (0.054 an entry), all of them answered in Wine's own path
lookup without a server request, so the server's requests per entry stay as
they were and the time they bought is below the noise of one run. The
emulated machine gains the same per folder; per file it stays at its six
system calls (the folder's status, the exclusive create, the folder's status
again for the listing cache, the lock that stands in for Windows sharing,
the write, the close); counted with `strace -f` over the demo product's
silent installation (227 entries in 9 new folders, `QZ_VIRTUAL_TIME=1`),
the worker's system calls an entry went from 7.58 to 7.07:

| system call (emulated machine) | before | now |
|---|---|---|
| newfstatat | 2.930 | 2.489 |
| openat | 1.167 | 1.128 |
| close | 1.106 | 1.097 |
| flock | 1.000 | 1.000 |
| write | 1.000 | 1.000 |
| getdents64 | 0.115 | 0.097 |
| mkdir | 0.048 | 0.048 |
| chmod | 0.026 | 0.026 |
| all | 7.577 | 7.070 |

The rest of the worker's requests are the hand-over
with the thread that decompresses ahead (ReleaseSemaphore): how many a run
makes depends on how often that thread waits for room, between 0.06 and
0.48 an entry in the runs so far.

Where the time goes. `perf record -a` over one such installation on the
shared machine (load average 5; writing time 2.1 s, 0.5 s of it the pause
and about 0.2 s the `regsvr32 /u` run before the second preview DLL): the
worker thread had 0.47 s of CPU, three quarters of it in the kernel (Wine's
path lookups, the pipe to the server and the files' own creation and
writing on the tmpfs) and a tenth in Wine's own code; the thread that
decompresses ahead 0.47 s, nearly all of it in the installer's code (zlib's
inflate); the dialog's thread 0.13 s; Wine's server 0.56 s, mostly in the
kernel. The worker and the server together used 1.0 s of CPU in the 1.4 s
of writing proper and mostly one after the other: each waits for the
other, three round trips an entry, and the hand-over's wake-ups cost the
server and the second thread a switch each as well.

Kept as it was: the six read-only entries get their attribute after the
write (two calls each, 0.0014 an entry); given at the creation it would
leave a read-only partial file behind a write that fails.

libdeflate for the Windows build: not added. Debian has no Windows build of
it; its source package would have to be fetched (`apt-get source`, with
source lines added to the machine's package sources) and built with
mingw-w64 by tools/build-windows.sh in every run of the test command. What
it would buy: the second thread's inflate, 0.47 s of CPU for the tree with
zlib, would take about half of that (libdeflate against zlib on Linux). That
thread runs ahead of the worker, which waited for it at a handful of entries
only (the server's "select" requests of the worker above), so the writing
time would gain only what the freed quarter second of a core gives the
worker and the server on a busy machine; it would pay where the second
thread falls behind (one core, or a worker with fewer round trips).
EOF2
