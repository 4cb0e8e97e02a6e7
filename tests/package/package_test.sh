#!/usr/bin/env bash
# Builds the Debian package from a finished build, checks what it holds and needs, installs it on
# this machine, runs the installed programs as a user would, and removes the package again.
#   package_test.sh BUILD_DIR VERSION
set -euo pipefail

build=$1
version=$2

if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: installing a package needs root"
  exit 77
fi
if dpkg-query -W -f='${Status}' kalvora 2>/dev/null | grep -q 'install ok installed'; then
  echo "skipped: kalvora is installed on this machine already; the test leaves it alone"
  exit 77
fi

work=$(mktemp -d)
pid=
installed=0
apt=(apt-get -y -q -o DPkg::Lock::Timeout=120)
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  if [ "$installed" -eq 1 ]; then
    DEBIAN_FRONTEND=noninteractive "${apt[@]}" remove kalvora >/dev/null ||
      echo "FAIL: apt-get remove kalvora"
  fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

cpack --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack"; }
debs=("$work"/kalvora_"$version"_*.deb)
[ -f "${debs[0]}" ] || fail "no kalvora_${version}_*.deb in: $(ls "$work")"
deb=${debs[0]}
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"

# Exactly the program files: anything more (a test program, a library, user data) is a fault.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort >"$work/files"
cat >"$work/expected" <<'EOF'
./usr/bin/kalvo
./usr/bin/kalvo-sound
./usr/bin/kalvoctl
./usr/share/applications/kalvora.desktop
./usr/share/bash-completion/completions/kalvoctl
./usr/share/doc/kalvora/changelog.Debian.gz
./usr/share/doc/kalvora/copyright
./usr/share/icons/hicolor/48x48/apps/kalvora.png
./usr/share/icons/hicolor/scalable/apps/kalvora.svg
./usr/share/kalvora/Kalvo.html
./usr/share/lintian/overrides/kalvora
./usr/share/man/man1/kalvo.1.gz
./usr/share/man/man1/kalvoctl.1.gz
EOF
diff -u "$work/expected" "$work/files" || fail "file list of the package"
if dpkg-deb -c "$deb" | awk '{ print $2 }' | grep -qv '^root/root$'; then
  fail "files not owned by root"
fi

dpkg-deb -x "$deb" "$work/root"
for program in kalvo kalvo-sound kalvoctl; do
  readelf -S "$work/root/usr/bin/$program" | grep -q '\.debug_info' && fail "$program is not stripped"
done
desktop-file-validate "$work/root/usr/share/applications/kalvora.desktop" || fail "desktop entry"
gzip -t "$work/root/usr/share/man/man1/kalvo.1.gz" "$work/root/usr/share/man/man1/kalvoctl.1.gz"

[ "$(dpkg-deb -f "$deb" Package)" = kalvora ] || fail "Package"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "Version"
maintainer=$(dpkg-deb -f "$deb" Maintainer)
[[ $maintainer =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer: $maintainer"
[[ $maintainer == *example.* ]] && fail "Maintainer is a placeholder: $maintainer"
zcat "$work/root/usr/share/doc/kalvora/changelog.Debian.gz" | grep -qx -- " -- $maintainer  .*" ||
  fail "changelog.Debian is not signed by the Maintainer"
head -1 "$work/root/usr/share/doc/kalvora/copyright" |
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "copyright is not machine-readable"

# Debian's own check of the package: every error and every warning not overridden, with its
# reason, in /usr/share/lintian/overrides/kalvora fails the test.
type -P lintian >/dev/null || fail "lintian is missing (scripts/dev.sh installs it)"
lintian --tag-display-limit 0 --fail-on error,warning "$deb" >"$work/lintian" 2>&1 ||
  { cat "$work/lintian"; fail "lintian"; }
[ -n "$(dpkg-deb -f "$deb" Description)" ] || fail "Description"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for needed in libqt6core6 libqt6gui6 libqt6widgets6 libqt6dbus6 libsqlite3-0 libssl3 \
              qt6-translations-l10n fonts-ipafont-gothic libqt6multimedia6 libfluidsynth3 \
              libcdio19 gstreamer1.0-plugins-base gstreamer1.0-plugins-good timgm6mb-soundfont; do
  grep -Eq "(^|, )$needed( |,|$)" <<<"$depends" || fail "Depends lacks $needed"
done

installed=1
DEBIAN_FRONTEND=noninteractive "${apt[@]}" install "$deb" >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log"; fail "apt-get install"; }
[ -f /usr/share/kalvora/Kalvo.html ] || fail "help document not installed"
[ -f /usr/share/qt6/translations/qtbase_ja.qm ] || fail "Qt's Japanese translation missing"

# The installed recorder, headless, for a few counted seconds, then the end of a session.
home="$work/home/"
ctl() { /usr/bin/kalvoctl --home "$home" "$@"; }
env -u DISPLAY -u WAYLAND_DISPLAY KALVORA_HOME="$home" QT_QPA_PLATFORM=offscreen \
  /usr/bin/kalvo >"$work/journal" 2>&1 &
pid=$!
for _ in $(seq 100); do
  [ "$(ctl reg get PublicSystem Completed 2>/dev/null)" = False ] && break
  kill -0 "$pid" 2>/dev/null || { cat "$work/journal"; fail "kalvo ended at start"; }
  sleep 0.2
done
[ "$(ctl reg get PublicSystem Completed 2>/dev/null)" = False ] ||
  { cat "$work/journal"; fail "kalvo did not start measuring"; }
sleep 3
kill -TERM "$pid"
status=0
for _ in $(seq 150); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && { cat "$work/journal"; fail "kalvo did not end on SIGTERM"; }
wait "$pid" || status=$?
pid=
[ "$status" -eq 0 ] || { cat "$work/journal"; fail "kalvo ended with status $status"; }
[ "$(ctl reg get PublicSystem Completed)" = True ] || fail "no normal end stored"
user=$(id -un)
seconds=$(ctl reg get "Personal\\$user\\System" Time)
[ "$seconds" -ge 2 ] || fail "only $seconds seconds counted"

/usr/bin/kalvoctl --help >"$work/help" || fail "kalvoctl --help"
grep -q autostart "$work/help" || fail "kalvoctl --help does not list autostart"

# The installed kalvoctl registers the installed recorder, in an entry the desktop accepts.
config="$work/config"
env -u KALVORA_HOME XDG_CONFIG_HOME="$config" /usr/bin/kalvoctl autostart on >/dev/null ||
  fail "autostart on"
grep -qx 'Exec=/usr/bin/kalvo' "$config/autostart/kalvora.desktop" || fail "autostart Exec"
grep -qx 'TryExec=/usr/bin/kalvo' "$config/autostart/kalvora.desktop" || fail "autostart TryExec"
desktop-file-validate "$config/autostart/kalvora.desktop" || fail "autostart entry"

# The installed completion, as bash-completion finds it by the command's name.
[ "$(bash -c 'source /usr/share/bash-completion/completions/kalvoctl
  COMP_WORDS=(kalvoctl autos); COMP_CWORD=1; _kalvoctl; echo "${COMPREPLY[*]}"')" = autostart ] ||
  fail "bash completion of the installed kalvoctl"

echo "package installed, run and removed: ok"
