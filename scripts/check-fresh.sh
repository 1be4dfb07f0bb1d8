#!/usr/bin/env bash
# Checks the README's two commands the way a newcomer meets them: on a freshly made minimal
# Debian 12. As root, makes the system with debootstrap in a folder (from the mirrors this machine's
# apt uses), copies the committed checkout (HEAD) in and runs, inside it with chroot,
# scripts/test.sh and then scripts/run.sh (which, without a display, must build the program and
# exit with status 1, saying so). Takes long: a whole set-up and two builds on an empty cache.
#   scripts/check-fresh.sh [options] [folder]     folder defaults to /var/tmp/zephse-fresh
#     --setup-only   stop after scripts/setup.sh has installed its packages inside
#     --testdata     also copy ../shared/testdata beside the checkout (tests skip without it)
#     --keep         keep the folder afterwards (it is removed otherwise; a second run reuses a
#                    kept one's system)
# ZEPHSE_JOBS is handed on to the scripts inside. Exits non-zero when a step fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

setup_only=0
testdata=0
keep=0
target=/var/tmp/zephse-fresh
for arg in "$@"; do
  case "$arg" in
    --setup-only) setup_only=1 ;;
    --testdata) testdata=1 ;;
    --keep) keep=1 ;;
    -*) echo "check-fresh.sh: unknown option $arg" >&2; exit 2 ;;
    *) target=$arg ;;
  esac
done
if [ "$(id -u)" -ne 0 ]; then
  echo "check-fresh.sh: debootstrap and chroot need root" >&2
  exit 2
fi
case "$target" in
  /*) ;;
  *) target=$PWD/$target ;;
esac
if [ "$target" = / ]; then
  echo "check-fresh.sh: refusing / as the folder" >&2
  exit 2
fi
suite=bookworm

# The deb entries of this machine's apt sources as "URI SUITE" lines: one-line .list files and
# deb822 .sources files (stanzas without Enabled: no).
apt_entries() {
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    awk '$1 == "deb" { i = 2; if ($i ~ /^\[/) { while ($i !~ /\]$/) i++; i++ } print $i, $(i + 1) }' "$f"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk '
      function flush(   i, j, nu, ns, u, s) {
        if (types ~ /(^| )deb( |$)/ && enabled != "no") {
          nu = split(uris, u, " "); ns = split(suites, s, " ")
          for (i = 1; i <= nu; i++) for (j = 1; j <= ns; j++) print u[i], s[j]
        }
        types = uris = suites = enabled = ""
      }
      /^[ \t]*$/ { flush(); next }
      /^#/ { next }
      /^[A-Za-z-]+:/ {
        key = tolower(substr($0, 1, index($0, ":") - 1)); value = substr($0, index($0, ":") + 1)
        gsub(/^[ \t]+|[ \t]+$/, "", value)
        if (key == "types") types = value
        else if (key == "uris") uris = value
        else if (key == "suites") suites = value
        else if (key == "enabled") enabled = tolower(value)
      }
      END { flush() }' "$f"
  done
}

entries=$(apt_entries | awk -v s="$suite" '$2 == s || index($2, s "-") == 1' | sort -u)
mirror=$(echo "$entries" | awk -v s="$suite" '$2 == s { print $1; exit }')
if [ -z "$mirror" ]; then
  echo "check-fresh.sh: no apt source of this machine serves $suite" >&2
  exit 1
fi

mounts=()
cleanup() {
  local i p
  # What the scripts inside left running (a display server, a bus) holds the mounts.
  for p in /proc/[0-9]*; do
    if [ "$(readlink "$p/root" 2>/dev/null)" = "$target" ]; then kill -9 "${p#/proc/}" 2>/dev/null || true; fi
  done
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
    umount -R "${mounts[i]}" 2>/dev/null || umount -R -l "${mounts[i]}" 2>/dev/null || true
  done
  mounts=()
  if [ "$keep" -eq 0 ] && [ -d "$target" ]; then
    # Never remove through a mount that is still there.
    if grep -q " $target/" /proc/mounts; then
      echo "check-fresh.sh: $target still has mounts; not removed" >&2
    else
      rm -rf "$target"
    fi
  fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP
mount_in() {  # mount_in <mount arguments...> <place inside the folder>
  local place=$target/${*: -1}
  mkdir -p "$place"
  mount "${@:1:$#-1}" "$place"
  mounts+=("$place")
}

if [ ! -x "$target/usr/bin/apt-get" ]; then
  if ! command -v debootstrap >/dev/null; then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap
  fi
  echo "check-fresh: making a minimal Debian $suite in $target from $mirror"
  rm -rf "$target"
  debootstrap --variant=minbase "$suite" "$target" "$mirror" >"$target.debootstrap.log" 2>&1 || {
    tail -20 "$target.debootstrap.log" >&2
    exit 1
  }
  rm -f "$target.debootstrap.log"
fi
# The same suites as this machine (updates, security), as a newcomer's installed system has them.
echo "$entries" | awk '{ print "deb", $1, $2, "main" }' >"$target/etc/apt/sources.list"
cp -L /etc/resolv.conf "$target/etc/resolv.conf"
# debootstrap writes no hosts file; the installer of a Debian system does.
if [ ! -f "$target/etc/hosts" ]; then
  printf '127.0.0.1\tlocalhost\n::1\t\tlocalhost ip6-localhost ip6-loopback\n' >"$target/etc/hosts"
fi

mount_in -t proc proc /proc
# /dev and /sys with what is mounted below them (pts, shm); as slaves, so that nothing done to
# them here reaches this machine's own.
mount_in --rbind /sys /sys
mount --make-rslave "$target/sys"
mount_in --rbind /dev /dev
mount --make-rslave "$target/dev"

work=/root/zephse
rm -rf "$target$work"
mkdir -p "$target$work"
git -C "$root" archive HEAD | tar -x -C "$target$work"
if [ "$testdata" -eq 1 ]; then
  if [ -d "$root/../shared/testdata" ]; then
    mkdir -p "$target/root/shared"
    cp -a "$root/../shared/testdata" "$target/root/shared/"
  else
    echo "check-fresh: no ../shared/testdata to copy; the tests that need it skip"
  fi
fi

# A login's environment, nothing of this one's.
inside() {
  chroot "$target" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    ${ZEPHSE_JOBS:+ZEPHSE_JOBS=$ZEPHSE_JOBS} /bin/bash -c "cd $work && $1"
}

if [ "$setup_only" -eq 1 ]; then
  echo "check-fresh: scripts/setup.sh --x11 --fuzz inside"
  inside "scripts/setup.sh --x11 --fuzz"
  echo "check-fresh: set-up done"
  exit 0
fi

status=0
echo "check-fresh: scripts/test.sh inside"
if inside scripts/test.sh; then
  echo "check-fresh: scripts/test.sh passed"
else
  echo "check-fresh: scripts/test.sh FAILED" >&2
  status=1
fi
echo "check-fresh: scripts/run.sh inside (no display: builds, then must exit with status 1)"
run_status=0
inside "scripts/run.sh 2>&1" >"$target/run.log" || run_status=$?
cat "$target/run.log"
if [ "$run_status" -eq 1 ] && grep -q "ZEPHSE is built" "$target/run.log"; then
  echo "check-fresh: scripts/run.sh built the program"
else
  echo "check-fresh: scripts/run.sh FAILED (status $run_status)" >&2
  status=1
fi
exit "$status"
